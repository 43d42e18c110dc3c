/*
 * Builds a level's race in the shared game state and rides it in a loop without a window or
 * messages. Each pass first checks for the finish, then reads the bike, turns the autopilot's
 * decision into entries of the key table, and moves the world one frame. The keys must be set
 * before the move, which is the step that acts on them.
 */
#include "tools/replay/AutopilotRide.h"

#include "game/GameRandom.h"
#include "game/form/Shell.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"
#include "game/race/Track.h"
#include "platform/VirtualKeys.h"
#include "tools/replay/Autopilot.h"

namespace
{
void SetKey(int key, bool held)
{
    const auto k = static_cast<size_t>(key);
    if (held)
        Shell.KeyHeld[k] = 1;
    else if (Shell.KeyHeld[k] != 0)
    {
        // As a key-up message leaves the tables.
        Shell.KeyHeld[k] = 0;
        // Set only when the key was held until now, so a key that stays up does not count as
        // released in every frame.
        Shell.KeyReleased[k] = 1;
    }
}
} // namespace

TAutopilotRideResult RideLevelWithAutopilot(TTavixSprite& engine, int32_t level, uint64_t seed,
                                            const TAutopilotRideOptions& options)
{
    SetGameStartValues();
    // The rules build up level by level: level 3 applies those of 2 and then 3, while level 1
    // keeps the start values.
    for (int32_t n = 2; n <= level; ++n)
        ApplyLevelRules(Difficulty, n);
    Progress.Level = level;
    Randomize(seed);
    Race.Engine = &engine;
    BuildRace(engine);
    TPlayer& bike = *Race.Player;
    bike.ControlsEnabled = true;
    Shell.CurrentScreen = scrRace;
    // The finish line lies at the bottom of this piece; its route point is the last to count.
    const int32_t finishPoint = Track.PieceCount - 6;
    // Counted at 90 frames a second: 2 minutes 30 seconds give 150 * 90 = 13500 frames.
    const int allowance = (Difficulty.TimeLimitMinutes * 60 + Difficulty.TimeLimitSeconds) * 90;
    TAutopilotMemory memory;
    TAutopilotRideResult result;
    for (int frame = 1; frame <= allowance; ++frame)
    {
        // Crossing the finish line takes the controls away; the route point beyond it counts too.
        if (Race.RaceFinished || bike.NextRoutePoint > finishPoint)
        {
            result.Frames = frame;
            break;
        }
        TAutopilotBike seen;
        if (!ReadAutopilotBike(seen))
        {
            // The finish was ruled out above, so missing controls here mean a fall.
            result.Fell = true;
            break;
        }
        const TAutopilotKeys keys =
            DecideAutopilotKeys(seen, Route, RaceTables.LaneTable, ReadAutopilotObstacles(), &memory);
        SetKey(VK_UP, keys.Up);
        SetKey(VK_DOWN, keys.Down);
        SetKey(VK_LEFT, keys.Left);
        SetKey(VK_RIGHT, keys.Right);
        SetKey(VK_CONTROL, options.Fire);
        if (options.Opponents)
            SpawnTick();
        engine.ClearDead();
        engine.Move(0);
        ScrollRoutePoints();
        if (Race.PlayerCrashed)
        {
            result.Fell = true;
            break;
        }
    }
    // Frames are counted from 1, so 0 means that the finish was not seen.
    result.TimedOut = result.Frames == 0 && !result.Fell;
    result.Kills = Race.Kills;
    result.Score = Progress.Score;
    return result;
}
