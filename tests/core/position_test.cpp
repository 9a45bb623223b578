// Positions as values: reading them from text, the moves on them, and which of them can be solved.
#include "core/position.h"

#include <gtest/gtest.h>

namespace zertanki {
namespace {

Position at(const char* text)
{
    const std::optional<Position> position = parsePosition(text);
    EXPECT_TRUE(position) << text;
    return position.value_or(Position{});
}

TEST(ParsePosition, ReadsRowsAndFindsTheEmptyCell)
{
    const Position position = at("1 2 3 4/5 0 6 7/8 9 10 11");
    EXPECT_EQ(position.cols, 4);
    EXPECT_EQ(position.rows, 3);
    EXPECT_EQ(position.empty, 5);
    EXPECT_EQ(positionText(position), "1 2 3 4/5 0 6 7/8 9 10 11");
    EXPECT_EQ(at("1 2 3/4 5 6/7 8 0"), solvedPosition(3, 3));
}

TEST(ParsePosition, RefusesWhatIsNotABoard)
{
    for (const char* text : {"1 2 3/4 5/6 7 0", "1 2 3/4 5 6/7 8 8", "1 2 3/4 5 6/7 8 9", "1 x 3 / 4 5 6 / 7 8 0",
                             "1 2 3/4 5 6/7 8 0 /", "1 2 3 / 4 5 6 / 7 8 -1"})
        EXPECT_FALSE(parsePosition(text)) << text;
}

TEST(Slide, AMoveMakesANewPositionAndLeavesTheOldOne)
{
    const Position before = at("1 2 3/4 0 5/6 7 8");
    const Position after = slid(before, tileToSlide(before, Slide::Left));
    EXPECT_EQ(positionText(after), "1 2 3/4 5 0/6 7 8");
    EXPECT_EQ(after.empty, 5);
    EXPECT_EQ(positionText(before), "1 2 3/4 0 5/6 7 8");
}

TEST(Slide, TilesSlideOnlyIntoTheEmptyCellFromBesideIt)
{
    const Position wide = at("1 2 3 4/0 5 6 7/8 9 10 11");
    // The last cell of the row above is not beside the first cell of this row.
    EXPECT_FALSE(canSlide(wide, 3));
    EXPECT_TRUE(canSlide(wide, 0));
    EXPECT_TRUE(canSlide(wide, 5));
    EXPECT_TRUE(canSlide(wide, 8));
    EXPECT_FALSE(canSlide(wide, 4));
    EXPECT_FALSE(canSlide(wide, -1));
    EXPECT_FALSE(canSlide(wide, 12));
    EXPECT_EQ(tileToSlide(wide, Slide::Right), -1);
    EXPECT_EQ(tileToSlide(wide, Slide::Left), 5);
    EXPECT_EQ(tileToSlide(wide, Slide::Up), 8);
    EXPECT_EQ(tileToSlide(wide, Slide::Down), 0);
    const Position corner = solvedPosition(3, 4);
    EXPECT_EQ(tileToSlide(corner, Slide::Left), -1);
    EXPECT_EQ(tileToSlide(corner, Slide::Up), -1);
}

TEST(IsSolvable, FollowsTheParityOfTheBoardsWidth)
{
    struct Case {
        const char* board;
        bool solvable;
    };
    for (const Case& c : {Case{"1 2 3/4 5 6/7 8 0", true}, Case{"2 1 3/4 5 6/7 8 0", false},
                          Case{"1 2 3/4 5 6/8 7 0", false}, Case{"1 2 3/4 0 6/7 5 8", true},
                          Case{"1 2 3 4/5 6 7 8/9 10 11 12/13 15 14 0", false},
                          Case{"1 2 3 4/5 6 7 8/9 10 11 0/13 14 15 12", true},
                          // The empty cell a row up on an even width: an even count of inversions is then
                          // the one that cannot be solved, an odd count the one that can.
                          Case{"1 2 3 4/5 6 7 8/9 10 11 0/13 14 12 15", false},
                          Case{"1 2 3 4/5 6 7 8/9 10 12 0/13 14 11 15", true}})
        EXPECT_EQ(isSolvable(at(c.board)), c.solvable) << c.board;
}

TEST(Transposed, TurnsTheBoardAcrossItsDiagonalKeepingItsSolutions)
{
    // Each tile takes its home's image: the solved board stays solved, a wide board becomes a tall one (the
    // empty cell beside its home goes above it), and turning twice gives the position back.
    EXPECT_EQ(positionText(transposed(at("1 2 3 4 5/6 7 8 9 10/11 12 13 14 0"))), "1 2 3/4 5 6/7 8 9/10 11 12/13 14 0");
    EXPECT_EQ(positionText(transposed(at("1 2 3 4 5/6 7 8 9 10/11 12 13 0 14"))), "1 2 3/4 5 6/7 8 9/10 11 0/13 14 12");
    const Position wide = at("5 4 8 3 1/10 0 2 7 6/14 9 13 12 11");
    EXPECT_EQ(transposed(transposed(wide)), wide);
    EXPECT_EQ(isSolvable(transposed(wide)), isSolvable(wide));
    // A move is the same move turned: the tile right of the empty cell becomes the one below it.
    Position moved = wide;
    slideInPlace(moved, wide.empty + 1);
    Position turned = transposed(wide);
    slideInPlace(turned, transposedCell(wide.cols, wide.rows, wide.empty + 1));
    EXPECT_EQ(turned, transposed(moved));
}

} // namespace
} // namespace zertanki
