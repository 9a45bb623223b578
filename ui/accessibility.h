// What a screen reader is told of the widgets that paint themselves: the board as a table of its cells, the
// status bar's texts, the spin fields' values and ranges.
#pragma once

#include <cstdint>

class QWidget;

namespace zertanki {

// Installs the interfaces for the game's own widgets; called once, before the first window is shown.
void InstallAccessibility();

// Marks a paint box as the game board, exposed as a table of Rows x Cols cells named by their tiles.
void ExposeAsBoard(QWidget* paintBox);

// Tells a screen reader that two cells of the board changed (a move).
void AnnounceCells(QWidget* board, std::int16_t a, std::int16_t b);
// Tells a screen reader that the whole board may have changed (a new game, another layout).
void AnnounceBoard(QWidget* board);

} // namespace zertanki
