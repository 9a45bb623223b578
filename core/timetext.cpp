// Formatting and parsing of elapsed-time texts.
#include "timetext.h"

#include "errors.h"

#include <cctype>
#include <optional>

namespace zertanki {
namespace {

constexpr long long SecondsPerHour = 3600;
constexpr std::size_t MaxHourDigits = 7; // years of play; keeps the arithmetic far from overflow

std::string twoDigits(long long value)
{
    std::string text = std::to_string(value);
    if (value < 10)
        text.insert(0, 1, '0');
    return text;
}

bool sameAsciiCaseless(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

enum class Half { None, Am, Pm };

// Strips a marker from either end of s when it stands there whole, next to the time or apart by spaces.
bool stripMarker(std::string_view& s, std::string_view marker)
{
    if (marker.empty() || s.size() <= marker.size())
        return false;
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (sameAsciiCaseless(s.substr(0, marker.size()), marker)) {
        const std::string_view rest = trimSpaces(s.substr(marker.size()));
        if (!rest.empty() && digit(rest.front())) {
            s = rest;
            return true;
        }
    }
    if (sameAsciiCaseless(s.substr(s.size() - marker.size()), marker)) {
        const std::string_view rest = trimSpaces(s.substr(0, s.size() - marker.size()));
        if (!rest.empty() && digit(rest.back())) {
            s = rest;
            return true;
        }
    }
    return false;
}

// Strips an AM/PM marker (the format's own texts, the plain English ones or another locale's) from either end.
Half takeMarker(std::string_view& s, const TimeFormat& f)
{
    for (const auto& [am, pm] : {std::pair<std::string_view, std::string_view>(f.amText, f.pmText), {"AM", "PM"}}) {
        if (stripMarker(s, am))
            return Half::Am;
        if (stripMarker(s, pm))
            return Half::Pm;
    }
    // Two locales' texts may look alike once stored ("?.?."): the first half is the one a game under twelve
    // hours shows.
    for (const auto& [am, pm] : f.otherMarkers) {
        if (stripMarker(s, am))
            return Half::Am;
        if (stripMarker(s, pm))
            return Half::Pm;
    }
    return Half::None;
}

std::optional<long long> takeNumber(std::string_view& s, std::size_t maxDigits)
{
    std::size_t digits = 0;
    long long value = 0;
    while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) {
        if (digits == maxDigits)
            return std::nullopt;
        value = value * 10 + (s[digits] - '0');
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    s.remove_prefix(digits);
    return value;
}

// The format's own separator, or any one character (a whole UTF-8 sequence) that is not a digit or a space:
// texts written under other locales, or stored as "?" where the code page had no such character.
bool takeSeparator(std::string_view& s, const TimeFormat& f)
{
    if (!f.separator.empty() && s.substr(0, f.separator.size()) == f.separator) {
        s.remove_prefix(f.separator.size());
        return true;
    }
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == ' ')
        return false;
    std::size_t length = 1;
    while (length < s.size() && (static_cast<unsigned char>(s[length]) & 0xC0) == 0x80)
        ++length;
    s.remove_prefix(length);
    return true;
}

} // namespace

TimeFormat TimeFormat::russian()
{
    return TimeFormat{};
}

TimeFormat TimeFormat::usEnglish()
{
    TimeFormat f;
    f.twelveHour = true;
    return f;
}

std::string TimeFormat::format(std::chrono::milliseconds elapsed) const
{
    const long long total = elapsed.count() < 0 ? 0 : elapsed.count() / 1000;
    const long long hours = total / SecondsPerHour;
    const std::string rest = separator + twoDigits(total / 60 % 60) + separator + twoDigits(total % 60);
    if (hours >= 24 || !twelveHour)
        return (leadingZeroHour ? twoDigits(hours) : std::to_string(hours)) + rest;
    const long long clockHour = hours % 12 == 0 ? 12 : hours % 12;
    const std::string time = (leadingZeroHour ? twoDigits(clockHour) : std::to_string(clockHour)) + rest;
    const std::string& marker = hours < 12 ? amText : pmText;
    return markerFirst ? marker + " " + time : time + " " + marker;
}

std::chrono::seconds TimeFormat::parse(std::string_view text) const
{
    const auto fail = [&]() { return ConversionError::notTime(std::string(text)); };
    std::string_view s = trimSpaces(text);
    // A text that starts and ends with a digit has no marker at either end: the hundreds of other locales'
    // markers need not be tried, which is most of the cost of reading a big table.
    const auto digitAt = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    const Half half = !s.empty() && digitAt(s.front()) && digitAt(s.back()) ? Half::None : takeMarker(s, *this);

    auto hours = takeNumber(s, MaxHourDigits);
    if (!hours || !takeSeparator(s, *this))
        throw fail();
    const auto minutes = takeNumber(s, 2);
    if (!minutes || *minutes > 59)
        throw fail();
    long long seconds = 0;
    if (!s.empty()) {
        if (!takeSeparator(s, *this))
            throw fail();
        const auto sec = takeNumber(s, 2);
        if (!sec || *sec > 59 || !s.empty())
            throw fail();
        seconds = *sec;
    }
    if (half != Half::None) {
        if (*hours > 12)
            throw fail();
        *hours = *hours % 12 + (half == Half::Pm ? 12 : 0);
    }
    return std::chrono::seconds(*hours * SecondsPerHour + *minutes * 60 + seconds);
}

} // namespace zertanki
