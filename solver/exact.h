// Shortest solutions of boards of at most 16 cells: IDA* over additive disjoint pattern databases, looked up
// through the board's mirror image as well on square boards.
#pragma once

#include "core/position.h"
#include "patterndb.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace zertanki {

// The moves of a solution: each the cell whose tile slides into the empty cell.
using Moves = std::vector<int>;

class ExactSolver {
public:
    using Tables = std::vector<PatternDatabase>;

    // The tables are those of searchShape(cols, rows), one for each of its tileGroups, in that order; a wide
    // board shares them with its transpose.
    ExactSolver(int cols, int rows, std::shared_ptr<const Tables> tables);

    // The board searched for cols x rows: itself when no wider than tall, else its transpose, which has the same
    // solutions turned across the diagonal; so 5x3 and 3x5 need one set of tables between them.
    static std::pair<int, int> searchShape(int cols, int rows);
    // The disjoint groups of tiles the tables of a searched shape are built for: every tile in exactly one group
    // of at most seven.
    // Precondition: (cols, rows) is a searchShape.
    static std::vector<std::vector<std::uint8_t>> tileGroups(int cols, int rows);
    // Smaller groups for a searched shape whose tables take long to build, to search with meanwhile (as
    // shortest, only slower); none for a shape whose tables are quick to build.
    // Precondition: (cols, rows) is a searchShape.
    static std::vector<std::vector<std::uint8_t>> quickGroups(int cols, int rows);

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

    // The position as searched: itself, or turned across the diagonal for a wide board.
    Position searched(const Position& position) const;

    int cols_;
    int rows_;
    bool transposed_;
    std::shared_ptr<const Tables> tables_;
    bool mirrored_;
};

} // namespace zertanki
