// Row and column reduction, one or two tiles at a time, each placement chosen by a beam search of whole boards.
#include "reduction.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zertanki {
namespace {

constexpr int SmallCells = 12;
// Placing tiles: a move spent on them is worth one step nearer home for one of the other tiles (measured: a
// weight of 0.5 or 1.5 gives longer solutions); how many boards the beam keeps at each depth, and how many of
// those it found home are carried to the next placement (one gave solutions 6 % longer on 10x10 boards, 32 only
// 1 % shorter); how many moves past the best way home found it still looks for a better one, and past the
// fewest for the placed tiles at all.
constexpr double Weight = 1.0;
constexpr std::size_t BeamWidth = 200;
constexpr std::size_t Candidates = 16;
constexpr int Slack = 6;
constexpr int MaxDetour = 10;

constexpr std::uint16_t Unreached = 0xFFFF;

// Where the empty cell and one or two tiles stand, packed in bit fields: field 0 the empty cell, then the tiles.
class PlacementCode {
public:
    PlacementCode(int cells, int tiles) : tiles_(tiles)
    {
        while ((1 << bits_) < cells)
            ++bits_;
        mask_ = (1u << bits_) - 1;
    }
    std::size_t count() const { return std::size_t{1} << (bits_ * (tiles_ + 1)); }
    int field(std::uint32_t code, int i) const { return static_cast<int>((code >> shift(i)) & mask_); }
    int empty(std::uint32_t code) const { return field(code, 0); }
    std::uint32_t with(std::uint32_t code, int i, int cell) const
    {
        return (code & ~(mask_ << shift(i))) | (static_cast<std::uint32_t>(cell) << shift(i));
    }
    // Whether one of the tiles stands in cell.
    bool holds(std::uint32_t code, int cell) const
    {
        for (int i = 1; i <= tiles_; ++i)
            if (field(code, i) == cell)
                return true;
        return false;
    }
    // The empty cell goes to cell; a tile of ours standing there goes where the empty cell was.
    std::uint32_t moved(std::uint32_t code, int cell) const
    {
        const int from = empty(code);
        for (int i = 1; i <= tiles_; ++i)
            if (field(code, i) == cell)
                code = with(code, i, from);
        return with(code, 0, cell);
    }

private:
    int shift(int i) const { return bits_ * (tiles_ - i); }

