// Bitmap decoding: header checks first, so a damaged or absurd file is refused before any pixel is allocated.
#include "bitmap.h"

#include "core/errors.h"
#include "core/files.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace zertanki {
namespace {

constexpr int FileHeaderSize = 14;
constexpr int CoreHeaderSize = 12;

quint32 readU32(const QByteArray& d, int at)
{
    const auto b = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(d[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

quint16 readU16(const QByteArray& d, int at)
{
    return static_cast<quint16>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}

struct Header {
    qint64 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0; // absolute value: negative heights mean top-down rows
    int bitsPerPixel = 0;
    quint32 compression = 0;
    qint64 pixelOffset = 0;
};

// The info headers the decoder reads; the 52- and 56-byte ones it does not.
bool knownHeaderSize(quint32 size)
{
    return size == CoreHeaderSize || size == 40 || size == 64 || size == 108 || size == 124;
}

Header readHeader(const QByteArray& d)
{
    if (d.size() < FileHeaderSize)
        throw ReadError::streamRead();
    if (d[0] != 'B' || d[1] != 'M')
        throw InvalidGraphicError::bitmapNotValid();
    if (d.size() < FileHeaderSize + 4)
        throw ReadError::streamRead();
    const quint32 infoSize = readU32(d, FileHeaderSize);
    if (!knownHeaderSize(infoSize))
        throw InvalidGraphicError::bitmapNotValid();
    if (d.size() < FileHeaderSize + static_cast<qint64>(infoSize))
        throw ReadError::streamRead();

    Header h;
    h.pixelOffset = readU32(d, 10);
    h.infoSize = infoSize;
    const int info = FileHeaderSize;
    if (infoSize == CoreHeaderSize) {
        h.width = readU16(d, info + 4);
        h.height = readU16(d, info + 6);
        h.bitsPerPixel = readU16(d, info + 10);
    } else {
        h.width = static_cast<qint32>(readU32(d, info + 4));
        h.height = std::llabs(static_cast<qint32>(readU32(d, info + 8)));
        h.bitsPerPixel = readU16(d, info + 14);
        h.compression = readU32(d, info + 16);
    }
    return h;
}

bool knownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The most a palette and the colour masks after the info header take: 256 entries of four bytes, three masks.
constexpr qint64 MaxPaletteBytes = 256 * 4 + 12;

enum Compression : quint32 { Uncompressed = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// How many bytes of the file the header says the picture takes: the pixels of an uncompressed one, or the
// most a run-length encoding can spend (two bytes a pixel and an end mark a row).
qint64 announcedBytes(const Header& h)
{
    if (h.compression == Rle8 || h.compression == Rle4)
        return h.pixelOffset + 2 * h.width * h.height + 2 * h.height + 2;
    return h.pixelOffset + (h.width * h.bitsPerPixel + 31) / 32 * 4 * h.height;
}

void checkHeader(const Header& h, qint64 fileSize)
{
    if (h.width <= 0 || h.height <= 0 || !knownDepth(h.bitsPerPixel) || h.compression > BitFields)
        throw InvalidGraphicError::bitmapNotValid();
    if (h.width < MinPictureSide || h.height < MinPictureSide)
        throw FileRefused(QStringLiteral("Картинка слишком мала: нужно не меньше %1×%1 точек.")
                              .arg(MinPictureSide).toStdString());
    if (h.width > MaxPictureBytes / 4 / h.height)
        throw FileRefused(QStringLiteral("Картинка слишком велика: не больше %1 мегапикселей.")
                              .arg(MaxPictureBytes / 4 / 1024 / 1024).toStdString());
    const bool runLength = h.compression == Rle8 || h.compression == Rle4;
    if (h.pixelOffset >= fileSize || (!runLength && announcedBytes(h) > fileSize))
        throw ReadError::streamRead();
}

// Decodes bytes whose headers were checked.
QImage decodeChecked(const QByteArray& data)
{
    // The decoder's own limit is the one the refusal announces, so every picture under it decodes.
    QImageReader::setAllocationLimit(static_cast<int>(MaxPictureBytes / 1024 / 1024));
    QImage image;
    if (!image.loadFromData(data, "BMP") || image.isNull())
        throw InvalidGraphicError::bitmapNotValid();
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QImage decodeBitmap(const QByteArray& data)
{
    checkHeader(readHeader(data), data.size());
    return decodeChecked(data);
}

QImage loadBitmapFile(const QString& path)
{
    const ReadOnlyFile file(QFile::encodeName(path).toStdString());
    switch (file.kind()) {
    case ReadOnlyFile::Kind::Missing: throw InOutError::fileNotFound();
    case ReadOnlyFile::Kind::Directory: throw InOutError::accessDenied();
    case ReadOnlyFile::Kind::NotRegular:
        throw FileRefused(QStringLiteral("Картинку можно открыть только из обычного файла.").toStdString());
    case ReadOnlyFile::Kind::Regular: break;
    }
    // The headers decide how much is read: never the rest of a padded file, never more than they announce.
    const auto read = [&](qint64 offset, qint64 count) {
        QByteArray bytes(count, Qt::Uninitialized);
        bytes.truncate(static_cast<qsizetype>(
            file.readInto(static_cast<std::uint64_t>(offset), bytes.data(), static_cast<std::size_t>(count))));
        return bytes;
    };
    const qint64 size = static_cast<qint64>(file.size());
    const Header header = readHeader(read(0, std::min<qint64>(FileHeaderSize + 124, size)));
    checkHeader(header, size);
    // The headers and the palette, then the pixels where the file says they start: whatever lies between is
    // never read, however far the pixels are. The copy says its pixels follow the palette.
    const qint64 headers = std::min(header.pixelOffset, FileHeaderSize + header.infoSize + MaxPaletteBytes);
    QByteArray bytes = read(0, headers);
    bytes += read(header.pixelOffset, std::min(announcedBytes(header), size) - header.pixelOffset);
    for (int i = 0; i < 4; ++i)
        bytes[10 + i] = static_cast<char>((headers >> (8 * i)) & 0xFF);
    return decodeChecked(bytes);
}

} // namespace zertanki
