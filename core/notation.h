// Positions and moves in the players' notation: a position's rows split by '/', its tiles by spaces, 0 the
// empty cell ("8 2 0/4 6 1/3 7 5"); moves: a letter for the direction each tile moves (U, D, L, R), a count after a
// letter repeating it ("R2U2LDLD").
#pragma once

#include "position.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zertanki {

// A position of the game read from the notation, or the cause in Russian why it is not one: it must be a
// rectangle of 3 to 10 columns and rows holding each number from 0 to cells-1 once, and be solvable.
struct PositionRead {
    std::optional<Position> position;
    std::string cause;
};
PositionRead readPosition(std::string_view text);

// The letter of a direction: 'U', 'D', 'L' or 'R'.
char moveLetter(Slide direction);

// Moves written with counts for repeats: {R, R, R, U} is "R3U".
std::string movesText(const std::vector<Slide>& moves);

// Moves read back, or the cause in Russian in `cause`. Blanks between moves are allowed; a count is 1 to
// 1,000,000, and the whole at most maxMoves moves, so that a short text never asks for a huge list.
struct ParsedMoves {
    std::optional<std::vector<Slide>> moves;
    std::string cause;
};
ParsedMoves parseMoves(std::string_view text, std::size_t maxMoves = 10'000'000);

// The position after the moves, or none when one of them has no tile to move.
std::optional<Position> played(Position start, const std::vector<Slide>& moves);

} // namespace zertanki
