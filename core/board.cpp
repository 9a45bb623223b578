// The board's state and its primitive operations.
#include "board.h"

#include <algorithm>

namespace zertanki {

std::uint8_t Cols = 4;
std::uint8_t Rows = 4;
std::vector<std::uint8_t> Board(16);

int cellCount()
{
    return Cols * Rows;
}

void setBoardLayout(std::uint8_t cols, std::uint8_t rows)
{
    Cols = cols;
    Rows = rows;
    Board.resize(static_cast<std::size_t>(cellCount()));
    ResetBoard();
}

void ResetBoard()
{
    const int n = cellCount();
    for (int i = 1; i < n; ++i)
        Board[static_cast<std::size_t>(i - 1)] = static_cast<std::uint8_t>(i);
    Board[static_cast<std::size_t>(n - 1)] = 0;
}

bool FindEmptyNeighbour(std::int16_t pos, std::int16_t& empty)
{
    empty = -1;
    const int n = cellCount();
    if (pos < 0 || pos >= n)
        return false;
    // Only the cells a row or a column away can be beside it; the position's rule says which of them are.
    for (const int cell : {pos - Cols, pos - 1, pos + 1, pos + Cols})
        if (cell >= 0 && cell < n && Board[static_cast<std::size_t>(cell)] == 0 && besideEachOther(Cols, pos, cell))
            empty = static_cast<std::int16_t>(cell);
    return empty != -1;
}

bool IsSolved()
{
    // Asked at every move and press: read in place, not through a copy of the board.
    return inSolvedOrder(Board);
}

Position currentPosition()
{
    const auto empty = static_cast<int>(std::find(Board.begin(), Board.end(), 0) - Board.begin());
    return Position{Cols, Rows, Board, empty};
}

void setCurrentPosition(const Position& position)
{
    Cols = position.cols;
    Rows = position.rows;
    Board = position.cells;
}

} // namespace zertanki
