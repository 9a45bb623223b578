// Row and column reduction by one beam of whole boards, ranked by the fewest moves the tiles being placed need
// and those every later step's tiles would need, read from breadth-first tables of the board's shape.
#include "reduction.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zertanki {
namespace {

constexpr int SmallCells = 12;
// A step's fewest moves fit a byte: at most 107 on 10x10 boards, under 200 with a tile on closed cells.
using Distance = std::uint8_t;
constexpr Distance Unreached = 0xFF;

// A beam's rank of a board is in quarter moves: four for each move the tiles being placed need, the settings'
// laterWeight for each move a later step's tiles would need once those before them are placed, and their
// partWeight for each step a tile of the part left for the end is from its home.
// The later steps weigh less the further ahead they are: the settings' laterWeight up to NearSteps steps after
// the one at hand, then (at most) two up to MiddleSteps, then one (on 10x10 boards, answers 2 to 4 % shorter than
// with every later step weighing the same).
constexpr std::size_t NearSteps = 8;
constexpr std::size_t MiddleSteps = 20;
// A later step's tile on a cell closed to that step (an earlier step's home) counts as on the nearest open one, at
// this many moves more a step (measured on 10x10 boards against four: two made answers 2 % longer, three 1 %).
constexpr int ClosedStep = 4;
// How many moves a board may spend on a step past the fewest it needed when the step began (six made answers 2 %
// longer, sixteen about as long, twenty-four 2 % longer), and how far the beam goes on once the first board is
// reduced, looking for better ones.
constexpr int MaxDetour = 12;
constexpr int Slack = 10;
// How many of the reduced boards are handed on, the best first.
constexpr std::size_t Candidates = 16;

// One step of the reduction: one or two tiles put home while the cells still open stay the only ones moved.
struct Step {
    int count = 0;
    std::array<int, 2> homes{};
    // Each whole board cell's number among the open ones, or -1; and back.
    std::vector<int> number;
    std::vector<int> cellOf;
    // Each open cell's open neighbours by their numbers, four a cell, -1 after the last.
    std::vector<int> neighbours;
    // The fewest moves home from each placement of the empty cell and the tiles, by their numbers:
    // (empty * n + first) * n + second, or empty * n + first for one tile.
    std::vector<Distance> fewest;
    // The fewest wherever the empty cell stands, for each placement of the tiles on the whole board (first *
    // cells + second, or first): estimated for a tile on a closed cell.
    std::vector<Distance> anyEmpty;
    std::atomic<bool> ready{false};

    int n() const { return static_cast<int>(cellOf.size()); }
    std::size_t index(int empty, int first, int second) const
    {
        const auto size = static_cast<std::size_t>(n());
        const auto e = static_cast<std::size_t>(number[static_cast<std::size_t>(empty)]);
        const auto a = static_cast<std::size_t>(number[static_cast<std::size_t>(first)]);
        if (count == 1)
            return e * size + a;
        return (e * size + a) * size + static_cast<std::size_t>(number[static_cast<std::size_t>(second)]);
    }
};

// Where the reduction stands between two lines: how many steps are done and the rectangle left.
struct LineEnd {
    std::size_t steps;
    int left;
    int top;
    int width;
    int height;
};

// The steps of a shape's reduction down to at most SmallCells cells, each line's tiles two at a time (the odd
// one first, alone): the last one of a line cannot be put in alone without undoing the one before it.
struct Plan {
    int cols = 0;
    int rows = 0;
    std::vector<std::unique_ptr<Step>> steps;
    std::vector<LineEnd> lineEnds;
    // The step that puts each tile home, or the number of steps for a tile of the last part.
    std::vector<std::size_t> stepOfTile;
    std::mutex building;

