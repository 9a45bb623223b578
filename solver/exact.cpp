// IDA* with additive pattern databases.
#include "exact.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <system_error>
#include <thread>

namespace zertanki {

namespace {

constexpr int MaxGroups = 4;
// Iterations this long are shared among the processor's cores (at most MaxWorkers), split below this many moves;
// shorter ones end before threads would pay off.
constexpr int ParallelFrom = 40;
constexpr int SplitDepth = 3;
constexpr unsigned MaxWorkers = 8;
// A solution shorter than the split is found by an earlier iteration, which one thread searches alone.
static_assert(ParallelFrom > SplitDepth);
constexpr int MaxGroupTiles = 7;

} // namespace

// One search: the position being changed in place, the tables' ranks kept up to date move by move.
class ExactSearch {
public:
    ExactSearch(const ExactSolver& solver, const Position& position, StopFlags stop)
        : solver_(solver), stop_(stop), n_(position.cellCount())
    {
        const ExactSolver::Tables& tables = *solver.tables_;
        const int groups = static_cast<int>(tables.size());
        for (int g = 0; g < groups; ++g) {
            const auto& tiles = tables[static_cast<std::size_t>(g)].tiles();
            for (std::size_t s = 0; s < tiles.size(); ++s) {
                groupOf_[tiles[s]] = static_cast<std::uint8_t>(g);
                slotOf_[tiles[s]] = static_cast<std::uint8_t>(s);
            }
        }
        groups_ = groups;
        const int cols = position.cols;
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
            mirrorCell_[c] = static_cast<std::uint8_t>(transposedCell(cols, cols, c));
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
            sum_ += value_[g];
            if (solver_.mirrored_) {
                mirrorValue_[g] = lookup(g, mirrorCells_[g]);
                mirrorSum_ += mirrorValue_[g];
            }
        }
    }

    int bound() const { return heuristic(); }

    std::optional<Moves> run()
    {
        const unsigned cores = std::min(std::thread::hardware_concurrency(), MaxWorkers);
        for (int limit = heuristic();;) {
            if (stop_.raised())
                return std::nullopt;
            next_ = Infinite;
            path_.clear();
            if (cores > 1 && limit >= ParallelFrom) {
                if (std::optional<Moves> found = runShared(limit, cores))
                    return found;
            } else if (dfs(0, limit, -1)) {
                return path_;
            }
            if (stopped_ || stop_.raised())
                return std::nullopt;
            limit = next_;
        }
    }

private:
    static constexpr int Infinite = 1 << 30;

