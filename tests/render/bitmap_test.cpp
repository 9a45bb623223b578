// Bitmap loading: every common depth, and every way a file can fail with its message.
#include "core/errors.h"
#include "render/bitmap.h"
#include "support/bmp_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zertanki {
namespace {

using testing::WriteBmp;

QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

template <typename Error>
void ExpectFailure(const QByteArray& data, const std::string& message)
{
    try {
        DecodeBitmap(data);
        ADD_FAILURE() << "decoded";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST(Bitmap, LoadsEveryCommonDepth)
{
    const QImage source = Gradient(64, 40);
    for (int depth : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(depth);
        const QImage image = DecodeBitmap(WriteBmp(source, depth));
        EXPECT_EQ(image.size(), source.size());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        if (depth >= 24) {
            EXPECT_EQ(image.pixel(0, 0), source.pixel(0, 0));
            EXPECT_EQ(image.pixel(63, 39), source.pixel(63, 39));
        }
    }
}

TEST(Bitmap, AFileThatIsNotABitmapIsNotValid)
{
    ExpectFailure<InvalidGraphicError>("GIF89a, certainly not a bitmap", "Bitmap image is not valid");
    ExpectFailure<InvalidGraphicError>(QByteArray("\x89PNG\r\n\x1a\n............"), "Bitmap image is not valid");
}

TEST(Bitmap, ATruncatedFileIsAStreamReadError)
{
    const QByteArray whole = WriteBmp(Gradient(40, 40), 24);
    for (int length : {0, 1, 13, 20, 53, 54 + 120, static_cast<int>(whole.size()) - 1}) {
        SCOPED_TRACE(length);
        ExpectFailure<ReadError>(whole.left(length), "Stream read error");
    }
}

TEST(Bitmap, DamagedHeadersAreNotValid)
{
    const QByteArray whole = WriteBmp(Gradient(40, 40), 24);
    const auto patched = [&](int at, QByteArray bytes) {
        QByteArray copy = whole;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    ExpectFailure<InvalidGraphicError>(patched(14, QByteArray("\x07\x00\x00\x00", 4)), "Bitmap image is not valid");
    ExpectFailure<InvalidGraphicError>(patched(18, QByteArray("\x00\x00\x00\x00", 4)), "Bitmap image is not valid");
    ExpectFailure<InvalidGraphicError>(patched(28, QByteArray("\x07\x00", 2)), "Bitmap image is not valid");
    ExpectFailure<InvalidGraphicError>(patched(30, QByteArray("\x09\x00\x00\x00", 4)), "Bitmap image is not valid");
}

TEST(Bitmap, PicturesTooSmallToCutOrTooLargeToDecodeAreRefused)
{
    EXPECT_THROW(DecodeBitmap(WriteBmp(Gradient(29, 100), 24)), PictureRefused);
    EXPECT_THROW(DecodeBitmap(WriteBmp(Gradient(100, 29), 24)), PictureRefused);
    EXPECT_NO_THROW(DecodeBitmap(WriteBmp(Gradient(30, 30), 24)));

    // A header announcing 100000 x 100000 pixels is refused before anything is allocated.
    QByteArray absurd = WriteBmp(Gradient(40, 40), 24);
    absurd.replace(18, 8, QByteArray("\xa0\x86\x01\x00\xa0\x86\x01\x00", 8));
    EXPECT_THROW(DecodeBitmap(absurd), PictureRefused);
    // Sides whose product overflows 64 bits once multiplied by four bytes a pixel (found by fuzzing).
    absurd.replace(18, 8, QByteArray("\xff\xff\xff\x7f\x01\x00\x00\x80", 8));
    EXPECT_THROW(DecodeBitmap(absurd), PictureRefused);
}

TEST(Bitmap, AHugeFileIsRefusedFromItsHeaderWithoutReadingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.bmp"));
    QByteArray header = WriteBmp(Gradient(40, 40), 24).left(54);
    header.replace(18, 8, QByteArray("\x28\x23\x00\x00\x40\x1f\x00\x00", 8)); // 9000 x 8000
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header);
    ASSERT_TRUE(file.resize(9000LL * 3 * 8000 + 54)); // sparse: 216 MB that take no disk
    file.close();
    EXPECT_THROW(LoadBitmapFile(path), PictureRefused);
}

TEST(Bitmap, FilesThatCannotBeOpened)
{
    QTemporaryDir dir;
    try {
        LoadBitmapFile(dir.filePath(QStringLiteral("missing.bmp")));
        ADD_FAILURE() << "loaded";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_THROW(LoadBitmapFile(dir.path()), PlatformError) << "a directory";

    const QString path = dir.filePath(QStringLiteral("good.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteBmp(Gradient(50, 30), 8));
    file.close();
    EXPECT_EQ(LoadBitmapFile(path).size(), QSize(50, 30));
}

} // namespace
} // namespace zertanki