    int tiles_;
    int bits_ = 1;
    std::uint32_t mask_ = 1;
};

// A board in the beam: where our tiles and the empty cell stand, how far the other tiles are from home in all,
// the board it came from (at the first depth, the candidate it is) and the cell the empty cell left, a hash of
// the whole board, its rank, and the moves made to reach it from the start.
struct BeamNode {
    std::uint32_t code;
    int others;
    int parent;
    int from;
    std::uint64_t hash;
    double key;
    int cost;
};

// A tile in a cell, hashed (splitmix64); a board's hash is its cells' hashes xor-ed together.
std::uint64_t cellHash(int cell, int tile)
{
    std::uint64_t x = (static_cast<std::uint64_t>(cell) << 8 | static_cast<std::uint64_t>(tile)) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A board on the way, and the moves that led to it.
struct Candidate {
    Position position;
    Moves moves;
};

void play(Candidate& candidate, int cell)
{
    slideInPlace(candidate.position, cell);
    candidate.moves.push_back(cell);
}

int cellOf(const Position& position, int tile)
{
    return static_cast<int>(std::find(position.cells.begin(), position.cells.end(), tile) - position.cells.begin());
}

bool isAmong(std::initializer_list<int> tiles, int tile)
{
    return std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}

// The part of the board still unsolved: a rectangle of the whole board less the cells placed in it, with the
// one mapping between the whole board's cells and the part's own.
class Region {
public:
    explicit Region(const Position& position)
        : n_(position.cellCount()), cols_(position.cols), locked_(static_cast<std::size_t>(n_)),
          right_(position.cols - 1), bottom_(position.rows - 1)
    {
    }

    int cells() const { return n_; }
    int cols() const { return cols_; }
    int top() const { return top_; }
    int left() const { return left_; }
    int width() const { return right_ - left_ + 1; }
    int height() const { return bottom_ - top_ + 1; }
    void dropTopRow() { ++top_; }
    void dropLeftColumn() { ++left_; }
    void lock(int cell) { locked_[static_cast<std::size_t>(cell)] = true; }
    bool open(int cell) const
    {
        const int r = cell / cols_;
        const int c = cell % cols_;
        return r >= top_ && r <= bottom_ && c >= left_ && c <= right_ && !locked_[static_cast<std::size_t>(cell)];
    }

    // Where a tile belongs on the whole board: tile t's home is cell t - 1; and the tile a cell is home to.
    static int homeOf(int tile) { return tile - 1; }
    static int tileOf(int home) { return home + 1; }
    int stepsHome(int tile, int cell) const
    {
        const int home = homeOf(tile);
        return std::abs(home / cols_ - cell / cols_) + std::abs(home % cols_ - cell % cols_);
    }
    // A cell of the part, counted in it row by row, on the whole board; and back.
    int wholeCell(int local) const { return (top_ + local / width()) * cols_ + left_ + local % width(); }
    int localCell(int whole) const { return (whole / cols_ - top_) * width() + whole % cols_ - left_; }

    // The part as a board of its own, its tiles numbered by their homes in it.
    Position lastPart(const Position& position) const
    {
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(width() * height()));
        for (int local = 0; local < width() * height(); ++local) {
            const int tile = position.tileAt(wholeCell(local));
            cells[static_cast<std::size_t>(local)] = static_cast<std::uint8_t>(tile == 0 ? 0 : localCell(homeOf(tile)) + 1);
        }
        return *positionFromCells(width(), height(), std::move(cells));
    }

    // Each open cell's open neighbours, listed once for each placement: the searches' inner loops read them.
    void listNeighbours()
    {
        neighbours_.assign(static_cast<std::size_t>(n_) * 4, -1);
        for (int cell = 0; cell < n_; ++cell) {
            if (!open(cell))
                continue;
            int* out = &neighbours_[static_cast<std::size_t>(cell) * 4];
            const int c = cell % cols_;
            for (const int next : {cell >= cols_ ? cell - cols_ : -1, c > 0 ? cell - 1 : -1,
                                   c + 1 < cols_ ? cell + 1 : -1, cell + cols_ < n_ ? cell + cols_ : -1})
                if (next >= 0 && open(next))
                    *out++ = next;
        }
    }
    template <typename Visit>
    void forNeighbours(int cell, Visit visit) const
    {
        const int* around = &neighbours_[static_cast<std::size_t>(cell) * 4];
        for (int j = 0; j < 4 && around[j] >= 0; ++j)
            visit(around[j]);
    }

private:
    int n_;
    int cols_;
    std::vector<bool> locked_;
    int top_ = 0;
    int left_ = 0;
    int right_;
    int bottom_;
    std::vector<int> neighbours_;
};

// The fewest moves from each placement of the empty cell and the tiles being placed to the tiles home, within
// the region, as far as a beam from the starts can wander.
class DistanceTable {
public:
    // A breadth-first search back from every placement with the tiles home (the empty cell anywhere open); once
    // every start is reached, MaxDetour more distances are enough.
    void measure(const Region& region, const PlacementCode& code, std::uint32_t goal,
                 const std::vector<std::uint32_t>& starts)
    {
        dist_.assign(code.count(), Unreached);
        queue_.clear();
        for (int cell = 0; cell < region.cells(); ++cell) {
            if (!region.open(cell))
                continue;
            const std::uint32_t at = code.with(goal, 0, cell);
            if (code.holds(at, cell))
                continue;
            dist_[at] = 0;
            queue_.push_back(at);
        }
        int reach = Unreached;
        int level = -1;
        for (std::size_t head = 0; head < queue_.size(); ++head) {
            const std::uint32_t at = queue_[head];
            if (dist_[at] != level) {
                level = dist_[at];
                if (reach == Unreached && std::none_of(starts.begin(), starts.end(), [&](std::uint32_t start) {
                        return dist_[start] == Unreached;
                    }))
                    reach = level + MaxDetour;
                if (level >= reach)
                    break;
            }
            region.forNeighbours(code.empty(at), [&](int cell) {
                const std::uint32_t to = code.moved(at, cell);
                if (dist_[to] == Unreached) {
                    dist_[to] = static_cast<std::uint16_t>(level + 1);
                    queue_.push_back(to);
                }
            });
        }
    }

    std::uint16_t operator[](std::uint32_t code) const { return dist_[code]; }
    bool reached(std::uint32_t code) const { return dist_[code] != Unreached; }

