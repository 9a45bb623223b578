// Board geometry: surface and tile sizes, tile and picture rectangles, and the cell under a pixel.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zertanki {

// A cell's size in pixels, set by Fit.
extern int CellWidth;
extern int CellHeight;
// The surface's size before any fitting: three quarters of the screen's height, both ways.
extern int DefaultWidth;
extern int DefaultHeight;

// Smallest tile side the board is ever fitted to; below it tiles are unreadable.
inline constexpr int MinCellSide = 3;

// Sets DefaultWidth and DefaultHeight from the screen's height.
void setDefaultSize(int screenHeight);
QSize defaultSize();

// Snaps a surface to whole cells of the current layout, setting CellWidth and CellHeight; returns the snapped size.
QSize fit(QSize surface);

// Whether fitting this surface to the current layout keeps every tile at least MinCellSide pixels.
bool fitKeepsTilesVisible(QSize surface);

// Shrinks each side of the surface to the picture's where the picture is smaller. The picture is never scaled.
QSize clampToPicture(QSize surface, QSize picture);

// The shape of a drawn board: its layout and the size of one cell in pixels. The main board and the layout
// preview are drawn through the same functions, each with its own cell size.
struct BoardGeometry {
    int cols = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;

    bool operator==(const BoardGeometry&) const = default;
};

// The main board as the globals stand: the layout and the fitted cell size. Read at the windows' edge.
BoardGeometry mainBoardGeometry();

// Where cell i's tile is drawn: the cell less a one-pixel margin on every side.
QRect tileRect(const BoardGeometry& board, int cell);
// Where tile t's piece lies in the picture: the tile rectangle of its home cell.
QRect sourceRect(const BoardGeometry& board, int tile);
QRect boardRect(const BoardGeometry& board);
// The cell under a pixel of the board.
int cellAt(const BoardGeometry& board, QPoint pixel);
// Top-left of a text of the given size centred in cell i's tile (negative offsets for a text larger than the cell).
QPoint textOrigin(const BoardGeometry& board, int cell, QSize text);

// The fitted board drawn in another area, as in a window the player resizes: every cell scaled by the one
// factor that fits the board to the area, in whole pixels, so that cells keep their shape (a square stays a
// square) and every edge falls on a pixel. Each side is at least MinCellSide. Precondition: the fitted cells are
// at least one pixel each way.
BoardGeometry scaledBoard(const BoardGeometry& fitted, QSize area);
// Top-left corner of a rectangle of the given size centred in the area (at 0 on a side where it does not fit).
QPoint centredIn(QSize size, QSize area);

// Tile side of a small preview of the board: side pixels shared by count cells, derived through the main tile
// size as a floating-point quotient, so the rounding can leave it a pixel short of side / count.
// Precondition: cell >= 1.
int previewTileSide(int side, int count, int cell);

} // namespace zertanki
