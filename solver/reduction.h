// Real solutions for boards too big for shortest ones: rows and columns are put in place one or two tiles at a
// time without disturbing what is placed, each time by ways that also leave the other tiles near their homes,
// following the best few boards so far, until a part of at most twelve cells is left, which is solved shortest.
#pragma once

#include "exact.h"

#include <functional>

namespace zertanki {

// The exact solver for a small shape (at most 12 cells), or null when stopped.
using SmallSolver = std::function<const ExactSolver*(int cols, int rows)>;

// A solution of any solvable position, or none when stopped first.
std::optional<Moves> reduceAndSolve(const Position& position, const SmallSolver& small,
                                    StopFlags stop = {});

// A board the reduction reached: the moves that led to it, and the part of the board left to solve, as a board of
// its own whose first cell is column `left`, row `top` of the whole.
struct ReducedBoard {
    Moves moves;
    Position part;
    int left = 0;
    int top = 0;
};
// The few best boards the reduction reaches when it stops with a part of cols x rows left (or of at most twelve
// cells, when it never passes that shape), or none when stopped first.
std::optional<std::vector<ReducedBoard>> reduceTo(const Position& position, int cols, int rows, StopFlags stop = {});

// Where a reduction stops: the shape of the part left for the exact solver when it starts from cols x rows.
std::pair<int, int> reducedShape(int cols, int rows);

} // namespace zertanki
