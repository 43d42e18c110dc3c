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
    GhostRecording.reset();
    Ghost.reset();
    if (!day)
        return;
    // A watched or re-run game is no run of the player's, and rides with no ghost; a re-run
    // made for its ghost records its path as the game recorded it.
    if (Playback)
    {
        if (Playback->RecordGhost)
            GhostRecording.emplace(*day);
        return;
    }
    GhostRecording.emplace(*day);
    // The ghost given for the day, or else the player's own best run of the day.
    if (NextGhost && NextGhost->Day == *day)
        Ghost.emplace(*NextGhost);
    else if (std::optional<TGhostPath> best =
                 BestGhostOf(LocalReplaysFolder(), *day, Shell.CurrentPlayerName))
        Ghost.emplace(std::move(*best));
}

void TForm1::StartGhostLevel()
{
    TavixSprite1->Overlay = nullptr;
    if (!Race.Player || !RaceView.FinishLine)
        return;
    const TGhostPoint start = GhostPointOf(*Race.Player, *RaceView.FinishLine);
    if (GhostRecording)
        GhostRecording->StartLevel(Progress.Level, start);
    if (Ghost)
    {
        Ghost->StartLevel(Progress.Level, start);
        TavixSprite1->OverlayZ = kGhostOverlayZ;
        TavixSprite1->Overlay = [this] { DrawGhost(); };
    }
}

void TForm1::StepGhosts()
{
    if (!Race.Player || !RaceView.FinishLine)
        return;
    const TGhostPoint bike = GhostPointOf(*Race.Player, *RaceView.FinishLine);
    if (GhostRecording)
        GhostRecording->Step(bike);
    if (Ghost)
        Ghost->Step(bike);
}

void TForm1::EndGhostRecording()
{
    if (!GhostRecording)
        return;
    LastGhostPath = GhostRecording->Recorded();
    GhostRecording.reset();
    // The game just recorded enters the day's table when it reaches it, with its ghost.
    if (!Playback && LastReplay && LastReplay->PlayMode == TPlayMode::Daily)
        KeepTodaysRun(LocalReplaysFolder(), static_cast<int32_t>(LastReplay->Day), *LastReplay,
                      *LastGhostPath);
}

std::optional<int32_t> TForm1::GhostGap() const
{
    if (!Ghost || !Race.Player || !RaceView.FinishLine)
        return std::nullopt;
    return Ghost->GapSteps();
}

void TForm1::DrawGhost()
{
    if (!Ghost || !Race.Player || !RaceView.FinishLine || !RaceImageList)
        return;
    const std::optional<TGhostPoint> place = Ghost->Place();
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
