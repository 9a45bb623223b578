// Row and column reduction, one or two tiles at a time, each placement chosen by a beam search of whole boards.
#include "reduction.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace zertanki {
namespace {

constexpr int SmallCells = 12;
// Placing tiles: a move spent on them is worth one step nearer home for one of the other tiles (measured: a
// weight of 0.5 or 1.5 gives longer solutions); how many boards the beam keeps at each depth; how many moves
// past the first way home it still looks for a better one, and past the fewest for the placed tiles at all.
constexpr double Weight = 1.0;
constexpr std::size_t BeamWidth = 200;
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
// the board it came from and the cell the empty cell left, a hash of the whole board, and its rank.
struct BeamNode {
    std::uint32_t code;
    int others;
    int parent;
    int from;
    std::uint64_t hash;
    double key;
};

// A tile in a cell, hashed (splitmix64); a board's hash is its cells' hashes xor-ed together.
std::uint64_t cellHash(int cell, int tile)
{
    std::uint64_t x = (static_cast<std::uint64_t>(cell) << 8 | static_cast<std::uint64_t>(tile)) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The part of the board still unsolved, and the cells that may not be disturbed in it.
class Reducer {
public:
    Reducer(const Position& position, StopFlags stop)
        : position_(position), stop_(stop), n_(position.cellCount()), locked_(static_cast<std::size_t>(n_)),
          right_(position.cols - 1), bottom_(position.rows - 1)
    {
    }

    bool reduce()
    {
        while ((bottom_ - top_ + 1) * (right_ - left_ + 1) > SmallCells) {
            const int height = bottom_ - top_ + 1;
            const int width = right_ - left_ + 1;
            if (stop_.raised())
                return false;
            if (height >= width) {
                if (!placeLine(top_ * cols() + left_, 1, width))
                    return false;
                ++top_;
            } else {
                if (!placeLine(top_ * cols() + left_, cols(), height))
                    return false;
                ++left_;
            }
        }
        return true;
    }

    bool finish(const SmallSolver& small)
    {
        const int width = right_ - left_ + 1;
        const int height = bottom_ - top_ + 1;
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(width * height));
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                const int tile = position_.tileAt((top_ + r) * cols() + left_ + c);
                int local = 0;
                if (tile != 0) {
                    const int home = tile - 1;
                    local = (home / cols() - top_) * width + (home % cols() - left_) + 1;
                }
                cells[static_cast<std::size_t>(r * width + c)] = static_cast<std::uint8_t>(local);
            }
        }
        const ExactSolver* solver = small(width, height);
        if (!solver)
            return false;
        const std::optional<Moves> rest = solver->solve(*positionFromCells(width, height, cells), stop_);
        if (!rest)
            return false;
        for (const int local : *rest)
            play((top_ + local / width) * cols() + left_ + local % width);
        return true;
    }

    const Moves& moves() const { return moves_; }

