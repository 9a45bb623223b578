// A 64-bit FNV-1a hash, fed a byte at a time or a block at a time: the checksum of the solver's table files and
// the key the results file's entries are compared by.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zertanki {

class Fnv1a {
public:
    void add(unsigned char byte)
    {
        hash_ ^= byte;
        hash_ *= 1099511628211ull;
    }
    void add(const char* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
            add(static_cast<unsigned char>(data[i]));
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

} // namespace zertanki
