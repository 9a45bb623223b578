// A board position as a value: its layout and its cells, with the moves on it as functions that make new values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zertanki {

// A direction a tile slides in, toward the empty cell.
enum class Slide { Left, Right, Up, Down };

struct Position {
    std::uint8_t cols = 0;
    std::uint8_t rows = 0;
    // Row-major; a tile number 1..n-1, or 0 for the empty cell.
    std::vector<std::uint8_t> cells;
    // Where the 0 is.
    int empty = -1;

    int cellCount() const { return cols * rows; }
    // Precondition: cell is within the board.
    int tileAt(int cell) const { return cells[static_cast<std::size_t>(cell)]; }
    int column(int cell) const { return cell % cols; }
    int row(int cell) const { return cell / cols; }

    bool operator==(const Position&) const = default;
};

// 1, 2, ... n-1, then the empty cell. Precondition: both counts at least 1.
Position solvedPosition(int cols, int rows);

// A position from its cells, or none unless they hold every number 0..n-1 once and the counts are 1 to 255.
std::optional<Position> positionFromCells(int cols, int rows, std::vector<std::uint8_t> cells);

// A cell of a cols x rows board seen across the main diagonal: its place on the rows x cols board.
inline int transposedCell(int cols, int rows, int cell)
{
    return (cell % cols) * rows + cell / cols;
}
// The position seen across the main diagonal, each tile numbered as its home's image: the solved board stays
// solved, and a solution of one, each move's cell transposed, is a solution of the other.
Position transposed(const Position& position);

// The numbers of a position's text, row by row, as players write them: rows separated by '/' or by line ends,
// tiles by spaces, tabs or commas; blanks around and empty lines ignored. On a text that is not such a
// rectangle of numbers, `cause` says why in Russian and the rest is unspecified.
struct PositionScan {
    int cols = 0;
    int rows = 0;
    std::vector<int> cells;
    std::string cause;
};
PositionScan scanPosition(std::string_view text);

// A position from a short text ("1 2 3/4 5 6/7 8 0", as scanPosition reads it), or none when the rows differ in
// length or the cells are not a permutation. Any size, solvable or not: the notation's own checks are
// readPosition's.
std::optional<Position> parsePosition(std::string_view text);
// The players' notation of a position: tiles split by one space, rows by '/' ("1 2 3/4 5 6/7 8 0").
std::string positionText(const Position& position);

// Whether cells are in solved order: 1, 2, ... n-1; the last cell is implied by the others.
bool inSolvedOrder(const std::vector<std::uint8_t>& cells);
bool isSolved(const Position& position);

// Whether a position can be brought to solved order by slides: the usual permutation parity argument.
bool isSolvable(const Position& position);

// Whether cells a and b of a board cols wide are orthogonally next to each other. Precondition: both valid.
bool besideEachOther(int cols, int a, int b);

// Whether the tile in cell is orthogonally next to the empty cell, so that it can slide into it.
bool canSlide(const Position& position, int cell);

// The direction a tile moves from cell `from` into the cell `into` beside it, on a board cols wide.
// Precondition: besideEachOther(cols, from, into).
Slide slideOf(int cols, int from, int into);
// The direction the tile in cell moves when it slides into the empty cell. Precondition: canSlide.
inline Slide slideOf(const Position& position, int cell)
{
    return slideOf(position.cols, cell, position.empty);
}

// The cell whose tile slides into the empty cell in that direction (Left takes the tile right of the empty
// cell, Up the tile below it), or -1 when the empty cell has no tile on that side.
int tileToSlide(const Position& position, Slide direction);

// The position after the tile in cell slid into the empty cell. Precondition: canSlide(position, cell).
Position slid(Position position, int cell);
// The same move made on the value in place.
void slideInPlace(Position& position, int cell);

} // namespace zertanki