    Plan(int c, int r) : cols(c), rows(r)
    {
        const int cells = cols * rows;
        std::vector<bool> closed(static_cast<std::size_t>(cells));
        int left = 0;
        int top = 0;
        int width = cols;
        int height = rows;
        const auto addStep = [&](std::initializer_list<int> homes) {
            auto step = std::make_unique<Step>();
            step->count = static_cast<int>(homes.size());
            std::copy(homes.begin(), homes.end(), step->homes.begin());
            step->number.assign(static_cast<std::size_t>(cells), -1);
            for (int cell = 0; cell < cells; ++cell) {
                const int x = cell % cols;
                const int y = cell / cols;
                if (x >= left && y >= top && !closed[static_cast<std::size_t>(cell)]) {
                    step->number[static_cast<std::size_t>(cell)] = step->n();
                    step->cellOf.push_back(cell);
                }
            }
            step->neighbours.assign(step->cellOf.size() * 4, -1);
            for (int i = 0; i < step->n(); ++i) {
                const int cell = step->cellOf[static_cast<std::size_t>(i)];
                const int x = cell % cols;
                int* out = &step->neighbours[static_cast<std::size_t>(i) * 4];
                for (const int next : {cell >= cols ? cell - cols : -1, x > 0 ? cell - 1 : -1,
                                       x + 1 < cols ? cell + 1 : -1, cell + cols < cells ? cell + cols : -1})
                    if (next >= 0 && step->number[static_cast<std::size_t>(next)] >= 0)
                        *out++ = step->number[static_cast<std::size_t>(next)];
            }
            for (const int home : homes)
                closed[static_cast<std::size_t>(home)] = true;
            steps.push_back(std::move(step));
        };
        lineEnds.push_back({0, left, top, width, height});
        while (width * height > SmallCells) {
            const bool row = height >= width;
            const int first = top * cols + left;
            const int stride = row ? 1 : cols;
            const int count = row ? width : height;
            int i = 0;
            if (count % 2 == 1) {
                addStep({first});
                i = 1;
            }
            for (; i < count; i += 2)
                addStep({first + i * stride, first + (i + 1) * stride});
            if (row) {
                ++top;
                --height;
            } else {
                ++left;
                --width;
            }
            lineEnds.push_back({steps.size(), left, top, width, height});
        }
        stepOfTile.assign(static_cast<std::size_t>(cells), steps.size());
        for (std::size_t s = 0; s < steps.size(); ++s)
            for (int k = 0; k < steps[s]->count; ++k)
                stepOfTile[static_cast<std::size_t>(steps[s]->homes[static_cast<std::size_t>(k)] + 1)] = s;
    }

    std::size_t memoryBytes() const
    {
        std::size_t bytes = 0;
        for (const auto& step : steps)
            bytes += (step->fewest.size() + step->anyEmpty.size()) * sizeof(Distance);
        return bytes;
    }

