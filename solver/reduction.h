// Real solutions for boards too big for shortest ones: rows and columns are put in place one or two tiles at a
// time without disturbing what is placed, by a beam of whole boards that also keeps the later tiles near their
// places, until a part of at most twelve cells is left, which is solved shortest, or a part of a given shape.
#pragma once

#include "exact.h"

#include <functional>
#include <vector>

namespace zertanki {

// The exact solver for a small shape (at most 12 cells), or null when stopped.
using SmallSolver = std::function<const ExactSolver*(int cols, int rows)>;

// How many boards the reduction's beam keeps at each depth: a first answer's, and the most a search may ask for
// (the way back to each board kept costs two bytes a board and a move: 35 MB at the most on 10x10).
inline constexpr std::size_t FirstReductionWidth = 1000;
inline constexpr std::size_t MaxReductionWidth = 16000;

// How the reduction's beam searches: how many boards it keeps at each depth (the wider, the shorter the solution
// tends to be, the time growing with the width), and how much each move a later step's tiles would need, and each
// step a tile of the part left at the end is from its home, count against the step at hand, in quarters of one
// of its moves (3 and 4 are the best on average, as are 4 to 6 for the part; others find other ways).
struct BeamSettings {
    std::size_t width = FirstReductionWidth;
    int laterWeight = 3;
    int partWeight = 4;
};

// A solution of any solvable position, the shortest the beams find (each beam but the first searching on a thread
// of its own), or none when stopped first.
std::optional<Moves> reduceAndSolve(const Position& position, const SmallSolver& small, StopFlags stop = {},
                                    const std::vector<BeamSettings>& beams = {BeamSettings{}});

// A board the reduction reached: the moves that led to it, and the part of the board left to solve, as a board of
// its own whose first cell is column `left`, row `top` of the whole.
struct ReducedBoard {
    Moves moves;
    Position part;
    int left = 0;
    int top = 0;
};
// The few best boards each beam reaches when it stops with a part of cols x rows left (or of at most twelve
// cells, when it never passes that shape), or none when stopped first.
std::optional<std::vector<ReducedBoard>> reduceTo(const Position& position, int cols, int rows, StopFlags stop = {},
                                                  const std::vector<BeamSettings>& beams = {BeamSettings{}});

// Builds the tables of a shape's reduction unless they are (see reductionTableBytes); false when stopped first.
bool prepareReduction(int cols, int rows, StopFlags stop = {});

// Where a reduction stops: the shape of the part left for the exact solver when it starts from cols x rows.
std::pair<int, int> reducedShape(int cols, int rows);

// The memory the tables of the reduction of the shape searched last take. Each shape's tables (the fewest moves
// of each step's tiles from every placement) are built when first needed and kept until another shape's are:
// 12.6 MB for 10x10.
std::size_t reductionTableBytes(int cols, int rows);

} // namespace zertanki
