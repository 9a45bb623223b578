// Moves in the players' notation: written, read back and refused with a cause.
#include "core/notation.h"

#include <gtest/gtest.h>

namespace zertanki {
namespace {

using enum Slide;

TEST(MovesNotation, RepeatsAreWrittenAsCounts)
{
    struct Case {
        std::vector<Slide> moves;
        const char* text;
    };
    for (const Case& c : {Case{{}, ""}, Case{{Right}, "R"}, Case{{Right, Right, Right}, "R3"},
                          Case{{Right, Right, Up, Up, Left, Down, Left, Down}, "R2U2LDLD"},
                          Case{std::vector<Slide>(12, Down), "D12"}}) {
        EXPECT_EQ(movesText(c.moves), c.text);
        const ParsedMoves back = parseMoves(c.text);
        ASSERT_TRUE(back.moves) << c.text << ": " << back.cause;
        EXPECT_EQ(*back.moves, c.moves) << c.text;
    }
}

TEST(MovesNotation, ReadingAcceptsBlanksAndSmallLettersAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<std::vector<Slide>> moves;
        const char* cause;
    };
    for (const Case& c : {Case{" r2 u\tL\n", std::vector{Right, Right, Up, Left}, ""},
                          Case{"RUX", std::nullopt, "«X» (знак 3) не ход: ходы пишутся буквами U, D, L, R"},
                          Case{"2R", std::nullopt, "«2» (знак 1) не ход: ходы пишутся буквами U, D, L, R"},
                          Case{"R0", std::nullopt, "число повторов хода не может быть 0"},
                          Case{"U99999999", std::nullopt, "слишком большое число повторов у хода U"}}) {
        const ParsedMoves parsed = parseMoves(c.text);
        EXPECT_EQ(parsed.moves, c.moves) << c.text;
        EXPECT_EQ(parsed.cause, c.cause) << c.text;
    }
    EXPECT_FALSE(parseMoves("R9U9", 10).moves) << "a short text asks for no more moves than allowed";
}

TEST(MovesNotation, PlayedFollowsTheTilesOrStopsAtTheWall)
{
    const Position start = *parsePosition("1 2 3/4 5 6/0 7 8");
    EXPECT_EQ(played(start, {Left, Left}), solvedPosition(3, 3));
    EXPECT_EQ(played(start, {Right}), std::nullopt) << "no tile left of the empty cell to move right";
    EXPECT_EQ(played(start, {Down, Up}), start);
}

} // namespace
} // namespace zertanki