    // Builds the tables of the first `count` steps not built yet; false when stopped first.
    // Two threads share the steps, each taking the next one not built.
    bool build(std::size_t count, StopFlags stop)
    {
        // A search of the same shape may be building them: its stop is not this one's.
        std::unique_lock lock(building, std::defer_lock);
        while (!lock.try_lock()) {
            if (stop.raised())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stopped{false};
        const auto work = [&] {
            std::vector<std::uint32_t> queue;
            for (std::size_t s; (s = next.fetch_add(1)) < count && !stopped.load();) {
                Step& step = *steps[s];
                if (step.ready.load(std::memory_order_acquire))
                    continue;
                if (!measure(step, stop, queue)) {
                    stopped.store(true);
                    return;
                }
                estimateAnyEmpty(step);
                step.ready.store(true, std::memory_order_release);
            }
        };
        if (count > 0 && !steps[count - 1]->ready.load(std::memory_order_acquire)) {
            std::thread helper(work);
            work();
            helper.join();
        }
        return !stopped.load();
    }

private:
    // A breadth-first search from every placement with the tiles home, the empty cell anywhere open.
    // A placement in the queue: the empty cell's number and the tiles', a byte each, and its distance above them.
    bool measure(Step& step, StopFlags stop, std::vector<std::uint32_t>& queue) const
    {
        const auto n = static_cast<std::size_t>(step.n());
        const auto total = static_cast<std::size_t>(cols * rows);
        const bool pair = step.count == 2;
        step.fewest.assign(pair ? n * n * n : n * n, Unreached);
        step.anyEmpty.assign(pair ? total * total : total, Unreached);
        queue.clear();
        const auto index = [&](std::size_t e, std::size_t a, std::size_t b) { return pair ? (e * n + a) * n + b : e * n + a; };
        // The first time the tiles stand somewhere is their fewest wherever the empty cell is: the search goes
        // by distance.
        const auto reach = [&](std::size_t e, std::size_t a, std::size_t b, std::uint32_t d) {
            step.fewest[index(e, a, b)] = static_cast<Distance>(d);
            queue.push_back(static_cast<std::uint32_t>(e | a << 8 | b << 16) | d << 24);
            const auto cellA = static_cast<std::size_t>(step.cellOf[a]);
            const std::size_t tiles = pair ? cellA * total + static_cast<std::size_t>(step.cellOf[b]) : cellA;
            if (step.anyEmpty[tiles] == Unreached)
                step.anyEmpty[tiles] = static_cast<Distance>(d);
        };
        const auto a0 = static_cast<std::size_t>(step.number[static_cast<std::size_t>(step.homes[0])]);
        const std::size_t b0 = pair ? static_cast<std::size_t>(step.number[static_cast<std::size_t>(step.homes[1])]) : 0;
        for (std::size_t e = 0; e < n; ++e)
            if (e != a0 && (!pair || e != b0))
                reach(e, a0, b0, 0);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            if ((head & 16383) == 0 && stop.raised())
                return false;
            const std::uint32_t at = queue[head];
            const std::size_t e = at & 0xFF;
            const std::size_t a = at >> 8 & 0xFF;
            const std::size_t b = at >> 16 & 0xFF;
            const std::uint32_t next = (at >> 24) + 1;
            const int* around = &step.neighbours[e * 4];
            for (int j = 0; j < 4 && around[j] >= 0; ++j) {
                const auto cell = static_cast<std::size_t>(around[j]);
                const std::size_t na = a == cell ? e : a;
                const std::size_t nb = pair && b == cell ? e : b;
                if (step.fewest[index(cell, na, nb)] == Unreached)
                    reach(cell, na, nb, next);
            }
        }
        return true;
    }

