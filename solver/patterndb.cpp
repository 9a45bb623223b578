// Building, writing and reading additive pattern databases.
#include "patterndb.h"

#include "tablefile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zertanki {
namespace {

using tablefile::checksum;
using tablefile::get;
using tablefile::header;
using tablefile::put;

constexpr char Magic[8] = {'Z', 'R', 'T', 'K', 'P', 'D', 'B', '\n'};
// Raised whenever the table's layout or meaning changes, so an old cache is rebuilt rather than misread.
constexpr std::uint32_t FormatVersion = 2;
// The most extra moves four bits hold; a placement needing more keeps this many, still a bound.
constexpr int MaxExtra = 15;

} // namespace

PlacementIndex::PlacementIndex(int cells, int tiles) : cells_(cells), tiles_(tiles), size_(1)
{
    for (int i = 0; i < tiles; ++i)
        size_ *= static_cast<std::size_t>(cells - i);
}

void PlacementIndex::unrank(std::size_t rank, std::uint8_t* cells) const
{
    // The digits come out last first; each is the number of free cells below the tile's cell.
    std::uint8_t digits[MaxExactCells];
    for (int i = tiles_ - 1; i >= 0; --i) {
        const auto base = static_cast<std::size_t>(cells_ - i);
        digits[i] = static_cast<std::uint8_t>(rank % base);
        rank /= base;
    }
    std::uint32_t used = 0;
    for (int i = 0; i < tiles_; ++i) {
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

namespace {

// Two placements to a byte.
std::size_t packedBytes(const PlacementIndex& index)
{
    return (index.size() + 1) / 2;
}

} // namespace

PatternDatabase::PatternDatabase(int cols, int rows, std::vector<std::uint8_t> tiles)
    : cols_(cols), rows_(rows), tiles_(std::move(tiles)), index_(cols * rows, static_cast<int>(tiles_.size()))
{
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int home = tiles_[i] - 1;
        for (int cell = 0; cell < cols * rows; ++cell)
            distance_[i][cell] =
                static_cast<std::uint8_t>(std::abs(cell % cols - home % cols) + std::abs(cell / cols - home / cols));
    }
}

std::size_t PatternDatabase::fileBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles)
{
    const PlacementIndex index(cols * rows, static_cast<int>(tiles.size()));
    return header(Magic, FormatVersion, cols, rows, tiles, packedBytes(index)).size() + packedBytes(index) + 8;
}

