// The shuffle: a random walk of the empty cell from the solved order.
#pragma once

#include <cstdint>
#include <random>

namespace zertanki {

// The one generator the game draws its shuffles from.
std::mt19937& RandomGenerator();

// Seeds the generator from the system's entropy and the clock, so every run differs.
void SeedRandom();

// Seeds the generator with a fixed value, for reproducible walks.
void SeedRandom(std::uint32_t seed);

// Number of steps one shuffle takes on the current layout.
int ShuffleSteps();

// Walks the empty cell ShuffleSteps() random legal steps, each direction uniform among four; a direction off the
// board falls back to the opposite neighbour. Draws one number from RandomGenerator() per sixteen steps.
// Precondition: Board is in solved order.
void Shuffle();

} // namespace zertanki