    // The fewest moves for each placement of the tiles alone, on open cells; a tile on a closed cell counted
    // from the nearest placement on open ones, ClosedStep more a step.
    void estimateAnyEmpty(Step& step) const
    {
        const int cells = cols * rows;
        const std::size_t size = step.anyEmpty.size();
        // From the smallest counts up (a queue for each count), each tile's step to a neighbouring cell costing
        // ClosedStep.
        std::vector<std::vector<std::uint32_t>> queues(Unreached);
        for (std::size_t at = 0; at < size; ++at)
            if (step.anyEmpty[at] != Unreached)
                queues[step.anyEmpty[at]].push_back(static_cast<std::uint32_t>(at));
        const auto total = static_cast<std::size_t>(cells);
        for (std::size_t d = 0; d + ClosedStep < Unreached; ++d) {
            for (std::size_t q = 0; q < queues[d].size(); ++q) {
                const std::uint32_t at = queues[d][q];
                if (step.anyEmpty[at] != d)
                    continue;
                const auto value = static_cast<Distance>(d + ClosedStep);
                const int a = step.count == 1 ? static_cast<int>(at) : static_cast<int>(at / total);
                const int b = step.count == 1 ? -1 : static_cast<int>(at % total);
                for (int k = 0; k < step.count; ++k) {
                    const int moving = k == 0 ? a : b;
                    const int x = moving % cols;
                    for (const int to : {moving >= cols ? moving - cols : -1, x > 0 ? moving - 1 : -1,
                                         x + 1 < cols ? moving + 1 : -1, moving + cols < cells ? moving + cols : -1}) {
                        if (to < 0 || to == (k == 0 ? b : a))
                            continue;
                        const std::size_t there = step.count == 1 ? static_cast<std::size_t>(to)
                                                  : k == 0 ? static_cast<std::size_t>(to) * total + static_cast<std::size_t>(b)
                                                           : static_cast<std::size_t>(a) * total + static_cast<std::size_t>(to);
                        if (step.anyEmpty[there] > value) {
                            step.anyEmpty[there] = value;
                            queues[value].push_back(static_cast<std::uint32_t>(there));
                        }
                    }
                }
            }
        }
    }
};

// The plan of the shape searched last, kept with its tables for the next question on the same shape.
std::shared_ptr<Plan> planFor(int cols, int rows)
{
    static std::mutex mutex;
    static std::shared_ptr<Plan> last;
    const std::lock_guard lock(mutex);
    if (!last || last->cols != cols || last->rows != rows)
        last = std::make_shared<Plan>(cols, rows);
    return last;
}

// A tile in a cell, hashed (splitmix64); a board's hash is its cells' hashes xor-ed together.
std::uint64_t cellHash(int cell, int tile)
{
    std::uint64_t x = (static_cast<std::uint64_t>(cell) << 8 | static_cast<std::uint64_t>(tile)) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A board the reduction reached, and the moves that led to it.
struct Candidate {
    Position position;
    Moves moves;
};

// One beam of whole boards through the steps up to `target`: each depth keeps the best `width` boards by their
// rank, one of each board; a board is dropped when it can no longer make its step within MaxDetour moves of the
// fewest it needed when the step began, so every board goes on to the end.
class ReductionBeam {
public:
    ReductionBeam(const Plan& plan, std::size_t target, StopFlags stop, const BeamSettings& settings)
        : plan_(plan), target_(target), stop_(stop), cells_(plan.cols * plan.rows),
          laterWeight_(settings.laterWeight), partWeight_(settings.partWeight)
    {
        hashes_.resize(static_cast<std::size_t>(cells_) * static_cast<std::size_t>(cells_));
        for (int cell = 0; cell < cells_; ++cell)
            for (int tile = 0; tile < cells_; ++tile)
                hashes_[static_cast<std::size_t>(cell * cells_ + tile)] = cellHash(cell, tile);
    }

    // The best few boards with the steps up to the target made, the best first; none when stopped first.
    std::optional<std::vector<Candidate>> run(const Position& start, std::size_t width)
    {
        const auto n = static_cast<std::size_t>(cells_);
        std::vector<std::uint8_t> boards(start.cells.begin(), start.cells.end());
        std::vector<std::uint8_t> wheres(n);
        Node first{};
        for (std::size_t cell = 0; cell < n; ++cell) {
            wheres[boards[cell]] = static_cast<std::uint8_t>(cell);
            first.hash ^= hashOf(static_cast<int>(cell), boards[cell]);
        }
        first.from = -1;
        first.rank = rankOf(0, wheres.data());
        if (!settle(first, wheres.data()))
            return std::nullopt;
        if (first.step >= target_)
            return std::vector<Candidate>{{start, {}}};
        first.limit = current(first.step, wheres.data()) + MaxDetour;
        std::vector<Node> layer{first};
        links_.assign(1, {Link{0}});
        std::vector<Finished> finished;
        // This depth's boards as children of the depth before's (none at the start), and the boards of each depth
        // seen cell by cell and tile by tile.
        std::vector<Child> chosen;
        std::vector<std::uint8_t> parentBoards;
        std::vector<std::uint8_t> parentWheres;
        std::vector<Child> next;
        std::array<std::uint8_t, 256> scratch{};
        for (int depth = 0; finished.empty() || depth < finished.front().depth + Slack; ++depth) {
            if (stop_.raised())
                return std::nullopt;
            const std::size_t count = depth == 0 ? 1 : chosen.size();
            if (depth > 0) {
                layer.resize(count);
                boards.resize(count * n);
                wheres.resize(count * n);
            }
            // Each board is made from its parent's just before it is expanded, while the parent's is at hand.
            next.clear();
            for (std::size_t i = 0; i < count; ++i) {
                if (depth > 0)
                    make(chosen[i], &parentBoards[chosen[i].parent * n], &parentWheres[chosen[i].parent * n], layer[i],
                         &boards[i * n], &wheres[i * n]);
                if (layer[i].step < target_)
                    expand(layer[i], static_cast<std::uint32_t>(i), &boards[i * n], &wheres[i * n], scratch, next);
            }
            if (next.empty())
                break;
            select(next, width);
            std::vector<Link> links(next.size());
            for (std::size_t i = 0; i < next.size(); ++i) {
                const Child& child = next[i];
                links[i] = linkOf(child.parent, child.from, child.cell);
                if (child.step >= target_)
                    finished.push_back({depth + 1, i, 4 * child.cost + child.rank, child.hash, child.cell});
            }
            links_.push_back(std::move(links));
            chosen.swap(next);
            parentBoards.swap(boards);
            parentWheres.swap(wheres);
        }
        if (finished.empty())
            return std::nullopt;
        // The part's tiles count by their steps from home: about as many moves more each.
        std::sort(finished.begin(), finished.end(), [](const Finished& a, const Finished& b) {
            return a.score != b.score ? a.score < b.score : a.depth < b.depth;
        });
        std::vector<Candidate> kept;
        std::vector<std::uint64_t> seen;
        for (const Finished& f : finished) {
            if (kept.size() == Candidates)
                break;
            if (std::find(seen.begin(), seen.end(), f.hash) != seen.end())
                continue;
            seen.push_back(f.hash);
            kept.push_back(follow(start, f));
        }
        return kept;
    }

private:
    // A board of a depth: its hash, rank, the step it is making, the cell the empty cell came from, its moves
    // and the most it may have made when its step is done.
    struct Node {
        std::uint64_t hash = 0;
        int rank = 0;
        std::size_t step = 0;
        int from = -1;
        int cost = 0;
        int limit = 0;
    };
    // A board of the next depth, before the best are chosen: the same, with the board it came from and the cell
    // the empty cell went to.
    struct Child {
        std::uint64_t hash;
        int rank;
        std::uint32_t parent;
        std::uint16_t cost;
        std::uint16_t limit;
        std::uint8_t step; // fewer than a board's cells
        std::uint8_t from;
        std::uint8_t cell;
    };
    // How a board of a depth was reached, in two bytes: the board of the depth before (below MaxReductionWidth)
    // and, in the top two bits, the way the empty cell went: up, left, right or down.
    using Link = std::uint16_t;
    static constexpr int LinkShift = 14;
    static_assert(MaxReductionWidth <= (1u << LinkShift));
    struct Finished {
        int depth;
        std::size_t node;
        int score;
        std::uint64_t hash;
        int empty;
    };

    int offset(int way) const
    {
        return std::array<int, 4>{-plan_.cols, -1, 1, plan_.cols}[static_cast<std::size_t>(way)];
    }
    Link linkOf(std::uint32_t parent, int from, int to) const
    {
        const int way = to - from == -plan_.cols ? 0 : to - from == -1 ? 1 : to - from == 1 ? 2 : 3;
        return static_cast<Link>(parent | static_cast<std::uint32_t>(way) << LinkShift);
    }

    std::uint64_t hashOf(int cell, int tile) const { return hashes_[static_cast<std::size_t>(cell * cells_ + tile)]; }

    // The fewest moves the tiles of a step need from where they and the empty cell are.
    int current(std::size_t step, const std::uint8_t* where) const
    {
        const Step& s = *plan_.steps[step];
        const int a = where[s.homes[0] + 1];
        const int b = s.count == 2 ? where[s.homes[1] + 1] : 0;
        return s.fewest[s.index(where[0], a, b)];
    }

    // What a tile adds to the rank of a board making `step`: nothing when placed or being placed; a later step's
    // fewest moves (a pair's counted by its first tile); the steps from home of a tile of the part left.
    int laterOrPart(std::size_t step, int tile, const std::uint8_t* where) const
    {
        const std::size_t owner = plan_.stepOfTile[static_cast<std::size_t>(tile)];
        if (owner <= step)
            return 0;
        if (owner >= target_) {
            const int home = tile - 1;
            const int cell = where[tile];
            const int cols = plan_.cols;
            return partWeight_ * (std::abs(home % cols - cell % cols) + std::abs(home / cols - cell / cols));
        }
        const Step& s = *plan_.steps[owner];
        const int weight = weightAhead(owner - step);
        if (s.count == 1)
            return weight * s.anyEmpty[where[tile]];
        if (tile != s.homes[0] + 1)
            return 0;
        return weight * s.anyEmpty[static_cast<std::size_t>(where[tile]) * static_cast<std::size_t>(cells_) +
                                        where[s.homes[1] + 1]];
    }

    // How much a step `ahead` steps after the one at hand weighs: its tiles will have been moved about by then,
    // the more the later it is, so where they stand now tells less and less of what they will need.
    int weightAhead(std::size_t ahead) const
    {
        return ahead <= NearSteps ? laterWeight_ : ahead <= MiddleSteps ? std::min(laterWeight_, 2) : 1;
    }

    int rankOf(std::size_t step, const std::uint8_t* where) const
    {
        int rank = step < target_ ? 4 * current(step, where) : 0;
        for (int tile = 1; tile < cells_; ++tile)
            rank += laterOrPart(step, tile, where);
        return rank;
    }

    // Moves a board on past the steps whose tiles are home, each new step counted by its own fewest moves now
    // that the empty cell's place is known; false when its tiles cannot get home.
    bool settle(Node& node, const std::uint8_t* where) const
    {
        const std::size_t was = node.step;
        while (node.step < target_) {
            const int fewest = current(node.step, where);
            if (fewest == Unreached)
                return false;
            if (fewest != 0)
                break;
            ++node.step;
        }
        if (node.step != was) {
            node.rank = rankOf(node.step, where);
            if (node.step < target_)
                node.limit = node.cost + current(node.step, where) + MaxDetour;
        }
        return true;
    }

    // A chosen child's board, made from its parent's.
    void make(const Child& child, const std::uint8_t* parentBoard, const std::uint8_t* parentWhere, Node& node,
              std::uint8_t* board, std::uint8_t* where) const
    {
        const auto n = static_cast<std::size_t>(cells_);
        std::copy_n(parentBoard, n, board);
        std::copy_n(parentWhere, n, where);
        const int tile = board[child.cell];
        board[child.from] = static_cast<std::uint8_t>(tile);
        board[child.cell] = 0;
        where[tile] = child.from;
        where[0] = child.cell;
        node = {child.hash, child.rank, child.step, child.from, child.cost, child.limit};
    }

    // The boards one move on from a node's, but the one undoing its last move; the node's board seen tile by tile
    // is copied to scratch, which each move changes and puts back.
    void expand(const Node& node, std::uint32_t index, const std::uint8_t* board, const std::uint8_t* nodeWhere,
                std::array<std::uint8_t, 256>& scratch, std::vector<Child>& children) const
    {
        std::copy_n(nodeWhere, cells_, scratch.begin());
        std::uint8_t* where = scratch.data();
        const Step& step = *plan_.steps[node.step];
        const int empty = where[0];
        const int* around = &step.neighbours[static_cast<std::size_t>(step.number[static_cast<std::size_t>(empty)]) * 4];
        const int base = node.rank - 4 * current(node.step, where);
        const auto tryMove = [&](int cell) {
            const int tile = board[cell];
            const std::size_t owner = plan_.stepOfTile[static_cast<std::size_t>(tile)];
            // The tile a later pair is counted by, whichever of the two moves.
            const int counted = owner < target_ && owner != node.step && plan_.steps[owner]->count == 2
                                    ? plan_.steps[owner]->homes[0] + 1
                                    : tile;
            const int before = laterOrPart(node.step, counted, where);
            where[static_cast<std::size_t>(tile)] = static_cast<std::uint8_t>(empty);
            where[0] = static_cast<std::uint8_t>(cell);
            const int fewest = current(node.step, where);
            Node child{node.hash ^ hashOf(cell, tile) ^ hashOf(empty, 0) ^ hashOf(cell, 0) ^ hashOf(empty, tile),
                       base + 4 * fewest + laterOrPart(node.step, counted, where) - before,
                       node.step, empty, node.cost + 1, node.limit};
            // Only a step just made moves the board on to the next.
            const bool kept = fewest != Unreached && child.cost + fewest <= node.limit &&
                              (fewest != 0 || settle(child, where));
            if (kept)
                children.push_back({child.hash, child.rank, index, static_cast<std::uint16_t>(child.cost),
                                    static_cast<std::uint16_t>(child.limit), static_cast<std::uint8_t>(child.step),
                                    static_cast<std::uint8_t>(empty), static_cast<std::uint8_t>(cell)});
            where[static_cast<std::size_t>(tile)] = static_cast<std::uint8_t>(cell);
            where[0] = static_cast<std::uint8_t>(empty);
            return kept;
        };
        bool any = false;
        for (int j = 0; j < 4 && around[j] >= 0; ++j) {
            const int cell = step.cellOf[static_cast<std::size_t>(around[j])];
            if (cell != node.from)
                any = tryMove(cell) || any;
        }
        // Undoing the last move only leads back, unless every other move misses the step's limit: then it is the
        // way on (one move nearer home always keeps within it), and no board of the beam is left without a next.
        if (!any && node.from >= 0)
            tryMove(node.from);
    }

    // Keeps one child of each board, the best ranked, and of those the best `width`. All have made as many
    // moves, so the rank alone orders them. Ranks are small whole numbers: a count of each finds the highest
    // rank kept, and only the children at or under it are looked up for boards met twice (a board met twice
    // keeps its best rank, so the cut is the same; the beam may only come out a few boards narrower).
    void select(std::vector<Child>& children, std::size_t width)
    {
        if (children.empty())
            return;
        const auto [low, high] = std::minmax_element(children.begin(), children.end(),
                                                     [](const Child& a, const Child& b) { return a.rank < b.rank; });
        const int lowest = low->rank;
        int cut = high->rank;
        std::size_t taken = children.size();
        if (children.size() > width) {
            counts_.assign(static_cast<std::size_t>(cut - lowest) + 1, 0);
            for (const Child& child : children)
                ++counts_[static_cast<std::size_t>(child.rank - lowest)];
            taken = 0;
            for (std::size_t r = 0;; ++r) {
                taken += counts_[r];
                if (taken >= width) {
                    cut = lowest + static_cast<int>(r);
                    break;
                }
            }
        }
        std::size_t slots = 64;
        while (slots < taken * 2)
            slots *= 2;
        table_.assign(slots, UINT32_MAX);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Child child = children[i];
            if (child.rank > cut)
                continue;
            for (std::size_t at = child.hash & (slots - 1);; at = (at + 1) & (slots - 1)) {
                if (table_[at] == UINT32_MAX) {
                    table_[at] = static_cast<std::uint32_t>(kept);
                    children[kept++] = child;
                    break;
                }
                Child& other = children[table_[at]];
                if (other.hash == child.hash) {
                    if (child.rank < other.rank)
                        other = child;
                    break;
                }
            }
        }
        children.resize(kept);
        // Too many at the cut's rank: those of the smallest hashes stay, a choice as good as at random that
        // leans to no part of the beam.
        if (kept > width) {
            const auto under = std::partition(children.begin(), children.end(),
                                              [cut](const Child& child) { return child.rank < cut; });
            const auto end = children.begin() + static_cast<std::ptrdiff_t>(width);
            std::nth_element(under, end, children.end(),
                             [](const Child& a, const Child& b) { return a.hash < b.hash; });
            children.resize(width);
        }
    }

    Candidate follow(const Position& start, const Finished& f) const
    {
        Candidate candidate{start, Moves(static_cast<std::size_t>(f.depth))};
        std::size_t at = f.node;
        // Back from the last board: each move's cell is where the empty cell went, and it came from the cell
        // the way back from there.
        int empty = f.empty;
        for (int depth = f.depth; depth > 0; --depth) {
            const Link link = links_[static_cast<std::size_t>(depth)][at];
            candidate.moves[static_cast<std::size_t>(depth - 1)] = empty;
            empty -= offset(link >> LinkShift);
            at = link & ((1u << LinkShift) - 1);
        }
        for (const int cell : candidate.moves)
            slideInPlace(candidate.position, cell);
        return candidate;
    }

    const Plan& plan_;
    std::size_t target_;
    StopFlags stop_;
    int cells_;
    int laterWeight_;
    int partWeight_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::vector<Link>> links_;
    std::vector<std::uint32_t> table_;
    std::vector<std::uint32_t> counts_;
};

// The part left after `target` steps, as a board of its own, its tiles numbered by their homes in it.
Position lastPart(const Position& position, const LineEnd& end)
{
    const int cols = position.cols;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(end.width * end.height));
    const auto whole = [&](int local) { return (end.top + local / end.width) * cols + end.left + local % end.width; };
    for (int local = 0; local < end.width * end.height; ++local) {
        const int tile = position.tileAt(whole(local));
        const int home = tile - 1;
        cells[static_cast<std::size_t>(local)] = static_cast<std::uint8_t>(
            tile == 0 ? 0 : (home / cols - end.top) * end.width + home % cols - end.left + 1);
    }
    return *positionFromCells(end.width, end.height, std::move(cells));
}

