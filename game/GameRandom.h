#pragma once

#include <array>
#include <cstdint>

// The generator's whole state: a replay records it when a game starts and sets it again to re-run
// the game.
using TRandomState = std::array<uint32_t, 4>;

// A xoshiro128** generator with a splitmix64 seeding: small, fast and identical on every
// platform. The game's one generator is one of these; today's road lays its road from others.
class TRandomStream final
{
public:
    TRandomStream() = default;
    explicit TRandomStream(uint64_t seed) { Seed(seed); }
    void Seed(uint64_t seed);
    // A uniformly drawn integer 0..n-1; 0 when n <= 0.
    int32_t Random(int32_t n);
    // A uniformly drawn number in [0, 1).
    double RandomFloat();
    TRandomState State() const { return S; }
    void SetState(const TRandomState& state);

private:
    uint32_t Next();
    TRandomState S{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x3C6EF372u};
};

// The one random generator of the game. Game logic draws only from here (and the road of today's
// road from its own, see DailyRoad.h), so a seeded run is repeated exactly.
void Randomize(uint64_t seed);
// A uniformly drawn integer 0..n-1; 0 when n <= 0.
int32_t Random(int32_t n);
// A uniformly drawn number in [0, 1).
double RandomFloat();

TRandomState GetRandomState();
void SetRandomState(const TRandomState& state);
