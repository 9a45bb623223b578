// Row and column reduction with breadth-first placement of one or two tiles at a time.
#include "reduction.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdint>
#include <vector>

namespace zertanki {
namespace {

constexpr int SmallCells = 12;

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

    // The fewest moves that bring one or two tiles to their homes, searched breadth-first over where those
    // tiles and the empty cell stand; the other open tiles go where they must.
    bool place(std::initializer_list<int> tileList, std::initializer_list<int> homeList)
    {
        using Cells = std::array<int, 2>;
        const std::size_t k = tileList.size();
        Cells tiles{};
        Cells homes{};
        std::copy(tileList.begin(), tileList.end(), tiles.begin());
        std::copy(homeList.begin(), homeList.end(), homes.begin());
        const auto encode = [&](const Cells& at, int empty) {
            std::size_t code = static_cast<std::size_t>(empty);
            for (std::size_t i = 0; i < k; ++i)
                code = code * static_cast<std::size_t>(n_) + static_cast<std::size_t>(at[i]);
            return code;
        };
        std::size_t states = static_cast<std::size_t>(n_);
        for (std::size_t i = 0; i < k; ++i)
            states *= static_cast<std::size_t>(n_);
        constexpr std::uint32_t Unseen = 0xFFFFFFFF;
        std::vector<std::uint32_t> parent(states, Unseen);
        std::vector<std::uint32_t> queue;
        Cells at{};
        for (std::size_t i = 0; i < k; ++i)
            at[i] = cellOf(tiles[i]);
        const std::size_t start = encode(at, position_.empty);
        parent[start] = static_cast<std::uint32_t>(start);
        queue.push_back(static_cast<std::uint32_t>(start));
        std::size_t goal = states;
        const auto decode = [&](std::size_t code, Cells& cells) {
            for (std::size_t i = k; i-- > 0;) {
                cells[i] = static_cast<int>(code % static_cast<std::size_t>(n_));
                code /= static_cast<std::size_t>(n_);
            }
            return static_cast<int>(code);
        };
        for (std::size_t head = 0; head < queue.size() && goal == states; ++head) {
            const std::size_t code = queue[head];
            const int empty = decode(code, at);
            if (at == homes) {
                goal = code;
                break;
            }
            forNeighbours(empty, [&](int cell) {
                Cells next = at;
                for (std::size_t i = 0; i < k; ++i)
                    if (next[i] == cell)
                        next[i] = empty;
                const std::size_t to = encode(next, cell);
                if (parent[to] == Unseen) {
                    parent[to] = static_cast<std::uint32_t>(code);
                    queue.push_back(static_cast<std::uint32_t>(to));
                }
            });
        }
        if (goal == states)
            return false;
        std::vector<int> empties;
        for (std::size_t code = goal; code != start; code = parent[code])
            empties.push_back(decode(code, at));
        for (auto cell = empties.rbegin(); cell != empties.rend(); ++cell)
            play(*cell);
        return true;
    }

    Position position_;
    StopFlags stop_;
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
