// IDA* with additive pattern databases.
#include "exact.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace zertanki {

namespace {

constexpr int MaxGroups = 4;
constexpr int MaxGroupTiles = 6;

} // namespace

// One search: the position being changed in place, the tables' ranks kept up to date move by move.
class ExactSearch {
public:
    ExactSearch(const ExactSolver& solver, const Position& position, StopFlags stop)
        : solver_(solver), stop_(stop), n_(position.cellCount())
    {
        const int groups = static_cast<int>(solver.tables_.size());
        for (int g = 0; g < groups; ++g) {
            const auto& tiles = solver.tables_[static_cast<std::size_t>(g)].tiles();
            for (std::size_t s = 0; s < tiles.size(); ++s) {
                groupOf_[tiles[s]] = static_cast<std::uint8_t>(g);
                slotOf_[tiles[s]] = static_cast<std::uint8_t>(s);
            }
        }
        groups_ = groups;
        const int cols = solver.cols_;
        for (int c = 0; c < n_; ++c) {
            int count = 0;
            const int column = c % cols;
            if (c >= cols)
                neighbours_[c][count++] = static_cast<std::int8_t>(c - cols);
            if (column > 0)
                neighbours_[c][count++] = static_cast<std::int8_t>(c - 1);
            if (column + 1 < cols)
                neighbours_[c][count++] = static_cast<std::int8_t>(c + 1);
            if (c + cols < n_)
                neighbours_[c][count++] = static_cast<std::int8_t>(c + cols);
            neighbourCount_[c] = static_cast<std::int8_t>(count);
            // The mirror image swaps rows and columns; the tile whose home is a cell's image is that image + 1.
            mirrorCell_[c] = static_cast<std::uint8_t>((c % cols) * cols + c / cols);
        }
        for (int c = 0; c < n_; ++c) {
            const int tile = position.tileAt(c);
            tileAt_[c] = static_cast<std::uint8_t>(tile);
            if (tile == 0) {
                empty_ = c;
                continue;
            }
            place(tile, c);
        }
        for (int g = 0; g < groups_; ++g) {
            value_[g] = lookup(g, cells_[g]);
            if (solver_.mirrored_)
                mirrorValue_[g] = lookup(g, mirrorCells_[g]);
        }
    }

    int bound() const { return heuristic(); }

    std::optional<Moves> run()
    {
        for (int limit = heuristic();;) {
            if (stop_.raised())
                return std::nullopt;
            next_ = Infinite;
            path_.clear();
            if (dfs(0, limit, -1))
                return path_;
            if (stopped_)
                return std::nullopt;
            limit = next_;
        }
    }

private:
    static constexpr int Infinite = 1 << 30;

    int lookup(int group, const std::uint8_t* cells) const
    {
        const PatternDatabase& table = solver_.tables_[static_cast<std::size_t>(group)];
        return table.movesAt(table.index().rank(cells));
    }

    void place(int tile, int cell)
    {
        const int g = groupOf_[tile];
        cells_[g][slotOf_[tile]] = static_cast<std::uint8_t>(cell);
        if (solver_.mirrored_) {
            const int image = mirrorCell_[tile - 1] + 1;
            mirrorCells_[groupOf_[image]][slotOf_[image]] = mirrorCell_[cell];
        }
    }

    int heuristic() const
    {
        int sum = 0;
        int mirrorSum = 0;
        for (int g = 0; g < groups_; ++g) {
            sum += value_[g];
            mirrorSum += mirrorValue_[g];
        }
        return std::max(sum, mirrorSum);
    }

    // Slides the tile at cell into the empty cell, updating the two table values it changes.
    void move(int cell)
    {
        const int tile = tileAt_[cell];
        tileAt_[empty_] = static_cast<std::uint8_t>(tile);
        tileAt_[cell] = 0;
        const int to = empty_;
        empty_ = cell;
        place(tile, to);
        const int g = groupOf_[tile];
        value_[g] = lookup(g, cells_[g]);
        if (solver_.mirrored_) {
            const int mg = groupOf_[mirrorCell_[tile - 1] + 1];
            mirrorValue_[mg] = lookup(mg, mirrorCells_[mg]);
        }
    }

