// The shuffle on every layout: a solvable permutation reached by exactly the stated number of steps.
#include "support/core/board_fixture.h"
#include "core/shuffle.h"

namespace zertanki {
namespace {

using testing::BoardFixture;

// 0 when the cells are an even number of exchanges from solved order, 1 when odd: cells less cycles, modulo 2.
int permutationParity(const std::vector<std::uint8_t>& cells)
{
    const std::size_t n = cells.size();
    const auto home = [&](std::size_t cell) { return cells[cell] == 0 ? n - 1 : std::size_t{cells[cell]} - 1u; };
    std::vector<bool> seen(n);
    int cycles = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (seen[start])
            continue;
        ++cycles;
        for (std::size_t i = start; !seen[i]; i = home(i))
            seen[i] = true;
    }
    return static_cast<int>(n - static_cast<std::size_t>(cycles)) % 2;
}

TEST(Shuffle, EveryLayoutGivesASolvablePermutationInExactlyTheStatedSteps)
{
    BoardFixture fixture;
    seedRandom(20261215u);
    for (std::uint8_t cols = MinSide; cols <= MaxSide; ++cols) {
        for (std::uint8_t rows = MinSide; rows <= MaxSide; ++rows) {
            SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
            setBoardLayout(cols, rows);
            ResetBoard();
            EXPECT_EQ(shuffleSteps(), cols * rows * 100);

            Shuffle();

            // A value is made only of a permutation of the cells.
            const std::optional<Position> shuffled = positionFromCells(cols, rows, currentPosition().cells);
            ASSERT_TRUE(shuffled);
            EXPECT_TRUE(isSolvable(*shuffled));
            // Each step exchanges two cells and moves the empty cell one cell: the cells' permutation has the
            // parity of the number of steps, and so has the empty cell's distance from the corner it left.
            EXPECT_EQ(permutationParity(shuffled->cells), shuffleSteps() % 2);
            const int distance = (cols - 1 - shuffled->column(shuffled->empty)) + (rows - 1 - shuffled->row(shuffled->empty));
            EXPECT_EQ(distance % 2, shuffleSteps() % 2);
        }
    }
}

TEST(Shuffle, LeavesTheEmptyCellOnTheCornersColour)
{
    BoardFixture fixture;
    seedRandom(7u);
    for (int round = 0; round < 20; ++round) {
        setBoardLayout(5, 4);
        ResetBoard();
        Shuffle();
        const Position shuffled = currentPosition();
        EXPECT_EQ((shuffled.column(shuffled.empty) + shuffled.row(shuffled.empty)) % 2, (5 - 1 + 4 - 1) % 2);
    }
}

TEST(Shuffle, DiffersFromRunToRunWhenSeededFromTheSystem)
{
    BoardFixture fixture;
    setBoardLayout(4, 4);
    seedRandom();
    ResetBoard();
    Shuffle();
    const Position first = currentPosition();
    seedRandom();
    ResetBoard();
    Shuffle();
    EXPECT_NE(currentPosition(), first);
}

} // namespace
} // namespace zertanki