private:
    int cols() const { return position_.cols; }
    bool open(int cell) const
    {
        const int r = cell / cols();
        const int c = cell % cols();
        return r >= top_ && r <= bottom_ && c >= left_ && c <= right_ && !locked_[static_cast<std::size_t>(cell)];
    }
    template <typename Visit>
    void forNeighbours(int cell, Visit visit) const
    {
        const int c = cell % cols();
        if (cell >= cols() && open(cell - cols()))
            visit(cell - cols());
        if (c > 0 && open(cell - 1))
            visit(cell - 1);
        if (c + 1 < cols() && open(cell + 1))
            visit(cell + 1);
        if (cell + cols() < n_ && open(cell + cols()))
            visit(cell + cols());
    }
    void play(int cell)
    {
        slideInPlace(position_, cell);
        moves_.push_back(cell);
    }
    int cellOf(int tile) const
    {
        return static_cast<int>(std::find(position_.cells.begin(), position_.cells.end(), tile) - position_.cells.begin());
    }

    // Puts the tiles whose homes are count cells from first, step apart, two at a time: a pair shares the walks
    // of the empty cell that one tile at a time would make twice, and the last one of a line cannot be put in
    // alone without undoing the one before it.
    bool placeLine(int first, int step, int count)
    {
        int i = 0;
        if (count % 2 == 1) {
            if (!place({first + 1}, {first}))
                return false;
            locked_[static_cast<std::size_t>(first)] = true;
            i = 1;
        }
        for (; i + 2 < count; i += 2) {
            const int home = first + i * step;
            const int next = home + step;
            if (!place({home + 1, next + 1}, {home, next}))
                return false;
            locked_[static_cast<std::size_t>(home)] = true;
            locked_[static_cast<std::size_t>(next)] = true;
        }
        const int a = first + (count - 2) * step;
        const int b = first + (count - 1) * step;
        if (!place({a + 1, b + 1}, {a, b}))
            return false;
        locked_[static_cast<std::size_t>(a)] = true;
        locked_[static_cast<std::size_t>(b)] = true;
        return true;
    }

    // Brings one or two tiles home. The fewest moves for them alone are known for every placement of them and the
    // empty cell (a breadth-first search back from their homes); among the ways home, a beam of whole boards looks
    // for the one that leaves the other tiles nearest their own homes, worth a move more when it helps them: placing
    // only by the fewest moves made solutions a third longer on 10x10 boards.
    bool place(std::initializer_list<int> tileList, std::initializer_list<int> homeList)
    {
        const PlacementCode code(n_, static_cast<int>(tileList.size()));
        std::uint32_t goal = 0;
        std::uint32_t start = code.with(0, 0, position_.empty);
        int field = 1;
        for (auto tile = tileList.begin(), home = homeList.begin(); tile != tileList.end(); ++tile, ++home, ++field) {
            goal = code.with(goal, field, *home);
            start = code.with(start, field, cellOf(*tile));
        }
        measureWaysHome(code, goal, start);
        if (stop_.raised() || dist_[start] == Unreached)
            return false;
        const std::vector<int> way = searchBeam(code, tileList, start);
        for (const int cell : way)
            play(cell);
        // The beam may stop short of home; the fewest moves take the tiles the rest of the way.
        std::uint32_t at = code.with(start, 0, position_.empty);
        field = 1;
        for (const int tile : tileList)
            at = code.with(at, field++, cellOf(tile));
        while (dist_[at] != 0) {
            int next = -1;
            forNeighbours(code.empty(at), [&](int cell) {
                if (next < 0 && dist_[code.moved(at, cell)] + 1 == dist_[at])
                    next = cell;
            });
            at = code.moved(at, next);
            play(next);
        }
        return true;
    }

    // dist_: the fewest moves from each placement to goal (the tiles home, the empty cell anywhere open), as far
    // as a beam starting at start can wander.
    void measureWaysHome(const PlacementCode& code, std::uint32_t goal, std::uint32_t start)
    {
        dist_.assign(code.count(), Unreached);
        queue_.clear();
        for (int cell = 0; cell < n_; ++cell) {
            if (!open(cell))
                continue;
            const std::uint32_t at = code.with(goal, 0, cell);
            if (code.holds(at, cell))
                continue;
            dist_[at] = 0;
            queue_.push_back(at);
        }
        // Each open cell's open neighbours, once, for the inner loop.
        neighbours_.assign(static_cast<std::size_t>(n_) * 4, -1);
        for (int cell = 0; cell < n_; ++cell) {
            int* out = &neighbours_[static_cast<std::size_t>(cell) * 4];
            if (open(cell))
                forNeighbours(cell, [&](int next) { *out++ = next; });
        }
        int reach = dist_[start] == 0 ? MaxDetour : Unreached;
        for (std::size_t head = 0; head < queue_.size(); ++head) {
            const std::uint32_t at = queue_[head];
            const int next = dist_[at] + 1;
            if (next > reach)
                break;
            const int* around = &neighbours_[static_cast<std::size_t>(code.empty(at)) * 4];
            for (int j = 0; j < 4 && around[j] >= 0; ++j) {
                const std::uint32_t to = code.moved(at, around[j]);
                if (dist_[to] == Unreached) {
                    dist_[to] = static_cast<std::uint16_t>(next);
                    queue_.push_back(to);
                    if (to == start)
                        reach = next + MaxDetour;
                }
            }
        }
    }

    // The moves of the best way home the beam finds within MaxDetour moves of the fewest: the fewest plus one for
    // each step the other tiles are from their homes at its end. Where none is found in time, the way to the
    // board nearest home.
    std::vector<int> searchBeam(const PlacementCode& code, std::initializer_list<int> tiles, std::uint32_t start) const
    {
        const auto ours = [&](int tile) { return std::find(tiles.begin(), tiles.end(), tile) != tiles.end(); };
        const auto stepsHome = [&](int tile, int cell) {
            const int home = tile - 1;
            return std::abs(home / cols() - cell / cols()) + std::abs(home % cols() - cell % cols());
        };
        BeamNode first{start, 0, -1, -1, 0, 0};
        for (int cell = 0; cell < n_; ++cell) {
            const int tile = position_.tileAt(cell);
            if (tile != 0 && !ours(tile) && open(cell))
                first.others += stepsHome(tile, cell);
            first.hash ^= cellHash(cell, tile);
        }
        const std::size_t n = static_cast<std::size_t>(n_);
        std::vector<std::vector<BeamNode>> layers{{first}};
        std::vector<std::uint8_t> boards(position_.cells);
        std::vector<std::uint8_t> nextBoards;
        int bestDepth = -1;
        std::size_t best = 0;
        double bestScore = 0;
        for (int depth = 0; depth < dist_[start] + MaxDetour && (bestDepth < 0 || depth < bestDepth + Slack);
             ++depth) {
            const std::vector<BeamNode>& layer = layers.back();
            std::vector<BeamNode> next;
            for (std::size_t i = 0; i < layer.size(); ++i) {
                const BeamNode& node = layer[i];
                const int empty = code.empty(node.code);
                const std::uint8_t* board = &boards[i * n];
                forNeighbours(empty, [&](int cell) {
                    if (cell == node.from)
                        return;
                    const int tile = board[cell];
                    BeamNode child{code.moved(node.code, cell), node.others, static_cast<int>(i), empty, node.hash, 0};
                    if (!ours(tile))
                        child.others += stepsHome(tile, empty) - stepsHome(tile, cell);
                    child.hash ^= cellHash(cell, tile) ^ cellHash(empty, 0) ^ cellHash(cell, 0) ^ cellHash(empty, tile);
                    child.key = dist_[child.code] + Weight * child.others;
                    next.push_back(child);
                });
            }
            // One of each board, the best kept.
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
            nextBoards.resize(next.size() * n);
            for (std::size_t i = 0; i < next.size(); ++i) {
                std::uint8_t* board = &nextBoards[i * n];
                std::copy_n(&boards[static_cast<std::size_t>(next[i].parent) * n], n, board);
                std::swap(board[next[i].from], board[code.empty(next[i].code)]);
                const double score = depth + 1 + Weight * next[i].others;
                if (dist_[next[i].code] == 0 && (bestDepth < 0 || score < bestScore)) {
                    bestScore = score;
                    bestDepth = depth + 1;
                    best = i;
                }
            }
            boards.swap(nextBoards);
            layers.push_back(std::move(next));
        }
        if (bestDepth < 0) {
            bestDepth = static_cast<int>(layers.size()) - 1;
            const std::vector<BeamNode>& last = layers.back();
            best = static_cast<std::size_t>(
                std::min_element(last.begin(), last.end(),
                                 [&](const BeamNode& a, const BeamNode& b) { return dist_[a.code] < dist_[b.code]; }) -
                last.begin());
        }
        std::vector<int> way(static_cast<std::size_t>(bestDepth));
        for (int depth = bestDepth; depth > 0; --depth) {
            const BeamNode& node = layers[static_cast<std::size_t>(depth)][best];
            way[static_cast<std::size_t>(depth - 1)] = code.empty(node.code);
            best = static_cast<std::size_t>(node.parent);
        }
        return way;
    }

    Position position_;
    StopFlags stop_;
    std::vector<std::uint16_t> dist_;
    std::vector<std::uint32_t> queue_;
    std::vector<int> neighbours_;
    int n_;
    std::vector<bool> locked_;
    int top_ = 0;
    int left_ = 0;
    int right_;
    int bottom_;
    Moves moves_;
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
    if (!reducer.reduce() || !reducer.finish(small))
        return std::nullopt;
    return reducer.moves();
}

} // namespace zertanki
