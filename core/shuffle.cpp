// The shuffle's random walk and the generator it draws from.
#include "shuffle.h"

#include "board.h"

#include <chrono>

namespace zertanki {

std::mt19937& RandomGenerator()
{
    static std::mt19937 generator;
    return generator;
}

void SeedRandom()
{
    std::random_device device;
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seq{device(), device(), static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    RandomGenerator().seed(seq);
}

void SeedRandom(std::uint32_t seed)
{
    RandomGenerator().seed(seed);
}

int ShuffleSteps()
{
    return CellCount() * 100;
}

void Shuffle()
{
    const int cols = Cols;
    const int n = CellCount();
    std::uniform_int_distribution<int> direction(0, 3);
    std::int16_t e = static_cast<std::int16_t>(n - 1);
    for (int step = ShuffleSteps(); step > 0; --step) {
        int p = 0;
        switch (direction(RandomGenerator())) {
        case 0: p = (e % cols == cols - 1) ? e - 1 : e + 1; break;
        case 1: p = (e < cols) ? e + cols : e - cols; break;
        case 2: p = (e % cols == 0) ? e + 1 : e - 1; break;
        default: p = (e > n - cols - 1) ? e - cols : e + cols; break;
        }
        const auto candidate = static_cast<std::int16_t>(p);
        FindEmptyNeighbour(candidate, e);
        SwapCells(candidate, e);
        e = candidate;
    }
}

} // namespace zertanki
