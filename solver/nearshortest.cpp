// Weighted best-first search over the 5x5 board with additive tables, and stretches of a path solved shortest.
#include "nearshortest.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <queue>
#include <system_error>
#include <thread>

namespace zertanki {

namespace {

constexpr int Cells = NearShortest::Side * NearShortest::Side;
constexpr int GroupCount = 5;
constexpr int MaxGroupTiles = 5;

int mirrorCell(int cell)
{
    return transposedCell(NearShortest::Side, NearShortest::Side, cell);
}

// A board packed in two words, five bits a cell; the last cell holds whatever number the others leave.
struct Packed {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;

    bool operator==(const Packed&) const = default;
    std::uint64_t hash() const
    {
        std::uint64_t x = lo ^ (hi * 0x9E3779B97F4A7C15ull);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        // Never zero: a set of hashes marks its free slots with it.
        return (x ^ (x >> 31)) | 1;
    }
    void set(int cell, int tile)
    {
        if (cell >= Cells - 1)
            return;
        std::uint64_t& word = cell < 12 ? lo : hi;
        const int shift = (cell % 12) * 5;
        word = (word & ~(0x1Full << shift)) | (static_cast<std::uint64_t>(tile) << shift);
    }
    void unpack(std::uint8_t* tiles) const
    {
        int sum = 0;
        for (int cell = 0; cell < Cells - 1; ++cell) {
            const std::uint64_t word = cell < 12 ? lo : hi;
            tiles[cell] = static_cast<std::uint8_t>((word >> ((cell % 12) * 5)) & 0x1F);
            sum += tiles[cell];
        }
        tiles[Cells - 1] = static_cast<std::uint8_t>(Cells * (Cells - 1) / 2 - sum);
    }
};

Packed pack(const std::uint8_t* tiles)
{
    Packed packed;
    for (int cell = 0; cell < Cells - 1; ++cell)
        packed.set(cell, tiles[cell]);
    return packed;
}

// Each cell's neighbours on a board, listed once.
struct Neighbours {
    Neighbours(int cols, int rows) : count(static_cast<std::size_t>(cols * rows)), cell(count.size())
    {
        const int n = cols * rows;
        for (int c = 0; c < n; ++c) {
            int k = 0;
            if (c >= cols)
                cell[static_cast<std::size_t>(c)][k++] = c - cols;
            if (c % cols > 0)
                cell[static_cast<std::size_t>(c)][k++] = c - 1;
            if (c % cols + 1 < cols)
                cell[static_cast<std::size_t>(c)][k++] = c + 1;
            if (c + cols < n)
                cell[static_cast<std::size_t>(c)][k++] = c + cols;
            count[static_cast<std::size_t>(c)] = k;
        }
    }
    std::vector<int> count;
    std::vector<std::array<int, 4>> cell;
};

} // namespace

// The tables' values of one board, direct and through the mirror image, changed a move at a time.
class NearSearch {
public:
    explicit NearSearch(const NearShortest& solver) : tables_(*solver.tables_)
    {
        for (int g = 0; g < GroupCount; ++g) {
            const auto& tiles = tables_[static_cast<std::size_t>(g)].tiles();
            for (std::size_t s = 0; s < tiles.size(); ++s) {
                groupOf_[tiles[s]] = static_cast<std::uint8_t>(g);
                slotOf_[tiles[s]] = static_cast<std::uint8_t>(s);
            }
        }
        for (int c = 0; c < Cells; ++c)
            mirror_[c] = static_cast<std::uint8_t>(mirrorCell(c));
    }

    // Reads a whole board.
    void load(const std::uint8_t* tiles)
    {
        place(tiles);
        sum_ = 0;
        mirrorSum_ = 0;
        for (int g = 0; g < GroupCount; ++g) {
            value_[g] = table(g).movesAt(cells_[g]);
            mirrorValue_[g] = table(g).movesAt(mirrorCells_[g]);
            sum_ += value_[g];
            mirrorSum_ += mirrorValue_[g];
        }
    }

    // Reads a whole board whose tables' values are known: no look-up.
    void loadKnown(const std::uint8_t* tiles, const std::uint8_t* values, const std::uint8_t* mirrorValues)
    {
        place(tiles);
        sum_ = 0;
        mirrorSum_ = 0;
        for (int g = 0; g < GroupCount; ++g) {
            value_[g] = values[g];
            mirrorValue_[g] = mirrorValues[g];
            sum_ += value_[g];
            mirrorSum_ += mirrorValue_[g];
        }
    }
    void values(std::uint8_t* values, std::uint8_t* mirrorValues) const
    {
        for (int g = 0; g < GroupCount; ++g) {
            values[g] = static_cast<std::uint8_t>(value_[g]);
            mirrorValues[g] = static_cast<std::uint8_t>(mirrorValue_[g]);
        }
    }

    int bound() const { return std::max(sum_, mirrorSum_); }
    // The direct and the mirrored sum: the larger is the bound, the smaller tells boards of one bound apart.
    int sum() const { return sum_; }
    int mirrorSum() const { return mirrorSum_; }

