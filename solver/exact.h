// Shortest solutions of boards of at most 16 cells: IDA* over additive disjoint pattern databases, looked up
// through the board's mirror image as well on square boards.
#pragma once

#include "core/position.h"
#include "patterndb.h"

#include <atomic>
#include <optional>
#include <vector>

namespace zertanki {

// The moves of a solution: each the cell whose tile slides into the empty cell.
using Moves = std::vector<int>;

class ExactSolver {
public:
    // The tables for one shape, one for each of tileGroups(cols, rows), in that order.
    ExactSolver(int cols, int rows, std::vector<PatternDatabase> tables);

    // The disjoint groups of tiles the tables are built for: every tile in exactly one group of at most six.
    static std::vector<std::vector<std::uint8_t>> tileGroups(int cols, int rows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    // The lower bound the tables give for a position of this shape.
    int lowerBound(const Position& position) const;
    // A shortest solution, or none when stopped first.
    // Precondition: the position has this shape and is solvable.
    std::optional<Moves> solve(const Position& position, StopFlags stop = {}) const;
    std::size_t memoryBytes() const;

private:
    friend class ExactSearch;

    int cols_;
    int rows_;
    std::vector<PatternDatabase> tables_;
    bool mirrored_;
};

} // namespace zertanki