    // The cell the empty cell goes to on a fewest-moves way home from a placement not yet home.
    int nextTowardHome(const Region& region, const PlacementCode& code, std::uint32_t at) const
    {
        int next = -1;
        region.forNeighbours(code.empty(at), [&](int cell) {
            if (next < 0 && dist_[code.moved(at, cell)] + 1 == dist_[at])
                next = cell;
        });
        return next;
    }

private:
    std::vector<std::uint16_t> dist_;
    std::vector<std::uint32_t> queue_;
};

// The beam of whole boards that chooses how one or two tiles go home: among the ways home up to MaxDetour moves
// longer than the fewest, it looks for those that leave the other tiles nearest their own homes.
class Beam {
public:
    Beam(const Region& region, const PlacementCode& code, const DistanceTable& dist, std::initializer_list<int> tiles)
        : region_(region), code_(code), dist_(dist), tiles_(tiles)
    {
    }

    // The best few candidates the beam finds home, each within MaxDetour moves of the fewest: scored by their
    // moves plus one for each step the other tiles are from their homes. Where none is found in time, the
    // board nearest home.
    std::vector<Candidate> search(const std::vector<Candidate>& candidates, const std::vector<std::uint32_t>& starts)
    {
        std::vector<std::vector<BeamNode>> layers(1);
        std::vector<std::uint8_t> boards;
        int limit = 0;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const Position& position = candidates[c].position;
            BeamNode first{starts[c], 0, static_cast<int>(c), -1, 0, 0, static_cast<int>(candidates[c].moves.size())};
            for (int cell = 0; cell < region_.cells(); ++cell) {
                const int tile = position.tileAt(cell);
                if (tile != 0 && !isAmong(tiles_, tile) && region_.open(cell))
                    first.others += region_.stepsHome(tile, cell);
                first.hash ^= cellHash(cell, tile);
            }
            layers[0].push_back(first);
            boards.insert(boards.end(), position.cells.begin(), position.cells.end());
            limit = std::max(limit, dist_[starts[c]] + MaxDetour);
        }
        std::vector<Found> found;
        // The depth of the best found so far: the search goes Slack moves past it.
        int bestDepth = -1;
        double bestScore = 0;
        const auto consider = [&](int depth) {
            const std::vector<BeamNode>& layer = layers[static_cast<std::size_t>(depth)];
            for (std::size_t i = 0; i < layer.size(); ++i) {
                if (dist_[layer[i].code] != 0)
                    continue;
                const double score = layer[i].cost + Weight * layer[i].others;
                if (found.empty() || score < bestScore) {
                    bestScore = score;
                    bestDepth = depth;
                }
                found.push_back({score, depth, layer[i].cost, i, layer[i].hash});
            }
        };
        consider(0);
        for (int depth = 0; depth < limit && (bestDepth < 0 || depth < bestDepth + Slack); ++depth) {
            std::vector<BeamNode> next = expand(layers.back(), boards);
            if (next.empty())
                break;
            layers.push_back(std::move(next));
            consider(depth + 1);
        }
        if (found.empty()) {
            const std::vector<BeamNode>& last = layers.back();
            const auto nearest = std::min_element(last.begin(), last.end(), [&](const BeamNode& a, const BeamNode& b) {
                return dist_[a.code] < dist_[b.code];
            });
            found.push_back({0, static_cast<int>(layers.size()) - 1, nearest->cost,
                             static_cast<std::size_t>(nearest - last.begin()), 0});
        }
        // On equal scores, the fewer moves: they are certain, the steps of the other tiles only an estimate.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            return a.score != b.score ? a.score < b.score : a.cost < b.cost;
        });
        std::vector<Candidate> kept;
        std::vector<std::uint64_t> hashes;
        for (const Found& f : found) {
            if (kept.size() == Candidates)
                break;
            if (std::find(hashes.begin(), hashes.end(), f.hash) != hashes.end())
                continue;
            hashes.push_back(f.hash);
            kept.push_back(follow(candidates, layers, f));
        }
        return kept;
    }

