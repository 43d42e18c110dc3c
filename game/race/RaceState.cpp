/*
 * Holds the global state that a game and its races share, with the operations that keep it
 * consistent. A new game resets progress and difficulty, then ApplyLevelRules raises the
 * difficulty one level at a time. During a race ScrollRoutePoints follows the bike's movement of
 * the frame, while ShiftWorld makes a sudden correction to route and sprites together, as a wall
 * bounce does. Sounds and pictures go through a hook and an image list that may be unset, and are
 * then skipped.
 */
#include "game/race/RaceState.h"

#include "engine/TavixImageList.h"
#include "engine/TavixSprite.h"
#include "game/race/Bike.h"
#include "game/race/Bonus.h"
#include "game/race/Effects.h"
#include "game/race/EnemyCar.h"
#include "game/race/EnemyLines.h"
#include "game/race/FinishLine.h"
#include "game/race/Road.h"

#include <algorithm>
#include <cmath>

TGameProgress Progress;
TRaceObjects Race;
TRaceClock Clock;
TDifficulty Difficulty;
TTrackPlan Track;
TRoute Route;
TRaceTables RaceTables;
TTavixImageList* RaceImageList = nullptr;
std::function<void()> StopRaceClock;
std::function<void(const std::string& name, bool once)> PlayRaceSoundHook;

void SetGameStartValues()
{
    Progress = TGameProgress{};
    Difficulty = TDifficulty{};
}

void SetGameStartValues(int32_t startLevel)
{
    SetGameStartValues();
    // Each rule builds on the values the last level left, so no level can be skipped; a start
    // level of 1 or less runs none and keeps the defaults.
    for (int32_t level = 2; level <= startLevel; ++level)
    {
        Progress.Level = level;
        ApplyLevelRules(Difficulty, level);
    }
    Progress.StartLevel = std::max(startLevel, 1);
}

void ApplyLevelRules(TDifficulty& d, int32_t n)
{
    if (d.TrackLength < 250)
    {
        d.TrackLength += 20;
    }
    if (n <= 3 || d.SegmentMin > 1)
    {
        d.SegmentMin -= 1;
    }
    if (n > 3 && d.SegmentMax > 3)
    {
        d.SegmentMax -= 1;
    }
    // From 1:20, level 2 adds 16 for 1:36, levels 3 and 4 give 1:46 and 1:56, and level 5 reaches
    // 66 seconds, which becomes 2:00.
    d.TimeLimitSeconds += n < 3 ? 20 - 2 * n : 10;
    // The seconds above 60 are dropped, not carried into the minute.
    if (d.TimeLimitSeconds > 60)
    {
        d.TimeLimitSeconds = 0;
        d.TimeLimitMinutes += 1;
    }
    // The test comes before the step, so the count passes 12 once: 3, 5, 7, 9, 11, then 13 from
    // level 6 on.
    if (d.MaxEnemies < 12)
    {
        d.MaxEnemies += 2;
    }
    d.EnemyTypeRange1 = n <= 3 ? 3 : n == 4 ? 4 : 5;
    d.EnemyTypeRange2 = n <= 3 ? 2 : n == 4 ? 3 : n == 5 ? 4 : 5;
    d.PoliceRange = n == 2 ? 0 : n <= 6 ? 1 : 2;
    d.EnemyStyleRange1 = n <= 3 ? 3 : 4;
    d.EnemyStyleRange0 = n <= 5 ? 3 : 4;
    if (n >= 2 && n <= 10)
    {
        d.EnemyKindLimit2 -= 40;
    }
    if (n >= 4 && n <= 8)
    {
        d.EnemyKindLimit1 -= 20;
    }
    if (n >= 7 && n <= 11)
    {
        d.EnemyKindLimit3 -= 30;
    }
    // The theme changes on entering levels 4, 7, 10 and so on, going 0, 1, 2 and back to 0.
    if ((n - 1) % 3 == 0)
    {
        d.Theme = (d.Theme + 1) % 3;
    }
    if (d.BonusLevel < 3)
    {
        d.BonusLevel += 1;
    }
    if (d.BonusRareChance > 300)
    {
        d.BonusRareChance -= 50;
    }
    if (d.BonusGroupRange < 8)
    {
        d.BonusGroupRange += 1;
    }
    if (d.BonusPieceChance < 700)
    {
        d.BonusPieceChance += 30;
    }
}

void InitLaneTable()
{
    RaceTables.LaneTable = kLaneTable;
}

// Must run before the first road piece is built, since TRoadPart takes its left edge from this
// table.
void InitPieceWidths()
{
    RaceTables.PieceWidths = kPieceWidths;
}

