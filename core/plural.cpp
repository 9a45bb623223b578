// The agreement of Russian nouns with numbers.
#include "plural.h"

namespace zertanki {

std::string_view pluralForm(std::int64_t n, const NounForms& forms)
{
    // The magnitude decides; taken as unsigned so that the most negative number has one too.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t lastTwo = magnitude % 100;
    const std::uint64_t last = magnitude % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return forms.many;
    if (last == 1)
        return forms.one;
    if (last >= 2 && last <= 4)
        return forms.few;
    return forms.many;
}

std::string counted(std::int64_t n, const NounForms& forms)
{
    std::string text = std::to_string(n);
    text += ' ';
    text += pluralForm(n, forms);
    return text;
}

} // namespace zertanki
