#pragma once

// The replay viewer: what a watched replay shows beyond its game (the bar along the bottom) and
// how the player moves through it (pause, seek, step, speed). The game itself only ever runs its
// steps in order: a seek re-runs the replay's inputs without drawing, so every frame shown is the
// frame the game showed at that step.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The speeds, in quarter steps a frame: 1/4x, 1/2x, 1x, 2x, 4x and 8x.
inline constexpr std::array<int32_t, 6> kViewerSpeedQuarters{1, 2, 4, 8, 16, 32};
inline constexpr size_t kViewerNormalSpeed = 2;
// The bar stays this many frames after the last input, then fades out over kViewerFadeFrames.
inline constexpr int32_t kViewerBarFrames = 3 * 90;
inline constexpr int32_t kViewerFadeFrames = 45;
// Left/Right and Page Up/Page Down move this far, in steps (90 a second).
inline constexpr uint32_t kViewerShortSeek = 5 * 90;
inline constexpr uint32_t kViewerLongSeek = 30 * 90;

// Where the bar and its timeline stand in the 800 x 600 drawing area.
namespace ViewerLayout
{
inline constexpr int32_t kBarTop = 530;
inline constexpr int32_t kBarBottom = 600;
inline constexpr int32_t kTimelineLeft = 20;
inline constexpr int32_t kTimelineRight = 780;
inline constexpr int32_t kTimelineY = 560;
inline constexpr int32_t kTimelineHeight = 8;
// A click this far above or below the timeline's line still takes it.
inline constexpr int32_t kTimelineReach = 9;
// The "Export video" button at the bar's right end, on its first line.
inline constexpr int32_t kExportLeft = 690;
inline constexpr int32_t kExportRight = 780;
inline constexpr int32_t kExportTop = 534;
inline constexpr int32_t kExportBottom = 552;
} // namespace ViewerLayout

// A stretch of a replay that the game spent paused (the pause key, or a lost focus): the steps
// from First to Last, both paused. The viewer marks it and goes through it without showing it.
struct TViewerPause
{
    uint32_t First = 0;
    uint32_t Last = 0;
};

// A level's start in a replay: the first step the game ran at that level.
struct TViewerLevelStart
{
    uint32_t Step = 0;
    int32_t Level = 1;
};

// What the game stood on as a level of a watched replay began: enough to begin it again there.
struct TLevelStart;

// What the viewer knows and keeps while a replay is watched (inside the form's playback).
struct TReplayViewer
{
    // The title the bar shows instead of "Replay of NAME" (the attract mode's own).
    std::string Title;
    // No bar, no tag, no controls: the run plays by itself (the attract mode).
    bool BarHidden = false;
    size_t SpeedIndex = kViewerNormalSpeed;
    // Quarter steps owed to the next frames below 1x.
    int32_t SpeedCredit = 0;
    bool Paused = false;
    // Frames since the player's last input: the bar fades once there were enough of them.
    int32_t IdleFrames = 0;
    // A seek asked for (the step to show), run by the next frame.
    std::optional<uint32_t> SeekTarget;
    // The mouse holds the timeline.
    bool Dragging = false;
    // Found by running the whole replay once, without drawing, when watching begins.
    std::vector<TViewerLevelStart> LevelStarts;
    std::vector<TViewerPause> Pauses;
    // Steps run now only to reach a step, or to learn the replay: no sound, no end of the watch.
    bool Quiet = false;
    // The replay is being started again from its first step: the race's pictures stay loaded.
    bool Restarting = false;
    // Each level's beginning after the first, in step order, noted by the survey: a seek begins
    // again from the last one before its step instead of from the replay's start.
    std::vector<std::shared_ptr<const TLevelStart>> LevelSnapshots;
    bool Surveying = false;
    // The replay's inputs are being handed to the game (the first part of a step).
    bool Delivering = false;
};

// The speed as a factor (0.25 .. 8).
double ViewerSpeed(size_t speedIndex);
// The speed's index for a factor the viewer has, when it has it.
std::optional<size_t> ViewerSpeedIndex(double speed);
// "2:14": a number of steps as minutes and seconds of play.
std::string ViewerClock(uint32_t steps);
// The step under the pointer's x on the timeline of a replay of that many steps (clamped to it),
// and where on the timeline a step stands.
uint32_t TimelineStep(int32_t x, uint32_t steps);
int32_t TimelineX(uint32_t step, uint32_t steps);
// The step a seek from `from` by `delta` steps lands on, within 1 .. steps.
uint32_t SeekStep(uint32_t from, int64_t delta, uint32_t steps);
// The level the game was at in that step.
int32_t LevelAtStep(const std::vector<TViewerLevelStart>& starts, uint32_t step);
// The bar's opacity (0 .. 1) after that many frames without input.
double ViewerBarOpacity(int32_t idleFrames);
