/*
 * Chooses when a race shows a riding hint and words it. After Start loads the seen bits, each Step
 * first counts out the hint on show, then the pause after it, and only then checks the view for an
 * unseen hint. HintText and HintName turn a hint's number into text.
 */
#include "game/race/Coach.h"

namespace
{
bool Wanted(int32_t hint, const TCoachView& view)
{
    switch (hint)
    {
    case hnRide:
        return view.Racing;
    case hnWalls:
        return view.NearWall || view.FellByWall;
    case hnBoard:
        return view.BoardInSight;
    case hnFire:
        return view.CarInSight;
    case hnBonus:
        return view.BonusTruckInSight;
    default:
        return false;
    }
}

std::string FirstKey(const TKeyBindings& keys, int32_t action)
{
    // Only the action's first binding is named; an empty name still gives a sentence, "Hold its
    // key to ride".
    const std::string name = KeyName(keys.Keys[static_cast<size_t>(action)][0]);
    return name.empty() ? "its key" : name;
}
} // namespace

void TCoach::Start(bool on, uint32_t seen)
{
    On = on;
    SeenHints = seen;
    Shown = -1;
    Steps = 0;
    Gap = 0;
}

bool TCoach::Step(const TCoachView& view)
{
    if (Shown >= 0)
    {
        // Steps is 0 when a hint appears, so the 400th step after that ends it and starts the
        // 90-step pause.
        if (++Steps >= kShownSteps)
            Skip();
        return false;
    }
    if (Gap > 0)
    {
        --Gap;
        return false;
    }
    if (!On)
        return false;
    // If several hints fit, the lowest number wins; the others stay unseen for a later step.
    for (int32_t hint = 0; hint < kHintCount; ++hint)
    {
        const uint32_t bit = 1u << hint;
        if ((SeenHints & bit) == 0 && Wanted(hint, view))
        {
            Shown = hint;
            Steps = 0;
            SeenHints |= bit;
            return true;
        }
    }
    return false;
}

void TCoach::Skip()
{
    // Otherwise a call with no hint on show would restart the pause.
    if (Shown < 0)
        return;
    Shown = -1;
    Steps = 0;
    Gap = kGapSteps;
}

std::string HintText(int32_t hint, const TKeyBindings& keys)
{
    switch (hint)
    {
    case hnRide:
        return "Hold " + FirstKey(keys, raAccelerate) + " to ride, " + FirstKey(keys, raSteerLeft) + " and " +
               FirstKey(keys, raSteerRight) + " to steer";
    case hnWalls:
        return "Walls throw the rider off: keep to the road";
    case hnBoard:
        return "A warning board: the road splits or narrows ahead";
    case hnFire:
        return "Press " + FirstKey(keys, raFire) + " to fire at the cars";
    case hnBonus:
        return "A truck with a sign carries a bonus: wreck it to win it";
    default:
        return "";
    }
}

const char* HintName(int32_t hint)
{
    static const char* const kNames[kHintCount] = {"ride", "walls", "board", "fire", "bonus"};
    // Keeps -1, Current's value for no hint, from indexing the table.
    return hint >= 0 && hint < kHintCount ? kNames[hint] : "";
}
