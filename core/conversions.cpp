// Decimal integer conversion.
#include "conversions.h"

#include "errors.h"

#include <charconv>
#include <string>

namespace zertanki {

// Narrows a view of the text to its number, then has std::from_chars parse it.
int strToInt(std::string_view text)
{
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    // from_chars accepts a minus but no plus, so "+5" loses its sign here, while "+-5" keeps it
    // and is refused.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-')
        s.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // "12x" parses as 12 but stops before the end, so it throws too.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw ConversionError::notInteger(std::string(text));
    return value;
}

} // namespace zertanki
