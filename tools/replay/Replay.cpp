#include "tools/replay/Replay.h"

#include "engine/TavixScreen.h"
#include "game/Autopilot.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/form/FormStart.h"
#include "game/race/DailyRoad.h"
#include "game/replay/GhostCheck.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/SafeFiles.h"
#include "platform/VirtualKeys.h"
#include "platform/VirtualPad.h"
#include "platform/WindowSize.h"
#include "tools/export/VideoExport.h"
#include "tools/replay/StateLine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <thread>

namespace
{
// A mouse event carrying this key is the release half of a "click".
constexpr int kButtonRelease = -1;

void PostKey(TApplication& app, TMessageKind kind, int key)
{
    app.PostMessage({kind, key, app.MouseX, app.MouseY});
    if (kind == TMessageKind::KeyDown && KeyProducesChar(key))
        app.PostMessage({TMessageKind::Char, key, app.MouseX, app.MouseY});
}

using TVerb = TReplayEvent::TVerb;
namespace fs = std::filesystem;

// What a run reads and names before the game starts, while relative paths still mean what the
// user meant: the game root becomes the working directory last.
struct TRunFiles
{
    fs::path ShotsDir;
    bool TakesShots = false;
    fs::path SaveReplayPath;
    // The replay --replay plays instead of a script, or --watch watches in the viewer.
    std::optional<TReplay> Replay;
    bool Watched = false;
    fs::path SaveGhostPath;
    std::optional<TGhostPath> Ghost;
    // A replay given as the ghost: checked by the game's program beside the harness, as the game
    // checks one, once the form stands.
    std::optional<std::string> GhostReplay;
    // Where --export writes the replay as a video.
    fs::path ExportPath;
};

// Reads the run's files and enters the game root; false (said on standard error) when one fails.
bool PrepareRun(const TReplayOptions& options, const std::vector<TReplayEvent>& events, TRunFiles& files)
{
    std::error_code ec;
    files.ShotsDir = fs::absolute(options.ShotsDir, ec);
    files.TakesShots = std::any_of(events.begin(), events.end(),
                                   [](const TReplayEvent& e) { return e.Verb == TVerb::Shot; });
    if (files.TakesShots && (fs::create_directories(files.ShotsDir, ec), ec))
    {
        std::fprintf(stderr, "dravelo-replay: cannot create the folder for the pictures \"%s\": %s\n",
                     files.ShotsDir.c_str(), ec.message().c_str());
        return false;
    }
    files.SaveReplayPath =
        options.SaveReplayPath.empty() ? fs::path() : fs::absolute(options.SaveReplayPath, ec);
    if (!options.ReplayPath.empty() && !options.WatchPath.empty())
    {
        std::fprintf(stderr, "dravelo-replay: --replay and --watch cannot be given together\n");
        return false;
    }
    const std::string& replayPath = options.ReplayPath.empty() ? options.WatchPath : options.ReplayPath;
    if (!replayPath.empty())
    {
        std::string error;
        files.Replay.emplace();
        files.Watched = !options.WatchPath.empty();
        if (!ReadReplayFile(replayPath, *files.Replay, error))
        {
            std::fprintf(stderr, "dravelo-replay: %s: %s\n", replayPath.c_str(), error.c_str());
            return false;
        }
    }
    files.ExportPath = options.ExportPath.empty() ? fs::path() : fs::absolute(options.ExportPath, ec);
    files.SaveGhostPath =
        options.SaveGhostPath.empty() ? fs::path() : fs::absolute(options.SaveGhostPath, ec);
    if (!options.GhostPath.empty())
    {
        std::string error;
        std::string bytes;
        if (ReadRegularFile(options.GhostPath, kMaxReplayBytes, bytes, error) && HasReplayMagic(bytes))
            files.GhostReplay = std::move(bytes);
        else
        {
            files.Ghost.emplace();
            if (!ReadGhostFile(options.GhostPath, *files.Ghost, error))
            {
                std::fprintf(stderr, "dravelo-replay: %s: %s\n", options.GhostPath.c_str(), error.c_str());
                return false;
            }
        }
    }
    fs::current_path(options.Root, ec);
    if (ec)
    {
        std::fprintf(stderr, "dravelo-replay: cannot enter the game root \"%s\": %s\n", options.Root.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

// --export: the replay written as a video by the exporter's own code, in the game root.
int ExportReplay(const TRunFiles& files)
{
    if (!files.Replay)
    {
        std::fprintf(stderr, "dravelo-replay: --export needs a --replay to write\n");
        return 2;
    }
    std::string error;
    if (!ExportReplayVideo(*files.Replay, files.ExportPath.string(), {}, error))
    {
        std::fprintf(stderr, "dravelo-replay: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// The frames a script runs without --frames: to its last event, and the release of a last "press"
// or "click".
int64_t ScriptFrames(const std::vector<TReplayEvent>& events)
{
    int64_t frames = 0;
    for (const auto& e : events)
        frames = std::max(frames, e.Frame + ((e.Verb == TVerb::Press || e.Verb == TVerb::Click) ? 1 : 0));
    return frames;
}

// Pictures of a window made larger than it opened must have pixels to read: a canvas for the
// largest size the script asks for, and for the whole display (full screen, a remembered size).
TWindowSize ShotCanvas(const std::vector<TReplayEvent>& events)
{
    TWindowSize canvas{800, 600};
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0)
        canvas = {std::max(canvas.Width, bounds.w), std::max(canvas.Height, bounds.h)};
    for (const auto& e : events)
        if (e.Verb == TVerb::Resize)
            canvas = {std::max(canvas.Width, e.X), std::max(canvas.Height, e.Y)};
    return canvas;
}

// One picture a frame is asked for, and what became of it.
struct TShot
{
    const TReplayEvent* Event;
    bool Presented = false;
    bool Written = false;
    int Errno = 0;
};

// One run of the harness: the game on the virtual clock, fed the script's events frame by frame.
class THarnessRun
{
public:
    THarnessRun(const TReplayOptions& options, const std::vector<TReplayEvent>& events, TRunFiles& files)
        : Options(options), Events(events), Files(files)
    {
    }

    // Opens the window on the offscreen display and starts the game; false when either fails.
    bool Start();
    // Runs the frames; false when an event cannot be delivered (said on standard error).
    bool RunFrames();
    // The last state line and the files the run was asked to write; the process's exit code.
    int Finish();

private:
    bool OpenWindow();
    // Posts the events due before the frame `next`; state lines and shots are kept in `after` for
    // once the frame has run.
    bool DeliverEvents(int64_t next, std::vector<TReplayEvent>& after);
    bool DeliverEvent(const TReplayEvent& e, int64_t next, std::vector<TReplayEvent>& after);
    // Runs one frame on the clock, reading back the pictures it is asked for before it is presented.
    void RunFrame(std::vector<TShot>& shots);
    void ReportMissingShots(const std::vector<TShot>& shots);
    bool SaveReplay();
    bool SaveGhost();

    const TReplayOptions& Options;
    const std::vector<TReplayEvent>& Events;
    TRunFiles& Files;
    int64_t Frames = 0;
    int64_t Frame = 0;
    bool ShotsMissing = false;
    // The menu pictures are read and decoded while the window and its display open, as in the game.
    std::unique_ptr<TArchivePrefetch> Menus = TForm1::StartReadingMenus();
    TVirtualClock Clock;
    TApplication App{Clock};
    // Made once the window is open: the display draws into it.
    std::unique_ptr<TForm1> Form;
    // Releases of "press" and "click" fall on the frame after their press.
    std::multimap<int64_t, TReplayEvent> Pending;
    TVirtualPad Pad;
    std::optional<TAutopilot> Autopilot;
};

bool THarnessRun::OpenWindow()
{
    App.SetHeadless(true);
    std::string error;
    if (!App.InitializeVideo(error))
    {
        std::fprintf(stderr, "dravelo-replay: %s\n", error.c_str());
        return false;
    }
    if (Files.TakesShots)
    {
        const TWindowSize canvas = ShotCanvas(Events);
        App.OffscreenCanvasWidth = canvas.Width;
        App.OffscreenCanvasHeight = canvas.Height;
    }
    if (!TForm1::CreateWindow(App, error))
    {
        std::fprintf(stderr, "dravelo-replay: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool THarnessRun::Start()
{
    Frames = Options.Frames.value_or(ScriptFrames(Events));
    if (!OpenWindow())
        return false;
    Form = std::make_unique<TForm1>(App);
    Form->MenuArchive = std::move(Menus);
    Form->Seed = Options.Seed.value_or(0);
    Form->Today = Options.Daily;
    TFormProbe::Ghosts(*Form).NextGhost = Files.Ghost;
    Form->GhostCheckProgram = (fs::path(OwnExecutable()).parent_path() / "dravelo").string();
    // A script starts at the logo as the player does; a replay is played from the main menu like a
    // watched game, headless, and runs to the game's end (or, watched, it is watched in the viewer as
    // the game's --replay does). A game that cannot start runs no frame.
    const bool started = StartForm(*Form, Files.Replay ? TFormStart::MainMenu : TFormStart::Logo);
    if (started && Files.GhostReplay)
        if (const std::string why = Form->UseGhostReplay(*Files.GhostReplay); !why.empty())
            Form->TellPlayer("The ghost's replay was refused: " + why + ".", App.Title);
    if (started && Files.Replay)
    {
        Form->PlayReplay(*Files.Replay, Files.Watched);
        if (!Options.Frames && !Files.Watched)
            Frames = static_cast<int64_t>(Files.Replay->Steps) + 1;
        // Watched with neither --frames nor a script, it runs until the watch is over.
        if (!Options.Frames && Files.Watched && Events.empty())
            Frames = kMaxScriptFrame;
    }
    for (const auto& e : Events)
        Pending.emplace(e.Frame, e);
    if (Options.Autopilot)
        Autopilot.emplace(App);
    return true;
}

bool THarnessRun::DeliverEvent(const TReplayEvent& e, int64_t next, std::vector<TReplayEvent>& after)
{
    switch (e.Verb)
    {
    case TVerb::Down:
        PostKey(App, TMessageKind::KeyDown, e.Key);
        break;
    case TVerb::Up:
        PostKey(App, TMessageKind::KeyUp, e.Key);
        break;
    case TVerb::Press:
    {
        PostKey(App, TMessageKind::KeyDown, e.Key);
        TReplayEvent up = e;
        up.Verb = TVerb::Up;
        Pending.emplace(next + 1, up);
        break;
    }
    case TVerb::Text:
        for (char c : Utf8ToCp1252(e.Text.c_str()))
            App.PostMessage({TMessageKind::Char, static_cast<unsigned char>(c), App.MouseX, App.MouseY});
        break;
    case TVerb::Mouse:
        App.PostWindowMouse(e.Key == kButtonRelease ? SDL_MOUSEBUTTONUP : SDL_MOUSEMOTION, e.X, e.Y);
        break;
    case TVerb::Resize:
        if (SDL_Window* window = App.Window())
            SDL_SetWindowSize(window, e.X, e.Y);
        break;
    case TVerb::Click:
    {
        App.PostWindowMouse(SDL_MOUSEMOTION, e.X, e.Y);
        App.PostWindowMouse(SDL_MOUSEBUTTONDOWN, e.X, e.Y);
        TReplayEvent release = e;
        release.Verb = TVerb::Mouse;
        release.Key = kButtonRelease;
        Pending.emplace(next + 1, release);
        break;
    }
    case TVerb::Focus:
        App.PostMessage(
            {e.Key ? TMessageKind::FocusGained : TMessageKind::FocusLost, 0, App.MouseX, App.MouseY});
        break;
    case TVerb::PadAttach:
    {
        std::string error;
        if (!Pad.Attach(error))
        {
            std::fprintf(stderr, "dravelo-replay: line %d: no virtual pad: %s\n", e.Line, error.c_str());
            return false;
        }
        break;
    }
    case TVerb::PadDetach:
        Pad.Detach();
        break;
    case TVerb::PadDown:
    case TVerb::PadUp:
        Pad.SetButton(e.Key, e.Verb == TVerb::PadDown);
        break;
    case TVerb::Axis:
        Pad.SetAxis(e.Key, e.X);
        break;
    case TVerb::Seek:
    case TVerb::Speed:
    case TVerb::Pause:
        if (!TFormProbe::Replays(*Form).Playback || !TFormProbe::Replays(*Form).Playback->Watching)
            std::fprintf(stderr, "dravelo-replay: line %d: no replay is being watched\n", e.Line);
        else if (e.Verb == TVerb::Seek)
            Form->SeekReplay(static_cast<uint32_t>(e.Key));
        else if (e.Verb == TVerb::Speed)
            Form->SetReplaySpeed(static_cast<size_t>(e.Key));
        else
            Form->ToggleReplayPause();
        break;
    case TVerb::Shot:
    case TVerb::State:
        after.push_back(e);
        break;
    }
    return true;
}

bool THarnessRun::DeliverEvents(int64_t next, std::vector<TReplayEvent>& after)
{
    // Events scheduled at frame 0 are delivered before the first frame.
    for (auto it = Pending.begin(); it != Pending.end() && it->first <= next;)
    {
        const TReplayEvent e = it->second;
        it = Pending.erase(it);
        const bool keyVerb = e.Verb == TVerb::Down || e.Verb == TVerb::Up || e.Verb == TVerb::Press;
        if (keyVerb && Autopilot && Autopilot->Owns(e.Key))
            continue;
        if (!DeliverEvent(e, next, after))
            return false;
    }
    return true;
}

void THarnessRun::RunFrame(std::vector<TShot>& shots)
{
    TTavixScreen* screen = Form->TavixScreen1.get();
    // Only a frame that is looked at is rasterised: on the offscreen driver that is all the
    // drawing costs, and a ride of thousands of frames keeps only a few.
    if (screen)
        screen->UseRenderer(shots.empty() ? frNull : frDevice);
    if (!shots.empty() && screen)
        screen->SetPresentHook(
            [&](SDL_Renderer* renderer)
            {
                for (auto& shot : shots)
                {
                    errno = 0;
                    shot.Presented = true;
                    shot.Written =
                        SaveRendererPng(renderer, (Files.ShotsDir / (shot.Event->Text + ".png")).string());
                    shot.Errno = errno;
                }
            });
    // The clock moves first: the frame timer then finds exactly one step due.
    Clock.Advance(TVirtualClock::kFrequency / 90);
    App.FramePass();
    if (Form->TavixScreen1)
        Form->TavixScreen1->SetPresentHook(nullptr);
}

void THarnessRun::ReportMissingShots(const std::vector<TShot>& shots)
{
    for (const auto& shot : shots)
    {
        if (shot.Written)
            continue;
        const std::string path = (Files.ShotsDir / (shot.Event->Text + ".png")).string();
        ShotsMissing = true;
        if (!shot.Presented)
            std::fprintf(stderr, "dravelo-replay: line %d: frame %lld presented no picture for \"%s\"\n",
                         shot.Event->Line, static_cast<long long>(Frame), path.c_str());
        else
            std::fprintf(stderr, "dravelo-replay: line %d: cannot write \"%s\": %s\n", shot.Event->Line,
                         path.c_str(),
                         shot.Errno ? std::strerror(shot.Errno) : "the picture could not be read back");
    }
}

bool THarnessRun::RunFrames()
{
    // A replay played with --replay ends with its game; a replay watched goes on, until its watch is
    // over when no script or --frames says how long.
    const bool playing = Files.Replay.has_value() && !Files.Watched;
    const bool watchToEnd = Files.Watched && !Options.Frames && Events.empty();
    const auto wallStart = std::chrono::steady_clock::now();
    while (Frame < Frames && !App.IsTerminated() &&
           !(playing && TFormProbe::Replays(*Form).Playback &&
             (TFormProbe::Replays(*Form).Playback->Ended || Form->ReplayedGameLeft())) &&
           !(watchToEnd && !TFormProbe::Replays(*Form).Playback))
    {
        const int64_t next = Frame + 1;
        std::vector<TReplayEvent> after; // state lines and shots, taken once the frame has run
        // The autopilot decides first, so it is known whether it holds the arrows this frame.
        if (Autopilot)
            Autopilot->Step();
        if (!DeliverEvents(next, after))
            return false;
        std::vector<TShot> shots;
        for (const auto& e : after)
            if (e.Verb == TVerb::Shot)
                shots.push_back({&e});
        RunFrame(shots);
        Frame = next;
        if (Options.RealTime)
            std::this_thread::sleep_until(wallStart + std::chrono::microseconds(Frame * 1'000'000 / 90));
        ReportMissingShots(shots);
        for (const auto& e : after)
            if (e.Verb == TVerb::State)
                std::printf("%s\n", BuildStateLine(*Form, Frame).c_str());
    }
    return true;
}

bool THarnessRun::SaveReplay()
{
    if (Files.SaveReplayPath.empty())
        return true;
    if (!TFormProbe::Replays(*Form).LastReplay)
    {
        std::fprintf(stderr, "dravelo-replay: no game ended, so there is no replay to save\n");
        return false;
    }
    std::string error;
    if (!WriteReplayFile(Files.SaveReplayPath.string(), *TFormProbe::Replays(*Form).LastReplay, error))
    {
        std::fprintf(stderr, "dravelo-replay: %s: %s\n", Files.SaveReplayPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool THarnessRun::SaveGhost()
{
    if (Files.SaveGhostPath.empty())
        return true;
    // A game still under way gives the path it has ridden so far.
    const auto& ghosts = TFormProbe::Ghosts(*Form);
    const TGhostPath* path = ghosts.LastGhostPath    ? &*ghosts.LastGhostPath
                             : ghosts.GhostRecording ? &ghosts.GhostRecording->Recorded()
                                                     : nullptr;
    if (!path)
    {
        std::fprintf(stderr, "dravelo-replay: no game was played on today's road, so there is no path "
                             "to save\n");
        return false;
    }
    std::string error;
    if (!WriteGhostFile(Files.SaveGhostPath.string(), *path, error))
    {
        std::fprintf(stderr, "dravelo-replay: %s: %s\n", Files.SaveGhostPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

int THarnessRun::Finish()
{
    // The harness runs far faster than the clock on the wall: a score exchange still running is
    // waited for (it ends by its own time-outs), so what it does is done before the last line.
    if (const auto& sender = TFormProbe::ScoreSending(*Form).Sending)
    {
        while (!sender->Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Form->RunSending();
    }
    std::printf("%s\n", BuildStateLine(*Form, Frame).c_str());
    std::fflush(stdout);
    if (!SaveReplay() || !SaveGhost())
        return 1;
    if (App.ExitCode() != 0)
        return App.ExitCode();
    // A script that asked for a picture it did not get has not done its job.
    return ShotsMissing ? 1 : 0;
}
} // namespace

TCommandLine ReplayCommandLine(TReplayOptions& options)
{
    constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
    return {
        "dravelo-replay",
        "",
        "Runs the game headless on a virtual clock of 1/90 s a frame, driven by a script.",
        {{"root", "DIR", "the game root: data, settings and scores (default .)", TakeText(options.Root)},
         {"seed", "N", "the seed of the game's random numbers",
          TakeWholeNumber(0, kNoLimit, [&options](int64_t n) { options.Seed = static_cast<uint64_t>(n); })},
         {"frames", "N", "frames to run (default: to the script's last event)",
          TakeWholeNumber(0, kNoLimit, [&options](int64_t n) { options.Frames = n; })},
         {"script", "FILE", "the events, one a line: FRAME VERB ARGS", TakeText(options.ScriptPath)},
         {"shots", "DIR", "where the script's shots go (default .)", TakeText(options.ShotsDir)},
         {"save-replay", "FILE", "write the replay of the last game that ended to FILE",
          TakeText(options.SaveReplayPath)},
         {"replay", "FILE", "play the replay in FILE from the main menu instead of a script",
          TakeText(options.ReplayPath)},
         {"watch", "FILE", "watch the replay in FILE in the viewer, as the game's --replay does",
          TakeText(options.WatchPath)},
         {"daily", "YYYY-MM-DD", "the day the game takes for today: \"Today's road\" rides its road",
          [&options](const std::string& value, std::string& error)
          {
              options.Daily = ParseDay(value);
              if (!options.Daily)
                  error = "needs a day YYYY-MM-DD, not \"" + value + "\"";
              return options.Daily.has_value();
          }},
         {"ghost", "FILE",
          "ride today's road with the ghost of the path in FILE, or of the replay in FILE once it is checked",
          TakeText(options.GhostPath)},
         {"save-ghost", "FILE",
          "write the path of the last game on today's road (ended, or under way) to FILE",
          TakeText(options.SaveGhostPath)},
         {"export", "FILE", "write the replay of --replay as a WebM video to FILE, as dravelo-export does",
          TakeText(options.ExportPath)},
         {"autopilot", nullptr, "ride the bike whenever its controls are on", TakeFlag(options.Autopilot)},
         {"real-time", nullptr, "run no faster than the game does, 90 frames a second (for the audio driver)",
          TakeFlag(options.RealTime)}},
        ""};
}

TCommandLineResult ParseReplayArguments(const std::vector<std::string>& args, TReplayOptions& options)
{
    return ReadCommandLine(ReplayCommandLine(options), args);
}

int RunReplay(const TReplayOptions& options, const std::vector<TReplayEvent>& events)
{
    // The harness never shows anything and never plays anything.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TRunFiles files;
    if (!PrepareRun(options, events, files))
        return 1;
    if (!options.ExportPath.empty())
        return ExportReplay(files);
    THarnessRun run(options, events, files);
    if (!run.Start() || !run.RunFrames())
        return 1;
    return run.Finish();
}
