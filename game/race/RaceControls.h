#pragma once

#include "game/KeyBindings.h"

#include <array>
#include <cstdint>

// What the rider does in this step of the world, by action (`TRaceAction`). The form fills it from its key
// tables (and so from the bindings, a pad or a replay) before each step and takes back the releases the bike
// has acted on; a ride without the form (the bench, the ride tool, the tests) fills it directly.
struct TRaceControls
{
    std::array<bool, kRaceActionCount> Held{};
    // Let go since the bike last acted on the action; it stays set until acted on, so a press
    // shorter than a step still reaches the bike.
    std::array<bool, kRaceActionCount> Released{};

    bool IsHeld(TRaceAction action) const { return Held[action]; }
    // Acting on a release forgets the hold too: the key is up.
    bool TakeRelease(TRaceAction action)
    {
        if (!Released[action])
            return false;
        Released[action] = false;
        Held[action] = false;
        return true;
    }
};

// Where the race stands, as far as the world's sprites act on it: the screen running over the
// world is the form's business.
enum TRacePhase : uint8_t
{
    // No step of the race runs: the menus, a pause, the quit dialog.
    rpStopped,
    // From the start lights to the finish (the countdown is the bike's controls not yet enabled).
    rpRacing,
    // The rider is on the ground.
    rpFalling,
    // The clock ran out; the world goes on around the stopped bike.
    rpTimeUp,
    // The bike crossed the finish and the race-over screen shows.
    rpFinished,
    // The last life is lost; the world moves on under the game-over picture.
    rpGameOver
};
