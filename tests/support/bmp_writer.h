// Writes uncompressed bitmap files of any common depth from an image, for tests and fuzz corpora.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace zertanki::testing {

// bitsPerPixel: 1, 4 or 8 (a grey palette), 24 or 32.
inline QByteArray writeBmp(const QImage& image, int bitsPerPixel)
{
    const int w = image.width();
    const int h = image.height();
    const int paletteEntries = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, and (72 + 31) /
    // 32 * 4 gives 12.
    const int stride = (w * bitsPerPixel + 31) / 32 * 4;
    const int offset = 14 + 40 + paletteEntries * 4;
    // The zero fill matters: it supplies the row padding, the fourth byte of 32-bit pixels and the
    // header fields not set below, including compression 0 for uncompressed, and the OR below
    // needs cleared bytes.
    QByteArray out(offset + stride * h, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, out.data() + at); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<quint32>(out.size()));
    put32(10, static_cast<quint32>(offset));
    put32(14, 40);
    put32(18, static_cast<quint32>(w));
    // A positive height declares the rows bottom-up, which the row address below must match.
    put32(22, static_cast<quint32>(h));
    put16(26, 1);
    put16(28, static_cast<quint16>(bitsPerPixel));
    for (int i = 0; i < paletteEntries; ++i) {
        // Spreads the entries evenly from black to white; 4 bits gives steps of 17, ending at 15 *
        // 255 / 15 = 255.
        const int grey = paletteEntries == 1 ? 0 : i * 255 / (paletteEntries - 1);
        put32(54 + i * 4, static_cast<quint32>(grey | grey << 8 | grey << 16));
    }
    for (int y = 0; y < h; ++y) {
        char* row = out.data() + offset + (h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            if (bitsPerPixel >= 24) {
                char* px = row + x * (bitsPerPixel / 8);
                px[0] = static_cast<char>(qBlue(p));
                px[1] = static_cast<char>(qGreen(p));
                px[2] = static_cast<char>(qRed(p));
            } else {
                // Division truncates, so at 1 bit only grey 255 maps to white.
                const int index = qGray(p) * (paletteEntries - 1) / 255;
                const int bit = x * bitsPerPixel;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0.
                const int shift = 8 - bitsPerPixel - bit % 8;
                row[bit / 8] = static_cast<char>(row[bit / 8] | index << shift);
            }
        }
    }
    return out;
}

} // namespace zertanki::testing
