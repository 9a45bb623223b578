// A picture for the benchmarks: every pixel its own colour, as large as the biggest board drawn.
#pragma once

#include <QImage>

namespace zertanki {

inline QImage benchPicture()
{
    QImage picture(810, 810, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return picture;
}

} // namespace zertanki