std::optional<PatternDatabase> PatternDatabase::build(int cols, int rows, std::vector<std::uint8_t> tiles,
                                                      StopFlags stop, std::atomic<std::size_t>* filled)
{
    PatternDatabase db(cols, rows, std::move(tiles));
    const int n = cols * rows;
    const int k = static_cast<int>(db.tiles_.size());
    const std::size_t size = db.index_.size();
    const std::uint32_t full = (1u << n) - 1;
    std::uint32_t notFirstColumn = 0;
    std::uint32_t notLastColumn = 0;
    std::uint32_t neighbours[MaxExactCells] = {};
    for (int c = 0; c < n; ++c) {
        if (c % cols != 0) {
            notFirstColumn |= 1u << c;
            neighbours[c] |= 1u << (c - 1);
        }
        if (c % cols != cols - 1) {
            notLastColumn |= 1u << c;
            neighbours[c] |= 1u << (c + 1);
        }
        if (c >= cols)
            neighbours[c] |= 1u << (c - cols);
        if (c + cols < n)
            neighbours[c] |= 1u << (c + cols);
    }
    const auto spread = [&](std::uint32_t m) {
        return (((m << 1) & notFirstColumn) | ((m >> 1) & notLastColumn) | (m << cols) | (m >> cols)) & full;
    };

    // For each placement: the empty cells already reached, and those reached at this depth and the next.
    // For each placement: the empty cells already reached, and those reached at this depth and the next, the
    // two taking turns. Kept side by side, a placement's marks are one fetch from memory: the search reaches
    // placements all over the table, and those fetches are most of its time.
    struct Marks {
        std::uint16_t seen;
        std::uint16_t frontier[2];
    };
    std::vector<Marks> marks(size);
    db.table_.assign(packedBytes(db.index_), 0);

    std::uint8_t cells[MaxExactCells];
    for (int i = 0; i < k; ++i)
        cells[i] = static_cast<std::uint8_t>(db.tiles_[static_cast<std::size_t>(i)] - 1);
    marks[db.index_.rank(cells)].frontier[0] = static_cast<std::uint16_t>(1u << (n - 1));

    std::size_t newlyFilled = 0;
    for (int depth = 0;; ++depth) {
        bool reached = false;
        for (std::size_t rank = 0; rank < size; ++rank) {
            // Asked every 65,536 placements, reached or not, so that a stop is seen within milliseconds.
            if ((rank & 0xFFFF) == 0) {
                if (stop.raised())
                    return std::nullopt;
                if (filled) {
                    filled->fetch_add(newlyFilled, std::memory_order_relaxed);
                    newlyFilled = 0;
                }
            }
            Marks& here = marks[rank];
            std::uint32_t empties = here.frontier[depth & 1] & ~static_cast<std::uint32_t>(here.seen);
            here.frontier[depth & 1] = 0;
            if (empties == 0)
                continue;
            db.index_.unrank(rank, cells);
            std::uint32_t occupied = 0;
            for (int i = 0; i < k; ++i)
                occupied |= 1u << cells[i];
            // The empty cell wanders among the other tiles for free: everything it reaches is this depth too.
            const std::uint32_t open = full & ~occupied & ~static_cast<std::uint32_t>(here.seen);
            for (std::uint32_t grown = (empties | spread(empties)) & open; grown != empties;
                 grown = (empties | spread(empties)) & open)
                empties = grown;
            // Breadth first, the first depth a placement is reached at is its moves.
            if (here.seen == 0) {
                int manhattan = 0;
                for (int i = 0; i < k; ++i)
                    manhattan += db.distance_[i][cells[i]];
                const int extra = std::min((depth - manhattan) / 2, MaxExtra);
                db.table_[rank >> 1] = static_cast<std::uint8_t>(db.table_[rank >> 1] | (extra << ((rank & 1) * 4)));
                ++newlyFilled;
            }
            here.seen = static_cast<std::uint16_t>(here.seen | empties);
            reached = true;
            for (int i = 0; i < k; ++i) {
                const std::uint8_t from = cells[i];
                for (std::uint32_t to = neighbours[from] & empties; to != 0; to &= to - 1) {
                    cells[i] = static_cast<std::uint8_t>(__builtin_ctz(to));
                    const std::size_t next = db.index_.rank(cells);
                    Marks& there = marks[next];
                    if (!(there.seen & (1u << from)))
                        there.frontier[(depth + 1) & 1] =
                            static_cast<std::uint16_t>(there.frontier[(depth + 1) & 1] | (1u << from));
                }
                cells[i] = from;
            }
        }
        if (!reached)
            break;
    }
    return db;
}

std::string PatternDatabase::bytes() const
{
    std::string out = header(Magic, FormatVersion, cols_, rows_, tiles_, table_.size());
    out.append(reinterpret_cast<const char*>(table_.data()), table_.size());
    put(out, checksum(out.data(), out.size()), 8);
    return out;
}

std::optional<PatternDatabase> PatternDatabase::fromBytes(int cols, int rows, const std::vector<std::uint8_t>& tiles,
                                                          std::vector<std::uint8_t> bytes)
{
    PatternDatabase db(cols, rows, tiles);
    const std::string expected = header(Magic, FormatVersion, cols, rows, tiles, packedBytes(db.index_));
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    if (bytes.size() != expected.size() + packedBytes(db.index_) + 8 ||
        std::string_view(data, expected.size()) != std::string_view(expected))
        return std::nullopt;
    const std::size_t body = bytes.size() - 8;
    if (get(bytes.data(), body, 8) != checksum(data, body))
        return std::nullopt;
    bytes.resize(body);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    db.table_ = std::move(bytes);
    return db;
}

} // namespace zertanki
