// The coach over the race: what it looks at, when it speaks and how a hint is drawn.
#include "engine/TavixFont.h"
#include "engine/TavixImageList.h"
#include "game/form/Form.h"
#include "game/form/RaceScreens.h"
#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"
#include "game/race/RaceState.h"
#include "game/race/Road.h"
#include "platform/VirtualKeys.h"

#include <cmath>

using namespace RaceScreens;

namespace
{
// The plate stands at the top of the view, clear of the HUD and of the banners in the middle.
constexpr int32_t kPlateX = 144;
constexpr int32_t kPlateY = 62;
constexpr int32_t kPlateWidth = 512;
constexpr int32_t kPlateHeight = 44;
constexpr int32_t kTextY = kPlateY + 7;
constexpr int32_t kSkipY = kPlateY + 28;
// A wall this close beside the bike, at most a little behind it and not far ahead, is near.
constexpr double kNearWallSide = 64;
constexpr double kNearWallAhead = 220;
constexpr double kNearWallBehind = 40;

double CentreX(const TSprite& s)
{
    return s.X + s.Width / 2.0;
}

double CentreY(const TSprite& s)
{
    return s.Y + s.Height / 2.0;
}

// On the screen between the hint's plate and the bike, so the hint never hides what it is about.
bool InSightAhead(const TSprite& s, const TSprite& bike)
{
    return CentreY(s) > kPlateY + kPlateHeight + 20 && CentreY(s) < CentreY(bike);
}
} // namespace

void TForm1::StartCoach()
{
    const TGamePlayer* profile = CurrentProfile();
    RaceCoach.Coach.Start(profile && profile->Hints && !Replays.Playback && !AttractMode.Attract,
                          profile ? profile->HintsSeen : 0);
}

TCoachView TForm1::CoachView() const
{
    TCoachView view;
    const TPlayer* bike = Race.Player;
    if (!bike)
        return view;
    view.Racing = bike->ControlsEnabled && Shell.CurrentScreen == scrRace;
    view.FellByWall = Race.PlayerCrashed && (Race.FallCause == fcWall || Race.FallCause == fcBarrier);
    for (const TSprite* sprite : TavixSprite1->SpriteList())
    {
        if (sprite->IsDead)
            continue;
        if (const auto* wall = dynamic_cast<const TRoadRock*>(sprite))
        {
            const double ahead = CentreY(*bike) - CentreY(*wall);
            view.NearWall = view.NearWall || (std::abs(CentreX(*wall) - CentreX(*bike)) < kNearWallSide &&
                                              ahead < kNearWallAhead && ahead > -kNearWallBehind);
        }
        else if (dynamic_cast<const TSplitSign*>(sprite))
            view.BoardInSight = view.BoardInSight || InSightAhead(*sprite, *bike);
    }
    for (size_t i = 0; i < Race.Opponents.size(); ++i)
    {
        const TEnemyCar* car = Race.Opponents[i];
        if (!Race.OpponentAlive[i] || !car || !InSightAhead(*car, *bike))
            continue;
        view.CarInSight = true;
        view.BonusTruckInSight = view.BonusTruckInSight || car->CarriesBonus;
    }
    return view;
}

void TForm1::RunCoach()
{
    // The one key that skips a hint; taken whether a hint shows or not, so a press made before a
    // hint came does not skip it.
    if (TakeReleasedKey(VK_RETURN))
        RaceCoach.Coach.Skip();
    if (RaceCoach.Coach.Listening() || RaceCoach.Coach.Current() >= 0)
        if (RaceCoach.Coach.Step(RaceCoach.Coach.Current() >= 0 ? TCoachView{} : CoachView()))
            if (TGamePlayer* profile = CurrentProfile())
            {
                profile->HintsSeen = RaceCoach.Coach.Seen();
                RaceCoach.HintsUnsaved = true;
            }
    const int32_t hint = RaceCoach.Coach.Current();
    if (hint < 0)
        return;
    DrawRaceImage("hintplate", kPlateX, kPlateY, 0);
    TTavixFont& text = *TavixFont3;
    const uint32_t textInk = text.Color();
    text.SetColor(kWhite);
    DrawRinged(text, kPlateX + kPlateWidth / 2 + 4, kTextY, HintText(hint, Shell.KeyBindings), {{kInk, 1}});
    text.SetColor(textInk);
    TTavixFont& small = *TavixFont2;
    const uint32_t smallInk = small.Color();
    small.SetColor(ARGB(242, 178, 51, 255));
    const std::string skip = "Enter: got it      Options: Hints on or off";
    small.TextOut(kPlateX + kPlateWidth / 2 + 4 - small.TextWidth(skip) / 2, kSkipY, skip);
    small.SetColor(smallInk);
}

void TForm1::SaveSeenHints()
{
    // Once a race ends, not while it runs: a save in the middle of a race could cost a frame.
    if (!RaceCoach.HintsUnsaved)
        return;
    RaceCoach.HintsUnsaved = false;
    SaveConfig();
}
