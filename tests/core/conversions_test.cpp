// Decimal integer conversion and its error message.
#include "core/conversions.h"
#include "core/errors.h"
#include "support/expect_error.h"

#include <gtest/gtest.h>

namespace zertanki {
namespace {

// Surrounding spaces and a leading plus are accepted, and 2147483647 is the largest 32-bit int.
TEST(StrToInt, ReadsDecimalIntegers)
{
    EXPECT_EQ(strToInt("15"), 15);
    EXPECT_EQ(strToInt("-3"), -3);
    EXPECT_EQ(strToInt("+7"), 7);
    EXPECT_EQ(strToInt(" 120 "), 120);
    EXPECT_EQ(strToInt("2147483647"), 2147483647);
}

// 2147483648 is one past the largest int and must fail, not wrap. The message quotes the text as
// given, its spaces included.
TEST(StrToInt, RejectsEverythingElseWithTheTextInTheMessage)
{
    for (const char* text : {"", " ", "abc", "12a", "1.5", "2147483648", "+-5", "--5", "0x10"}) {
        SCOPED_TRACE(text);
        testing::expectError<ConversionError>([&] { strToInt(text); },
                                               "'" + std::string(text) + "' is not a valid integer value");
    }
}

} // namespace
} // namespace zertanki