    bool dfs(int depth, int limit, int previous)
    {
        const int h = heuristic();
        if (h == 0)
            return true;
        const int f = depth + h;
        if (f > limit) {
            next_ = std::min(next_, f);
            return false;
        }
        if ((++nodes_ & 0xFFFF) == 0 && stop_.raised())
            stopped_ = true;
        if (stopped_)
            return false;
        const int from = empty_;
        for (int i = 0; i < neighbourCount_[from]; ++i) {
            const int cell = neighbours_[from][i];
            if (cell == previous)
                continue;
            move(cell);
            path_.push_back(cell);
            if (dfs(depth + 1, limit, from))
                return true;
            path_.pop_back();
            move(from);
        }
        return false;
    }

    const ExactSolver& solver_;
    StopFlags stop_;
    int n_;
    int groups_ = 0;
    int empty_ = -1;
    std::array<std::uint8_t, MaxExactCells> tileAt_{};
    std::array<std::uint8_t, MaxExactCells> groupOf_{};
    std::array<std::uint8_t, MaxExactCells> slotOf_{};
    std::array<std::uint8_t, MaxExactCells> mirrorCell_{};
    std::array<std::array<std::int8_t, 4>, MaxExactCells> neighbours_{};
    std::array<std::int8_t, MaxExactCells> neighbourCount_{};
    std::uint8_t cells_[MaxGroups][MaxGroupTiles] = {};
    std::uint8_t mirrorCells_[MaxGroups][MaxGroupTiles] = {};
    std::array<int, MaxGroups> value_{};
    std::array<int, MaxGroups> mirrorValue_{};
    int next_ = Infinite;
    unsigned long long nodes_ = 0;
    bool stopped_ = false;
    Moves path_;
};

ExactSolver::ExactSolver(int cols, int rows, std::vector<PatternDatabase> tables)
    : cols_(cols), rows_(rows), tables_(std::move(tables)), mirrored_(cols == rows)
{
}

std::vector<std::vector<std::uint8_t>> ExactSolver::tileGroups(int cols, int rows)
{
    // The 4x4 board's groups are the 6-6-3 split of the published searches: the left block, the bottom right
    // block and the rest of the top row. Compact blocks keep most tiles that get in each other's way inside one
    // group, where its table counts their moves; the 15-puzzle's benchmark figures in the README are for it.
    static const std::vector<std::vector<std::uint8_t>> FourByFour{
        {1, 5, 6, 9, 10, 13}, {7, 8, 11, 12, 14, 15}, {2, 3, 4}};
    if (cols == 4 && rows == 4)
        return FourByFour;
    // Tiles taken in home order along the longer side, so each group lies in a compact band of the board.
    std::vector<std::uint8_t> order;
    const int n = cols * rows;
    if (cols > rows) {
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r)
                if (r * cols + c != n - 1)
                    order.push_back(static_cast<std::uint8_t>(r * cols + c + 1));
    } else {
        for (int t = 1; t < n; ++t)
            order.push_back(static_cast<std::uint8_t>(t));
    }
    const int groups = (n - 1 + MaxGroupTiles - 1) / MaxGroupTiles;
    std::vector<std::vector<std::uint8_t>> result(static_cast<std::size_t>(groups));
    // Groups as even as the count allows: 8 tiles make 4 and 4, not 6 and 2.
    const int base = (n - 1) / groups;
    const int larger = (n - 1) % groups;
    auto tile = order.begin();
    for (int g = 0; g < groups; ++g) {
        const int size = base + (g < larger ? 1 : 0);
        result[static_cast<std::size_t>(g)].assign(tile, tile + size);
        tile += size;
    }
    return result;
}

int ExactSolver::lowerBound(const Position& position) const
{
    return ExactSearch(*this, position, {}).bound();
}

std::optional<Moves> ExactSolver::solve(const Position& position, StopFlags stop) const
{
    assert(position.cols == cols_ && position.rows == rows_);
    return ExactSearch(*this, position, stop).run();
}

std::size_t ExactSolver::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const PatternDatabase& table : tables_)
        bytes += table.memoryBytes();
    return bytes;
}

} // namespace zertanki
