// zertanki --solve: positions in the players' notation solved on the command line, one answer line for each,
// with no window and no display.
#pragma once

#include "solver/solver.h"

#include <atomic>
#include <chrono>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zertanki {

// A line longer than this is refused as a line, and read no further than needed to find its end.
inline constexpr std::size_t MaxSolveLine = 1u << 20;

// The answer line for one position: "N MOVES" ("0" for a solved position), or "- cause" when the text is not a
// solvable position of the game. Shortest on boards of at most 16 cells. When `bound` is given, it is set to the
// tables' lower bound for the position as soon as they are ready (boards of at most 16 cells only), so that
// another thread can tell how long the answer is going to be.
struct SolveAnswer {
    std::string line;
    bool refused = false;
};
// A board of more than 16 cells is searched for `time`, and the shortest answer found then is the line's.
SolveAnswer solveLine(std::string_view text, Solver& solver, std::atomic<int>* bound = nullptr,
                      std::chrono::milliseconds time = Solver::DefaultTime);

// Answers the positions given, or when none is given every non-empty line of `in`, in order, on `out`; each
// refusal also on `err` as "zertanki: строка N: cause" (N counts every input line from 1). While one answer
// takes longer than a second, says on `err` once a second how far it has got. Returns the exit status: 1 when
// any line was refused or an answer could not be written to `out` (the failing call is then named on `err` and
// nothing more is solved).
int runSolve(const std::vector<std::string>& positions, std::istream& in, std::ostream& out, std::ostream& err,
             Solver& solver, std::chrono::milliseconds time = Solver::DefaultTime);

} // namespace zertanki
