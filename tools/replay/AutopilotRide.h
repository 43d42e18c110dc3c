#pragma once

#include <cstdint>

class TTavixSprite;

// How one level ridden by the autopilot ended.
struct TAutopilotRideResult
{
    // Frames from the start until the bike passed the finish line's route point, or 0 when it did
    // not get there.
    int Frames = 0;
    bool Fell = false;
    bool TimedOut = false;
    int32_t Kills = 0;
    int32_t Score = 0;
};

struct TAutopilotRideOptions
{
    // Opponents arrive as in a race; without them only the road and its hazards are ridden.
    bool Opponents = true;
    // The fire key is held all the way.
    bool Fire = true;
};

// Builds the race of the level on the engine (the race pictures must be loaded) and lets the
// autopilot ride it from the start. It stops at the finish, at the first fall (a wall, or the bike's health
// gone), or when the level's time allowance runs out. The race world is left as it ended; the
// caller clears it.
TAutopilotRideResult RideLevelWithAutopilot(TTavixSprite& engine, int32_t level, uint64_t seed,
                                            const TAutopilotRideOptions& options);
