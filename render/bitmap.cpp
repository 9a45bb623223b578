// Bitmap decoding: header checks first, so a damaged or absurd file is refused before any pixel is allocated.
#include "bitmap.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>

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
    qint64 width = 0;
    qint64 height = 0; // absolute value: negative heights mean top-down rows
    int bitsPerPixel = 0;
    quint32 compression = 0;
    qint64 pixelOffset = 0;
};

bool knownHeaderSize(quint32 size)
{
    return size == CoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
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

void checkHeader(const Header& h, qint64 fileSize)
{
    if (h.width <= 0 || h.height <= 0 || !knownDepth(h.bitsPerPixel) || h.compression > 6)
        throw InvalidGraphicError::bitmapNotValid();
    if (h.width < MinPictureSide || h.height < MinPictureSide)
        throw PictureRefused(QStringLiteral("Картинка слишком мала: нужно не меньше %1×%1 точек.")
                                      .arg(MinPictureSide).toStdString());
    if (h.width > MaxPictureBytes / 4 / h.height)
        throw PictureRefused(QStringLiteral("Картинка слишком велика: не больше %1 мегапикселей.")
                                      .arg(MaxPictureBytes / 4 / 1024 / 1024).toStdString());
    const bool uncompressed = h.compression == 0 || h.compression == 3 || h.compression == 6;
    if (uncompressed) {
        const qint64 stride = (h.width * h.bitsPerPixel + 31) / 32 * 4;
        if (h.pixelOffset + stride * h.height > fileSize)
            throw ReadError::streamRead();
    }
}

} // namespace

QImage DecodeBitmap(const QByteArray& data)
{
    checkHeader(readHeader(data), data.size());
    QImage image;
    if (!image.loadFromData(data, "BMP") || image.isNull())
        throw InvalidGraphicError::bitmapNotValid();
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage LoadBitmapFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            throw InOutError::fileNotFound();
        throw InOutError::accessDenied();
    }
    // The headers decide how much is worth reading: an absurd file is refused before it is read whole.
    const QByteArray head = file.read(FileHeaderSize + 124);
    checkHeader(readHeader(head), file.size());
    file.seek(0);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw InOutError::ioError(static_cast<int>(file.error()));
    return DecodeBitmap(data);
}

} // namespace zertanki
