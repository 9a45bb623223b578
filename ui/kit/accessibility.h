// What a screen reader is told of the widgets that paint themselves: the board as a table of its cells, the
// status bar's texts and the announcements of what just happened.
#pragma once

#include "core/position.h"
#include "render/geometry.h"

#include <cstdint>
#include <functional>

class QKeySequence;
class QString;
class QWidget;

namespace zertanki {

// What a board widget shows: the position and the shape it is drawn in.
struct BoardShown {
    Position position;
    BoardGeometry geometry;
    // The tiles are hidden (a paused game): the cells say so instead of their tiles.
    bool hidden = false;
};
using BoardSource = std::function<BoardShown()>;

// A command's key as screen readers on this desktop read it: "<Control>d", "<Shift>F1", "h"; empty for none.
QString keyBindingText(const QKeySequence& keys);

// Installs the interfaces for the game's own widgets; called once, before the first window is shown.
void installAccessibility();

// Marks a paint box as a board, exposed as a table of cells named by their tiles, read from source when asked.
void exposeAsBoard(QWidget* paintBox, BoardSource source);

// Tells a screen reader of a move: both cells changed, and the one the tile moved into becomes the board's
// current (focused) cell.
void announceMove(QWidget* board, int emptied, int filled);
// Tells a screen reader that the whole board may have changed; no cell is current any more.
void announceBoard(QWidget* board);
// Tells a screen reader, once, what just happened ("Новая игра, 4 на 4"), through an invisible notification of
// the window that appears with it.
void announce(QWidget* window, const QString& news);
// What the window last announced.
QString lastAnnouncement(const QWidget* window);
// The board's current cell, or -1.
int currentCell(const QWidget* board);

} // namespace zertanki
