// The shuffle: a random walk of the empty cell from the solved order.
#pragma once

#include <cstdint>
#include <random>

namespace zertanki {

// The one generator the game draws its shuffles from.
std::mt19937& randomGenerator();

// Seeds the generator from the system's entropy and the clock, so every run differs.
void seedRandom();

// Seeds the generator with a fixed value, for reproducible walks.
void seedRandom(std::uint32_t seed);

// Number of steps one shuffle takes on the current layout.
int shuffleSteps();

// Walks the empty cell shuffleSteps() random legal steps, each direction uniform among four; a direction off the
// board falls back to the opposite neighbour. Draws one number from randomGenerator() per sixteen steps.
// Precondition: Board is in solved order.
void Shuffle();

} // namespace zertanki
