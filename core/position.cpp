// Positions as values and the moves on them.
#include "position.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace zertanki {

Position solvedPosition(int cols, int rows)
{
    Position position{static_cast<std::uint8_t>(cols), static_cast<std::uint8_t>(rows), {}, cols * rows - 1};
    position.cells.resize(static_cast<std::size_t>(cols * rows));
    for (int i = 1; i < cols * rows; ++i)
        position.cells[static_cast<std::size_t>(i - 1)] = static_cast<std::uint8_t>(i);
    position.cells.back() = 0;
    return position;
}

std::optional<Position> positionFromCells(int cols, int rows, std::vector<std::uint8_t> cells)
{
    if (cols < 1 || rows < 1 || cols > 255 || rows > 255 || cells.size() != static_cast<std::size_t>(cols * rows))
        return std::nullopt;
    std::vector<bool> seen(cells.size());
    for (const std::uint8_t tile : cells) {
        if (tile >= cells.size() || seen[tile])
            return std::nullopt;
        seen[tile] = true;
    }
    const auto empty = static_cast<int>(std::find(cells.begin(), cells.end(), 0) - cells.begin());
    return Position{static_cast<std::uint8_t>(cols), static_cast<std::uint8_t>(rows), std::move(cells), empty};
}

std::optional<Position> parsePosition(std::string_view text)
{
    std::vector<std::uint8_t> cells;
    int cols = 0;
    int rows = 1;
    int inRow = 0;
    std::istringstream in{std::string(text)};
    for (char c = 0; in >> std::ws, in.get(c);) {
        if (c == '/') {
            if (cols != 0 && inRow != cols)
                return std::nullopt;
            cols = inRow;
            inRow = 0;
            ++rows;
            continue;
        }
        in.unget();
        int tile = 0;
        if (!(in >> tile) || tile < 0 || tile > 255)
            return std::nullopt;
        cells.push_back(static_cast<std::uint8_t>(tile));
        ++inRow;
    }
    if (cols == 0)
        cols = inRow;
    if (inRow != cols)
        return std::nullopt;
    return positionFromCells(cols, rows, std::move(cells));
}

std::string positionText(const Position& position)
{
    std::string out;
    for (int i = 0; i < position.cellCount(); ++i) {
        if (i > 0)
            out += i % position.cols == 0 ? "/" : " ";
        out += std::to_string(position.tileAt(i));
    }
    return out;
}

bool inSolvedOrder(const std::vector<std::uint8_t>& cells)
{
    const int last = static_cast<int>(cells.size()) - 1;
    int distance = 0;
    for (int i = 0; i < last; ++i)
        distance += std::abs(cells[static_cast<std::size_t>(i)] - (i + 1));
    return distance == 0;
}

bool isSolved(const Position& position)
{
    return inSolvedOrder(position.cells);
}

bool isSolvable(const Position& position)
{
    const int n = position.cellCount();
    int inversions = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            inversions += position.tileAt(i) != 0 && position.tileAt(j) != 0 && position.tileAt(i) > position.tileAt(j);
    // With an odd width every slide keeps the inversions' parity; with an even width a vertical slide flips it
    // and changes the empty cell's row, so the sum of the two is what stays.
    if (position.cols % 2 == 1)
        return inversions % 2 == 0;
    const int rowsBelowGoal = position.rows - 1 - position.row(position.empty);
    return (inversions + rowsBelowGoal) % 2 == 0;
}

bool besideEachOther(int cols, int a, int b)
{
    return std::abs(a % cols - b % cols) + std::abs(a / cols - b / cols) == 1;
}

bool canSlide(const Position& position, int cell)
{
    if (cell < 0 || cell >= position.cellCount() || position.empty < 0)
        return false;
    return besideEachOther(position.cols, cell, position.empty);
}

Slide slideOf(const Position& position, int cell)
{
    if (position.row(cell) == position.row(position.empty))
        return position.empty < cell ? Slide::Left : Slide::Right;
    return position.empty < cell ? Slide::Up : Slide::Down;
}

int tileToSlide(const Position& position, Slide direction)
{
    const int empty = position.empty;
    const int column = position.column(empty);
    const int row = position.row(empty);
    switch (direction) {
    case Slide::Left: return column + 1 < position.cols ? empty + 1 : -1;
    case Slide::Right: return column > 0 ? empty - 1 : -1;
    case Slide::Up: return row + 1 < position.rows ? empty + position.cols : -1;
    case Slide::Down: return row > 0 ? empty - position.cols : -1;
    }
    return -1;
}

void slideInPlace(Position& position, int cell)
{
    std::swap(position.cells[static_cast<std::size_t>(cell)], position.cells[static_cast<std::size_t>(position.empty)]);
    position.empty = cell;
}

Position slid(Position position, int cell)
{
    slideInPlace(position, cell);
    return position;
}

} // namespace zertanki
