// Building, writing and reading the tables of tiles alone.
#include "tiletable.h"

#include "tablefile.h"

#include <string_view>

namespace zertanki {
namespace {

using tablefile::checksum;
using tablefile::get;
using tablefile::header;
using tablefile::put;

// Eight characters and no terminating zero, as header() takes an array of exactly eight. bytes()
// writes this prefix and fromBytes() compares against the same one.
constexpr char Magic[8] = {'Z', 'R', 'T', 'K', 'T', 'I', 'L', '\n'};
// Raised whenever the table's layout or meaning changes, so an old cache is rebuilt rather than misread.
constexpr std::uint32_t FormatVersion = 1;
// Marks a placement the search has not reached. Move counts share the byte with it, so a real
// count has to stay below 255.
constexpr std::uint8_t Unreached = 0xFF;
// Sizes the stack arrays in unrank() and build(): a larger group would write past their ends.
constexpr int MaxGroupTiles = 8;

} // namespace

TileTable::TileTable(int cols, int rows, std::vector<std::uint8_t> tiles)
    : cols_(cols), rows_(rows), cells_(cols * rows), tiles_(std::move(tiles))
{
}

// A falling product, as each tile takes a cell from the next: five tiles on 25 cells give
// 25*24*23*22*21 = 6375600. No tiles give 1.
std::size_t TileTable::placementCount(int cells, int tiles)
{
    std::size_t size = 1;
    for (int i = 0; i < tiles; ++i)
        size *= static_cast<std::size_t>(cells - i);
    return size;
}

// The inverse of rank(). Digit i, in base cells_ - i, counts the free cells before tile i. On 9
// cells, rank 38 of two tiles splits into 38 % 8 = 6 and 38 / 8 = 4: the first tile stands on cell
// 4, the second on the free cell with six free ones before it, cell 7.
void TileTable::unrank(std::size_t rank, std::uint8_t* cells) const
{
    const int k = static_cast<int>(tiles_.size());
    std::uint8_t digits[MaxGroupTiles];
    // rank() multiplies the last tile's digit in last, so it comes off first.
    for (int i = k - 1; i >= 0; --i) {
        const auto base = static_cast<std::size_t>(cells_ - i);
        digits[i] = static_cast<std::uint8_t>(rank % base);
        rank /= base;
    }
    std::uint32_t used = 0;
    for (int i = 0; i < k; ++i) {
        int free = digits[i];
        int cell = 0;
        for (;; ++cell) {
            if (used & (1u << cell))
                continue;
            if (free-- == 0)
                break;
        }
        cells[i] = static_cast<std::uint8_t>(cell);
        used |= 1u << cell;
    }
}

std::size_t TileTable::fileBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles)
{
    const std::size_t size = placementCount(cols * rows, static_cast<int>(tiles.size()));
    return header(Magic, FormatVersion, cols, rows, tiles, size).size() + size + 8;
}

std::optional<TileTable> TileTable::build(int cols, int rows, std::vector<std::uint8_t> tiles, StopFlags stop,
                                          std::atomic<std::size_t>* filled)
{
    TileTable table(cols, rows, std::move(tiles));
    const int n = cols * rows;
    const int k = static_cast<int>(table.tiles_.size());
    const std::size_t size = placementCount(n, k);
    table.table_.assign(size, Unreached);
    int neighbours[MaxCells][4];
    int neighbourCount[MaxCells] = {};
    for (int c = 0; c < n; ++c) {
        if (c >= cols)
            neighbours[c][neighbourCount[c]++] = c - cols;
        // The column tests keep a tile at a row's edge from sliding into the neighbouring row.
        if (c % cols > 0)
            neighbours[c][neighbourCount[c]++] = c - 1;
        if (c % cols + 1 < cols)
            neighbours[c][neighbourCount[c]++] = c + 1;
        if (c + cols < n)
            neighbours[c][neighbourCount[c]++] = c + cols;
    }
    // Every placement enters the queue once, when first reached: breadth first, that depth is its moves.
    std::vector<std::uint32_t> queue;
    // No placement is queued twice, so the queue never outgrows this and never reallocates.
    queue.reserve(size);
    std::uint8_t cells[MaxGroupTiles];
    // In the goal, tile t stands on cell t - 1.
    for (int i = 0; i < k; ++i)
        cells[i] = static_cast<std::uint8_t>(table.tiles_[static_cast<std::size_t>(i)] - 1);
    const std::size_t goal = table.rank(cells);
    table.table_[goal] = 0;
    queue.push_back(static_cast<std::uint32_t>(goal));
    std::size_t told = 0;
    // Nothing is removed from the queue: head walks along it, and its final size is the number of
    // placements reached.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        // Checked at head 0 too, so a stop raised beforehand ends the build before any placement
        // is expanded.
        if ((head & 0xFFFF) == 0) {
            if (stop.raised())
                return std::nullopt;
            if (filled) {
                // Adds the difference since the last report, keeping whatever the counter already
                // held.
                filled->fetch_add(head - told, std::memory_order_relaxed);
                told = head;
            }
        }
        const std::size_t at = queue[head];
        const auto next = static_cast<std::uint8_t>(table.table_[at] + 1);
        table.unrank(at, cells);
        std::uint32_t occupied = 0;
        for (int i = 0; i < k; ++i)
            occupied |= 1u << cells[i];
        for (int i = 0; i < k; ++i) {
            const std::uint8_t from = cells[i];
            for (int j = 0; j < neighbourCount[from]; ++j) {
                const int to = neighbours[from][j];
                // A cell outside the group counts as free whatever stands there, so the count
                // never exceeds the group's moves in a real solution.
                if (occupied & (1u << to))
                    continue;
                cells[i] = static_cast<std::uint8_t>(to);
                const std::size_t there = table.rank(cells);
                if (table.table_[there] == Unreached) {
                    table.table_[there] = next;
                    queue.push_back(static_cast<std::uint32_t>(there));
                }
            }
            // Put back so that `occupied` and the next tile's moves start from the same placement.
            cells[i] = from;
        }
    }
    if (filled)
        filled->fetch_add(queue.size() - told, std::memory_order_relaxed);
    return table;
}

std::string TileTable::bytes() const
{
    std::string out = header(Magic, FormatVersion, cols_, rows_, tiles_, table_.size());
    out.append(reinterpret_cast<const char*>(table_.data()), table_.size());
    // The checksum is computed before put() appends, so it covers header and table but not itself.
    put(out, checksum(out.data(), out.size()), 8);
    return out;
}

std::optional<TileTable> TileTable::fromBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles,
                                              std::vector<std::uint8_t> bytes)
{
    TileTable table(cols, rows, tiles);
    const std::size_t size = placementCount(cols * rows, static_cast<int>(tiles.size()));
    const std::string expected = header(Magic, FormatVersion, cols, rows, tiles, size);
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    // The length is compared first, which keeps the header comparison and the checksum read inside
    // the buffer.
    if (bytes.size() != expected.size() + size + 8 ||
        std::string_view(data, expected.size()) != std::string_view(expected))
        return std::nullopt;
    const std::size_t body = bytes.size() - 8;
    if (get(bytes.data(), body, 8) != checksum(data, body))
        return std::nullopt;
    bytes.resize(body);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    // Every entry is a count of moves reached by the build: a byte of 0xFF never is.
    for (const std::uint8_t moves : bytes)
        if (moves == Unreached)
            return std::nullopt;
    table.table_ = std::move(bytes);
    return table;
}

} // namespace zertanki
