// The shuffle on every layout: a solvable permutation reached by exactly the stated number of steps.
#include "support/core/board_fixture.h"
#include "core/shuffle.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace zertanki {
namespace {

using testing::BoardFixture;

// Positions reachable by sliding tiles: the permutation's parity (the empty cell counted as tile n) equals the
// parity of the empty cell's distance from the bottom-right corner.
bool Solvable()
{
    const int n = cellCount();
    std::vector<int> cells(Board.begin(), Board.end());
    for (int& c : cells)
        c = c == 0 ? n : c;
    int inversions = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            inversions += cells[static_cast<std::size_t>(i)] > cells[static_cast<std::size_t>(j)];
    const int empty = static_cast<int>(std::find(Board.begin(), Board.end(), 0) - Board.begin());
    const int distance = (Cols - 1 - empty % Cols) + (Rows - 1 - empty / Cols);
    return inversions % 2 == distance % 2;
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

            // A draw of the generator per sixteen steps: the walk takes shuffleSteps() steps, to the draw.
            std::mt19937 expected = randomGenerator();
            expected.discard(static_cast<unsigned long long>((shuffleSteps() + 15) / 16));
            Shuffle();
            EXPECT_EQ(randomGenerator(), expected);

            std::vector<std::uint8_t> sorted = Board;
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::uint8_t> identity(sorted.size());
            std::iota(identity.begin(), identity.end(), 0);
            EXPECT_EQ(sorted, identity);
            EXPECT_TRUE(Solvable());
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
        const int empty = static_cast<int>(std::find(Board.begin(), Board.end(), 0) - Board.begin());
        EXPECT_EQ((empty % Cols + empty / Cols) % 2, (Cols - 1 + Rows - 1) % 2);
    }
}

TEST(Shuffle, DiffersFromRunToRunWhenSeededFromTheSystem)
{
    BoardFixture fixture;
    setBoardLayout(4, 4);
    seedRandom();
    ResetBoard();
    Shuffle();
    const auto first = Board;
    seedRandom();
    ResetBoard();
    Shuffle();
    EXPECT_NE(Board, first);
}

} // namespace
} // namespace zertanki
