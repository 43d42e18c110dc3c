#pragma once

#include "game/KeyBindings.h"

#include <cstdint>
#include <string>

// The hints of the coach, one bit each in a profile's seen hints.
enum THint : int32_t
{
    hnRide,  // how to ride and steer, at the start
    hnWalls, // walls throw the rider off, when the bike first comes near one
    hnBoard, // what a warning board means, when the first comes into sight
    hnFire,  // how to fire, when the first car comes into sight
    hnBonus, // what a bonus is, when the first truck that carries one comes into sight
};
inline constexpr int32_t kHintCount = 5;

// What the race shows in one step, as far as the coach cares.
struct TCoachView
{
    bool Racing = false; // the bike's controls are on
    bool NearWall = false;
    bool FellByWall = false;
    bool BoardInSight = false;
    bool CarInSight = false;
    bool BonusTruckInSight = false;
};

// The coach of a profile's first races: a short hint at the moment it matters, each once per
// profile, one at a time. It only reads what the race shows and is drawn over it: it makes no
// sprite and takes no random draw, so a ride with hints is the same ride as one without.
class TCoach
{
public:
    // A hint stays this long unless it is skipped; the next waits a second after it.
    static constexpr int32_t kShownSteps = 400;
    static constexpr int32_t kGapSteps = 90;

    // At each race's start: whether the coach speaks, and what the profile has seen already.
    void Start(bool on, uint32_t seen);
    // One step of the race; true when a hint started showing in it.
    bool Step(const TCoachView& view);
    // The one key: the hint on show goes at once (it counts as seen).
    void Skip();
    // The hint on show, -1 for none.
    int32_t Current() const { return Shown; }
    // Whether a hint may still come: the race need not be looked at otherwise.
    bool Listening() const { return On && SeenHints != (1u << kHintCount) - 1; }
    uint32_t Seen() const { return SeenHints; }

private:
    bool On = false;
    uint32_t SeenHints = 0;
    int32_t Shown = -1;
    int32_t Steps = 0;
    int32_t Gap = 0;
};

// What a hint says, naming the player's own keys; and the hint's name in the harness's state line.
std::string HintText(int32_t hint, const TKeyBindings& keys);
const char* HintName(int32_t hint);
