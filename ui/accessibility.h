// What a screen reader is told of the widgets that paint themselves: the board as a table of its cells, the
// status bar's texts, the spin fields' values and ranges.
#pragma once

#include "core/position.h"
#include "render/geometry.h"

#include <cstdint>
#include <functional>

class QWidget;

namespace zertanki {

// What a board widget shows: the position and the shape it is drawn in.
struct BoardShown {
    Position position;
    BoardGeometry geometry;
};
using BoardSource = std::function<BoardShown()>;

// Installs the interfaces for the game's own widgets; called once, before the first window is shown.
void installAccessibility();

// Marks a paint box as a board, exposed as a table of cells named by their tiles, read from source when asked.
void exposeAsBoard(QWidget* paintBox, BoardSource source);

// Tells a screen reader that two cells of the board changed (a move).
void announceCells(QWidget* board, std::int16_t a, std::int16_t b);
// Tells a screen reader that the whole board may have changed (a new game, another layout).
void announceBoard(QWidget* board);

} // namespace zertanki
