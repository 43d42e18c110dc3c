// Ghosts on today's road: recording the player's path, and a recorded path riding beside them,
// drawn over the road under the rest of the world, with a marker at the screen's edge when it is
// out of sight and its gap on the HUD.
#include "engine/TavixFont.h"
#include "engine/TavixImageList.h"
#include "game/form/Form.h"
#include "game/form/RaceScreens.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"
#include "game/replay/LocalReplays.h"

#include <algorithm>

using namespace RaceScreens;

namespace
{
// Over the road pieces (and everything under them), under every other world sprite.
constexpr int32_t kGhostOverlayZ = 30;
// See-through and cooled to a pale blue, so it is never taken for a rider.
constexpr uint8_t kGhostAlpha = 110;
constexpr uint8_t kGhostRed = 150, kGhostGreen = 215, kGhostBlue = 255;
constexpr int32_t kMarkWidth = 22, kMarkHeight = 14;
// The bottom marker stays clear of the HUD panel's top edge.
constexpr int32_t kScreenWidth = 800, kScreenHeight = 600, kMarkMargin = 2, kHudLeft = 451, kHudTop = 471;
constexpr int32_t kGapY = 34;
constexpr uint32_t kGapColor = 0xFF1E4E8C;
} // namespace

void TForm1::StartGhosts(std::optional<int32_t> day)
{
    Ghosts.GhostRecording.reset();
    Ghosts.Ghost.reset();
    if (!day)
        return;
    // A watched or re-run game is no run of the player's, and rides with no ghost; a re-run
    // made for its ghost records its path as the game recorded it.
    if (Replays.Playback)
    {
        if (Replays.Playback->RecordGhost)
            Ghosts.GhostRecording.emplace(*day);
        return;
    }
    Ghosts.GhostRecording.emplace(*day);
    // The ghost given for the day, or else the player's own best run of the day.
    if (Ghosts.NextGhost && Ghosts.NextGhost->Day == *day)
        Ghosts.Ghost.emplace(*Ghosts.NextGhost);
    else if (std::optional<TGhostPath> best =
                 BestGhostOf(LocalReplaysFolder(), *day, Shell.CurrentPlayerName))
        Ghosts.Ghost.emplace(std::move(*best));
}

void TForm1::StartGhostLevel()
{
    TavixSprite1->Overlay = nullptr;
    if (!Race.Player || !RaceView.FinishLine)
        return;
    const TGhostPoint start = GhostPointOf(*Race.Player, *RaceView.FinishLine);
    if (Ghosts.GhostRecording)
        Ghosts.GhostRecording->StartLevel(Progress.Level, start);
    if (Ghosts.Ghost)
    {
        Ghosts.Ghost->StartLevel(Progress.Level, start);
        TavixSprite1->OverlayZ = kGhostOverlayZ;
        TavixSprite1->Overlay = [this] { DrawGhost(); };
    }
}

void TForm1::StepGhosts()
{
    if (!Race.Player || !RaceView.FinishLine)
        return;
    const TGhostPoint bike = GhostPointOf(*Race.Player, *RaceView.FinishLine);
    if (Ghosts.GhostRecording)
        Ghosts.GhostRecording->Step(bike);
    if (Ghosts.Ghost)
        Ghosts.Ghost->Step(bike);
}

void TForm1::EndGhostRecording()
{
    if (!Ghosts.GhostRecording)
        return;
    Ghosts.LastGhostPath = Ghosts.GhostRecording->Recorded();
    Ghosts.GhostRecording.reset();
    // The game just recorded enters the day's table when it reaches it, with its ghost.
    if (!Replays.Playback && Replays.LastReplay && Replays.LastReplay->PlayMode == TPlayMode::Daily)
        KeepTodaysRun(LocalReplaysFolder(), static_cast<int32_t>(Replays.LastReplay->Day),
                      *Replays.LastReplay, *Ghosts.LastGhostPath);
}

std::optional<int32_t> TForm1::GhostGap() const
{
    if (!Ghosts.Ghost || !Race.Player || !RaceView.FinishLine)
        return std::nullopt;
    return Ghosts.Ghost->GapSteps();
}

void TForm1::DrawGhost()
{
    if (!Ghosts.Ghost || !Race.Player || !RaceView.FinishLine || !RaceImageList)
        return;
    const std::optional<TGhostPoint> place = Ghosts.Ghost->Place();
    TImageListItem* bikeImage = RaceImageList->Find("biker1");
    if (!place || !bikeImage)
        return;
    const TPlayer& bike = *Race.Player;
    const double x = RaceView.FinishLine->X + place->X;
    const double y = RaceView.FinishLine->Y + place->Y;
    const bool above = y + bike.Height < 0;
    const bool below = y > kScreenHeight;
    if (!above && !below)
    {
        bikeImage->DrawColored(RoundCoord(x), RoundCoord(y), place->Angle, bike.RotationCenterX,
                               bike.RotationCenterY, 1, 1, kGhostRed, kGhostGreen, kGhostBlue, kGhostAlpha,
                               false, place->Pattern, bmAlpha);
        return;
    }
    TImageListItem* mark = RaceImageList->Find("ghostmark");
    if (!mark)
        return;
    const int32_t markX =
        std::clamp(RoundCoord(x + bike.Width / 2.0) - kMarkWidth / 2, 0, kScreenWidth - kMarkWidth);
    const int32_t bottom = markX + kMarkWidth > kHudLeft ? kHudTop : kScreenHeight;
    mark->Draw(markX, above ? kMarkMargin : bottom - kMarkHeight - kMarkMargin, above ? 0 : 1);
}

void TForm1::DrawGhostGap()
{
    const std::optional<int32_t> gap = GhostGap();
    if (!gap)
        return;
    TTavixFont& font = *TavixFont3;
    const uint32_t color = font.Color();
    font.SetColor(kGapColor);
    DrawRinged(font, 400, kGapY, GhostGapText(*gap), {{kWhite, 2}});
    font.SetColor(color);
}