private:
    // A board the beam found: its score, where it is in the beam, its moves and its hash.
    struct Found {
        double score;
        int depth;
        int cost;
        std::size_t node;
        std::uint64_t hash;
    };

    // The next depth of the beam: every move from its boards but the one undoing the last, one of each board, the
    // best BeamWidth kept; boards is made theirs. Boards farther from home than the distances measured are not
    // kept: nothing after them could be followed home.
    std::vector<BeamNode> expand(const std::vector<BeamNode>& layer, std::vector<std::uint8_t>& boards) const
    {
        const auto n = static_cast<std::size_t>(region_.cells());
        std::vector<BeamNode> next;
        for (std::size_t i = 0; i < layer.size(); ++i) {
            const BeamNode& node = layer[i];
            const int empty = code_.empty(node.code);
            const std::uint8_t* board = &boards[i * n];
            region_.forNeighbours(empty, [&](int cell) {
                const std::uint32_t to = code_.moved(node.code, cell);
                if (cell == node.from || !dist_.reached(to))
                    return;
                const int tile = board[cell];
                BeamNode child{to, node.others, static_cast<int>(i), empty, node.hash, 0, node.cost + 1};
                if (!isAmong(tiles_, tile))
                    child.others += region_.stepsHome(tile, empty) - region_.stepsHome(tile, cell);
                child.hash ^= cellHash(cell, tile) ^ cellHash(empty, 0) ^ cellHash(cell, 0) ^ cellHash(empty, tile);
                child.key = child.cost + dist_[to] + Weight * child.others;
                next.push_back(child);
            });
        }
        std::sort(next.begin(), next.end(), [](const BeamNode& a, const BeamNode& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.key < b.key;
        });
        next.erase(std::unique(next.begin(), next.end(),
                               [](const BeamNode& a, const BeamNode& b) { return a.hash == b.hash; }),
                   next.end());
        if (next.size() > BeamWidth) {
            std::nth_element(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(BeamWidth), next.end(),
                             [](const BeamNode& a, const BeamNode& b) { return a.key < b.key; });
            next.resize(BeamWidth);
        }
        std::vector<std::uint8_t> nextBoards(next.size() * n);
        for (std::size_t i = 0; i < next.size(); ++i) {
            std::uint8_t* board = &nextBoards[i * n];
            std::copy_n(&boards[static_cast<std::size_t>(next[i].parent) * n], n, board);
            std::swap(board[next[i].from], board[code_.empty(next[i].code)]);
        }
        boards.swap(nextBoards);
        return next;
    }

    // The candidate a found board came from, with the moves that led the beam to it.
    Candidate follow(const std::vector<Candidate>& candidates, const std::vector<std::vector<BeamNode>>& layers,
                     const Found& found) const
    {
        std::vector<int> way(static_cast<std::size_t>(found.depth));
        std::size_t at = found.node;
        for (int depth = found.depth; depth > 0; --depth) {
            const BeamNode& node = layers[static_cast<std::size_t>(depth)][at];
            way[static_cast<std::size_t>(depth - 1)] = code_.empty(node.code);
            at = static_cast<std::size_t>(node.parent);
        }
        Candidate candidate = candidates[static_cast<std::size_t>(layers[0][at].parent)];
        for (const int cell : way)
            play(candidate, cell);
        return candidate;
    }

    const Region& region_;
    const PlacementCode& code_;
    const DistanceTable& dist_;
    std::initializer_list<int> tiles_;
};

// Puts rows and columns in place on the best few boards so far, until the region left is small enough to solve
// shortest.
class Reducer {
public:
    Reducer(const Position& position, StopFlags stop)
        : candidates_{Candidate{position, {}}}, stop_(stop), region_(position)
    {
    }

    // Places rows and columns until the part left has at most SmallCells cells, or is a part of
    // stopCols x stopRows.
    bool reduce(int stopCols = 0, int stopRows = 0)
    {
        while (region_.width() * region_.height() > SmallCells &&
               (region_.width() != stopCols || region_.height() != stopRows)) {
            if (stop_.raised())
                return false;
            const int first = region_.top() * region_.cols() + region_.left();
            if (region_.height() >= region_.width()) {
                if (!placeLine(first, 1, region_.width()))
                    return false;
                region_.dropTopRow();
            } else {
                if (!placeLine(first, region_.cols(), region_.height()))
                    return false;
                region_.dropLeftColumn();
            }
        }
        return true;
    }

