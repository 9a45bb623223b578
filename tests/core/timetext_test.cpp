// Time texts in the shapes of different locales, and their parsing back.
#include "core/errors.h"
#include "core/timetext.h"
#include "support/expect_error.h"

#include <gtest/gtest.h>

namespace zertanki {
namespace {

using namespace std::chrono_literals;

// Checks that elapsed times are written in the shape of a locale and read back, with this helper
// building shapes beyond the two ready-made ones. Formatting drops fractions of a second, so the
// round trip is exact to whole seconds. Parsing is more lenient than writing: it accepts other
// shapes than its own, but throws a conversion error for a text that is no time.
TimeFormat shape(bool leadingZero, bool twelveHour, bool markerFirst, std::string separator = ":")
{
    TimeFormat f;
    f.leadingZeroHour = leadingZero;
    f.twelveHour = twelveHour;
    f.markerFirst = markerFirst;
    f.separator = std::move(separator);
    return f;
}

struct FormatCase {
    TimeFormat format;
    std::chrono::milliseconds elapsed;
    const char* text;
};

// GoogleTest finds this overload by its name and uses it to show the case in its messages as the
// expected text.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class TimeTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TimeTextTest, FormatsAndParsesBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.format.format(c.elapsed), c.text);
    // The cast truncates as the text does: 83'999 ms is written 0:01:23 and reads back as 83 s.
    EXPECT_EQ(c.format.parse(c.text), std::chrono::duration_cast<std::chrono::seconds>(c.elapsed));
}

// Twelve-hour shapes write midnight and noon as 12. From a day upwards they give up the marker,
// since 25 hours cannot be told by AM or PM.
INSTANTIATE_TEST_SUITE_P(Shapes, TimeTextTest, ::testing::Values(
    FormatCase{TimeFormat::russian(), 83s, "0:01:23"},
    FormatCase{TimeFormat::russian(), 83'999ms, "0:01:23"},
    FormatCase{TimeFormat::usEnglish(), 83s, "12:01:23 AM"},
    FormatCase{TimeFormat::usEnglish(), 13h + 2min, "1:02:00 PM"},
    FormatCase{TimeFormat::usEnglish(), 12h, "12:00:00 PM"},
    FormatCase{shape(true, false, false), 83s, "00:01:23"},
    FormatCase{shape(true, true, true), 83s, "AM 12:01:23"},
    FormatCase{shape(false, false, false, "."), 3h + 4min + 5s, "3.04.05"},
    FormatCase{TimeFormat::russian(), 25h + 5s, "25:00:05"},
    FormatCase{TimeFormat::usEnglish(), 25h + 5s, "25:00:05"},
    FormatCase{TimeFormat::russian(), 0ms, "0:00:00"}));

TEST(TimeText, ParsesTextsWrittenUnderAnotherLocalesShape)
{
    EXPECT_EQ(TimeFormat::russian().parse("12:01:23 AM"), 83s);
    EXPECT_EQ(TimeFormat::russian().parse("1:01:23 PM"), 13h + 83s);
    EXPECT_EQ(TimeFormat::usEnglish().parse("0:01:23"), 83s);
    EXPECT_EQ(shape(false, false, false, ".").parse("0:01:23"), 83s);
    // Two parts are hours and minutes, not minutes and seconds.
    EXPECT_EQ(TimeFormat::russian().parse("0:05"), 5min);
    EXPECT_EQ(TimeFormat::russian().parse(" 0:01:23 "), 83s);
    EXPECT_EQ(TimeFormat::russian().parse("0.01.23"), 83s);
    EXPECT_EQ(TimeFormat::russian().parse("0?01?23"), 83s) << "stored where the code page lacked the separator";
    EXPECT_EQ(TimeFormat::russian().parse("0\xe6\x99\x82" "01\xe6\x99\x82" "23"), 83s) << "one UTF-8 character";
}

TEST(TimeText, EveryTextItWritesReadsBackToTheSameSeconds)
{
    const TimeFormat shapes[] = {TimeFormat::russian(), TimeFormat::usEnglish(), shape(true, true, true, "-"),
                                 shape(true, false, false)};
    for (const auto& shape : shapes) {
        // Steps of 10 min 17 s vary all three parts, and the range of 50 hours passes noon,
        // midnight and the end of the first day.
        for (long long s = 0; s < 50 * 3600; s += 617) {
            const std::string text = shape.format(std::chrono::seconds(s));
            ASSERT_EQ(shape.parse(text), std::chrono::seconds(s)) << text;
        }
    }
}

TEST(TimeText, RejectsTextsThatAreNotTimes)
{
    // An hour of 13 is refused because of its marker; without one, hours may go past 24.
    for (const char* text : {"", "abc", "1:60:00", "1:00:60", "13:00:00 PM", "1:2:3:4", "12345678:00:00",
                             ":01:23", "1::23", "1:01:23 XM", "-1:00:00", "1:01:", "AM"}) {
        SCOPED_TRACE(text);
        testing::expectError<ConversionError>([&] { TimeFormat::russian().parse(text); },
                                               "'" + std::string(text) + "' is not a valid time");
    }
}

TEST(TimeText, NegativeElapsedTimeShowsAsZero)
{
    // A negative duration is clamped and not written with a sign, which the parser would refuse.
    EXPECT_EQ(TimeFormat::russian().format(-5s), "0:00:00");
}

} // namespace
} // namespace zertanki
