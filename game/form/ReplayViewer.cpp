// The replay viewer: the bar along the bottom of a watched replay, its controls, and the way it
// reaches any step of the run by re-running the replay's inputs without drawing.
#include "game/form/ReplayViewer.h"

#include "game/GameRandom.h"
#include "game/form/Form.h"
#include "game/form/RaceScreens.h"
#include "game/race/DailyRoad.h"
#include "game/race/MenuSprites.h"
#include "game/race/RaceFeedback.h"
#include "game/race/RaceState.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

// Everything a level's race is built from and begins with, as it stood when the game entered
// the race screen for that level: in the middle of a step, while the replay's input that led
// there (the race-over screen's "Next") was being handed over.
struct TLevelStart
{
    uint32_t Step = 0;
    size_t NextInput = 0;
    int Screen = 0;
    TGameProgress Progress;
    TDifficulty Difficulty;
    TRaceObjects Race;
    TRaceClock Clock;
    TTrackPlan Track;
    TRoute Route;
    TRaceTables Tables;
    TRaceFeedback Feedback;
    TRoadGenerator Road;
    TRandomState Random{};
    std::array<uint8_t, 256> KeyHeld{};
    std::array<uint8_t, 256> KeyReleased{};
    int32_t FrameCounter = 0;
    bool Muted = false;
    std::string PlayerName;
    TForm1::TRaceView View;
    TForm1::TPointerWatch Pointer;
    int MouseX = 0;
    int MouseY = 0;
    // What stood in the sprite engine then (the pointer): the same must stand to begin there.
    std::vector<std::string> Sprites;
};

namespace
{
std::vector<std::string> StandingSprites(const TTavixSprite& engine)
{
    std::vector<std::string> names;
    for (const TSprite* sprite : engine.SpriteList())
        if (!sprite->IsDead)
            names.push_back(sprite->Name);
    return names;
}

constexpr int kCommaKey = 188;
constexpr int kPeriodKey = 190;
constexpr int kLeftBracketKey = 219;
constexpr int kRightBracketKey = 221;
constexpr int kExportKey = 'E';

// The bar's inks: every text stands on the dark plate, which keeps at least 4.5:1 against it over
// the brightest picture (white under the plate reads as 20 % grey: white text 12:1, the legend's
// grey 7:1, the amber 6:1).
constexpr uint8_t kPlateAlpha = 208;
constexpr uint32_t kTextInk = 0xFFFFFFFF;
constexpr uint32_t kLegendInk = 0xFFC8C8C8;
constexpr uint32_t kAccentInk = 0xFFFFB43C;
constexpr uint32_t kTrackColor = 0xFF5A5A5A;
constexpr uint32_t kPlayedColor = 0xFFFFB43C;
constexpr uint32_t kLevelMarkColor = 0xFFFFFFFF;
constexpr uint32_t kPauseMarkColor = 0xFF40D0FF;

uint32_t Faded(uint32_t argb, double opacity)
{
    const auto alpha = static_cast<uint32_t>(std::lround(((argb >> 24) & 0xFF) * opacity));
    return (argb & 0x00FFFFFF) | alpha << 24;
}

// A plain rectangle of colour, pixels left..right-1 and top..bottom-1.
void FillBox(TTavixScreen& screen, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t argb)
{
    const float l = static_cast<float>(left) - 0.5f, t = static_cast<float>(top) - 0.5f;
    const float r = static_cast<float>(right) - 0.5f, b = static_cast<float>(bottom) - 0.5f;
    const TTavixVertex quad[4] = {{l, t, 0, 1, argb, 0, 0},
                                  {r, t, 0, 1, argb, 1, 0},
                                  {r, b, 0, 1, argb, 1, 1},
                                  {l, b, 0, 1, argb, 0, 1}};
    SDL_Texture* const bound = screen.Texture();
    screen.SetTexture(nullptr);
    screen.SetBlendMode(bmAlpha);
    screen.SubmitQuad(quad, 4);
    screen.SetTexture(bound);
}

void Write(TTavixFont& font, int32_t x, int32_t y, const std::string& text, uint32_t argb)
{
    font.SetColor(argb);
    font.TextOut(x, y, text);
}
} // namespace

double ViewerSpeed(size_t speedIndex)
{
    return kViewerSpeedQuarters.at(speedIndex) / 4.0;
}