    // The shortest of the candidates once their last part is solved shortest.
    std::optional<Moves> finish(const SmallSolver& small)
    {
        const ExactSolver* solver = small(region_.width(), region_.height());
        if (!solver)
            return std::nullopt;
        std::optional<Moves> best;
        for (Candidate& candidate : candidates_) {
            const std::optional<Moves> rest = solver->solve(region_.lastPart(candidate.position), stop_);
            if (!rest)
                return std::nullopt;
            for (const int local : *rest)
                play(candidate, region_.wholeCell(local));
            if (!best || candidate.moves.size() < best->size())
                best = candidate.moves;
        }
        return best;
    }

    // Each candidate's moves and the part left on it, as a board of its own.
    std::vector<ReducedBoard> reduced() const
    {
        std::vector<ReducedBoard> boards;
        for (const Candidate& candidate : candidates_)
            boards.push_back({candidate.moves, region_.lastPart(candidate.position), region_.left(), region_.top()});
        return boards;
    }

private:
    // Puts the tiles whose homes are count cells from first, step apart, two at a time: a pair shares the walks
    // of the empty cell that one tile at a time would make twice, and the last one of a line cannot be put in
    // alone without undoing the one before it.
    bool placeLine(int first, int step, int count)
    {
        const auto tileOf = &Region::tileOf;
        int i = 0;
        if (count % 2 == 1) {
            if (!place({tileOf(first)}, {first}))
                return false;
            region_.lock(first);
            i = 1;
        }
        for (; i + 2 < count; i += 2) {
            const int home = first + i * step;
            const int next = home + step;
            if (!place({tileOf(home), tileOf(next)}, {home, next}))
                return false;
            region_.lock(home);
            region_.lock(next);
        }
        const int a = first + (count - 2) * step;
        const int b = first + (count - 1) * step;
        if (!place({tileOf(a), tileOf(b)}, {a, b}))
            return false;
        region_.lock(a);
        region_.lock(b);
        return true;
    }

    static std::uint32_t placementOf(const PlacementCode& code, const Position& position, std::initializer_list<int> tiles)
    {
        std::uint32_t at = code.with(0, 0, position.empty);
        int field = 1;
        for (const int tile : tiles)
            at = code.with(at, field++, cellOf(position, tile));
        return at;
    }

    // Brings one or two tiles home on each candidate. The fewest moves for them alone are known for every
    // placement of them and the empty cell; among the ways home, a beam of whole boards looks for those that
    // leave the other tiles nearest their own homes, worth a move more when it helps them: placing only by the
    // fewest moves made solutions a third longer on 10x10 boards.
    bool place(std::initializer_list<int> tiles, std::initializer_list<int> homes)
    {
        const PlacementCode code(region_.cells(), static_cast<int>(tiles.size()));
        std::uint32_t goal = 0;
        int field = 1;
        for (const int home : homes)
            goal = code.with(goal, field++, home);
        std::vector<std::uint32_t> starts;
        for (const Candidate& candidate : candidates_)
            starts.push_back(placementOf(code, candidate.position, tiles));
        region_.listNeighbours();
        dist_.measure(region_, code, goal, starts);
        if (stop_.raised())
            return false;
        for (const std::uint32_t start : starts)
            if (!dist_.reached(start))
                return false;
        candidates_ = Beam(region_, code, dist_, tiles).search(candidates_, starts);
        // The beam may stop short of home; the fewest moves take the tiles the rest of the way.
        for (Candidate& candidate : candidates_) {
            for (std::uint32_t at = placementOf(code, candidate.position, tiles); dist_[at] != 0;) {
                const int next = dist_.nextTowardHome(region_, code, at);
                at = code.moved(at, next);
                play(candidate, next);
            }
        }
        return true;
    }

    std::vector<Candidate> candidates_;
    StopFlags stop_;
    Region region_;
    DistanceTable dist_;
};

} // namespace

std::pair<int, int> reducedShape(int cols, int rows)
{
    while (cols * rows > SmallCells) {
        if (rows >= cols)
            --rows;
        else
            --cols;
    }
    return {cols, rows};
}

std::optional<Moves> reduceAndSolve(const Position& position, const SmallSolver& small,
                                    StopFlags stop)
{
    Reducer reducer(position, stop);
    if (!reducer.reduce())
        return std::nullopt;
    return reducer.finish(small);
}

std::optional<std::vector<ReducedBoard>> reduceTo(const Position& position, int cols, int rows, StopFlags stop)
{
    Reducer reducer(position, stop);
    if (!reducer.reduce(cols, rows))
        return std::nullopt;
    return reducer.reduced();
}

} // namespace zertanki
