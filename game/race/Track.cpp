/*
 * Plans the road of a race as a row of piece kinds, builds the race's objects along it, and makes
 * the random choices of opponents and bonuses. BuildRace comes first: it fills the shared Track,
 * Route, Race and Clock state, in steps that rely on their order. Kinds become positions by adding
 * up centre shifts in x and 300 pixels a piece upwards in y, so route points, finish line and
 * placed pieces must start from the same RoadX and RoadY. Afterwards SpawnTick counts calls, and
 * SpawnOpponent joins a free slot, a free line and a route point into a car.
 */
#include "game/race/Track.h"

#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/Bonus.h"
#include "game/race/DailyRoad.h"
#include "game/race/EnemyCar.h"
#include "game/race/EnemyLines.h"
#include "game/race/FinishLine.h"
#include "game/race/Hud.h"
#include "game/race/RaceState.h"
#include "game/race/Road.h"

#include <algorithm>

namespace
{
constexpr double kBikeStartX = 396;
constexpr double kBikeStartY = 460;

// How far the road's centre moves sideways from a piece's bottom edge to its top; equal widths
// give 0, a larger Right moves it right.
double CentreShift(int32_t kind)
{
    const TPieceWidth& widths = RaceTables.PieceWidths[static_cast<size_t>(kind)];
    return widths.Right - widths.Left;
}

uint8_t KindAt(int32_t piece)
{
    return Track.PieceKinds[static_cast<size_t>(piece)];
}
} // namespace

void BuildRace(TTavixSprite& engine)
{
    Race.Engine = &engine;

    new TPanel(&engine, 451, 471, 0);
    new TPanel(&engine, 560, 471, 1);

    Race.Kills = 0;
    InitLaneTable();
    Race.OpponentAlive.fill(0);

    Track.RoadX = 400;
    Track.RoadY = 410;

    Clock.ClockHundredths = Difficulty.TimeLimitHundredths;
    Clock.ClockMinutes = Difficulty.TimeLimitMinutes;
    Clock.ClockSeconds = Difficulty.TimeLimitSeconds;
    Clock.TimeLimitUnits = Difficulty.TimeLimitHundredths + Difficulty.TimeLimitSeconds * 1000 +
                           Difficulty.TimeLimitMinutes * 60000;

    Race.Player = new TPlayer(&engine, kBikeStartX, kBikeStartY, "player", -90);
    Race.Player->HealthBar = new TBar(&engine, 677, 574);
    Race.Player->FuelBar = new TFuelBar(&engine, 683, 488);

    Race.OpponentCount = 0;

    RoadGenerator.StartLevel(Progress.Level);
    // FinishPieces reads the PieceCount that GeneratePieces leaves and raises it by 21, and
    // FinishPlan takes the raised count, so these calls cannot be swapped.
    GeneratePieces();
    FinishPieces();
    RoadGenerator.FinishPlan(Track.PieceKinds.data(), Track.PieceCount);
    InitPieceWidths();

    Track.PieceIndex = 0;
    // Fourteen straight pieces, with bottom edges from y = -490 to 3410, surround the start. The
    // planned road joins on one piece above the topmost, at 410 - 1200 = -790.
    for (int32_t i = -3; i <= 10; ++i)
    {
        new TRoadPart(&engine, static_cast<float>(Track.RoadX), static_cast<float>(Track.RoadY + 300 * i), 0,
                      false);
    }

    Track.RoadY -= 1200;

    // BuildRoutePoints takes RoadX and RoadY as the foot of piece 0, so it must run before the
    // loop below moves them up the road.
    BuildRoutePoints();
    CreateFinishLine(engine);

    for (int32_t i = 0; i <= 4; ++i)
    {
        new TRoadPart(&engine, static_cast<float>(Track.RoadX), static_cast<float>(Track.RoadY), KindAt(i),
                      false);
        Track.RoadY -= 300;
        Track.RoadX += CentreShift(KindAt(i));
        Track.PieceIndex += 1;
    }

    // RoadX and RoadY stay at the foot of piece 5, the last one placed, while PieceIndex ends at
    // 6, the next piece of the plan.
    Race.LastRoadPart = new TRoadPart(&engine, static_cast<float>(Track.RoadX),
                                      static_cast<float>(Track.RoadY), KindAt(5), false);
    Track.PieceIndex += 1;

    TPlayer& bike = *Race.Player;
    new TSpeedArrow(&engine, 627, 509, bike.MaxSpeed, bike.MaxReverseSpeed);
    new TRadarArrow(&engine, 627, 575);
    new TFuelLamp(&engine, 794, 494);
    new TPanelWeapones(&engine, 487, 511);
    new TPanelShield(&engine, 509, 532);

    Race.RaceFinished = false;
    Race.SpawnCounter = 0;
    Race.SpawnInterval = 200;

    Race.EnemyLines = new TEnemyLines(&engine, 400, 0);
}

