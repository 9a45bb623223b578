// The frame every cached table file shares: a magic and version, the board and its tiles, the table's size, and
// an FNV-1a checksum after the table, little-endian throughout.
#pragma once

#include "core/checksum.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zertanki::tablefile {

inline void put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A little-endian number of `bytes` bytes at `at`, as put() writes it.
inline std::uint64_t get(const std::uint8_t* in, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

// What a table file starts with; a file read back is trusted only when it starts with exactly this.
inline std::string header(const char (&magic)[8], std::uint32_t version, int cols, int rows,
                          const std::vector<std::uint8_t>& tiles, std::size_t size)
{
    std::string out(magic, sizeof magic);
    put(out, version, 4);
    put(out, static_cast<std::uint64_t>(cols), 1);
    put(out, static_cast<std::uint64_t>(rows), 1);
    put(out, tiles.size(), 1);
    out.append(tiles.begin(), tiles.end());
    put(out, size, 8);
    return out;
}

inline std::uint64_t checksum(const char* data, std::size_t size)
{
    Fnv1a hash;
    hash.add(data, size);
    return hash.value();
}

} // namespace zertanki::tablefile
