// The elapsed-time text in the shape of the user's long time format, and its exact inverse.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zertanki {

// The longest time a game can have: what a time text read back can hold (seven digits of hours), so that a time
// kept or recorded always reads back, and adding it to a clock reading can never overflow.
inline constexpr std::chrono::milliseconds MaxGameTime = std::chrono::hours(9'999'999) + std::chrono::minutes(59) +
                                                         std::chrono::seconds(59) + std::chrono::milliseconds(999);

// The shape of a long time text: built by the UI layer from the locale, rebuilt when the locale changes.
struct TimeFormat {
    bool leadingZeroHour = false; // "hh" rather than "h"
    std::string separator = ":";
    bool twelveHour = false;      // AM/PM marker and hours 1..12
    bool markerFirst = false;     // marker before the time rather than after it
    std::string amText = "AM";
    std::string pmText = "PM";
    // AM/PM texts of other locales, as shown and as the results file stored them, so that a text written
    // under another locale still reads.
    std::vector<std::pair<std::string, std::string>> otherMarkers;

    static TimeFormat russian();
    static TimeFormat usEnglish();

    // Text of an elapsed time; milliseconds are dropped. A day or more shows its full hours, without a marker.
    std::string format(std::chrono::milliseconds elapsed) const;

    // Reads a time text back, in this shape or in any other common one ("0:01:23", "12:01:23 AM",
    // "AM 12:01:23", "25:00:05", "0.01.23"): any one character that is not a digit or a space separates the
    // fields. Throws ConversionError for anything else.
    std::chrono::seconds parse(std::string_view text) const;

    bool operator==(const TimeFormat&) const = default;
};

} // namespace zertanki
