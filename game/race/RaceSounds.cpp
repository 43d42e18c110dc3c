#include "game/race/RaceSounds.h"

#include "engine/TavixGameSounds.h"
#include "engine/TavixSound3D.h"
#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"
#include "game/race/RaceState.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// A police car is heard from this far below the screen's bottom edge (600), where the markers of
// cars coming from behind begin; the race drops a car at 1,100.
constexpr double kHeardBelow = 1100;
// The approach begins with the car's top just inside the screen and ends this far up the road.
constexpr double kBeginAbove = -50;
constexpr double kEndAbove = -300;
// The siren dies away over this long once the last approach is over.
constexpr int kSirenFadeMilliseconds = 500;
// The bike whose engine (or siren) wave could not be read: reported once, then that race goes on
// without it rather than reporting it again every frame.
const TPlayer* SilentEngineBike = nullptr;
const TPlayer* SilentSirenBike = nullptr;
} // namespace

TEngineNote EngineNoteFor(double speed, double maxSpeed, bool throttle, TRacePhase phase)
{
    const double pace = maxSpeed > 0 ? std::clamp(std::fabs(speed) / maxSpeed, 0.0, 1.0) : 0.0;
    switch (phase)
    {
    case rpStopped:
        return {1.0, 0.0};
    case rpFalling:
    case rpGameOver:
        // The rider is down: the engine idles where the bike lies.
        return {1.0, 0.16};
    case rpTimeUp:
    case rpFinished:
        // The controls are off: the bike rolls out with the throttle shut.
        throttle = false;
        break;
    case rpRacing:
        break;
    }
    return {1.0 + 2.0 * pace + (throttle ? 0.25 : 0.0), 0.2 + 0.2 * pace + (throttle ? 0.1 : 0.0)};
}

bool PoliceApproachGoesOn(bool underWay, double y, bool destroyed)
{
    if (destroyed || y >= kHeardBelow)
        return false;
    return underWay ? y > kEndAbove : y > kBeginAbove;
}

int PoliceSirenVolume(double nearestY)
{
    // 900 px below the screen it is 12 dB down.
    const double below = std::clamp((nearestY - 600) / (kHeardBelow - 600), 0.0, 1.0);
    return static_cast<int>(std::lround(100 - 12 * below));
}

void StepRaceSounds(TTavixSound3D& sound)
{
    TSoundListItem* engine = sound.FindSound("engine");
    TSoundListItem* siren = sound.FindSound("siren");
    const TPlayer* bike = Race.Player;
    if (!bike)
    {
        if (sound.VoicePlaying())
            sound.StopVoice();
        if (siren && siren->IsPlaying())
            siren->FadeOut(kSirenFadeMilliseconds);
        return;
    }

    // The throttle as the bike applies it: open from a press of the key until its release.
    const bool throttle = bike->Thrust > 0;
    const TEngineNote note = EngineNoteFor(bike->Speed, bike->MaxSpeed, throttle, Race.Phase);
    sound.SetVoice(note.Rate, note.Level);
    if (engine && !sound.VoicePlaying() && bike != SilentEngineBike)
    {
        SilentEngineBike = bike;
        sound.StartVoice(*engine);
        SilentEngineBike = nullptr;
    }

    // A police car's approach is followed from step to step on the car, so the siren starts only
    // when one begins with none under way, and loops until the last one is over.
    std::optional<double> nearest;
    for (size_t i = 0; i < kOpponentSlots; ++i)
    {
        if (Race.OpponentAlive[i] == 0)
            continue;
        TEnemyCar& car = *Race.Opponents[i];
        if (car.Kind != kPolice)
            continue;
        car.SirenApproach = PoliceApproachGoesOn(car.SirenApproach, car.Y, car.Destroyed);
        if (car.SirenApproach)
            nearest = nearest ? std::min(*nearest, static_cast<double>(car.Y)) : car.Y;
    }
    if (!siren)
        return;
    TAudioPathListItem& path = sound.AudioPathList()[siren->AudioPathIndex];
    if (nearest)
    {
        // No step running (a pause, the quit dialog): held silent, not stopped, so going on is
        // the same approach and no new start.
        siren->Volume = Race.Phase == rpStopped ? 0 : PoliceSirenVolume(*nearest);
        if (!siren->IsPlaying())
        {
            if (bike == SilentSirenBike)
                return;
            SilentSirenBike = bike;
            siren->Play();
            SilentSirenBike = nullptr;
        }
        else
            path.SetVolume(siren->Volume);
    }
    else if (siren->IsPlaying())
        siren->FadeOut(kSirenFadeMilliseconds);
}
