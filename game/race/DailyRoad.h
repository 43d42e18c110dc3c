#pragma once

#include "game/GameRandom.h"
#include "game/race/DayText.h"

#include <cstdint>
#include <optional>
#include <string>

class TSprite;

// What a road digest folds in for each thing a piece lays.
constexpr int32_t kLaidWall = 1;
constexpr int32_t kLaidTree = 2;
constexpr int32_t kLaidHazard = 3;

// The generator the road is laid from: the track plan, the pieces' kinds, their walls, trees,
// hazards and the bonuses laid with them. In a classic game it is the one generator itself, so
// a classic game draws exactly what it always drew. On today's road it is a generator of its
// own, started again from the day, the level and the piece's number for the plan and for every
// piece, so the road of a day is the same for every rider whatever else happens in the race
// (the traffic, shots and effects keep drawing from the one generator).
class TRoadGenerator final
{
public:
    // A classic game: every road draw is a draw of the one generator.
    void PlayClassic();
    // Today's road of a day (days since 1970-01-01, UTC).
    void PlayDay(int32_t day);
    bool Daily() const { return DailyMode; }
    int32_t Day() const { return DayNumber; }

    // A new race's road: the plan's draws begin, nothing is laid yet.
    void StartLevel(int32_t level);
    // The plan is made; its checksum is taken over the kinds 0..count.
    void FinishPlan(const uint8_t* kinds, int32_t count);
    // A road piece begins at its bottom centre x, y: the draws of its walls, trees and hazards
    // follow, and what it lays is measured from there.
    void StartPiece(int32_t kind, double x, double y);
    // Folds one thing the current piece laid into the digest, by its place within the piece.
    void Note(int32_t what, const TSprite& sprite);

    int32_t Random(int32_t n);

    // The level's plan checksum, the pieces laid so far in the level and the checksum of
    // everything they laid.
    uint32_t PlanDigest() const { return Plan; }
    int32_t Laid() const { return LaidCount; }
    uint32_t LaidDigest() const { return Digest; }

private:
    void Fold(int64_t value);
    void Reseed(int32_t piece);

    bool DailyMode = false;
    int32_t DayNumber = 0;
    int32_t Level = 1;
    TRandomStream Stream;
    uint32_t Plan = 0;
    int32_t LaidCount = 0;
    uint32_t Digest = 0;
    double OriginX = 0;
    double OriginY = 0;
};

extern TRoadGenerator RoadGenerator;

// A draw for the road: Random(n) of whichever generator lays today's road.
inline int32_t RoadRandom(int32_t n)
{
    return RoadGenerator.Random(n);
}
