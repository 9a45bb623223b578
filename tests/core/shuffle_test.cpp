// The shuffle on every layout: a solvable permutation reached by exactly the stated number of steps.
#include "support/core/board_fixture.h"
#include "core/shuffle.h"

namespace zertanki {
namespace {

using testing::BoardFixture;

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

            // A value is made only of a permutation of the cells.
            const std::optional<Position> shuffled = positionFromCells(cols, rows, currentPosition().cells);
            ASSERT_TRUE(shuffled);
            EXPECT_TRUE(isSolvable(*shuffled));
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
