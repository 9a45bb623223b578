// Decimal integer conversion and its error message.
#include "core/conversions.h"
#include "core/errors.h"
#include "support/expect_error.h"

#include <gtest/gtest.h>

namespace zertanki {
namespace {

TEST(StrToInt, ReadsDecimalIntegers)
{
    EXPECT_EQ(StrToInt("15"), 15);
    EXPECT_EQ(StrToInt("-3"), -3);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt(" 120 "), 120);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
}

TEST(StrToInt, RejectsEverythingElseWithTheTextInTheMessage)
{
    for (const char* text : {"", " ", "abc", "12a", "1.5", "2147483648", "+-5", "--5", "0x10"}) {
        SCOPED_TRACE(text);
        testing::ExpectError<ConversionError>([&] { StrToInt(text); },
                                               "'" + std::string(text) + "' is not a valid integer value");
    }
}

} // namespace
} // namespace zertanki
