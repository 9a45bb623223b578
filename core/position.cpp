// Positions as values and the moves on them.
#include "position.h"

#include "plural.h"

#include <algorithm>
#include <cstdlib>

namespace zertanki {

// Makes, reads, writes and checks positions, and moves tiles on them. Text passes through
// scanPosition, which splits it into rows of numbers and words the cause of a refusal;
// parsePosition narrows the numbers to bytes, and positionFromCells checks that they are a
// permutation and finds the empty cell. From then on `empty` must stay in step with the 0 in
// `cells`: the solvability test, the neighbour test and the directions read it instead of
// searching, and slideInPlace updates both together.
Position solvedPosition(int cols, int rows)
{
    Position position{static_cast<std::uint8_t>(cols), static_cast<std::uint8_t>(rows), {}, cols * rows - 1};
    position.cells.resize(static_cast<std::size_t>(cols * rows));
    for (int i = 1; i < cols * rows; ++i)
        position.cells[static_cast<std::size_t>(i - 1)] = static_cast<std::uint8_t>(i);
    position.cells.back() = 0;
    return position;
}

Position transposed(const Position& position)
{
    // One mapping serves twice: for the place a tile goes to and, through its home cell, for its
    // new number. On 3 columns by 2 rows tile 4 has home cell 3, whose image is 0 * 2 + 1 = 1, so
    // it becomes tile 2.
    const auto image = [&](int cell) { return transposedCell(position.cols, position.rows, cell); };
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(position.cellCount()));
    for (int cell = 0; cell < position.cellCount(); ++cell) {
        const int tile = position.tileAt(cell);
        cells[static_cast<std::size_t>(image(cell))] = static_cast<std::uint8_t>(tile == 0 ? 0 : image(tile - 1) + 1);
    }
    // Dereferenced without a test: the mapping is one to one, so the cells of a valid position
    // stay a permutation.
    return *positionFromCells(position.rows, position.cols, std::move(cells));
}

std::optional<Position> positionFromCells(int cols, int rows, std::vector<std::uint8_t> cells)
{
    if (cols < 1 || rows < 1 || cols > 255 || rows > 255 || cells.size() != static_cast<std::size_t>(cols * rows))
        return std::nullopt;
    std::vector<bool> seen(cells.size());
    for (const std::uint8_t tile : cells) {
        // The range test has to come first, as it guards the index into `seen`. With as many cells
        // as numbers and no repeats, none can be absent, so the search for 0 below succeeds. A
        // board of more than 256 cells must repeat a byte and is refused here.
        if (tile >= cells.size() || seen[tile])
            return std::nullopt;
        seen[tile] = true;
    }
    const auto empty = static_cast<int>(std::find(cells.begin(), cells.end(), 0) - cells.begin());
    return Position{static_cast<std::uint8_t>(cols), static_cast<std::uint8_t>(rows), std::move(cells), empty};
}

PositionScan scanPosition(std::string_view text)
{
    PositionScan scan;
    int inRow = 0;
    int firstRowLength = 0;
    // A '/' promises a row: one that never comes is refused, blank lines are not.
    bool rowPromised = false;
    // Closes the row being read, or returns false with the cause set when its length differs from
    // the first row's. A row without numbers is not counted.
    const auto endRow = [&]() -> bool {
        if (inRow == 0)
            return true; // an empty line, or blanks around a separator
        ++scan.rows;
        if (scan.rows == 1) {
            firstRowLength = inRow;
        } else if (inRow != firstRowLength) {
            scan.cause = "в строке " + std::to_string(scan.rows) + " — " + counted(inRow, {"число", "числа", "чисел"}) +
                         ", а в первой " + std::to_string(firstRowLength);
            return false;
        }
        inRow = 0;
        return true;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            long value = 0;
            // The cap keeps a long run of digits from overflowing; the capped value is still far
            // above 255, so parsePosition refuses it.
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
                value = std::min(value * 10 + (text[i] - '0'), 1'000'000L);
            scan.cells.push_back(static_cast<int>(value));
            ++inRow;
            rowPromised = false;
            continue;
        }
        if (c == '/' || c == '\n') {
            // A '/' needs numbers since the last separator, so "1 2\n/3 4" is refused although the
            // line end alone would have closed the row.
            if (c == '/' && inRow == 0) {
                scan.cause = "пустая строка перед «/» (строка " + std::to_string(scan.rows + 1) + ")";
                return scan;
            }
            if (!endRow())
                return scan;
            // A line end does not cancel the promise of an earlier '/': "1 2/\n3 4" reads as two
            // rows.
            rowPromised = rowPromised || c == '/';
        } else if (c != ' ' && c != '\t' && c != ',' && c != '\r') {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes from 0x80 up are not quoted: a single byte cut from a multibyte UTF-8
            // character would make the message malformed.
            scan.cause = byte < 0x80 && byte >= 0x20 ? "знак «" + std::string(1, c) + "» — не число и не разделитель"
                                                      : "в тексте есть знак, который не число и не разделитель";
            return scan;
        }
        ++i;
    }
    if (rowPromised) {
        scan.cause = "после последней «/» нет строки";
        return scan;
    }
    // The last row has no separator after it, so it is closed here.
    if (!endRow())
        return scan;
    scan.cols = firstRowLength;
    if (scan.rows == 0)
        scan.cause = "в тексте нет ни одного числа";
    return scan;
}

