// The shuffle's random walk and the generator it draws from.
#include "shuffle.h"

#include "board.h"

#include <chrono>

namespace zertanki {
namespace {

constexpr int DirectionsPerDraw = 16;

} // namespace

std::mt19937& randomGenerator()
{
    static std::mt19937 generator;
    return generator;
}

void seedRandom()
{
    std::random_device device;
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq seq{device(), device(), static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    randomGenerator().seed(seq);
}

void seedRandom(std::uint32_t seed)
{
    randomGenerator().seed(seed);
}

int shuffleSteps()
{
    return cellCount() * 100;
}

void Shuffle()
{
    const int cols = Cols;
    const int rows = Rows;
    // The empty cell's column and row are followed step by step: no division in the loop.
    int column = cols - 1;
    int row = rows - 1;
    std::uint32_t directions = 0;
    int directionsLeft = 0;
    for (int step = shuffleSteps(); step > 0; --step) {
        // One 32-bit draw yields sixteen uniform directions 0..3.
        if (directionsLeft == 0) {
            directions = static_cast<std::uint32_t>(randomGenerator()());
            directionsLeft = DirectionsPerDraw;
        }
        const unsigned direction = directions & 3u;
        directions >>= 2;
        --directionsLeft;

        // Branch-free steps: a random direction would defeat the branch predictor at every step.
        static constexpr int ColumnStep[4] = {1, 0, -1, 0};
        static constexpr int RowStep[4] = {0, -1, 0, 1};
        int toColumn = column + ColumnStep[direction];
        toColumn = toColumn < 0 || toColumn >= cols ? column - ColumnStep[direction] : toColumn;
        int toRow = row + RowStep[direction];
        toRow = toRow < 0 || toRow >= rows ? row - RowStep[direction] : toRow;
        // The candidate is always next to the empty cell, so the tile there slides into it.
        SwapCells(static_cast<std::int16_t>(toRow * cols + toColumn), static_cast<std::int16_t>(row * cols + column));
        column = toColumn;
        row = toRow;
    }
}

} // namespace zertanki
