// Fuzzes the bitmap loader: any bytes either decode or fail with the game's own errors.
#include "core/errors.h"
#include "render/bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zertanki;
    try {
        const QImage image = decodeBitmap(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        if (image.width() < MinPictureSide || image.height() < MinPictureSide)
            __builtin_trap();
    } catch (const PlatformError&) {
    }
    return 0;
}
