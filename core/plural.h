// Russian nouns after a number: "1 ход", "2 хода", "5 ходов", "21 ход", "11 ходов".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zertanki {

// The three forms a noun takes after a number, as after 1, 2 and 5: {"ход", "хода", "ходов"}. After a word that
// governs the genitive ("больше") they are the genitive ones: {"хода", "ходов", "ходов"}.
struct NounForms {
    std::string_view one;
    std::string_view few;
    std::string_view many;
};

// The form that agrees with n: one after 1, 21, 101; few after 2–4, 22–24; many after 0, 5–20, 25–30, 111–114.
std::string_view pluralForm(std::int64_t n, const NounForms& forms);
// The number and its noun: "2 хода".
std::string counted(std::int64_t n, const NounForms& forms);

} // namespace zertanki
