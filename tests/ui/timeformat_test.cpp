// The time text's shape under real locales, and texts written under one locale read under every other.
#include "core/errors.h"
#include "play/timeformat.h"

#include <gtest/gtest.h>

namespace zertanki {
namespace {

using namespace std::chrono_literals;

struct LocaleCase {
    const char* locale;
    const char* shown; // an elapsed 1 min 23 s
    const char* late;  // an elapsed 13 h 1 min 23 s
};

// Where the locale's pieces do not fit one separator, two-digit fields and Windows-1251, the 24-hour shape.
const LocaleCase Locales[] = {
    {"ru_RU", "00:01:23", "13:01:23"},
    {"en_US", "12:01:23 AM", "1:01:23 PM"},
    {"de_DE", "00:01:23", "13:01:23"},
    {"fi_FI", "0.01.23", "13.01.23"},
    {"sq_AL", "12:01:23 E PARADITES", "1:01:23 E PASDITES"},
    {"ja_JP", "0:01:23", "13:01:23"},
    {"ko_KR", "0:01:23", "13:01:23"},
    {"el_GR", "0:01:23", "13:01:23"},
    {"ar_EG", "0:01:23", "13:01:23"},
    {"C", "00:01:23", "13:01:23"},
};

TEST(TimeFormatFromLocale, ShowsTheLocalesShapeOnlyWhereItCanBeStored)
{
    for (const LocaleCase& c : Locales) {
        SCOPED_TRACE(c.locale);
        const TimeFormat format = timeFormatFromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(format.format(83s), c.shown);
        EXPECT_EQ(format.format(13h + 83s), c.late);
    }
}

TEST(TimeFormatFromLocale, EveryLocaleReadsWhatAnyOtherWrote)
{
    std::vector<std::string> written;
    for (const LocaleCase& c : Locales) {
        written.push_back(c.shown);
        written.push_back(c.late);
    }
    // What earlier versions stored under Japanese and Greek locales, where the code page had no characters.
    written.insert(written.end(), {"0?01?23", "13?01?23", "12:01:23 ?.?."});
    for (const LocaleCase& reader : Locales) {
        SCOPED_TRACE(reader.locale);
        const TimeFormat format = timeFormatFromLocale(QLocale(QString::fromLatin1(reader.locale)));
        for (const std::string& text : written) {
            const auto seconds = format.parse(text);
            EXPECT_TRUE(seconds == 83s || seconds == 13h + 83s) << text;
        }
    }
}

} // namespace
} // namespace zertanki
