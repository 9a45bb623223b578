// Pattern databases for boards of up to 32 cells that count the moves of a group's tiles alone, the empty cell
// left out: a 5x5 board's group of five tiles then takes 6.4 MB, where a table that also follows the empty cell
// would not fit a game's memory.
#pragma once

#include "patterndb.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zertanki {

class TileTable {
public:
    static constexpr int MaxCells = 32;

    // Builds the table by a breadth-first search from the goal over the group's placements, each move of one of
    // its tiles into a cell none of them holds costing one. Returns none when stopped first.
    // Precondition: cols * rows <= MaxCells; tiles are distinct numbers 1..cols*rows-1, at most eight of them.
    // `filled`, when given, counts the placements whose moves are known, as the build goes: its progress out of
    // placements().
    static std::optional<TileTable> build(int cols, int rows, std::vector<std::uint8_t> tiles, StopFlags stop = {},
                                          std::atomic<std::size_t>* filled = nullptr);
    // A table read back from its bytes (see bytes()), or none when they are not one for this shape and group:
    // another version, shape, group or size, or a checksum that does not match.
    static std::optional<TileTable> fromBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles,
                                              std::vector<std::uint8_t> bytes);
    // The size of a table's file, header and checksum included.
    static std::size_t fileBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles);
    // The placements of `tiles` tiles on `cells` cells.
    static std::size_t placementCount(int cells, int tiles);
    // The table with a header naming its format version, shape and group, and a checksum of the whole.
    std::string bytes() const;

    const std::vector<std::uint8_t>& tiles() const { return tiles_; }
    std::size_t placements() const { return table_.size(); }
    // Moves of the group's tiles from the placement where the i-th tile stands on cells[i].
    int movesAt(const std::uint8_t* cells) const { return table_[rank(cells)]; }
    // The same in two steps, so that a search can ask for many entries before it reads any: each is a fetch
    // from memory, and fetches asked for together overlap.
    std::size_t entryOf(const std::uint8_t* cells) const { return rank(cells); }
    void prefetch(std::size_t entry) const { __builtin_prefetch(table_.data() + entry); }
    int movesAtEntry(std::size_t entry) const { return table_[entry]; }
    std::size_t memoryBytes() const { return table_.size(); }

private:
    TileTable(int cols, int rows, std::vector<std::uint8_t> tiles);

    std::size_t rank(const std::uint8_t* cells) const
    {
        std::uint32_t used = 0;
        std::size_t rank = 0;
        const int k = static_cast<int>(tiles_.size());
        for (int i = 0; i < k; ++i) {
            const unsigned cell = cells[i];
            const std::uint32_t lower = used & ((1u << cell) - 1);
            const unsigned below = BitsIn[lower & 0xFF] + BitsIn[(lower >> 8) & 0xFF] + BitsIn[(lower >> 16) & 0xFF] +
                                   BitsIn[lower >> 24];
            rank = rank * static_cast<std::size_t>(cells_ - i) + (cell - below);
            used |= 1u << cell;
        }
        return rank;
    }
    void unrank(std::size_t rank, std::uint8_t* cells) const;

    int cols_ = 0;
    int rows_ = 0;
    int cells_ = 0;
    std::vector<std::uint8_t> tiles_;
    // The moves of each placement, one byte each.
    std::vector<std::uint8_t> table_;
};

} // namespace zertanki