    int lookup(int group, const std::uint8_t* cells) const
    {
        return (*solver_.tables_)[static_cast<std::size_t>(group)].movesAt(cells);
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

    int heuristic() const { return std::max(sum_, mirrorSum_); }

    // What a move changed in the tables' values, to be put back as it was when the move is taken back.
    struct Undo {
        int group;
        int value;
        int mirrorGroup;
        int mirrorValue;
    };

    // Slides the tile at cell into the empty cell: the cells only.
    int slide(int cell)
    {
        const int tile = tileAt_[cell];
        tileAt_[empty_] = static_cast<std::uint8_t>(tile);
        tileAt_[cell] = 0;
        place(tile, empty_);
        empty_ = cell;
        return tile;
    }

    // Slides the tile at cell into the empty cell, looking up the one or two table values it changes.
    Undo move(int cell)
    {
        const int tile = slide(cell);
        const int g = groupOf_[tile];
        Undo undo{g, value_[g], 0, 0};
        value_[g] = lookup(g, cells_[g]);
        sum_ += value_[g] - undo.value;
        if (solver_.mirrored_) {
            const int mg = groupOf_[mirrorCell_[tile - 1] + 1];
            undo.mirrorGroup = mg;
            undo.mirrorValue = mirrorValue_[mg];
            mirrorValue_[mg] = lookup(mg, mirrorCells_[mg]);
            mirrorSum_ += mirrorValue_[mg] - undo.mirrorValue;
        }
        return undo;
    }

    // Takes a move back: the tile now at cell returns, and the values are those kept, with no look-up.
    void takeBack(int cell, const Undo& undo)
    {
        slide(cell);
        sum_ += undo.value - value_[undo.group];
        value_[undo.group] = undo.value;
        if (solver_.mirrored_) {
            mirrorSum_ += undo.mirrorValue - mirrorValue_[undo.mirrorGroup];
            mirrorValue_[undo.mirrorGroup] = undo.mirrorValue;
        }
    }

    // One iteration shared among threads: the subtrees below the first SplitDepth moves, taken in order by
    // whoever is free. The answer is the one the first subtree with a solution gives, as one thread searching
    // them in order would; a subtree after it is abandoned, one before it searched to its end.
    std::optional<Moves> runShared(int limit, unsigned cores)
    {
        std::vector<Moves> tasks;
        collect(0, limit, -1, tasks);
        std::vector<std::optional<Moves>> found(tasks.size());
        std::vector<int> next(tasks.size(), Infinite);
        std::atomic<std::size_t> taken{0};
        std::atomic<std::size_t> first{tasks.size()};
        const auto work = [&] {
            for (std::size_t task = taken++; task < tasks.size() && task < first.load() && !stop_.raised();
                 task = taken++) {
                ExactSearch search(*this);
                search.abandonAfter_ = &first;
                search.task_ = task;
                int previous = empty_;
                for (const int cell : tasks[task]) {
                    previous = search.empty_;
                    search.move(cell);
                    search.path_.push_back(cell);
                }
                if (search.dfs(SplitDepth, limit, previous)) {
                    found[task] = std::move(search.path_);
                    // This task becomes the first with a solution, unless an earlier one already is.
                    for (std::size_t seen = first.load(); task < seen && !first.compare_exchange_weak(seen, task);) {
                    }
                }
                next[task] = search.next_;
            }
        };
        std::vector<std::thread> helpers;
        try {
            for (unsigned i = 1; i < cores && i < tasks.size(); ++i)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: those started, and this one, do the work.
        }
        work();
        for (std::thread& helper : helpers)
            helper.join();
        if (first.load() < tasks.size())
            return std::move(found[first.load()]);
        for (const int n : next)
            next_ = std::min(next_, n);
        return std::nullopt;
    }

    // The move sequences of SplitDepth moves the search goes down, in its order; next_ takes the bounds of those
    // cut short before.
    void collect(int depth, int limit, int previous, std::vector<Moves>& tasks)
    {
        const int f = depth + heuristic();
        if (f > limit) {
            next_ = std::min(next_, f);
            return;
        }
        if (depth == SplitDepth) {
            tasks.push_back(path_);
            return;
        }
        eachMove(previous, [&](int from) {
            collect(depth + 1, limit, from, tasks);
            return false;
        });
    }

    // Makes each move from here in turn but the one that would undo the last (`previous` is where the empty
    // cell was before it), with the path, and takes it back, until `visit` (given where the empty cell was)
    // holds: that move is left made and true returned.
    template <typename Visit>
    bool eachMove(int previous, Visit visit)
    {
        const int from = empty_;
        for (int i = 0; i < neighbourCount_[from]; ++i) {
            const int cell = neighbours_[from][i];
            if (cell == previous)
                continue;
            const Undo undo = move(cell);
            path_.push_back(cell);
            if (visit(from))
                return true;
            path_.pop_back();
            takeBack(from, undo);
        }
        return false;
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
        if ((++nodes_ & 0xFFFF) == 0 &&
            (stop_.raised() || (abandonAfter_ && abandonAfter_->load(std::memory_order_relaxed) < task_)))
            stopped_ = true;
        if (stopped_)
            return false;
        return eachMove(previous, [&](int from) { return dfs(depth + 1, limit, from); });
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
    int sum_ = 0;
    int mirrorSum_ = 0;
    int next_ = Infinite;
    // In a shared iteration: the first subtree known to hold a solution, and this search's subtree; a search
    // of a later one gives up.
    const std::atomic<std::size_t>* abandonAfter_ = nullptr;
    std::size_t task_ = 0;
    unsigned long long nodes_ = 0;
    bool stopped_ = false;
    Moves path_;
};

ExactSolver::ExactSolver(int cols, int rows, std::shared_ptr<const Tables> tables)
    : cols_(cols), rows_(rows), transposed_(cols > rows), tables_(std::move(tables)), mirrored_(cols == rows)
{
}

std::pair<int, int> ExactSolver::searchShape(int cols, int rows)
{
    return {std::min(cols, rows), std::max(cols, rows)};
}

Position ExactSolver::searched(const Position& position) const
{
    assert(position.cols == cols_ && position.rows == rows_);
    return transposed_ ? transposed(position) : position;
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
    assert(cols <= rows);
    // Tiles taken in home order, row by row down the longer side, so each group lies in a compact band of the
    // board. Seven tiles a group at most: 3x5 takes two of seven, whose tables (16 MB each) bring its hardest
    // positions under a second, where three groups of five took up to 25 s.
    std::vector<std::uint8_t> order;
    const int n = cols * rows;
    for (int t = 1; t < n; ++t)
        order.push_back(static_cast<std::uint8_t>(t));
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

std::vector<std::vector<std::uint8_t>> ExactSolver::quickGroups(int cols, int rows)
{
    // 3x5's two tables of seven tiles take a build of tens of seconds on two cores; three of five (a band of
    // rows each) build in under a second, and answer a random board within a second too, its rare longest
    // positions in tens of seconds.
    if (cols == 3 && rows == 5)
        return {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14}};
    return {};
}

int ExactSolver::lowerBound(const Position& position) const
{
    return ExactSearch(*this, searched(position), {}).bound();
}

std::optional<Moves> ExactSolver::solve(const Position& position, StopFlags stop) const
{
    std::optional<Moves> moves = ExactSearch(*this, searched(position), stop).run();
    if (moves && transposed_) {
        // Each move's cell back from the searched board (rows_ columns wide) to this one.
        for (int& cell : *moves)
            cell = transposedCell(rows_, cols_, cell);
    }
    return moves;
}

std::size_t ExactSolver::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const PatternDatabase& table : *tables_)
        bytes += table.memoryBytes();
    return bytes;
}

} // namespace zertanki
