// zertanki --solve: positions in the players' notation solved on the command line, one answer line for each,
// with no window and no display.
#pragma once

#include "solver/solver.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zertanki {

// A line longer than this is refused as a line, and read no further than needed to find its end.
inline constexpr std::size_t MaxSolveLine = 1u << 20;

// The answer line for one position: "N MOVES" ("0" for a solved position), or "- cause" when the text is not a
// solvable position of the game. Shortest on boards of at most 16 cells.
struct SolveAnswer {
    std::string line;
    bool refused = false;
};
SolveAnswer solveLine(std::string_view text, Solver& solver);

// Answers the positions given, or when none is given every non-empty line of `in`, in order, on `out`; each
// refusal also on `err` as "zertanki: строка N: cause" (N counts every input line from 1). Says on `err` when a
// board's tables take more than a second to build. Returns the exit status: 1 when any line was refused.
int runSolve(const std::vector<std::string>& positions, std::istream& in, std::ostream& out, std::ostream& err,
             Solver& solver);

} // namespace zertanki