void SpawnTick()
{
    if (Race.SpawnCounter == Race.SpawnInterval)
    {
        if (Race.OpponentCount < Difficulty.MaxEnemies && Race.Player->ControlsEnabled)
        {
            SpawnOpponent();
        }
        // The counter restarts even when no opponent was allowed, so a refused chance waits a
        // whole interval.
        Race.SpawnCounter = 0;
    }
    Race.SpawnCounter += 1;
}

// Gives up quietly when there is no free slot or line. The kind is drawn only after both searches
// succeed, so a failed attempt uses up no random number.
void SpawnOpponent()
{
    int32_t slot = 0;
    while (slot < kOpponentSlots && Race.OpponentAlive[static_cast<size_t>(slot)] != 0)
    {
        slot += 1;
    }
    if (slot == kOpponentSlots)
    {
        return;
    }
    TEnemyLines& lines = *Race.EnemyLines;
    int32_t line = 0;
    // Only a free line above the top of the screen takes a new opponent, so none appears in sight.
    while (line < kEnemyLineCount && !(lines.Lines[static_cast<size_t>(line)] < 0 &&
                                       lines.LineOccupancy[static_cast<size_t>(line)] == 0))
    {
        line += 1;
    }
    if (line == kEnemyLineCount)
    {
        return;
    }
    const double lineY = lines.Lines[static_cast<size_t>(line)];
    const int32_t k = NearestRoutePointByY(lineY);
    const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(k)];
    const int32_t kind = Random(kEnemyKindCount);
    // Pointer and alive flag belong together: the bike's shots follow the pointer wherever the
    // flag is not 0.
    Race.Opponents[static_cast<size_t>(slot)] =
        new TEnemyCar(Race.Engine, point.X, lineY, kind, "enemy", slot, -90, k + 2, line, point.PieceKind);
    Race.OpponentAlive[static_cast<size_t>(slot)] = 1;
    lines.LineOccupancy[static_cast<size_t>(line)] += 1;
}

// The values on the seams belong to no category. With limits 300, 600 and 900, trucks take 1 to
// 300, cars 302 to 599, armed cars 601 to 899 and police 901 to 1000, while 0, 301, 600 and 900
// give kCategoryNone.
int32_t EnemyCategory(int32_t r)
{
    const TDifficulty& d = Difficulty;
    if (r >= 1 && r <= d.EnemyKindLimit1)
    {
        return kCategoryTruck;
    }
    if (r > d.EnemyKindLimit1 + 1 && r < d.EnemyKindLimit2)
    {
        return kCategoryCar;
    }
    if (r >= d.EnemyKindLimit2 + 1 && r < d.EnemyKindLimit3)
    {
        return kCategoryArmedCar;
    }
    if (r >= d.EnemyKindLimit3 + 1 && r <= 1000)
    {
        return kCategoryPolice;
    }
    return kCategoryNone;
}

TEnemyChoice ChooseEnemyKind(int32_t spawnerKind)
{
    const TDifficulty& d = Difficulty;
    // Stays as it is when the draw falls in no category: the spawner's own kind with pattern 0.
    TEnemyChoice choice{spawnerKind, 0};
    // Without police the draw is limited to EnemyKindLimit3, which keeps it below the police band.
    switch (EnemyCategory(Random(d.PoliceRange != 0 ? 1000 : d.EnemyKindLimit3)))
    {
    case kCategoryTruck:
        choice.Pattern = Random(d.EnemyStyleRange0);
        choice.Kind = kTruck;
        break;
    case kCategoryCar:
        choice.Kind = Random(d.EnemyTypeRange1);
        choice.Pattern = Random(d.EnemyStyleRange1);
        break;
    case kCategoryArmedCar:
        choice.Kind = Random(d.EnemyTypeRange2);
        choice.Pattern = kArmedPattern;
        break;
    case kCategoryPolice:
        choice.Pattern = Random(d.PoliceRange);
        choice.Kind = kPolice;
        break;
    default:
        break;
    }
    return choice;
}

int32_t ChooseCarriedBonus()
{
    bool common = true;
    if (Difficulty.BonusLevel != 0)
    {
        const int32_t r = Random(1000);
        // BonusRareChance is really the share of common bonuses: at 800, a draw of 1 to 800 stays
        // common and one of 801 or more gives a weapon. At level 0 this draw is skipped.
        common = r >= 1 && r <= Difficulty.BonusRareChance;
    }
    if (common)
    {
        // The limits are cumulative: 600 is past 470 but not 710, so it gives time; only draws
        // above 990 give a life.
        const int32_t r = Random(1000);
        if (r <= 250)
        {
            return kBonusMoney;
        }
        if (r <= 470)
        {
            return kBonusRepair;
        }
        if (r <= 710)
        {
            return kBonusTime;
        }
        if (r <= 990)
        {
            return kBonusShield;
        }
        return kBonusLife;
    }
    // Drawn even at level 1, where the result is fixed, so the number of draws is the same at
    // every weapon level.
    const int32_t r = Random(200);
    switch (Difficulty.BonusLevel)
    {
    case 1:
        return kBonusShotgun;
    case 2:
        return r <= 100 ? kBonusShotgun : kBonusRifle;
    default:
        return r <= 60 ? kBonusShotgun : r <= 120 ? kBonusRifle : kBonusBazooka;
    }
}

