// The players' move notation, written and read.
#include "notation.h"

#include "plural.h"

#include <cctype>

namespace zertanki {
namespace {

// The index-th number of a text the scan accepted, as written: the scan keeps its value only up to a bound, and a
// refusal names the number the player typed. A number too long to show is shortened and its digits counted.
std::string writtenNumber(std::string_view text, std::size_t index)
{
    constexpr std::size_t Shown = 20;
    std::size_t begin = 0;
    // Each pass finds one run of digits, and starting the next search at its end keeps a run from
    // being counted twice: in "12 5 130", index 2 gives "130". The index is the number's place in
    // the scan's cells, so both must count numbers alike.
    for (std::size_t number = 0;; ++number) {
        begin = text.find_first_of("0123456789", begin);
        if (begin == std::string_view::npos)
            return {};
        std::size_t end = text.find_first_not_of("0123456789", begin);
        if (end == std::string_view::npos)
            end = text.size();
        if (number == index) {
            const std::string_view digits = text.substr(begin, end - begin);
            if (digits.size() <= Shown)
                return std::string(digits);
            return std::string(digits.substr(0, Shown)) + "… (" +
                   counted(static_cast<std::int64_t>(digits.size()), {"цифра", "цифры", "цифр"}) + ")";
        }
        begin = end;
    }
}

} // namespace

// The checks run from coarse to fine and the first failure is the one reported. Each relies on
// those before it: the size bounds the table of seen numbers, and solvability is asked only of a
// complete set of tiles.
PositionRead readPosition(std::string_view text)
{
    const PositionScan scan = scanPosition(text);
    if (!scan.cause.empty())
        return {std::nullopt, scan.cause};
    const std::string size = std::to_string(scan.cols) + "x" + std::to_string(scan.rows);
    if (scan.cols < 3 || scan.cols > 10 || scan.rows < 3 || scan.rows > 10)
        return {std::nullopt, "размер " + size + " (столбцы x строки), а поле бывает от 3 до 10 столбцов и от 3 до 10 строк"};
    const int cells = scan.cols * scan.rows;
    std::vector<int> seen(static_cast<std::size_t>(cells), 0);
    for (std::size_t i = 0; i < scan.cells.size(); ++i) {
        const int tile = scan.cells[i];
        // Must come before the count below, which uses the number as an index. A 4x4 board has 16
        // cells, so 15 passes and 16 is refused.
        if (tile >= cells)
            return {std::nullopt, "число " + writtenNumber(text, i) + " больше " + std::to_string(cells - 1) +
                                      ", наибольшего на поле " + size};
        if (++seen[static_cast<std::size_t>(tile)] == 2)
            return {std::nullopt, "число " + std::to_string(tile) + " встречается дважды"};
    }
    // With repeats and numbers too large already refused, this finds one missing only when fewer
    // numbers than cells were given. Past it, the cells hold each of 0 to cells - 1 exactly once.
    for (int tile = 0; tile < cells; ++tile)
        if (seen[static_cast<std::size_t>(tile)] == 0)
            return {std::nullopt, "нет числа " + std::to_string(tile)};
    // Narrowing to bytes loses nothing: the largest number on a 10x10 board is 99.
    std::vector<std::uint8_t> bytes(scan.cells.begin(), scan.cells.end());
    auto position = positionFromCells(scan.cols, scan.rows, std::move(bytes));
    if (!isSolvable(*position))
        return {std::nullopt, "эту позицию решить нельзя: она в одной перестановке двух плиток от решаемой"};
    return {std::move(position), {}};
}

char moveLetter(Slide direction)
{
    switch (direction) {
    case Slide::Up: return 'U';
    case Slide::Down: return 'D';
    case Slide::Left: return 'L';
    case Slide::Right: return 'R';
    }
    return '?';
}

// Equal neighbouring moves are folded into a letter and a count: Up, Up, Up, Left becomes "U3L". A
// single move gets no count, which parseMoves reads back as one.
std::string movesText(const std::vector<Slide>& moves)
{
    std::string out;
    out.reserve(moves.size());
    for (std::size_t i = 0; i < moves.size();) {
        std::size_t run = 1;
        while (i + run < moves.size() && moves[i + run] == moves[i])
            ++run;
        out += moveLetter(moves[i]);
        if (run > 1)
            out += std::to_string(run);
        i += run;
    }
    return out;
}

// Letters of either case are taken, and blanks may stand between moves but not between a letter
// and its count: "u3 L" is four moves, while "U 3" is refused at the 3. Empty text gives an empty
// list, not a refusal.
ParsedMoves parseMoves(std::string_view text, std::size_t maxMoves)
{
    constexpr std::size_t MaxCount = 1'000'000;
    std::vector<Slide> moves;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Slide direction{};
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'U': direction = Slide::Up; break;
        case 'D': direction = Slide::Down; break;
        case 'L': direction = Slide::Left; break;
        case 'R': direction = Slide::Right; break;
        default: {
            const std::string shown = static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string("не ASCII");
            return {std::nullopt, "«" + shown + "» (знак " + std::to_string(i + 1) +
                                      ") не ход: ходы пишутся буквами U, D, L, R"};
        }
        }
        ++i;
        std::size_t count = 0;
        bool hasCount = false;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            hasCount = true;
            count = count * 10 + static_cast<std::size_t>(text[i] - '0');
            // Tested after every digit, so count never passes 10,000,009 and a long string of
            // digits cannot overflow it.
            if (count > MaxCount)
                return {std::nullopt, "слишком большое число повторов у хода " + std::string(1, moveLetter(direction))};
            ++i;
        }
        if (!hasCount)
            count = 1;
        if (count == 0)
            return {std::nullopt, "число повторов хода не может быть 0"};
        // Tested before inserting, so the list never outgrows maxMoves: with a limit of 5, "U3L3"
        // is refused while the list holds 3.
        if (moves.size() + count > maxMoves)
            return {std::nullopt, "больше " + counted(static_cast<std::int64_t>(maxMoves), {"хода", "ходов", "ходов"})};
        moves.insert(moves.end(), count, direction);
    }
    return {std::move(moves), {}};
}

// Replays the moves on its own copy of the start. One move that no tile can make voids the whole
// replay; an empty list returns the start unchanged.
std::optional<Position> played(Position start, const std::vector<Slide>& moves)
{
    if (start.empty < 0)
        return std::nullopt;
    for (const Slide direction : moves) {
        const int cell = tileToSlide(start, direction);
        if (cell < 0)
            return std::nullopt;
        slideInPlace(start, cell);
    }
    return start;
}

} // namespace zertanki