    // What a move of the tile to cell `to` changes: one value of each sum.
    struct Change {
        int group;
        int value;
        int mirrorGroup;
        int mirrorValue;
        int sum;
        int mirrorSum;
    };
    Change change(int tile, int to) const { return read(ask(tile, to)); }

    // A move's two look-ups asked for and not yet read, with the sums of the board's other groups.
    struct Asked {
        std::size_t entry;
        std::size_t mirrorEntry;
        std::uint8_t group;
        std::uint8_t mirrorGroup;
        std::uint8_t rest;
        std::uint8_t mirrorRest;
    };
    Asked ask(int tile, int to) const
    {
        Asked asked{};
        const int g = groupOf_[tile];
        std::uint8_t cells[MaxGroupTiles];
        std::copy_n(cells_[g], MaxGroupTiles, cells);
        cells[slotOf_[tile]] = static_cast<std::uint8_t>(to);
        asked.group = static_cast<std::uint8_t>(g);
        asked.entry = table(g).entryOf(cells);
        table(g).prefetch(asked.entry);
        asked.rest = static_cast<std::uint8_t>(sum_ - value_[g]);
        const int image = mirror_[tile - 1] + 1;
        const int mg = groupOf_[image];
        std::copy_n(mirrorCells_[mg], MaxGroupTiles, cells);
        cells[slotOf_[image]] = mirror_[to];
        asked.mirrorGroup = static_cast<std::uint8_t>(mg);
        asked.mirrorEntry = table(mg).entryOf(cells);
        table(mg).prefetch(asked.mirrorEntry);
        asked.mirrorRest = static_cast<std::uint8_t>(mirrorSum_ - mirrorValue_[mg]);
        return asked;
    }
    Change read(const Asked& asked) const
    {
        Change change{};
        change.group = asked.group;
        change.value = table(asked.group).movesAtEntry(asked.entry);
        change.sum = asked.rest + change.value;
        change.mirrorGroup = asked.mirrorGroup;
        change.mirrorValue = table(asked.mirrorGroup).movesAtEntry(asked.mirrorEntry);
        change.mirrorSum = asked.mirrorRest + change.mirrorValue;
        return change;
    }

    // The group of a tile, and the group of its mirror image.
    int groupOf(int tile) const { return groupOf_[tile]; }
    int mirrorGroupOf(int tile) const { return groupOf_[mirror_[tile - 1] + 1]; }

private:
    const TileTable& table(int g) const { return tables_[static_cast<std::size_t>(g)]; }

    void place(const std::uint8_t* tiles)
    {
        for (int c = 0; c < Cells; ++c) {
            const int tile = tiles[c];
            if (tile == 0)
                continue;
            cells_[groupOf_[tile]][slotOf_[tile]] = static_cast<std::uint8_t>(c);
            const int image = mirror_[tile - 1] + 1;
            mirrorCells_[groupOf_[image]][slotOf_[image]] = mirror_[c];
        }
    }

    const NearShortest::Tables& tables_;
    std::array<std::uint8_t, Cells> groupOf_{};
    std::array<std::uint8_t, Cells> slotOf_{};
    std::array<std::uint8_t, Cells> mirror_{};
    std::uint8_t cells_[GroupCount][MaxGroupTiles] = {};
    std::uint8_t mirrorCells_[GroupCount][MaxGroupTiles] = {};
    std::array<int, GroupCount> value_{};
    std::array<int, GroupCount> mirrorValue_{};
    int sum_ = 0;
    int mirrorSum_ = 0;
};

// IDA* from one 5x5 board to another on the 5x5 tables: the tiles renamed so that the other board is the goal.
// Its empty cell may stand where a tile's home is; that tile's group, and the tile on the last cell (whose
// home is the goal's empty cell), count by their Manhattan distance instead, directly and through the mirror.
class WindowSearch {
public:
    WindowSearch(const NearShortest& solver, StopFlags stop, NearShortest::Clock::time_point deadline)
        : tables_(*solver.tables_), stop_(stop), deadline_(deadline)
    {
        for (int g = 0; g < GroupCount; ++g) {
            const auto& tiles = tables_[static_cast<std::size_t>(g)].tiles();
            for (std::size_t s = 0; s < tiles.size(); ++s) {
                groupOf_[tiles[s]] = static_cast<std::uint8_t>(g);
                slotOf_[tiles[s]] = static_cast<std::uint8_t>(s);
            }
        }
        for (int c = 0; c < Cells; ++c) {
            mirror_[c] = static_cast<std::uint8_t>(mirrorCell(c));
            for (int d = 0; d < Cells; ++d)
                distance_[c][d] = static_cast<std::uint8_t>(std::abs(c / NearShortest::Side - d / NearShortest::Side) +
                                                            std::abs(c % NearShortest::Side - d % NearShortest::Side));
        }
    }

