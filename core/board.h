// The board: layout counts, the cell array and the primitive operations every other part works through.
#pragma once

#include "position.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zertanki {

inline constexpr std::uint8_t MinSide = 3;
inline constexpr std::uint8_t MaxSide = 10;

// Cells per row and per column, 3 to 10 each.
extern std::uint8_t Cols;
extern std::uint8_t Rows;

// Row-major cells; a tile number 1..n-1 or 0 for the empty cell.
extern std::vector<std::uint8_t> Board;

// Number of cells of the current layout.
int cellCount();

// Sets the layout and resizes Board to match, in solved order.
// Precondition: both counts within MinSide..MaxSide.
void setBoardLayout(std::uint8_t cols, std::uint8_t rows);

// Puts Board in solved order: 1, 2, ... n-1, then the empty cell.
void ResetBoard();

// Exchanges two cells. Precondition: both indices are valid cells.
inline void SwapCells(std::int16_t a, std::int16_t b)
{
    std::swap(Board[static_cast<std::size_t>(a)], Board[static_cast<std::size_t>(b)]);
}

// Whether the empty cell is orthogonally next to pos; empty receives its index, or -1 whatever the outcome.
bool FindEmptyNeighbour(std::int16_t pos, std::int16_t& empty);

// Whether Board is in solved order (the last cell is implied by the others).
bool IsSolved();

// The one place the globals and the value meet: the game's position as it stands, and the globals set from one.
Position currentPosition();
void setCurrentPosition(const Position& position);

} // namespace zertanki
