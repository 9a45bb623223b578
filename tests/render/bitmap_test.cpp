// Bitmap loading: every common depth, and every way a file can fail with its message.
#include "core/errors.h"
#include "render/bitmap.h"
#include "support/bmp_writer.h"
#include "support/expect_error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace zertanki {
namespace {

using testing::expectError;
using testing::writeBmp;

// A bitmap file whose tail takes no disk: its pixels and anything after them read as zeros.
QString writeSparse(const QTemporaryDir& dir, const QByteArray& head, qint64 size)
{
    // The name is fixed, so a second call with the same directory writes over the first file. A
    // caller must finish loading one before it asks for the next.
    const QString path = dir.filePath(QStringLiteral("sparse.bmp"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head);
    EXPECT_TRUE(file.resize(size));
    return path;
}

// Red grows with x and green with y, so a flipped, shifted or transposed picture shows up in
// single pixels. In 64 x 40 the last pixel is 63 * 255 / 64 = 251 red and 39 * 255 / 40 = 248
// green, while the first has zero in both.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

// Error appears in no parameter, so it can't be deduced and each call has to name it.
template <typename Error>
void expectFailure(const QByteArray& data, const std::string& message)
{
    expectError<Error>([&] { decodeBitmap(data); }, message);
}

TEST(Bitmap, LoadsEveryCommonDepth)
{
    const QImage source = gradient(64, 40);
    for (int depth : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(depth);
        const QImage image = decodeBitmap(writeBmp(source, depth));
        EXPECT_EQ(image.size(), source.size());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        // At 1, 4 and 8 bits a pixel is an index into a palette, so colours may only come near the
        // source. Exact pixels are compared from 24 bits up.
        if (depth >= 24) {
            EXPECT_EQ(image.pixel(0, 0), source.pixel(0, 0));
            EXPECT_EQ(image.pixel(63, 39), source.pixel(63, 39));
        }
    }
}

TEST(Bitmap, AFileThatIsNotABitmapIsNotValid)
{
    expectFailure<InvalidGraphicError>("GIF89a, certainly not a bitmap", "Bitmap image is not valid");
    // These 20 bytes are as long as one of the cuts in the truncation test below, yet the answer
    // differs: the signature is judged before a missing header is.
    expectFailure<InvalidGraphicError>(QByteArray("\x89PNG\r\n\x1a\n............"), "Bitmap image is not valid");
}

TEST(Bitmap, ATruncatedFileIsAStreamReadError)
{
    const QByteArray whole = writeBmp(gradient(40, 40), 24);
    // The cuts fall at each boundary: 13 is one byte short of the 14-byte file header, 20 ends
    // inside the info header, 53 is one short of both headers, and 54 + 120 keeps exactly one row
    // of 40 pixels at 3 bytes. The last cut drops a single byte.
    for (int length : {0, 1, 13, 20, 53, 54 + 120, static_cast<int>(whole.size()) - 1}) {
        SCOPED_TRACE(length);
        expectFailure<ReadError>(whole.left(length), "Stream read error");
    }
}

TEST(Bitmap, DamagedHeadersAreNotValid)
{
    const QByteArray whole = writeBmp(gradient(40, 40), 24);
    // Each call damages a fresh copy, so one fault is tested at a time. It replaces as many bytes
    // as it writes, which keeps every later field at its offset.
    const auto patched = [&](int at, QByteArray bytes) {
        QByteArray copy = whole;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // The field at 14 is the info header's own size. The lengths are spelled out because a zero
    // byte would otherwise end the literal early.
    expectFailure<InvalidGraphicError>(patched(14, QByteArray("\x07\x00\x00\x00", 4)), "Bitmap image is not valid");
    // A width of zero.
    expectFailure<InvalidGraphicError>(patched(18, QByteArray("\x00\x00\x00\x00", 4)), "Bitmap image is not valid");
    // Seven bits a pixel, a depth the format doesn't have.
    expectFailure<InvalidGraphicError>(patched(28, QByteArray("\x07\x00", 2)), "Bitmap image is not valid");
    expectFailure<InvalidGraphicError>(patched(30, QByteArray("\x09\x00\x00\x00", 4)), "Bitmap image is not valid");
}

TEST(Bitmap, PicturesTooSmallToCutOrTooLargeToDecodeAreRefused)
{
    // 29 fails on either side alone and 30 x 30 passes, which pins the lower limit to 30 for both
    // width and height.
    EXPECT_THROW(decodeBitmap(writeBmp(gradient(29, 100), 24)), FileRefused);
    EXPECT_THROW(decodeBitmap(writeBmp(gradient(100, 29), 24)), FileRefused);
    EXPECT_NO_THROW(decodeBitmap(writeBmp(gradient(30, 30), 24)));

    // A header announcing 100000 x 100000 pixels is refused before anything is allocated.
    QByteArray absurd = writeBmp(gradient(40, 40), 24);
    // Width and height are adjacent little-endian 32-bit fields, so eight bytes at 18 set both: a0
    // 86 01 00 is 0x000186a0, or 100000.
    absurd.replace(18, 8, QByteArray("\xa0\x86\x01\x00\xa0\x86\x01\x00", 8));
    EXPECT_THROW(decodeBitmap(absurd), FileRefused);
    // Sides whose product overflows 64 bits once multiplied by four bytes a pixel (found by fuzzing).
    absurd.replace(18, 8, QByteArray("\xff\xff\xff\x7f\x01\x00\x00\x80", 8));
    // The height reads as -2147483647, the sign of a top-down picture. The two magnitudes multiply
    // to about 4.6e18, which a signed 64-bit number still holds, but four times that it does not.
    EXPECT_THROW(decodeBitmap(absurd), FileRefused);
}

TEST(Bitmap, AHugeFileIsRefusedFromItsHeaderWithoutReadingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.bmp"));
    QByteArray header = writeBmp(gradient(40, 40), 24).left(54);
    header.replace(18, 8, QByteArray("\x28\x23\x00\x00\x40\x1f\x00\x00", 8)); // 9000 x 8000
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header);
    // The length is exactly what the header promises, 27000 bytes a row with no padding needed.
    // The refusal can therefore only come from the dimensions, not from missing data.
    ASSERT_TRUE(file.resize(9000LL * 3 * 8000 + 54)); // sparse: 216 MB that take no disk
    file.close();
    EXPECT_THROW(loadBitmapFile(path), FileRefused);
}

TEST(Bitmap, PixelsFarIntoTheFileAreReadWhereTheyStartAndNothingBefore)
{
    // The header says the pixels start 3 GiB into the file: the gap is skipped, not read.
    QTemporaryDir dir;
    const QImage source = gradient(64, 48);
    const QByteArray small = writeBmp(source, 8);
    // 3 GiB is 0xC0000000, beyond a signed 32-bit number, so the loader has to treat the offset
    // field as unsigned.
    const qint64 far = 3LL << 30;
    // The offset is little-endian at byte 10, and two bytes are enough for headers plus a palette.
    // The unsigned char casts stop a byte of 0x80 or more from turning negative; the shift binds
    // tighter than the |.
    const qint64 pixelsAt = static_cast<qint64>(static_cast<unsigned char>(small[10])) |
                            static_cast<qint64>(static_cast<unsigned char>(small[11])) << 8;
    QByteArray head = small.left(pixelsAt);
    for (int i = 0; i < 4; ++i)
        head[10 + i] = static_cast<char>((far >> (8 * i)) & 0xFF);
    const QString path = writeSparse(dir, head, far);
    {
        // The inner block closes the file, so the appended pixels are on disk before the load.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(small.mid(pixelsAt));
    }
    const QImage image = loadBitmapFile(path);
    ASSERT_EQ(image.size(), source.size());
    // The reference is the same bitmap stored normally, not the source image, because the 8-bit
    // palette may have altered the colours. The call rewrites sparse.bmp, which is fine as the
    // first image is already decoded.
    EXPECT_EQ(image.pixel(10, 20), loadBitmapFile(writeSparse(dir, small, small.size())).pixel(10, 20));

    // Pixels said to start past the end are refused at once.
    head = small;
    for (int i = 0; i < 4; ++i)
        head[10 + i] = static_cast<char>(((small.size() + 10) >> (8 * i)) & 0xFF);
    expectError<ReadError>([&] { loadBitmapFile(writeSparse(dir, head, head.size())); }, "Stream read error");
}

TEST(Bitmap, OnlyWhatTheHeaderAnnouncesIsRead)
{
    // A small picture padded to 3 GB: read in a moment, without taking the padding into memory.
    QTemporaryDir dir;
    const QByteArray small = writeBmp(gradient(64, 48), 24);
    const QImage image = loadBitmapFile(writeSparse(dir, small, 3LL << 30));
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(image.pixel(63, 47), gradient(64, 48).pixel(63, 47));
}

TEST(Bitmap, EveryPictureUnderTheAnnouncedLimitDecodes)
{
    QTemporaryDir dir;
    QByteArray header = writeBmp(gradient(40, 40), 24).left(54);
    header.replace(18, 8, QByteArray("\x70\x17\x00\x00\x70\x17\x00\x00", 8)); // 6000 x 6000, 36 megapixels
    // A row is 6000 * 3 = 18000 bytes, already a multiple of four. These 36 megapixels must pass
    // where the 72 of the 9000 x 8000 file are refused.
    EXPECT_EQ(loadBitmapFile(writeSparse(dir, header, 54 + 6000LL * 18000)).size(), QSize(6000, 6000));
}

TEST(Bitmap, HeadersTheDecoderCannotReadAreNotValid)
{
    for (const int infoSize : {52, 56}) {
        SCOPED_TRACE(infoSize);
        QByteArray bmp = writeBmp(gradient(40, 40), 24);
        // The header grows by 12 or 16 zero bytes, and the size and pixel offset below are changed
        // to match (52 and 66, or 56 and 70). The file stays consistent, so only the kind of
        // header can be the cause of the refusal.
        bmp.insert(54, QByteArray(infoSize - 40, '\0'));
        bmp[14] = static_cast<char>(infoSize);
        bmp[10] = static_cast<char>(14 + infoSize);
        expectFailure<InvalidGraphicError>(bmp, "Bitmap image is not valid");
    }
}

TEST(Bitmap, FilesThatCannotBeOpened)
{
    QTemporaryDir dir;
    expectError<InOutError>([&] { loadBitmapFile(dir.filePath(QStringLiteral("missing.bmp"))); }, "File not found");
    EXPECT_THROW(loadBitmapFile(dir.path()), PlatformError) << "a directory";

    // Nothing that is not a regular file is ever opened: a FIFO would wait for a writer, a device never ends.
    const QString fifo = dir.filePath(QStringLiteral("fifo.bmp"));
    // If the loader opened this FIFO for reading, the test would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.bmp"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {fifo, zero})
        expectError<FileRefused>([&] { loadBitmapFile(path); }, "Картинку можно открыть только из обычного файла.");

    const QString path = dir.filePath(QStringLiteral("good.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The plain file is the control for the refusals above. Its rows of 50 bytes are padded to 52,
    // so the padding is exercised too.
    file.write(writeBmp(gradient(50, 30), 8));
    file.close();
    EXPECT_EQ(loadBitmapFile(path).size(), QSize(50, 30));
}

} // namespace
} // namespace zertanki
