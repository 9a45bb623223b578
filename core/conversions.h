// Text-to-number conversion with the game's error message.
#pragma once

#include <string_view>

namespace zertanki {

// Reads a decimal integer (optional sign, surrounding spaces allowed) that fits 32 bits.
// Throws ConversionError otherwise, an empty text included.
int strToInt(std::string_view text);

} // namespace zertanki