namespace
{
// A new kind of scenery must be added here or ShiftWorld leaves it behind. A sprite that a car
// carries must not be, or it would move twice.
bool IsWorldSprite(TSprite* sprite)
{
    return dynamic_cast<TRoadRock*>(sprite) != nullptr || dynamic_cast<TRoadBack*>(sprite) != nullptr ||
           dynamic_cast<TRoadPart*>(sprite) != nullptr || dynamic_cast<TRoadPaint*>(sprite) != nullptr ||
           dynamic_cast<TBonus*>(sprite) != nullptr || dynamic_cast<TFinishLine*>(sprite) != nullptr ||
           dynamic_cast<TEnemyLines*>(sprite) != nullptr || dynamic_cast<TSplitSign*>(sprite) != nullptr;
}
} // namespace

void ShiftWorld(double dx, double dy)
{
    for (int32_t k = 1; k <= Route.RoutePointCount; ++k)
    {
        Route.RoutePoints[k].X += dx;
        Route.RoutePoints[k].Y += dy;
    }
    // The route has already moved by now, so it can be shifted without an engine.
    if (Race.Engine == nullptr)
    {
        return;
    }
    const auto shift = [dx, dy](TSprite* sprite)
    {
        if (sprite == nullptr)
        {
            return;
        }
        sprite->SetX(static_cast<float>(sprite->X + dx));
        sprite->SetY(static_cast<float>(sprite->Y + dy));
    };
    for (TSprite* sprite : Race.Engine->SpriteList())
    {
        if (IsWorldSprite(sprite))
        {
            shift(sprite);
        }
        // Opponents and wrecks drive on the road: they go with it, and so does everything they
        // carry, or a car would end on the grass or beside the bike put back on the road.
        if (auto* car = dynamic_cast<TEnemyCar*>(sprite))
        {
            shift(car);
            for (TSprite* companion :
                 {static_cast<TSprite*>(car->TargetMarker), static_cast<TSprite*>(car->HeadingMarker),
                  static_cast<TSprite*>(car->DirectionMarker), static_cast<TSprite*>(car->FrontProbe),
                  static_cast<TSprite*>(car->RearProbe), static_cast<TSprite*>(car->Flame),
                  static_cast<TSprite*>(car->BonusImage), static_cast<TSprite*>(car->PoliceLights[0]),
                  static_cast<TSprite*>(car->PoliceLights[1])})
            {
                shift(companion);
            }
            // Corners and sensors hold screen positions of their own, so moving the car's sprite
            // does not move them.
            for (TCarCorner& corner : car->Corners)
            {
                corner.X += dx;
                corner.Y += dy;
            }
            for (TSensor& sensor : car->Sensors)
            {
                sensor.X += dx;
                sensor.Y += dy;
            }
        }
    }
}

// Needs a bike, and must run once a frame to stay level with the road. Shift is added before push,
// as the road sprites do it.
void ScrollRoutePoints()
{
    const TPlayer& bike = *Race.Player;
    for (int32_t k = 1; k <= Route.RoutePointCount; ++k)
    {
        TRoutePoint& point = Route.RoutePoints[k];
        point.X += bike.ShiftX;
        point.Y += bike.ShiftY;
        point.X += bike.PushX;
        point.Y += bike.PushY;
    }
}

int32_t NearestRoutePointByY(double y)
{
    if (Route.RoutePointCount < 3)
    {
        return 1;
    }
    // The last point is left out: with points at Y 900, 600, 300 and 0, a Y of 20 gives point 3,
    // not 4.
    int32_t best = 1;
    double bestDistance = std::fabs(Route.RoutePoints[1].Y - y);
    for (int32_t k = 2; k <= Route.RoutePointCount - 1; ++k)
    {
        const double distance = std::fabs(Route.RoutePoints[k].Y - y);
        if (distance < bestDistance)
        {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

void ThrowRiderOff(int32_t cause)
{
    // The flag is tested before it is set below, so a wall hit followed by a car hit stays fcWall
    // until ClearFall.
    if (!Race.PlayerCrashed)
    {
        Race.FallCause = cause;
    }
    Race.PlayerCrashed = true;
}

void ClearFall()
{
    Race.PlayerCrashed = false;
    Race.FallCause = fcNone;
}

void PlayRaceSound(const std::string& name)
{
    // Calling an empty std::function throws, hence the test.
    if (PlayRaceSoundHook)
    {
        PlayRaceSoundHook(name, false);
    }
}

void PlayRaceSoundOnce(const std::string& name)
{
    if (PlayRaceSoundHook)
    {
        PlayRaceSoundHook(name, true);
    }
}

bool SetRaceImage(TSprite& sprite, const std::string& name)
{
    TImageListItem* item = RaceImageList != nullptr ? RaceImageList->Find(name) : nullptr;
    // Returns before the sprite is touched, so callers such as TRoadBack set a fallback size
    // first.
    if (item == nullptr)
    {
        return false;
    }
    sprite.SetImage(item);
    sprite.SetWidth(item->TileWidth);
    sprite.SetHeight(item->TileHeight);
    return true;
}
