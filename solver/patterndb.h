// Additive pattern databases: for a group of tiles, the fewest moves of those tiles alone that bring them home
// from any placement, whatever the other tiles do. Tables of disjoint groups add up to a lower bound.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zertanki {

inline constexpr int MaxExactCells = 16;

// The flags a long computation polls now and then; it gives up as soon as any turns true.
struct StopFlags {
    const std::atomic<bool>* first = nullptr;
    const std::atomic<bool>* second = nullptr;
    const std::atomic<bool>* third = nullptr;

    bool raised() const
    {
        return (first && first->load(std::memory_order_relaxed)) ||
               (second && second->load(std::memory_order_relaxed)) || (third && third->load(std::memory_order_relaxed));
    }
};

// The number of bits set in each byte. Counted by table rather than by the processor's instruction, which the
// oldest machines the game runs on lack and the compiler then replaces by a call: a fifth of a search's time.
inline constexpr std::array<std::uint8_t, 256> BitsIn = [] {
    std::array<std::uint8_t, 256> bits{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned rest = byte; rest != 0; rest &= rest - 1)
            ++bits[byte];
    return bits;
}();

// The placements of k distinct cells out of n, numbered densely: n (n-1) ... (n-k+1) of them.
class PlacementIndex {
public:
    PlacementIndex() = default;
    PlacementIndex(int cells, int tiles);

    std::size_t size() const { return size_; }
    // The number of the placement where the i-th tile stands on cells[i].
    std::size_t rank(const std::uint8_t* cells) const
    {
        std::uint32_t used = 0;
        std::size_t rank = 0;
        for (int i = 0; i < tiles_; ++i) {
            const unsigned cell = cells[i];
            const std::uint32_t lower = used & ((1u << cell) - 1);
            const unsigned below = BitsIn[lower & 0xFF] + BitsIn[lower >> 8];
            rank = rank * static_cast<std::size_t>(cells_ - i) + (cell - below);
            used |= 1u << cell;
        }
        return rank;
    }
    void unrank(std::size_t rank, std::uint8_t* cells) const;

private:
    int cells_ = 0;
    int tiles_ = 0;
    std::size_t size_ = 0;
};

class PatternDatabase {
public:
    // Builds the table by a breadth-first search from the goal over the group's placements and the empty cell;
    // moves of other tiles cost nothing. The processor's cores share each depth of the search. Returns none when
    // stopped first.
    // Precondition: cols * rows <= MaxExactCells; tiles are distinct numbers 1..cols*rows-1.
    // `filled`, when given, counts the placements whose moves are known, as the build goes: its progress out of
    // index().size().
    static std::optional<PatternDatabase> build(int cols, int rows, std::vector<std::uint8_t> tiles,
                                                StopFlags stop = {}, std::atomic<std::size_t>* filled = nullptr);
    // A table read back from its bytes (see bytes()), or none when they are not one for this shape and group:
    // another version, shape, group or size, or a checksum that does not match. The bytes become the table
    // itself: a table of megabytes is never held twice.
    static std::optional<PatternDatabase> fromBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles,
                                                    std::vector<std::uint8_t> bytes);
    // The size of a table's file, header and checksum included.
    static std::size_t fileBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles);
    // The table with a header naming its format version, shape and group, and a checksum of the whole.
    std::string bytes() const;

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    const std::vector<std::uint8_t>& tiles() const { return tiles_; }
    const PlacementIndex& index() const { return index_; }
    // Moves of the group's tiles from the placement where the i-th tile stands on cells[i].
    int movesAt(const std::uint8_t* cells) const
    {
        const std::size_t rank = index_.rank(cells);
        int manhattan = 0;
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            manhattan += distance_[i][cells[i]];
        return manhattan + 2 * ((table_[rank >> 1] >> ((rank & 1) * 4)) & 0xF);
    }
    std::size_t memoryBytes() const { return table_.size(); }

private:
    PatternDatabase(int cols, int rows, std::vector<std::uint8_t> tiles);
    // The search behind build(), with a Word of two bits for each cell the group leaves free. False when stopped.
    template <typename Word>
    bool fill(StopFlags stop, std::atomic<std::size_t>* filled);

    int cols_ = 0;
    int rows_ = 0;
    std::vector<std::uint8_t> tiles_;
    PlacementIndex index_;
    // Each tile's distance from each cell to its home: the moves a placement needs at least.
    std::uint8_t distance_[MaxExactCells][MaxExactCells] = {};
    // For each placement, in four bits, half the moves it needs beyond its tiles' distances (the two always
    // differ by an even number): a table of seven tiles on fifteen cells takes 16 MB instead of 32.
    std::vector<std::uint8_t> table_;
};

} // namespace zertanki