// The line end a reduction stops at: the first with a part of stopCols x stopRows, or the last.
const LineEnd& stopAt(const Plan& plan, int stopCols, int stopRows)
{
    for (const LineEnd& end : plan.lineEnds)
        if (end.width == stopCols && end.height == stopRows)
            return end;
    return plan.lineEnds.back();
}

// The boards of every beam asked for, each beam but the first on a thread of its own: a beam's layers are too
// short to share among threads without waiting on each other, above all when other programs take the cores.
std::optional<std::vector<Candidate>> reduceCandidates(Plan& plan, const Position& position, const LineEnd& end,
                                                       StopFlags stop, const std::vector<BeamSettings>& beams)
{
    if (!plan.build(end.steps, stop))
        return std::nullopt;
    std::vector<std::optional<std::vector<Candidate>>> found(beams.size());
    const auto run = [&](std::size_t i) {
        found[i] = ReductionBeam(plan, end.steps, stop, beams[i])
                       .run(position, std::clamp<std::size_t>(beams[i].width, 1, MaxReductionWidth));
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < beams.size(); ++i)
        helpers.emplace_back(run, i);
    if (!beams.empty())
        run(0);
    for (std::thread& helper : helpers)
        helper.join();
    std::vector<Candidate> all;
    for (std::optional<std::vector<Candidate>>& some : found) {
        if (!some)
            return std::nullopt;
        std::move(some->begin(), some->end(), std::back_inserter(all));
    }
    return all;
}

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

