#include "game/GameRandom.h"

#include <cstddef>

namespace
{
// xoshiro128** with a splitmix64 seeding: small, fast and identical on every platform.
struct TGeneratorState
{
    uint32_t S[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x3C6EF372u};
};

TGeneratorState& State()
{
    static TGeneratorState state;
    return state;
}

uint32_t Rotl(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

uint32_t Next()
{
    uint32_t* s = State().S;
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Randomize(uint64_t seed)
{
    uint32_t* s = State().S;
    const uint64_t a = SplitMix(seed);
    const uint64_t b = SplitMix(seed);
    s[0] = static_cast<uint32_t>(a);
    s[1] = static_cast<uint32_t>(a >> 32);
    s[2] = static_cast<uint32_t>(b);
    s[3] = static_cast<uint32_t>(b >> 32);
    if ((s[0] | s[1] | s[2] | s[3]) == 0)
        s[0] = 1;
}

int32_t Random(int32_t n)
{
    if (n <= 0)
        return 0;
    // Multiply-shift keeps the draw uniform enough and, unlike a modulo, cheap.
    return static_cast<int32_t>((static_cast<uint64_t>(Next()) * static_cast<uint64_t>(n)) >> 32);
}

double RandomFloat()
{
    return static_cast<double>(Next()) / 4294967296.0;
}

TRandomState GetRandomState()
{
    const uint32_t* s = State().S;
    return {s[0], s[1], s[2], s[3]};
}

void SetRandomState(const TRandomState& state)
{
    uint32_t* s = State().S;
    for (std::size_t i = 0; i < 4; ++i)
        s[i] = state[i];
    // xoshiro never leaves the all-zero state; a damaged replay must not put it there.
    if ((s[0] | s[1] | s[2] | s[3]) == 0)
        s[0] = 1;
}