std::optional<Position> parsePosition(std::string_view text)
{
    const PositionScan scan = scanPosition(text);
    if (!scan.cause.empty())
        return std::nullopt;
    std::vector<std::uint8_t> cells;
    cells.reserve(scan.cells.size());
    for (const int tile : scan.cells) {
        // Tested before narrowing, since 256 cast to a byte would pass for the empty cell.
        if (tile > 255)
            return std::nullopt;
        cells.push_back(static_cast<std::uint8_t>(tile));
    }
    return positionFromCells(scan.cols, scan.rows, std::move(cells));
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
    // The last cell is not compared: when the others hold 1 to n-1 in a permutation, it can only
    // be 0. An empty list counts as ordered.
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
    // Counts pairs of tiles standing in the wrong order, the empty cell left out. "1 2 3/4 5 6/8 7
    // 0" has one such pair, 8 before 7, and at odd width an odd count cannot be solved.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            inversions += position.tileAt(i) != 0 && position.tileAt(j) != 0 && position.tileAt(i) > position.tileAt(j);
    // With an odd width every slide keeps the inversions' parity; with an even width a vertical slide flips it
    // and changes the empty cell's row, so the sum of the two is what stays.
    if (position.cols % 2 == 1)
        return inversions % 2 == 0;
    // For "1 0/3 2" there is one inversion and the empty cell is one row above its goal: the sum 2
    // is even, and sliding 2 up does solve it.
    const int rowsBelowGoal = position.rows - 1 - position.row(position.empty);
    return (inversions + rowsBelowGoal) % 2 == 0;
}

bool besideEachOther(int cols, int a, int b)
{
    // Comparing columns as well as rows keeps a row's end apart from the next row's start: at
    // width 3, cells 2 and 3 give 2 + 1 = 3.
    return std::abs(a % cols - b % cols) + std::abs(a / cols - b / cols) == 1;
}

bool canSlide(const Position& position, int cell)
{
    // A default position has no cells, so it is turned away here before besideEachOther would
    // divide by a width of 0.
    if (cell < 0 || cell >= position.cellCount() || position.empty < 0)
        return false;
    return besideEachOther(position.cols, cell, position.empty);
}

Slide slideOf(int cols, int from, int into)
{
    if (from / cols == into / cols)
        return into < from ? Slide::Left : Slide::Right;
    return into < from ? Slide::Up : Slide::Down;
}

int tileToSlide(const Position& position, Slide direction)
{
    const int empty = position.empty;
    const int column = position.column(empty);
    const int row = position.row(empty);
    // The edge tests keep a step from wrapping into another row: at width 3 with the empty cell at
    // 2, Left would otherwise name cell 3.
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
    // The swap needs the old `empty`, so the index is updated after it. Nothing here checks that
    // the cells are neighbours.
    std::swap(position.cells[static_cast<std::size_t>(cell)], position.cells[static_cast<std::size_t>(position.empty)]);
    position.empty = cell;
}

Position slid(Position position, int cell)
{
    slideInPlace(position, cell);
    return position;
}

} // namespace zertanki
