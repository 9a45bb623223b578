// Board geometry as plain functions of the layout and the tile size.
#include "geometry.h"

#include "core/board.h"

#include <algorithm>
#include <cstdint>

namespace zertanki {

// Divides a surface into whole-pixel cells and converts between cells, tiles and pixels. fit()
// stores the cell size in the globals, mainBoardGeometry() copies it with the layout, and the
// functions given a BoardGeometry use only that copy. After another fit() or a layout change the
// copy must be taken anew.
int CellWidth = 0;
int CellHeight = 0;
int DefaultWidth = 0;
int DefaultHeight = 0;

void setDefaultSize(int screenHeight)
{
    DefaultWidth = DefaultHeight = screenHeight * 3 / 4;
}

QSize defaultSize()
{
    return {DefaultWidth, DefaultHeight};
}

QSize fit(QSize surface)
{
    // The remainder is cut off: 500 pixels over 7 columns give cells of 71 and a width of 497.
    CellWidth = surface.width() / Cols;
    CellHeight = surface.height() / Rows;
    return {CellWidth * Cols, CellHeight * Rows};
}

bool fitKeepsTilesVisible(QSize surface)
{
    // The same divisions as fit(), but the globals stay untouched, so a surface can be tested
    // first.
    return surface.width() / Cols >= MinCellSide && surface.height() / Rows >= MinCellSide;
}

QSize clampToPicture(QSize surface, QSize picture)
{
    return {std::min(surface.width(), picture.width()), std::min(surface.height(), picture.height())};
}

BoardGeometry mainBoardGeometry()
{
    return {Cols, Rows, CellWidth, CellHeight};
}

QRect tileRect(const BoardGeometry& board, int cell)
{
    // Cells count from 0, row by row: with 4 columns of 50x50 cells, cell 6 starts at (100, 50)
    // and its tile is 48x48 at (101, 51).
    const int left = cell % board.cols * board.cellWidth;
    const int top = cell / board.cols * board.cellHeight;
    return {left + 1, top + 1, board.cellWidth - 2, board.cellHeight - 2};
}

QRect sourceRect(const BoardGeometry& board, int tile)
{
    // Tiles count from 1, so tile 7 has its home in cell 6.
    return tileRect(board, tile - 1);
}

QRect boardRect(const BoardGeometry& board)
{
    return {0, 0, board.cols * board.cellWidth, board.rows * board.cellHeight};
}

int cellAt(const BoardGeometry& board, QPoint pixel)
{
    // The pixel must lie on the board: with 4 columns of 50, x = 200 in the top row would give
    // cell 4, the first of the next row.
    return board.cols * (pixel.y() / board.cellHeight) + pixel.x() / board.cellWidth;
}

QPoint textOrigin(const BoardGeometry& board, int cell, QSize text)
{
    const QRect tile = tileRect(board, cell).adjusted(-1, -1, 1, 1);
    return {tile.left() + (board.cellWidth - text.width()) / 2, tile.top() + (board.cellHeight - text.height()) / 2};
}

BoardGeometry scaledBoard(const BoardGeometry& fitted, QSize area)
{
    // The factor is a fraction, kept exact: the side that limits the board gives whole cells, and the other side
    // follows the fitted cell's shape, rounded down so that it still fits.
    const std::int64_t fittedWidth = std::int64_t{fitted.cols} * fitted.cellWidth;
    const std::int64_t fittedHeight = std::int64_t{fitted.rows} * fitted.cellHeight;
    // Compares the two scale factors by cross-multiplying, in 64 bits against overflow. Fitted
    // cells of 50x40 on a 4x4 board in a 400x400 area give 64000 <= 80000, so width limits and
    // cells become 100x80.
    const bool widthLimits = std::int64_t{area.width()} * fittedHeight <= std::int64_t{area.height()} * fittedWidth;
    int cellWidth = 0;
    int cellHeight = 0;
    if (widthLimits) {
        cellWidth = area.width() / fitted.cols;
        cellHeight = static_cast<int>(std::int64_t{cellWidth} * fitted.cellHeight / fitted.cellWidth);
    } else {
        cellHeight = area.height() / fitted.rows;
        cellWidth = static_cast<int>(std::int64_t{cellHeight} * fitted.cellWidth / fitted.cellHeight);
    }
    // The minimum can make the board larger than the area; centredIn() then places it at 0.
    return {fitted.cols, fitted.rows, std::max(cellWidth, MinCellSide), std::max(cellHeight, MinCellSide)};
}

QPoint centredIn(QSize size, QSize area)
{
    return {std::max(0, (area.width() - size.width()) / 2), std::max(0, (area.height() - size.height()) / 2)};
}

int previewTileSide(int side, int count, int cell)
{
    // The order of operations matters: side 40, count 4, cell 30 gives a quotient just under 1/3,
    // and where long double is wider than double the result is 9, not 10.
    const double quotient = static_cast<double>(side) / static_cast<double>(count * cell);
    return static_cast<int>(static_cast<long double>(cell) * static_cast<long double>(quotient));
}

} // namespace zertanki