// Fills kinds 0 to TrackLength inclusive. Kinds 3 and 5 open the road to width 1 or 2, 4 and 6
// close it again, and the plain pieces between carry the width itself as their kind.
void GeneratePieces()
{
    int32_t roadWidth = 0;
    int32_t inSection = 0;
    int32_t sectionLength = 0;
    for (int32_t j = 0; j <= Difficulty.TrackLength; ++j)
    {
        uint8_t& kind = Track.PieceKinds[static_cast<size_t>(j)];
        if (inSection == sectionLength)
        {
            if (roadWidth == 0)
            {
                roadWidth = RoadRandom(2) + 1;
                // The first stretch widens without a barrier nose: a split there put its nose on
                // the bike's starting line. The draw is still made, so the rest of the plan comes
                // from the same numbers.
                if (j == 0)
                {
                    roadWidth = 1;
                }
                kind = roadWidth == 1 ? 3 : 5;
            }
            else
            {
                kind = roadWidth == 1 ? 4 : 6;
                roadWidth = 0;
            }
            inSection = 0;
            // The length counts the opening or closing piece too: with SegmentMin 3, SegmentMax 6
            // and a draw of 1 it is 6, one such piece and five plain ones.
            sectionLength =
                RoadRandom(Difficulty.SegmentMax - Difficulty.SegmentMin) + Difficulty.SegmentMin + 2;
            // ... and narrows only after it, however short the level's sections are.
            if (j == 0)
            {
                sectionLength = std::max(sectionLength, kFirstStretchPieces);
            }
        }
        else
        {
            kind = static_cast<uint8_t>(roadWidth);
        }
        inSection += 1;
    }
    Track.PieceCount = Difficulty.TrackLength;
}

// Closes a road that is still wide and adds twenty straight pieces. PieceCount is the index of the
// last piece, before and after, so PieceKinds needs room for PieceCount + 1 entries.
void FinishPieces()
{
    const uint8_t last = KindAt(Track.PieceCount);
    uint8_t closing = 0;
    if (last == 1 || last == 3)
    {
        closing = 4;
    }
    else if (last == 2 || last == 5)
    {
        closing = 6;
    }
    Track.PieceKinds[static_cast<size_t>(Track.PieceCount + 1)] = closing;
    for (int32_t j = Track.PieceCount + 2; j <= Track.PieceCount + 21; ++j)
    {
        Track.PieceKinds[static_cast<size_t>(j)] = 0;
    }
    Track.PieceCount += 21;
}

// Point i + 1 lies in the middle of piece i, hence the 150 pixels and the half shift: with RoadY
// at -790, points 1 and 2 are at y = -940 and -1240. Entry 0 is not written.
void BuildRoutePoints()
{
    double x = Track.RoadX;
    double y = Track.RoadY - 150;
    for (int32_t i = 0; i <= Track.PieceCount - 1; ++i)
    {
        const int32_t kind = KindAt(i);
        Route.RoutePoints[static_cast<size_t>(i + 1)] = {x + CentreShift(kind) / 2, y, i + 1, kind};
        x += CentreShift(kind);
        y -= 300;
    }
    // Eight more points run straight on past the plan. RoutePointCount is the highest index
    // written, not the number of points.
    for (int32_t i = 0; i <= 7; ++i)
    {
        const int32_t index = Track.PieceCount + 1 + i;
        Route.RoutePoints[static_cast<size_t>(index)] = {x, y, index, 0};
        y -= 300;
    }
    Route.RoutePointCount = Track.PieceCount + 8;
}

// The height works out as RoadY - 300 * (PieceCount - 7), the foot of piece PieceCount - 7: with
// RoadY -790 and PieceCount 121 that is -34990. Valid only while RoadX and RoadY are still at
// piece 0.
TFinishLinePlace FinishLineCentre()
{
    double x = Track.RoadX;
    double y = Track.RoadY - 150;
    if (Track.PieceCount >= 10)
    {
        for (int32_t i = 0; i <= Track.PieceCount - 10; ++i)
        {
            x += CentreShift(KindAt(i));
            y -= 300;
        }
    }
    return {x, y - 450};
}
