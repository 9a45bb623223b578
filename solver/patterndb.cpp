// Building, writing and reading additive pattern databases.
#include "patterndb.h"

#include "tablefile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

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
// Threads that share a table's build, each taking chunks of placements in turn.
constexpr unsigned MaxBuildThreads = 8;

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
    // Two bits for each cell the group leaves free: eight free cells (3x5's groups of seven) fit sixteen bits.
    const bool narrow = cols * rows - static_cast<int>(db.tiles_.size()) <= 8;
    if (!(narrow ? db.fill<std::uint16_t>(stop, filled) : db.fill<std::uint32_t>(stop, filled)))
        return std::nullopt;
    return db;
}

namespace {

// What two bits say of the empty cell standing on one free cell of a placement.
constexpr unsigned Unseen = 0;
constexpr unsigned Done = 1;
// Reached at an even depth or at an odd one, and not yet searched from: the frontier of this depth or the next.
constexpr unsigned FrontierOf(int depth)
{
    return 2u + static_cast<unsigned>(depth & 1);
}

inline int popcount(std::uint32_t bits)
{
    return BitsIn[bits & 0xFF] + BitsIn[(bits >> 8) & 0xFF];
}

} // namespace

template <typename Word>
bool PatternDatabase::fill(StopFlags stop, std::atomic<std::size_t>* filled)
{
    const int n = cols_ * rows_;
    const int k = static_cast<int>(tiles_.size());
    const std::size_t size = index_.size();
    const std::uint32_t full = (1u << n) - 1;
    std::uint32_t notFirstColumn = 0;
    std::uint32_t notLastColumn = 0;
    std::uint32_t neighbours[MaxExactCells] = {};
    for (int c = 0; c < n; ++c) {
        if (c % cols_ != 0) {
            notFirstColumn |= 1u << c;
            neighbours[c] |= 1u << (c - 1);
        }
        if (c % cols_ != cols_ - 1) {
            notLastColumn |= 1u << c;
            neighbours[c] |= 1u << (c + 1);
        }
        if (c >= cols_)
            neighbours[c] |= 1u << (c - cols_);
        if (c + cols_ < n)
            neighbours[c] |= 1u << (c + cols_);
    }
    const auto spread = [&](std::uint32_t m) {
        return (((m << 1) & notFirstColumn) | ((m >> 1) & notLastColumn) | (m << cols_) | (m >> cols_)) & full;
    };

    // For each placement, two bits for each free cell (counted in order) saying whether the empty cell standing
    // there has been reached, and when: two bytes a placement for 3x5, where marks of a bit per cell for what was
    // seen, this depth and the next took six. Written by every thread, so each change is a compare-and-swap.
    std::vector<Word> marks(size, 0);
    table_.assign(packedBytes(index_), 0);
    {
        std::uint8_t cells[MaxExactCells];
        for (int i = 0; i < k; ++i)
            cells[i] = static_cast<std::uint8_t>(tiles_[static_cast<std::size_t>(i)] - 1);
        // The empty cell at home, the last cell: the last free cell.
        marks[index_.rank(cells)] = static_cast<Word>(FrontierOf(0) << (2 * (n - k - 1)));
    }
    Word lowBits = 0;
    for (int s = 0; s < n - k; ++s)
        lowBits = static_cast<Word>(lowBits | (Word{1} << (2 * s)));

    // A chunk's placements are searched by one thread; chunks start at even numbers, so the two placements that
    // share a byte of the table are written by one thread.
    constexpr std::size_t Chunk = 1 << 14;
    const std::size_t chunks = (size + Chunk - 1) / Chunk;
    std::atomic<bool> stopped{false};

    const auto searchDepth = [&](int depth, std::atomic<std::size_t>& nextChunk, std::atomic<bool>& reached) {
        const unsigned frontier = FrontierOf(depth);
        const unsigned next = FrontierOf(depth + 1);
        // Two-bit fields equal to `frontier`, as their low bit set.
        const Word parity = (depth & 1) ? lowBits : Word{0};
        std::uint8_t cells[MaxExactCells];
        std::size_t newlyFilled = 0;
        bool any = false;
        // Placements reached, marked in batches: their marks are asked for from memory as each is found, and
        // fetches asked for together overlap, where a compare-and-swap waits for its own before the next.
        struct Reached {
            std::size_t rank;
            int slot;
        };
        constexpr std::size_t PendingLimit = 256;
        Reached pending[PendingLimit + MaxExactCells * 4];
        std::size_t pendingCount = 0;
        const auto markReached = [&] {
            for (std::size_t p = 0; p < pendingCount; ++p) {
                std::atomic_ref<Word> other(marks[pending[p].rank]);
                const int shift = 2 * pending[p].slot;
                Word seen = other.load(std::memory_order_relaxed);
                while (((seen >> shift) & 3u) == Unseen &&
                       !other.compare_exchange_weak(seen, static_cast<Word>(seen | (Word(next) << shift)),
                                                    std::memory_order_relaxed)) {
                }
            }
            pendingCount = 0;
        };
        for (std::size_t chunk = nextChunk++; chunk < chunks; chunk = nextChunk++) {
            if (stop.raised()) {
                stopped.store(true);
                break;
            }
            const std::size_t end = std::min(size, (chunk + 1) * Chunk);
            for (std::size_t rank = chunk * Chunk; rank < end; ++rank) {
                std::atomic_ref<Word> mark(marks[rank]);
                Word word = mark.load(std::memory_order_relaxed);
                const Word high = static_cast<Word>((word >> 1) & lowBits);
                const Word matching = static_cast<Word>(high & ~(word ^ parity) & lowBits);
                if (matching == 0)
                    continue;
                index_.unrank(rank, cells);
                std::uint32_t occupied = 0;
                for (int i = 0; i < k; ++i)
                    occupied |= 1u << cells[i];
                const std::uint32_t free = full & ~occupied;
                std::uint32_t empties = 0;
                std::uint32_t open = 0;
                int slot = 0;
                for (std::uint32_t rest = free; rest != 0; rest &= rest - 1, ++slot) {
                    const std::uint32_t cell = rest & (0u - rest);
                    const unsigned code = (word >> (2 * slot)) & 3u;
                    if (code == frontier)
                        empties |= cell;
                    if (code != Done)
                        open |= cell;
                }
                // The empty cell wanders among the other tiles for free: everything it reaches is this depth too.
                for (std::uint32_t grown = (empties | spread(empties)) & open; grown != empties;
                     grown = (empties | spread(empties)) & open)
                    empties = grown;
                Word doneMask = 0;
                Word doneBits = 0;
                slot = 0;
                for (std::uint32_t rest = free; rest != 0; rest &= rest - 1, ++slot) {
                    if (empties & rest & (0u - rest)) {
                        doneMask = static_cast<Word>(doneMask | (Word{3} << (2 * slot)));
                        doneBits = static_cast<Word>(doneBits | (Word{Done} << (2 * slot)));
                    }
                }
                // Only this thread searches from this placement; others may only mark its unseen cells reached.
                while (!mark.compare_exchange_weak(word, static_cast<Word>((word & ~doneMask) | doneBits),
                                                   std::memory_order_relaxed)) {
                }
                any = true;
                const bool first = ((word & ~(word >> 1)) & lowBits) == 0;
                // Breadth first, the first depth a placement is searched from is its moves.
                if (first) {
                    int manhattan = 0;
                    for (int i = 0; i < k; ++i)
                        manhattan += distance_[i][cells[i]];
                    const int extra = std::min((depth - manhattan) / 2, MaxExtra);
                    table_[rank >> 1] = static_cast<std::uint8_t>(table_[rank >> 1] | (extra << ((rank & 1) * 4)));
                    ++newlyFilled;
                }
                for (int i = 0; i < k; ++i) {
                    const std::uint8_t from = cells[i];
                    for (std::uint32_t to = neighbours[from] & empties; to != 0; to &= to - 1) {
                        const int target = __builtin_ctz(to);
                        cells[i] = static_cast<std::uint8_t>(target);
                        // The tile's old cell is where the empty cell stands now.
                        const std::uint32_t freeThere = (free | (1u << from)) & ~(1u << target);
                        const std::size_t there = index_.rank(cells);
                        __builtin_prefetch(&marks[there]);
                        pending[pendingCount++] = {there, popcount(freeThere & ((1u << from) - 1))};
                    }
                    cells[i] = from;
                }
                if (pendingCount > PendingLimit)
                    markReached();
            }
            markReached();
            if (filled) {
                filled->fetch_add(newlyFilled, std::memory_order_relaxed);
                newlyFilled = 0;
            }
        }
        if (any)
            reached.store(true);
    };

    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MaxBuildThreads);
    for (int depth = 0;; ++depth) {
        std::atomic<std::size_t> nextChunk{0};
        std::atomic<bool> reached{false};
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(searchDepth, depth, std::ref(nextChunk), std::ref(reached));
            } catch (const std::system_error&) {
                break;
            }
        }
        searchDepth(depth, nextChunk, reached);
        for (std::thread& helper : helpers)
            helper.join();
        if (stopped.load())
            return false;
        if (!reached.load())
            return true;
    }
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
