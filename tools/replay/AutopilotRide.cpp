/*
 * Rides one level without the form: it builds the race, then repeats look, decide, set controls
 * and move until the bike finishes, falls or uses up its time. The autopilot's keys go straight
 * into Race.Controls instead of being posted as messages. The ride works on the game's own shared
 * race state, so two rides cannot overlap.
 */
#include "tools/replay/AutopilotRide.h"

#include "game/Autopilot.h"
#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"
#include "game/race/Track.h"

namespace
{
// As the form's key messages would leave the bike's controls.
void SetAction(TRaceAction action, bool held)
{
    TRaceControls& controls = Race.Controls;
    if (held)
        controls.Held[action] = true;
    else if (controls.Held[action])
    {
        // Released marks the change from held to up, so a key that was not held sets nothing here.
        controls.Held[action] = false;
        controls.Released[action] = true;
    }
}
} // namespace

TAutopilotRideResult RideLevelWithAutopilot(TTavixSprite& engine, int32_t level, uint64_t seed,
                                            const TAutopilotRideOptions& options)
{
    SetGameStartValues();
    // The rules are applied one level after another: level 3 runs those of 2 and then 3, level 1
    // none.
    for (int32_t n = 2; n <= level; ++n)
        ApplyLevelRules(Difficulty, n);
    Progress.Level = level;
    Randomize(seed);
    Race.Engine = &engine;
    BuildRace(engine);
    TPlayer& bike = *Race.Player;
    bike.ControlsEnabled = true;
    Race.Phase = rpRacing;
    Race.Controls = {};
    // The finish line lies at the bottom of this piece; its route point is the last to count.
    const int32_t finishPoint = Track.PieceCount - 6;
    // At 90 frames a second, a limit of 2 minutes 30 seconds gives 150 * 90 = 13500 frames.
    const int allowance = (Difficulty.TimeLimitMinutes * 60 + Difficulty.TimeLimitSeconds) * 90;
    TAutopilotMemory memory;
    TAutopilotRideResult result;
    for (int frame = 1; frame <= allowance; ++frame)
    {
        // Crossing the finish line takes the controls away; the route point beyond it counts too.
        if (Race.RaceFinished || bike.NextRoutePoint > finishPoint)
        {
            // The count starts at 1, so a finish never stores 0, which the TimedOut test below
            // takes as not finished.
            result.Frames = frame;
            break;
        }
        TAutopilotBike seen;
        if (!ReadAutopilotBike(seen))
        {
            result.Fell = true;
            break;
        }
        const TAutopilotKeys keys =
            DecideAutopilotKeys(seen, Route, RaceTables.LaneTable, ReadAutopilotObstacles(), &memory);
        SetAction(raAccelerate, keys.Up);
        SetAction(raBrake, keys.Down);
        SetAction(raSteerLeft, keys.Left);
        SetAction(raSteerRight, keys.Right);
        SetAction(raFire, options.Fire);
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
    result.TimedOut = result.Frames == 0 && !result.Fell;
    result.Kills = Race.Kills;
    result.Score = Progress.Score;
    return result;
}
