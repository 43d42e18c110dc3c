#pragma once

#include <cstdint>

// The one random generator of the game. Game logic draws only from here, so a seeded run
// is repeated exactly.
void Randomize(uint64_t seed);
// A uniformly drawn integer 0..n-1; 0 when n <= 0.
int32_t Random(int32_t n);
// A uniformly drawn number in [0, 1).
double RandomFloat();