    // The shortest way from `from` to `to` when shorter than `shorterThan` moves, or none (none too when it
    // costs more than `maxNodes` boards).
    std::optional<Moves> run(const Position& from, const Position& to, int shorterThan, std::size_t maxNodes)
    {
        std::array<std::uint8_t, Cells> nameOf{};
        for (int c = 0; c < Cells; ++c)
            nameOf[to.tileAt(c)] = static_cast<std::uint8_t>(c + 1);
        const int hole = to.empty;
        for (int g = 0; g < GroupCount; ++g) {
            usable_[g] = hole == Cells - 1 || groupOf_[hole + 1] != g;
            mirrorUsable_[g] = hole == Cells - 1 || groupOf_[mirror_[hole] + 1] != g;
        }
        lastTile_ = 0;
        for (int c = 0; c < Cells; ++c) {
            const int name = from.tileAt(c) == 0 ? 0 : nameOf[from.tileAt(c)];
            board_[c] = static_cast<std::uint8_t>(name);
            if (name == 0)
                empty_ = c;
            else if (name == Cells)
                lastTile_ = distance_[c][Cells - 1];
            else
                place(name, c);
        }
        for (int g = 0; g < GroupCount; ++g) {
            value_[g] = 0;
            mirrorValue_[g] = 0;
        }
        for (int c = 0; c < Cells; ++c) {
            const int name = board_[c];
            if (name == 0 || name == Cells)
                continue;
            if (!usable_[groupOf_[name]])
                value_[groupOf_[name]] += distance_[c][name - 1];
            const int image = mirror_[name - 1] + 1;
            if (!mirrorUsable_[groupOf_[image]])
                mirrorValue_[groupOf_[image]] += distance_[c][name - 1];
        }
        for (int g = 0; g < GroupCount; ++g) {
            if (usable_[g])
                value_[g] = table(g).movesAt(cells_[g]);
            if (mirrorUsable_[g])
                mirrorValue_[g] = table(g).movesAt(mirrorCells_[g]);
        }
        maxNodes_ = maxNodes;
        nodes_ = 0;
        for (int limit = heuristic(); limit < shorterThan; limit = next_) {
            next_ = Unreachable;
            path_.clear();
            if (dfs(0, limit, -1))
                return path_;
            if (nodes_ > maxNodes_ || next_ == Unreachable || stop_.raised())
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    static constexpr int Unreachable = 1 << 20;

    const TileTable& table(int g) const { return tables_[static_cast<std::size_t>(g)]; }

    void place(int name, int cell)
    {
        cells_[groupOf_[name]][slotOf_[name]] = static_cast<std::uint8_t>(cell);
        const int image = mirror_[name - 1] + 1;
        mirrorCells_[groupOf_[image]][slotOf_[image]] = mirror_[cell];
    }

    int heuristic() const
    {
        int sum = 0;
        int mirrorSum = 0;
        for (int g = 0; g < GroupCount; ++g) {
            sum += value_[g];
            mirrorSum += mirrorValue_[g];
        }
        return std::max(sum, mirrorSum) + lastTile_;
    }

    bool dfs(int depth, int limit, int previous)
    {
        const int h = heuristic();
        if (h == 0)
            return true;
        if (depth + h > limit) {
            next_ = std::min(next_, depth + h);
            return false;
        }
        if (++nodes_ > maxNodes_)
            return false;
        // A stretch may take a tenth of a second: the deadline is looked at within it too, and the stretch given up.
        if ((nodes_ & 0x3FFF) == 0 && (stop_.raised() || NearShortest::Clock::now() >= deadline_)) {
            nodes_ = maxNodes_ + 1;
            return false;
        }
        const int empty = empty_;
        const int row = empty / NearShortest::Side;
        const int column = empty % NearShortest::Side;
        const int around[4] = {row > 0 ? empty - NearShortest::Side : -1, column > 0 ? empty - 1 : -1,
                               column + 1 < NearShortest::Side ? empty + 1 : -1,
                               row + 1 < NearShortest::Side ? empty + NearShortest::Side : -1};
        for (const int cell : around) {
            if (cell < 0 || cell == previous)
                continue;
            const int name = board_[cell];
            const std::array<int, GroupCount> values = value_;
            const std::array<int, GroupCount> mirrorValues = mirrorValue_;
            const int lastTile = lastTile_;
            slide(name, cell, empty);
            path_.push_back(cell);
            if (dfs(depth + 1, limit, empty))
                return true;
            path_.pop_back();
            board_[cell] = static_cast<std::uint8_t>(name);
            board_[empty] = 0;
            empty_ = empty;
            if (name != Cells)
                place(name, cell);
            value_ = values;
            mirrorValue_ = mirrorValues;
            lastTile_ = lastTile;
            if (nodes_ > maxNodes_)
                return false;
        }
        return false;
    }

    // The tile named `name` slides from `cell` into the empty cell `to`.
    void slide(int name, int cell, int to)
    {
        board_[to] = static_cast<std::uint8_t>(name);
        board_[cell] = 0;
        empty_ = cell;
        if (name == Cells) {
            lastTile_ += distance_[to][Cells - 1] - distance_[cell][Cells - 1];
            return;
        }
        place(name, to);
        const int g = groupOf_[name];
        value_[g] = usable_[g] ? table(g).movesAt(cells_[g])
                               : value_[g] + distance_[to][name - 1] - distance_[cell][name - 1];
        const int image = mirror_[name - 1] + 1;
        const int mg = groupOf_[image];
        mirrorValue_[mg] = mirrorUsable_[mg] ? table(mg).movesAt(mirrorCells_[mg])
                                             : mirrorValue_[mg] + distance_[to][name - 1] - distance_[cell][name - 1];
    }

    const NearShortest::Tables& tables_;
    StopFlags stop_;
    NearShortest::Clock::time_point deadline_;
    std::array<std::uint8_t, Cells + 1> groupOf_{};
    std::array<std::uint8_t, Cells + 1> slotOf_{};
    std::array<std::uint8_t, Cells> mirror_{};
    std::uint8_t distance_[Cells][Cells] = {};
    std::array<bool, GroupCount> usable_{};
    std::array<bool, GroupCount> mirrorUsable_{};
    std::array<std::uint8_t, Cells> board_{};
    int empty_ = 0;
    std::uint8_t cells_[GroupCount][MaxGroupTiles] = {};
    std::uint8_t mirrorCells_[GroupCount][MaxGroupTiles] = {};
    std::array<int, GroupCount> value_{};
    std::array<int, GroupCount> mirrorValue_{};
    int lastTile_ = 0;
    std::size_t maxNodes_ = 0;
    std::size_t nodes_ = 0;
    int next_ = Unreachable;
    Moves path_;
};

namespace {

// IDA* from one board to another, bounded by the Manhattan distance of each tile from its cell on the other.
class StretchSearch {
public:
    StretchSearch(const Position& from, const Position& to, const Neighbours& neighbours, std::size_t maxNodes)
        : cells_(from.cells), empty_(from.empty), neighbours_(neighbours), maxNodes_(maxNodes)
    {
        const int n = from.cellCount();
        rowOf_.resize(static_cast<std::size_t>(n));
        columnOf_.resize(static_cast<std::size_t>(n));
        homeRow_.resize(static_cast<std::size_t>(n));
        homeColumn_.resize(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            rowOf_[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c / from.cols);
            columnOf_[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c % from.cols);
        }
        for (int c = 0; c < n; ++c) {
            const auto tile = static_cast<std::size_t>(to.tileAt(c));
            homeRow_[tile] = rowOf_[static_cast<std::size_t>(c)];
            homeColumn_[tile] = columnOf_[static_cast<std::size_t>(c)];
        }
        for (int c = 0; c < n; ++c)
            if (from.tileAt(c) != 0)
                h_ += distance(from.tileAt(c), c);
    }

    // A way shorter than `shorterThan` moves, the shortest there is, or none (none too when it costs more than
    // the nodes allowed).
    std::optional<Moves> run(int shorterThan)
    {
        for (int limit = h_; limit < shorterThan; limit += 2) {
            path_.clear();
            if (dfs(0, limit, -1))
                return path_;
            if (nodes_ > maxNodes_)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // Looked up, not divided: the search spends most of its time here.
    int distance(int tile, int cell) const
    {
        const auto t = static_cast<std::size_t>(tile);
        const auto c = static_cast<std::size_t>(cell);
        return std::abs(homeRow_[t] - rowOf_[c]) + std::abs(homeColumn_[t] - columnOf_[c]);
    }

    bool dfs(int depth, int limit, int previous)
    {
        if (h_ == 0)
            return true;
        if (depth + h_ > limit || ++nodes_ > maxNodes_)
            return false;
        const int empty = empty_;
        const auto around = static_cast<std::size_t>(empty);
        for (int j = 0; j < neighbours_.count[around]; ++j) {
            const int cell = neighbours_.cell[around][static_cast<std::size_t>(j)];
            if (cell == previous)
                continue;
            const int tile = cells_[static_cast<std::size_t>(cell)];
            const int change = distance(tile, empty) - distance(tile, cell);
            h_ += change;
            slide(cell);
            path_.push_back(cell);
            if (dfs(depth + 1, limit, empty))
                return true;
            path_.pop_back();
            slide(empty);
            h_ -= change;
        }
        return false;
    }

    void slide(int cell)
    {
        std::swap(cells_[static_cast<std::size_t>(cell)], cells_[static_cast<std::size_t>(empty_)]);
        empty_ = cell;
    }

    std::vector<std::uint8_t> cells_;
    int empty_;
    const Neighbours& neighbours_;
    std::size_t maxNodes_;
    std::size_t nodes_ = 0;
    // Each cell's row and column, and each tile's on the board sought.
    std::vector<std::uint8_t> rowOf_;
    std::vector<std::uint8_t> columnOf_;
    std::vector<std::uint8_t> homeRow_;
    std::vector<std::uint8_t> homeColumn_;
    int h_ = 0;
    Moves path_;
};

// Boards' hashes (never zero) in open addressing, each with a number: found or added in constant time, where
// sorting a depth's boards by hash took a quarter of a beam's time.
class HashIndex {
public:
    void reset(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * count)
            capacity <<= 1;
        hashes_.assign(capacity, 0);
        values_.resize(capacity);
        mask_ = capacity - 1;
    }
    // The slot of `hash`: it is there when hashAt(slot) is `hash`, else the slot is free for it.
    std::size_t slotOf(std::uint64_t hash) const
    {
        std::size_t slot = static_cast<std::size_t>(hash >> 20) & mask_;
        while (hashes_[slot] != 0 && hashes_[slot] != hash)
            slot = (slot + 1) & mask_;
        return slot;
    }
    bool contains(std::uint64_t hash) const { return !hashes_.empty() && hashes_[slotOf(hash)] == hash; }
    std::uint64_t hashAt(std::size_t slot) const { return hashes_[slot]; }
    void put(std::size_t slot, std::uint64_t hash, std::uint32_t value)
    {
        hashes_[slot] = hash;
        values_[slot] = value;
    }
    std::uint32_t valueAt(std::size_t slot) const { return values_[slot]; }

private:
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> values_;
    std::size_t mask_ = 0;
};

// Beam search: at each depth, the `width` boards of the smallest sums (direct and mirrored) among those one move
// from the boards kept at the depth before, none seen two moves earlier; the first solution met is the beam's
// answer. A wider beam answers later and shorter. Boards that cannot lead to a solution shorter than `shorterThan`
// are not kept. A wide depth is worked on by two threads.
class BeamSearch {
public:
    BeamSearch(const NearShortest& solver, StopFlags stop, NearShortest::Clock::time_point deadline)
        : solver_(solver), stop_(stop), deadline_(deadline), neighbours_(NearShortest::Side, NearShortest::Side)
    {
    }

    // A beam at most `width` boards wide that is to end by `finishBy`: `pace` (in and out) is the time a board of
    // a depth takes, as measured so far (none when zero); each depth is made as wide as the time left allows the
    // depths still to come, judged by that pace and the bound of the best board.
    std::optional<Moves> run(const Position& position, std::size_t width, int shorterThan,
                             NearShortest::Clock::time_point finishBy, double& pace)
    {
        NearSearch eval(solver_);
        std::vector<Node> layer(1);
        eval.load(position.cells.data());
        if (eval.bound() >= shorterThan)
            return std::nullopt;
        layer[0].board = pack(position.cells.data());
        layer[0].empty = static_cast<std::uint8_t>(position.empty);
        layer[0].from = 0xFF;
        eval.values(layer[0].values, layer[0].mirrorValues);
        history_.clear();
        // Each set of boards in two halves by hash, one for each thread.
        std::array<HashIndex, 2> twoBefore;
        std::array<HashIndex, 2> before;
        std::array<std::vector<Child>, 2> found;
        std::vector<Child>& children = found[0];
        int nearest = eval.bound();
        widest_ = 0;
        for (int depth = 1; depth < shorterThan && !layer.empty(); ++depth) {
            const auto depthStart = NearShortest::Clock::now();
            if (stop_.raised() || depthStart >= deadline_)
                return std::nullopt;
            const bool shared = layer.size() >= SharedFrom;
            // The boards are taken a chunk at a time by whichever thread is free: one the machine gives less time
            // to takes fewer, and the other waits less for it.
            std::array<Goal, 2> goals;
            std::atomic<std::size_t> taken{0};
            std::atomic<bool> solved{false};
            onBoth(shared, [&](std::size_t t) {
                found[t].clear();
                for (std::size_t first = taken.fetch_add(Chunk); first < layer.size();
                     first = taken.fetch_add(Chunk)) {
                    if (solved.load(std::memory_order_relaxed) || stop_.raised())
                        return;
                    expand(layer, first, std::min(layer.size(), first + Chunk), depth, shorterThan, found[t], goals[t]);
                    if (goals[t].found)
                        solved = true;
                }
            });
            if (const Goal& goal = goals[0].found ? goals[0] : goals[1]; goal.found)
                return path(goal.parent, goal.cell);
            if (stop_.raised())
                return std::nullopt;
            children.insert(children.end(), found[1].begin(), found[1].end());
            const std::size_t planned = widthFor(width, shorterThan - depth, nearest, finishBy, pace);
            widest_ = std::max(widest_, planned);
            select(children, planned, shared, twoBefore);
            std::vector<Node> next(children.size());
            history_.emplace_back(children.size());
            std::array<int, 2> nearestOf{Unreachable, Unreachable};
            onBoth(shared, [&](std::size_t t) {
                const std::size_t half = children.size() / 2;
                build(layer, children, t == 0 ? 0 : half, t == 0 ? half : children.size(), eval, next, nearestOf[t]);
                // The set two depths old, reused.
                HashIndex& hashes = twoBefore[t];
                hashes.reset(halfSize(children.size()));
                for (const Child& child : children)
                    if (halfOf(child.hash) == t)
                        hashes.put(hashes.slotOf(child.hash), child.hash, 0);
            });
            nearest = std::min(nearestOf[0], nearestOf[1]);
            // The sets just filled become the depth before.
            std::swap(twoBefore, before);
            // Narrow depths pay more for each board than wide ones: they would misjudge the pace.
            if (layer.size() >= PacedFrom) {
                const double perBoard = std::chrono::duration<double>(NearShortest::Clock::now() - depthStart).count() /
                                        static_cast<double>(layer.size());
                pace = pace > 0 ? pace + PaceWeight * (perBoard - pace) : perBoard;
            }
            layer = std::move(next);
        }
        return std::nullopt;
    }

    // The widest depth the last beam planned.
    std::size_t widest() const { return widest_; }

private:
    static constexpr int Unreachable = 1 << 20;
    // The depths measured so far weigh this much less at each depth: the pace follows the load of the machine.
    static constexpr double PaceWeight = 0.25;
    // A solution from a board takes about this many times its bound: the beams' answers average 1.45 times the
    // bound at the start.
    static constexpr double MovesPerBound = 1.5;

    // The width of a depth that leaves the depths still to come (about `nearest` times MovesPerBound, fewer than
    // `movesLeft`) time enough at `pace`: never narrower than the first beam, never wider than `width`.
    static std::size_t widthFor(std::size_t width, int movesLeft, int nearest, NearShortest::Clock::time_point finishBy,
                                double pace)
    {
        if (pace <= 0)
            return width;
        const double left = std::chrono::duration<double>(finishBy - NearShortest::Clock::now()).count();
        const double depths = std::max(1.0, std::min(static_cast<double>(movesLeft), MovesPerBound * nearest + 1));
        const double fits = left / (pace * depths);
        if (fits <= static_cast<double>(PacedFrom))
            return std::min(width, PacedFrom);
        return fits >= static_cast<double>(width) ? width : static_cast<std::size_t>(fits);
    }

    // A depth this wide is worth a second thread: a narrower one ends before the thread would start.
    static constexpr std::size_t SharedFrom = 2048;
    // Boards whose look-ups are asked for together before any is read.
    static constexpr std::size_t Batch = 32;
    // The narrowest depth whose time tells the pace, and the narrowest a beam that runs late is made.
    static constexpr std::size_t PacedFrom = 256;
    // Boards a thread takes at a time, and expands before it looks at the stop flags again.
    static constexpr std::size_t Chunk = 1024;

    struct Node {
        Packed board;
        std::uint8_t empty;
        std::uint8_t from;
        std::uint8_t values[GroupCount];
        std::uint8_t mirrorValues[GroupCount];
    };
    struct Child {
        std::uint64_t hash;
        std::uint32_t key;
        std::uint32_t parent;
        std::uint8_t cell;
        std::uint8_t tile;
        std::uint8_t value;
        std::uint8_t mirrorValue;
    };
    struct Goal {
        bool found = false;
        std::uint32_t parent = 0;
        int cell = 0;
    };

    // The children of layer[begin, end) that may still lead to a solution shorter than `shorterThan`, or the
    // first that is solved.
    void expand(const std::vector<Node>& layer, std::size_t begin, std::size_t end, int depth, int shorterThan,
                std::vector<Child>& out, Goal& goal) const
    {
        NearSearch eval(solver_);
        struct Waiting {
            NearSearch::Asked asked;
            std::uint32_t parent;
            std::uint8_t cell;
            std::uint8_t tile;
        };
        Waiting waiting[Batch * 3];
        std::uint8_t tiles[Cells];
        for (std::size_t first = begin; first < end; first += Batch) {
            std::size_t count = 0;
            for (std::size_t i = first; i < std::min(end, first + Batch); ++i) {
                const Node& node = layer[i];
                node.board.unpack(tiles);
                eval.loadKnown(tiles, node.values, node.mirrorValues);
                const auto around = static_cast<std::size_t>(node.empty);
                for (int j = 0; j < neighbours_.count[around]; ++j) {
                    const int cell = neighbours_.cell[around][static_cast<std::size_t>(j)];
                    if (cell == node.from)
                        continue;
                    waiting[count++] = {eval.ask(tiles[cell], node.empty), static_cast<std::uint32_t>(i),
                                        static_cast<std::uint8_t>(cell), tiles[cell]};
                }
            }
            for (std::size_t w = 0; w < count; ++w) {
                const Waiting& item = waiting[w];
                const NearSearch::Change change = eval.read(item.asked);
                const int h = std::max(change.sum, change.mirrorSum);
                if (depth + h >= shorterThan)
                    continue;
                if (h == 0) {
                    goal = {true, item.parent, item.cell};
                    return;
                }
                const Node& node = layer[item.parent];
                Packed board = node.board;
                board.set(node.empty, item.tile);
                board.set(item.cell, 0);
                // Ranked by both sums together, the bound breaking ties: the sum through the mirror image is as
                // much a measure of the way left as the direct one.
                out.push_back({board.hash(), static_cast<std::uint32_t>((change.sum + change.mirrorSum) * 256 + h),
                               item.parent, item.cell,
                               item.tile, static_cast<std::uint8_t>(change.value),
                               static_cast<std::uint8_t>(change.mirrorValue)});
            }
        }
    }

    // Keeps the `width` children ranked first, one of each board, none met two moves before (a move and
    // its undoing lead back there). Boards met twice are few: the best are picked first, with a margin for them,
    // and only those looked up, each half of the hashes by a thread of its own when `shared`.
    void select(std::vector<Child>& children, std::size_t width, bool shared, const std::array<HashIndex, 2>& twoBefore)
    {
        const auto byKey = [](const Child& a, const Child& b) { return a.key < b.key; };
        const std::size_t kept = width + width / 4;
        if (children.size() > kept) {
            std::nth_element(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(kept), children.end(),
                             byKey);
            children.resize(kept);
        }
        onBoth(shared, [&](std::size_t h) {
            // Of a board met twice, the copy ranked first stays.
            HashIndex& seen = seen_[h];
            std::vector<Child>& picked = picked_[h];
            seen.reset(halfSize(children.size()));
            picked.clear();
            for (const Child& child : children) {
                if (halfOf(child.hash) != h || twoBefore[h].contains(child.hash))
                    continue;
                const std::size_t slot = seen.slotOf(child.hash);
                if (seen.hashAt(slot) == 0) {
                    seen.put(slot, child.hash, static_cast<std::uint32_t>(picked.size()));
                    picked.push_back(child);
                } else if (child.key < picked[seen.valueAt(slot)].key) {
                    picked[seen.valueAt(slot)] = child;
                }
            }
        });
        children.assign(picked_[0].begin(), picked_[0].end());
        children.insert(children.end(), picked_[1].begin(), picked_[1].end());
        if (children.size() > width) {
            std::nth_element(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(width), children.end(),
                             byKey);
            children.resize(width);
        }
    }

    // The boards of children[begin, end), their way back, and the smallest bound among them.
    void build(const std::vector<Node>& layer, const std::vector<Child>& children, std::size_t begin, std::size_t end,
               const NearSearch& eval, std::vector<Node>& next, int& nearest)
    {
        std::vector<std::uint32_t>& back = history_.back();
        for (std::size_t c = begin; c < end; ++c) {
            const Child& child = children[c];
            nearest = std::min(nearest, static_cast<int>(child.key & 0xFF));
            const Node& parent = layer[child.parent];
            Node& node = next[c];
            node.board = parent.board;
            node.board.set(parent.empty, child.tile);
            node.board.set(child.cell, 0);
            node.empty = child.cell;
            node.from = parent.empty;
            std::copy_n(parent.values, GroupCount, node.values);
            std::copy_n(parent.mirrorValues, GroupCount, node.mirrorValues);
            node.values[eval.groupOf(child.tile)] = child.value;
            node.mirrorValues[eval.mirrorGroupOf(child.tile)] = child.mirrorValue;
            back[c] = child.parent << 5 | child.cell;
        }
    }

    // The half of the sets of boards a hash belongs to.
    static std::size_t halfOf(std::uint64_t hash) { return static_cast<std::size_t>(hash >> 63); }
    // What a half of a set of `count` boards is made for: about half of them with a margin, so that the set stays
    // at most half full, and more than all of them, so that it never fills up.
    static std::size_t halfSize(std::size_t count) { return count / 2 + count / 16 + 16; }

    // Runs work(0) on this thread and work(1) on a second one when `shared`, else both here one after the other.
    template <typename Work>
    static void onBoth(bool shared, const Work& work)
    {
        std::thread helper;
        if (shared) {
            try {
                helper = std::thread([&] { work(1); });
            } catch (const std::system_error&) {
            }
        }
        work(0);
        if (helper.joinable())
            helper.join();
        else
            work(1);
    }

    Moves path(std::uint32_t at, int lastCell) const
    {
        Moves moves{lastCell};
        for (std::size_t d = history_.size(); d > 0; --d) {
            const std::uint32_t step = history_[d - 1][at];
            moves.push_back(static_cast<int>(step & 0x1F));
            at = step >> 5;
        }
        std::reverse(moves.begin(), moves.end());
        return moves;
    }

    const NearShortest& solver_;
    StopFlags stop_;
    NearShortest::Clock::time_point deadline_;
    Neighbours neighbours_;
    // The boards of the depth being chosen, in two halves by hash.
    std::array<HashIndex, 2> seen_;
    std::array<std::vector<Child>, 2> picked_;
    // For each depth, each board's parent at the depth before and the cell its tile came from, in one number.
    std::vector<std::vector<std::uint32_t>> history_;
    std::size_t widest_ = 0;
};

// The first beam's width: it answers within a few hundredths of a second. The widest takes 70 MB for its way
// back (four bytes a board at each of some 130 depths).
constexpr std::size_t FirstWidth = 256;
constexpr std::size_t MaxWidth = 1 << 17;
// The share of the time left that a beam is planned to take; the rest shortens its answer's stretches.
constexpr double BeamShare = 0.9;
constexpr int Unbounded = 1 << 14;
// How much longer than the best so far a beam's answer may be.
constexpr int Slack = 8;
// The longest stretch of an answer solved shortest again on the Manhattan distance: longer ones cost more than
// they gain.
constexpr int StretchWindow = 24;
// The longest stretch solved shortest again on the tables, and the boards one may cost before it is left as it
// is: the stretches of a beam's answer take about a second, shortening it by two percent.
constexpr int Window = 60;
constexpr std::size_t WindowNodes = 2000000;

// Nodes one stretch's search may visit: a stretch that needs more is left as it is.
constexpr std::size_t StretchNodes = 200000;

} // namespace

namespace {

// Puts in place of each stretch of up to `window` moves of an answer the shorter way `shorter` finds between its
// ends, if any. A stretch shortened is tried again from the same board: what follows it has changed. One left as
// it is moves the start on by `step` moves; with steps of more than one, the stretch that reaches the answer's
// end is the last tried.
template <typename Shorter>
Moves shortenEachStretch(const Position& position, Moves moves, std::size_t window, std::size_t step,
                         const StopFlags& stop, NearShortest::Clock::time_point deadline, const Shorter& shorter)
{
    Position at = position;
    for (std::size_t i = 0; i + 2 < moves.size();) {
        if (stop.raised() || NearShortest::Clock::now() >= deadline)
            break;
        const std::size_t end = std::min(moves.size(), i + window);
        Position to = at;
        for (std::size_t j = i; j < end; ++j)
            slideInPlace(to, moves[j]);
        if (std::optional<Moves> found = shorter(at, to, static_cast<int>(end - i))) {
            moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(i), moves.begin() + static_cast<std::ptrdiff_t>(end));
            moves.insert(moves.begin() + static_cast<std::ptrdiff_t>(i), found->begin(), found->end());
            continue;
        }
        if (step > 1 && end == moves.size())
            break;
        const std::size_t next = std::min(end, i + step);
        for (; i < next; ++i)
            slideInPlace(at, moves[i]);
    }
    return moves;
}

} // namespace

Moves shortenStretches(const Position& position, Moves moves, int window, StopFlags stop,
                       NearShortest::Clock::time_point deadline, int step)
{
    const Neighbours neighbours(position.cols, position.rows);
    return shortenEachStretch(position, std::move(moves), static_cast<std::size_t>(window),
                              static_cast<std::size_t>(step), stop, deadline,
                              [&](const Position& from, const Position& to, int length) {
                                  return StretchSearch(from, to, neighbours, StretchNodes).run(length);
                              });
}

Moves NearShortest::shortenWindows(const Position& position, Moves moves, int window, std::size_t maxNodes,
                                   StopFlags stop, Clock::time_point deadline) const
{
    WindowSearch search(*this, stop, deadline);
    return shortenEachStretch(position, std::move(moves), static_cast<std::size_t>(window),
                              static_cast<std::size_t>(std::max(1, window / 3)), stop, deadline,
                              [&](const Position& from, const Position& to, int length) {
                                  return search.run(from, to, length, maxNodes);
                              });
}

std::vector<std::vector<std::uint8_t>> NearShortest::tileGroups()
{
    // The top left corner, the top right block and its image the bottom left one, the middle and the bottom
    // right block: each group is its own mirror image or another's, so the tables serve the image too.
    return {{1, 2, 6, 7}, {3, 4, 5, 9, 10}, {11, 16, 17, 21, 22}, {8, 12, 13, 14, 18}, {15, 19, 20, 23, 24}};
}

NearShortest::NearShortest(std::shared_ptr<const Tables> tables) : tables_(std::move(tables)) {}

int NearShortest::lowerBound(const Position& position) const
{
    NearSearch eval(*this);
    eval.load(position.cells.data());
    return eval.bound();
}

std::size_t NearShortest::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const TileTable& table : *tables_)
        bytes += table.memoryBytes();
    return bytes;
}

std::optional<Moves> NearShortest::improve(const Position& position, StopFlags stop, Clock::time_point deadline,
                                           const std::function<void(const Moves&)>& better,
                                           std::optional<int> shorterThan) const
{
    std::optional<Moves> best;
    const auto offer = [&](Moves moves) {
        moves = shortenStretches(position, std::move(moves), StretchWindow, stop, deadline);
        if (best && moves.size() >= best->size())
            return;
        best = std::move(moves);
        if (better)
            better(*best);
    };
    BeamSearch search(*this, stop, deadline);
    const int lower = lowerBound(position);
    double pace = 0;
    // The first beam answers within a few hundredths of a second and measures the pace; the next is as wide as the
    // time left allows, up to the widest; while time is left after the widest, beams half as wide each time.
    std::size_t width = FirstWidth;
    for (bool first = true;; first = false) {
        const auto start = Clock::now();
        if (stop.raised() || start >= deadline)
            break;
        const int limit = best ? static_cast<int>(best->size()) : shorterThan.value_or(Unbounded);
        if (lower >= limit)
            break;
        const auto finishBy = start + std::chrono::duration_cast<Clock::duration>((deadline - start) * BeamShare);
        // A beam's answer a little longer than the best so far may still come out shorter once its stretches are
        // solved shortest: pruned at the best, a wide beam on a hard board died out and left the first one's.
        const int pruneAt = best ? limit + Slack : limit;
        std::optional<Moves> found = search.run(position, width, pruneAt, finishBy, pace);
        if (found)
            offer(std::move(*found));
        if (first) {
            width = MaxWidth;
            continue;
        }
        // Another beam only when it would end in the time left at the pace measured, as wide as the last one's
        // widest depth was planned: a narrower one finds little the wide one did not.
        width = search.widest() / 2;
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        const double depths = best ? static_cast<double>(best->size()) : static_cast<double>(Unbounded);
        if (width < FirstWidth || pace * static_cast<double>(width) * depths > BeamShare * left)
            break;
    }
    // The time the beams leave: longer stretches solved shortest on the tables.
    if (best && !stop.raised() && Clock::now() < deadline) {
        Moves shorter = shortenWindows(position, *best, Window, WindowNodes, stop, deadline);
        if (shorter.size() < best->size()) {
            best = std::move(shorter);
            if (better)
                better(*best);
        }
    }
    return best;
}

} // namespace zertanki
