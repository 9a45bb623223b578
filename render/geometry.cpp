// Board geometry as plain functions of the layout and the tile size.
#include "geometry.h"

#include "core/board.h"

#include <algorithm>

namespace zertanki {

int CellWidth = 0;
int CellHeight = 0;
int DefaultWidth = 0;
int DefaultHeight = 0;

void SetDefaultSize(int screenHeight)
{
    DefaultWidth = DefaultHeight = screenHeight * 3 / 4;
}

QSize DefaultSize()
{
    return {DefaultWidth, DefaultHeight};
}

QSize Fit(QSize surface)
{
    CellWidth = surface.width() / Cols;
    CellHeight = surface.height() / Rows;
    return {CellWidth * Cols, CellHeight * Rows};
}

bool FitKeepsTilesVisible(QSize surface)
{
    return surface.width() / Cols >= MinCellSide && surface.height() / Rows >= MinCellSide;
}

QSize ClampToPicture(QSize surface, QSize picture)
{
    return {std::min(surface.width(), picture.width()), std::min(surface.height(), picture.height())};
}

QRect TileRect(int cell)
{
    const int left = cell % Cols * CellWidth;
    const int top = cell / Cols * CellHeight;
    return {left + 1, top + 1, CellWidth - 2, CellHeight - 2};
}

QRect SourceRect(int tile)
{
    return TileRect(tile - 1);
}

QRect BoardRect()
{
    return {0, 0, Cols * CellWidth, Rows * CellHeight};
}

int CellAt(QPoint pixel)
{
    return Cols * (pixel.y() / CellHeight) + pixel.x() / CellWidth;
}

QPoint TextOrigin(int cell, QSize text)
{
    const int left = cell % Cols * CellWidth;
    const int top = cell / Cols * CellHeight;
    return {left + (CellWidth - text.width()) / 2, top + (CellHeight - text.height()) / 2};
}

int PreviewTileSide(int side, int count, int cell)
{
    const double quotient = static_cast<double>(side) / static_cast<double>(count * cell);
    return static_cast<int>(static_cast<long double>(cell) * static_cast<long double>(quotient));
}

} // namespace zertanki