std::optional<Moves> reduceAndSolve(const Position& position, const SmallSolver& small, StopFlags stop,
                                    const std::vector<BeamSettings>& beams)
{
    const std::shared_ptr<Plan> plan = planFor(position.cols, position.rows);
    const LineEnd end = plan->lineEnds.back();
    // The small part's tables, built the first time, are made meanwhile.
    const ExactSolver* solver = nullptr;
    std::thread tables([&] { solver = small(end.width, end.height); });
    std::optional<std::vector<Candidate>> candidates = reduceCandidates(*plan, position, end, stop, beams);
    tables.join();
    if (!candidates || !solver)
        return std::nullopt;
    std::optional<Moves> best;
    for (Candidate& candidate : *candidates) {
        const std::optional<Moves> rest = solver->solve(lastPart(candidate.position, end), stop);
        if (!rest)
            return std::nullopt;
        for (const int local : *rest)
            candidate.moves.push_back((end.top + local / end.width) * position.cols + end.left + local % end.width);
        if (!best || candidate.moves.size() < best->size())
            best = candidate.moves;
    }
    return best;
}

std::optional<std::vector<ReducedBoard>> reduceTo(const Position& position, int cols, int rows, StopFlags stop,
                                                  const std::vector<BeamSettings>& beams)
{
    const std::shared_ptr<Plan> plan = planFor(position.cols, position.rows);
    const LineEnd end = stopAt(*plan, cols, rows);
    std::optional<std::vector<Candidate>> candidates = reduceCandidates(*plan, position, end, stop, beams);
    if (!candidates)
        return std::nullopt;
    std::vector<ReducedBoard> boards;
    for (Candidate& candidate : *candidates)
        boards.push_back({std::move(candidate.moves), lastPart(candidate.position, end), end.left, end.top});
    return boards;
}

bool prepareReduction(int cols, int rows, StopFlags stop)
{
    const std::shared_ptr<Plan> plan = planFor(cols, rows);
    return plan->build(plan->lineEnds.back().steps, stop);
}

std::size_t reductionTableBytes(int cols, int rows)
{
    return planFor(cols, rows)->memoryBytes();
}

} // namespace zertanki
