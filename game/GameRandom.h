#pragma once

#include <array>
#include <cstdint>

// The one random generator of the game. Game logic draws only from here, so a seeded run
// is repeated exactly.
void Randomize(uint64_t seed);
// A uniformly drawn integer 0..n-1; 0 when n <= 0.
int32_t Random(int32_t n);
// A uniformly drawn number in [0, 1).
double RandomFloat();

// The generator's whole state: a replay records it when a game starts and sets it again to re-run
// the game.
using TRandomState = std::array<uint32_t, 4>;
TRandomState GetRandomState();
void SetRandomState(const TRandomState& state);
