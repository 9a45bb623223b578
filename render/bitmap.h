// Loading of bitmap pictures (.bmp) with the game's checks and error messages.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zertanki {

// Smallest picture side accepted: a 10-cell side still gets 3-pixel tiles.
inline constexpr int MinPictureSide = 30;
// Largest decoded picture accepted, in bytes at 32 bits a pixel.
inline constexpr qint64 MaxPictureBytes = 256LL * 1024 * 1024;

// Decodes the bytes of a bitmap file into a 32-bit image.
// Throws ReadError for data shorter than its headers or pixels announce, InvalidGraphicError for anything that
// is not a bitmap, FileRefused for a bitmap whose size is outside MinPictureSide .. MaxPictureBytes.
QImage decodeBitmap(const QByteArray& data);

// Reads and decodes a bitmap file; also throws InOutError when the file cannot be opened or read.
QImage loadBitmapFile(const QString& path);

} // namespace zertanki