std::optional<size_t> ViewerSpeedIndex(double speed)
{
    for (size_t i = 0; i < kViewerSpeedQuarters.size(); ++i)
        if (ViewerSpeed(i) == speed)
            return i;
    return std::nullopt;
}

std::string ViewerClock(uint32_t steps)
{
    const uint32_t seconds = steps / 90;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

uint32_t TimelineStep(int32_t x, uint32_t steps)
{
    using namespace ViewerLayout;
    const int32_t clamped = std::clamp(x, kTimelineLeft, kTimelineRight);
    const double share = static_cast<double>(clamped - kTimelineLeft) / (kTimelineRight - kTimelineLeft);
    return static_cast<uint32_t>(std::lround(share * steps));
}

int32_t TimelineX(uint32_t step, uint32_t steps)
{
    using namespace ViewerLayout;
    if (steps == 0)
        return kTimelineLeft;
    const double share = std::min(1.0, static_cast<double>(step) / steps);
    return kTimelineLeft + static_cast<int32_t>(std::lround(share * (kTimelineRight - kTimelineLeft)));
}

uint32_t SeekStep(uint32_t from, int64_t delta, uint32_t steps)
{
    const int64_t to = static_cast<int64_t>(from) + delta;
    return static_cast<uint32_t>(std::clamp<int64_t>(to, 1, std::max<int64_t>(1, steps)));
}

int32_t LevelAtStep(const std::vector<TViewerLevelStart>& starts, uint32_t step)
{
    int32_t level = starts.empty() ? 1 : starts.front().Level;
    for (const TViewerLevelStart& start : starts)
        if (start.Step <= step)
            level = start.Level;
    return level;
}

double ViewerBarOpacity(int32_t idleFrames)
{
    if (idleFrames <= kViewerBarFrames)
        return 1;
    return std::max(0.0, 1 - static_cast<double>(idleFrames - kViewerBarFrames) / kViewerFadeFrames);
}

// ---------------------------------------------------------------------------------------------
// Watching

void TForm1::WatchReplay(const TReplay& replay, const std::string& title)
{
    PlayReplay(replay, true);
    if (Replays.Playback)
        Replays.Playback->Viewer.Title = title;
}

uint32_t TForm1::WatchedStep() const
{
    return Replays.Playback ? static_cast<uint32_t>(FramesRun - Replays.Playback->StartStep) : 0;
}

void TForm1::OpenViewer()
{
    TPlayback& run = *Replays.Playback;
    run.BarFont = std::make_unique<TTavixFont>();
    run.LegendFont = std::make_unique<TTavixFont>();
    run.BarFont->SetTavixScreen(TavixScreen1.get());
    run.LegendFont->SetTavixScreen(TavixScreen1.get());
    run.BarFont->SetFont("Arial", 11, fsBold);
    run.LegendFont->SetFont("Arial", 9, 0);
    TavixScreen1->OnEndScene = [this] { DrawViewerBar(); };
    // A run the game shows by itself is not the player's to export.
    if (!AttractMode.Attract)
        ExportVideo = [this] { StartExport(); };
    SurveyWatchedReplay();
}

void TForm1::SurveyWatchedReplay()
{
    // The whole run once, without drawing or sound: where its levels begin and where it was paused,
    // for the timeline. The replay then starts again from its first step.
    TPlayback& run = *Replays.Playback;
    TReplayViewer& viewer = run.Viewer;
    viewer.LevelStarts = {{0, Progress.Level}};
    viewer.Pauses.clear();
    viewer.LevelSnapshots.clear();
    viewer.Quiet = true;
    viewer.Surveying = true;
    int32_t level = Progress.Level;
    bool paused = false;
    // Quiet steps never end the watch (nor an attract run), so the playback stays through them.
    for (uint32_t pass = 0;
         pass <= run.Replay.Steps && !run.Ended && !ReplayedGameLeft() && !Application.IsTerminated(); ++pass)
    {
        RunStep(false);
        const uint32_t step = WatchedStep();
        if (Race.Player && Progress.Level != level)
        {
            level = Progress.Level;
            viewer.LevelStarts.push_back({step, level});
        }
        const bool nowPaused = Shell.CurrentScreen == scrPause;
        if (nowPaused && !paused)
            viewer.Pauses.push_back({step, step});
        if (nowPaused)
            viewer.Pauses.back().Last = step;
        paused = nowPaused;
    }
    viewer.Surveying = false;
    viewer.Quiet = false;
    RestartWatchedReplay();
}

void TForm1::NoteLevelStart()
{
    // Only a level begun by the replay's own input, between two steps' frames, can be begun
    // again at that point; one begun elsewhere is reached by running to it.
    TReplayViewer& viewer = Replays.Playback->Viewer;
    if (!viewer.Surveying || !viewer.Delivering || viewer.Restarting || Shell.CurrentScreen == scrMainMenu)
        return;
    auto start = std::make_shared<TLevelStart>();
    start->Step = WatchedStep();
    start->NextInput = Replays.Playback->NextInput;
    start->Screen = Shell.CurrentScreen;
    start->Progress = Progress;
    start->Difficulty = Difficulty;
    start->Race = Race;
    start->Clock = Clock;
    start->Track = Track;
    start->Route = Route;
    start->Tables = RaceTables;
    start->Feedback = Feedback;
    start->Road = RoadGenerator;
    start->Random = GetRandomState();
    start->KeyHeld = Shell.KeyHeld;
    start->KeyReleased = Shell.KeyReleased;
    start->FrameCounter = Shell.FrameCounter;
    start->Muted = Shell.Muted;
    start->PlayerName = Shell.CurrentPlayerName;
    start->View = RaceView;
    start->Pointer = PointerWatch;
    start->MouseX = Application.MouseX;
    start->MouseY = Application.MouseY;
    start->Sprites = StandingSprites(*TavixSprite1);
    viewer.LevelSnapshots.push_back(std::move(start));
}

bool TForm1::TearDownWatchedGame()
{
    // As leaving the watch does: the screen it stands on, then the race, when one stands.
    const int current = Shell.CurrentScreen;
    const bool left = ReplayedGameLeft();
    if (current != scrRace)
        LeaveScreen(current);
    if (!left)
        LeaveScreen(scrRace);
    RaceTimer->SetEnabled(false);
    return left;
}

bool TForm1::RestoreLevelStart(const TLevelStart& start)
{
    TPlayback& run = *Replays.Playback;
    run.Viewer.Restarting = true;
    if (TearDownWatchedGame())
    {
        // Left to the main menu: its lights go as a game's start takes them.
        for (TLight*& light : Menus.MenuLights)
        {
            if (light)
                light->Dead();
            light = nullptr;
        }
    }
    TavixSprite1->ClearDead();
    if (StandingSprites(*TavixSprite1) != start.Sprites)
    {
        // Something stands that did not then: the replay's start is the sure way.
        if (!Menus.MenuLights[0])
            CreateMenuLights();
        EnterScreen(scrMainMenu);
        StartWatchedAgain();
        run.Viewer.Restarting = false;
        return false;
    }
    SetCurrentScreen(static_cast<ScreenId>(start.Screen));
    Progress = start.Progress;
    Difficulty = start.Difficulty;
    Race = start.Race;
    Clock = start.Clock;
    Track = start.Track;
    Route = start.Route;
    RaceTables = start.Tables;
    Feedback = start.Feedback;
    RoadGenerator = start.Road;
    SetRandomState(start.Random);
    Shell.KeyHeld = start.KeyHeld;
    Shell.KeyReleased = start.KeyReleased;
    Shell.FrameCounter = start.FrameCounter;
    Shell.Muted = start.Muted;
    Shell.CurrentPlayerName = start.PlayerName;
    RaceView = start.View;
    PointerWatch = start.Pointer;
    Application.MouseX = start.MouseX;
    Application.MouseY = start.MouseY;
    run.NextInput = start.NextInput;
    run.Ended = false;
    run.EndStep = 0;
    run.EndDigest = 0;
    run.InputAfterEnd = false;
    run.StartStep = FramesRun - start.Step;
    // The rest of that step (its other inputs, its frame) is the next step run.
    EnterScreen(scrRace);
    run.Viewer.Restarting = false;
    return true;
}

void TForm1::RestartWatchedReplay()
{
    // As the game was started to be watched: its race taken down as leaving the watch does, the
    // main menu entered, and the game started there afresh. Only the race's pictures stay loaded.
    TPlayback& run = *Replays.Playback;
    run.Viewer.Restarting = true;
    if (!TearDownWatchedGame())
        CreateMenuLights();
    EnterScreen(scrMainMenu);
    StartWatchedAgain();
    run.Viewer.Restarting = false;
}

void TForm1::StartWatchedAgain()
{
    TPlayback& run = *Replays.Playback;
    run.NextInput = 0;
    run.Ended = false;
    run.EndStep = 0;
    run.EndDigest = 0;
    run.InputAfterEnd = false;
    StartReplayedGame();
}

void TForm1::SeekReplay(uint32_t step)
{
    if (!Replays.Playback || !Replays.Playback->Watching)
        return;
    Replays.Playback->Viewer.SeekTarget = step;
    Replays.Playback->Viewer.IdleFrames = 0;
}

void TForm1::SetReplaySpeed(size_t speedIndex)
{
    if (!Replays.Playback || !Replays.Playback->Watching || speedIndex >= kViewerSpeedQuarters.size())
        return;
    Replays.Playback->Viewer.SpeedIndex = speedIndex;
    Replays.Playback->Viewer.SpeedCredit = 0;
    Replays.Playback->Viewer.IdleFrames = 0;
}

void TForm1::ToggleReplayPause()
{
    if (!Replays.Playback || !Replays.Playback->Watching)
        return;
    Replays.Playback->Viewer.Paused = !Replays.Playback->Viewer.Paused;
    Replays.Playback->Viewer.SpeedCredit = 0;
    Replays.Playback->Viewer.IdleFrames = 0;
}

void TForm1::RunWatchedFrame()
{
    TReplayViewer& viewer = Replays.Playback->Viewer;
    const bool drawn = TavixScreen1->FrameRenderer() != frNone;
    if (viewer.IdleFrames < INT_MAX)
        viewer.IdleFrames += 1;
    if (viewer.SeekTarget)
    {
        const uint32_t target = *viewer.SeekTarget;
        viewer.SeekTarget.reset();
        GoToStep(target, drawn);
        return;
    }
    int32_t steps = 0;
    if (!viewer.Paused)
    {
        viewer.SpeedCredit += kViewerSpeedQuarters.at(viewer.SpeedIndex);
        steps = viewer.SpeedCredit / 4;
        viewer.SpeedCredit %= 4;
    }
    if (steps == 0)
    {
        ShowHeldFrame(drawn);
        return;
    }
    // Only the last step of the frame is drawn.
    for (int32_t i = 1; i <= steps && Replays.Playback; ++i)
        RunShownStep(drawn && i == steps);
}

void TForm1::GoToStep(uint32_t step, bool drawn)
{
    TPlayback& run = *Replays.Playback;
    const uint32_t target = SeekStep(step, 0, run.Replay.Steps);
    // The game only runs forward: a step behind is reached from the beginning of its level (or
    // the replay's start), and one far ahead from its level's beginning when that is nearer.
    const uint32_t now = WatchedStep();
    const bool back = target <= now || run.Ended || ReplayedGameLeft();
    const TLevelStart* start = nullptr;
    for (const auto& snapshot : run.Viewer.LevelSnapshots)
        if (snapshot->Step < target)
            start = snapshot.get();
    if (start && (back || start->Step > now))
        RestoreLevelStart(*start);
    else if (back)
        RestartWatchedReplay();
    run.Viewer.Quiet = true;
    while (WatchedStep() + 1 < target && !run.Ended && !ReplayedGameLeft() && !Application.IsTerminated())
        RunStep(false);
    run.Viewer.Quiet = false;
    RunShownStep(drawn);
}

void TForm1::RunShownStep(bool drawn)
{
    // A pause of the recorded game is gone through, not shown.
    SkipRecordedPause();
    if (!Replays.Playback)
        return;
    RunStep(drawn);
    if (Replays.Playback && Shell.CurrentScreen == scrPause)
    {
        SkipRecordedPause();
        if (Replays.Playback)
            RunStep(drawn);
    }
}

void TForm1::SkipRecordedPause()
{
    TPlayback& run = *Replays.Playback;
    run.Viewer.Quiet = true;
    // Bounded by the replay: a pause it never leaves ends with its inputs.
    const uint64_t limit = static_cast<uint64_t>(run.Replay.Steps) + 1;
    while (Shell.CurrentScreen == scrPause && !run.Ended && WatchedStep() < limit &&
           !Application.IsTerminated())
        RunStep(false);
    run.Viewer.Quiet = false;
}

void TForm1::ShowHeldFrame(bool drawn)
{
    // Paused, or slower than a step a frame: the frame of the last step shown, under the bar as it
    // is now.
    if (!drawn)
        return;
    TavixScreen1->BeginScene();
    if (!TavixScreen1->DrawHeldFrame())
    {
        // Nothing held (never drawn, or a picture it used has gone): the world as it stands.
        TavixScreen1->Clear(0, 0, 0, 255);
        if (Race.Player)
        {
            DrawRaceWithoutStartWords();
            DrawRaceStatus();
        }
    }
    TavixScreen1->EndScene();
}

// ---------------------------------------------------------------------------------------------
// The controls

void TForm1::ViewerInput(const TMessage& message)
{
    TReplayViewer& viewer = Replays.Playback->Viewer;
    if (viewer.BarHidden || AttractMode.Attract)
        return;
    // A click on a bar that has faded out only brings it back.
    const bool barShown = ViewerBarOpacity(viewer.IdleFrames) > 0;
    viewer.IdleFrames = 0;
    const uint32_t steps = Replays.Playback->Replay.Steps;
    const uint32_t from = viewer.SeekTarget.value_or(WatchedStep());
    auto seekBy = [&](int64_t delta) { SeekReplay(SeekStep(from, delta, steps)); };
    switch (message.Kind)
    {
    case TMessageKind::KeyDown:
        switch (message.Key)
        {
        case VK_SPACE:
        case RaceScreens::kPauseKey:
            ToggleReplayPause();
            break;
        case VK_LEFT:
            seekBy(-static_cast<int64_t>(kViewerShortSeek));
            break;
        case VK_RIGHT:
            seekBy(kViewerShortSeek);
            break;
        case VK_PRIOR:
            seekBy(-static_cast<int64_t>(kViewerLongSeek));
            break;
        case VK_NEXT:
            seekBy(kViewerLongSeek);
            break;
        case VK_HOME:
            SeekReplay(1);
            break;
        case VK_END:
            SeekReplay(steps);
            break;
        case kCommaKey:
            if (viewer.Paused)
                seekBy(-1);
            break;
        case kPeriodKey:
            if (viewer.Paused)
                seekBy(1);
            break;
        // The pad's D-pad up and down are the arrow keys: they halve and double the speed too.
        case kLeftBracketKey:
        case VK_DOWN:
            SetReplaySpeed(viewer.SpeedIndex > 0 ? viewer.SpeedIndex - 1 : 0);
            break;
        case kRightBracketKey:
        case VK_UP:
            SetReplaySpeed(std::min(viewer.SpeedIndex + 1, kViewerSpeedQuarters.size() - 1));
            break;
        case kExportKey:
            if (ExportVideo)
                ExportVideo();
            break;
        default:
            break;
        }
        break;
    case TMessageKind::KeyUp:
        // On its release, as every Escape of the game: the table it returns to must not take it too.
        if (message.Key == VK_ESCAPE)
            StopWatching();
        break;
    case TMessageKind::LButtonDown:
    case TMessageKind::LButtonDblClk:
    {
        using namespace ViewerLayout;
        const bool onTimeline = message.X >= kTimelineLeft - kTimelineReach &&
                                message.X <= kTimelineRight + kTimelineReach &&
                                std::abs(message.Y - (kTimelineY + kTimelineHeight / 2)) <= kTimelineReach;
        const bool onExport = ExportVideo && message.X >= kExportLeft && message.X < kExportRight &&
                              message.Y >= kExportTop && message.Y < kExportBottom;
        if (!barShown)
            break;
        if (onExport)
            ExportVideo();
        else if (onTimeline)
        {
            viewer.Dragging = true;
            SeekReplay(std::max<uint32_t>(1, TimelineStep(message.X, steps)));
        }
        break;
    }
    case TMessageKind::MouseMove:
        if (viewer.Dragging)
            SeekReplay(std::max<uint32_t>(1, TimelineStep(message.X, steps)));
        break;
    case TMessageKind::LButtonUp:
        viewer.Dragging = false;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The bar

void TForm1::DrawViewerBar()
{
    using namespace ViewerLayout;
    if (!Replays.Playback || !Replays.Playback->Watching)
        return;
    // What the game drew is the frame a pause shows again; the bar goes over it.
    TavixScreen1->HoldFrame();
    TPlayback& run = *Replays.Playback;
    const TReplayViewer& viewer = run.Viewer;
    // The attract mode shows a run under its own title, without the viewer's.
    if (viewer.BarHidden || AttractMode.Attract || !run.BarFont || !run.LegendFont)
        return;
    TTavixScreen& screen = *TavixScreen1;
    TTavixFont& font = *run.BarFont;
    TTavixFont& legend = *run.LegendFont;

    // A small tag stays while the bar is faded, so a watched run is never taken for a game.
    const std::string tag = viewer.Paused ? "Replay - paused" : "Replay";
    const int32_t tagWidth = font.TextWidth(tag);
    FillBox(screen, 400 - tagWidth / 2 - 8, 4, 400 + tagWidth / 2 + 8, 24, ARGB(0, 0, 0, kPlateAlpha));
    Write(font, 400 - tagWidth / 2, 7, tag, kTextInk);

    const double opacity = ViewerBarOpacity(viewer.IdleFrames);
    if (opacity <= 0)
        return;
    const uint32_t steps = run.Replay.Steps;
    const uint32_t step = std::min(WatchedStep(), steps);
    FillBox(screen, 0, kBarTop, 800, kBarBottom,
            ARGB(0, 0, 0, static_cast<uint8_t>(std::lround(kPlateAlpha * opacity))));

    // First line: whose run and its level, the speed, the time.
    const std::string who = viewer.Title.empty() ? "Replay of " + run.Replay.Name : viewer.Title;
    const std::string level = "Level " + std::to_string(LevelAtStep(viewer.LevelStarts, step));
    const int32_t lineY = kBarTop + 6;
    Write(font, kTimelineLeft, lineY, who + "   " + level, Faded(kTextInk, opacity));
    char speed[16];
    const double factor = ViewerSpeed(viewer.SpeedIndex);
    if (factor >= 1)
        std::snprintf(speed, sizeof speed, "%gx", factor);
    else
        std::snprintf(speed, sizeof speed, "1/%gx", 1 / factor);
    const std::string state = viewer.Paused ? std::string("Paused  ") + speed : std::string(speed);
    Write(font, 400 - font.TextWidth(state) / 2, lineY, state, Faded(kAccentInk, opacity));
    const std::string time = ViewerClock(step) + " / " + ViewerClock(steps);
    int32_t timeRight = kTimelineRight;
    if (ExportVideo)
    {
        FillBox(screen, kExportLeft, kExportTop, kExportRight, kExportBottom, Faded(0xFF3A3A3A, opacity));
        const std::string label = "Export video";
        Write(legend, (kExportLeft + kExportRight - legend.TextWidth(label)) / 2, kExportTop + 3, label,
              Faded(kTextInk, opacity));
        timeRight = kExportLeft - 12;
    }
    Write(font, timeRight - font.TextWidth(time), lineY, time, Faded(kTextInk, opacity));

    // The timeline: what has been watched, the levels' starts, the recorded pauses, where it stands.
    const int32_t top = kTimelineY, bottom = kTimelineY + kTimelineHeight;
    const int32_t here = TimelineX(step, steps);
    FillBox(screen, kTimelineLeft, top, kTimelineRight, bottom, Faded(kTrackColor, opacity));
    FillBox(screen, kTimelineLeft, top, here, bottom, Faded(kPlayedColor, opacity));
    for (const TViewerPause& pause : viewer.Pauses)
    {
        const int32_t left = TimelineX(pause.First, steps);
        const int32_t right = std::max(left + 4, TimelineX(pause.Last, steps));
        FillBox(screen, left, top - 5, std::min(right, left + 10), top - 1, Faded(kPauseMarkColor, opacity));
    }
    for (const TViewerLevelStart& start : viewer.LevelStarts)
        if (start.Step > 0)
        {
            const int32_t x = TimelineX(start.Step, steps);
            FillBox(screen, x - 1, top - 3, x + 1, bottom + 3, Faded(kLevelMarkColor, opacity));
        }
    FillBox(screen, here - 2, top - 4, here + 3, bottom + 4, Faded(kTextInk, opacity));

    // Last line: the keys.
    const std::string keys = "Space pause    Left/Right 5 s    PgUp/PgDn 30 s    Home/End    , . step    "
                             "[ ] speed    Esc leave";
    Write(legend, 400 - legend.TextWidth(keys) / 2, bottom + 8, keys, Faded(kLegendInk, opacity));
}
