// Numbers agree with their nouns: the form after each kind of number, and the texts built with it.
#include "core/plural.h"

#include <gtest/gtest.h>

#include <limits>

namespace zertanki {
namespace {

// The order of the forms matters: first for 1, then for 2 to 4, then for the rest.
constexpr NounForms Move{"ход", "хода", "ходов"};

TEST(Plural, EachNumberTakesTheFormItsLastDigitsAsk)
{
    struct Case {
        std::int64_t n;
        const char* form;
    };
    // The last two digits are looked at before the last one: 11, 12 and 14 take the third form,
    // and so do 111 and 114, while 21 and 121 go by their final 1. The sign plays no part, so -3
    // acts as 3. The smallest int64_t is here because its absolute value does not fit the type, so
    // simply negating it would overflow.
    for (const Case& c : {
             Case{0, "ходов"},    Case{1, "ход"},      Case{2, "хода"},     Case{3, "хода"},     Case{4, "хода"},
             Case{5, "ходов"},    Case{9, "ходов"},    Case{10, "ходов"},   Case{11, "ходов"},   Case{12, "ходов"},
             Case{14, "ходов"},   Case{15, "ходов"},   Case{19, "ходов"},   Case{20, "ходов"},   Case{21, "ход"},
             Case{22, "хода"},    Case{24, "хода"},    Case{25, "ходов"},   Case{100, "ходов"},  Case{101, "ход"},
             Case{102, "хода"},   Case{111, "ходов"},  Case{112, "ходов"},  Case{114, "ходов"},  Case{121, "ход"},
             Case{1000, "ходов"}, Case{1001, "ход"},   Case{1011, "ходов"}, Case{-1, "ход"},     Case{-3, "хода"},
             Case{-12, "ходов"},  Case{std::numeric_limits<std::int64_t>::max(), "ходов"}, // ...807
             Case{std::numeric_limits<std::int64_t>::min(), "ходов"},                      // ...808
         })
        EXPECT_EQ(pluralForm(c.n, Move), c.form) << c.n;
}

TEST(Plural, CountedTextsReadAsRussianDoes)
{
    struct Case {
        std::int64_t n;
        // The caller supplies the forms, so the same number can take another noun or another case,
        // as 1 does with "ход" and "хода" below.
        NounForms forms;
        const char* text;
    };
    // The number is written in plain digits without grouping, then a space and the chosen form.
    for (const Case& c : {
             Case{1, Move, "1 ход"},
             Case{2, Move, "2 хода"},
             Case{5, Move, "5 ходов"},
             Case{25, Move, "25 ходов"},
             Case{4, {"число", "числа", "чисел"}, "4 числа"},
             Case{11, {"число", "числа", "чисел"}, "11 чисел"},
             Case{21, {"цифра", "цифры", "цифр"}, "21 цифра"},
             Case{1, {"хода", "ходов", "ходов"}, "1 хода"}, // after "больше": the genitive forms
             Case{10'000'000, {"хода", "ходов", "ходов"}, "10000000 ходов"},
         })
        EXPECT_EQ(counted(c.n, c.forms), c.text);
}

} // namespace
} // namespace zertanki
