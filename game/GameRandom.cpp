/*
 * Produces random numbers from a four-word state that can be seeded, saved and put back. Random
 * and RandomFloat each scale one 32-bit result of Next, which also advances the state. The free
 * functions share a single stream, so the same state repeats the same numbers only if the calls
 * come in the same order.
 */
#include "game/GameRandom.h"

#include <cstddef>

namespace
{
TRandomStream& OneGenerator()
{
    static TRandomStream generator;
    return generator;
}

uint32_t Rotl(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

uint64_t SplitMix(uint64_t& x)
{
    // Advances the caller's x, so a second call gives a different value.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

uint32_t TRandomStream::Next()
{
    uint32_t* s = S.data();
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    // Taken before the XORs below change s[1].
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

void TRandomStream::Seed(uint64_t seed)
{
    const uint64_t a = SplitMix(seed);
    const uint64_t b = SplitMix(seed);
    S[0] = static_cast<uint32_t>(a);
    S[1] = static_cast<uint32_t>(a >> 32);
    S[2] = static_cast<uint32_t>(b);
    S[3] = static_cast<uint32_t>(b >> 32);
    if ((S[0] | S[1] | S[2] | S[3]) == 0)
        S[0] = 1;
}

int32_t TRandomStream::Random(int32_t n)
{
    // Returns before Next, so an empty range uses up no draw.
    if (n <= 0)
        return 0;
    // Multiply-shift keeps the draw uniform enough and, unlike a modulo, cheap.
    return static_cast<int32_t>((static_cast<uint64_t>(Next()) * static_cast<uint64_t>(n)) >> 32);
}

double TRandomStream::RandomFloat()
{
    // Next is at most 4294967295, so the result stays below 1.
    return static_cast<double>(Next()) / 4294967296.0;
}

void TRandomStream::SetState(const TRandomState& state)
{
    S = state;
    // xoshiro never leaves the all-zero state; a damaged replay must not put it there.
    if ((S[0] | S[1] | S[2] | S[3]) == 0)
        S[0] = 1;
}

void Randomize(uint64_t seed)
{
    OneGenerator().Seed(seed);
}

int32_t Random(int32_t n)
{
    return OneGenerator().Random(n);
}

double RandomFloat()
{
    return OneGenerator().RandomFloat();
}

TRandomState GetRandomState()
{
    return OneGenerator().State();
}

void SetRandomState(const TRandomState& state)
{
    OneGenerator().SetState(state);
}
