#include "game/race/DailyRoad.h"

#include "engine/TavixSprite.h"

#include <cmath>

TRoadGenerator RoadGenerator;

namespace
{
constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;
// Keeps a day's road seeds apart from any seed a classic game could be given.
constexpr uint64_t kRoadSalt = 0x524F41440000D41Eull;
// The plan has its own seed beside those of the pieces, which are numbered from 1.
constexpr int32_t kPlanSeed = 0;

// Positions are folded doubled and rounded: every place of the road is a multiple of half a pixel
// from its piece, while the piece itself lies wherever the world has scrolled to.
int64_t HalfPixels(double offset)
{
    return std::llround(offset * 2);
}
} // namespace

void TRoadGenerator::PlayClassic()
{
    DailyMode = false;
    DayNumber = 0;
}

void TRoadGenerator::PlayDay(int32_t day)
{
    DailyMode = true;
    DayNumber = day;
}

void TRoadGenerator::StartLevel(int32_t level)
{
    Level = level;
    Plan = 0;
    LaidCount = 0;
    Digest = kFnvOffset;
    Reseed(kPlanSeed);
}

void TRoadGenerator::FinishPlan(const uint8_t* kinds, int32_t count)
{
    Plan = kFnvOffset;
    for (int32_t i = 0; i <= count; ++i)
        Plan = (Plan ^ kinds[i]) * kFnvPrime;
}

void TRoadGenerator::StartPiece(int32_t kind, double x, double y)
{
    LaidCount += 1;
    OriginX = x;
    OriginY = y;
    Reseed(LaidCount);
    Fold(LaidCount);
    Fold(kind);
}

void TRoadGenerator::Note(int32_t what, const TSprite& sprite)
{
    Fold(what);
    Fold(sprite.Width);
    Fold(sprite.Height);
    Fold(sprite.PatternIndex);
    Fold(HalfPixels(sprite.Angle));
    Fold(HalfPixels(sprite.X + sprite.Width / 2.0 - OriginX));
    Fold(HalfPixels(sprite.Y + sprite.Height / 2.0 - OriginY));
}

int32_t TRoadGenerator::Random(int32_t n)
{
    return DailyMode ? Stream.Random(n) : ::Random(n);
}

void TRoadGenerator::Fold(int64_t value)
{
    auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        Digest = (Digest ^ static_cast<uint32_t>(bits & 0xFF)) * kFnvPrime;
}

void TRoadGenerator::Reseed(int32_t piece)
{
    if (!DailyMode)
        return;
    // One seed per day, level and piece: what a piece lays cannot depend on how many draws any
    // other piece made.
    const uint64_t seed = kRoadSalt ^ (static_cast<uint64_t>(static_cast<uint32_t>(DayNumber)) << 32) ^
                          (static_cast<uint64_t>(static_cast<uint32_t>(Level)) << 16) ^
                          static_cast<uint64_t>(static_cast<uint32_t>(piece));
    Stream.Seed(seed);
}
