#include "tools/replay/Replay.h"

#include "engine/TavixScreen.h"
#include "game/Autopilot.h"
#include "game/form/Form.h"
#include "game/form/FormStart.h"
#include "game/race/DailyRoad.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/VirtualKeys.h"
#include "platform/VirtualPad.h"
#include "platform/WindowSize.h"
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
         {"daily", "YYYY-MM-DD", "the day the game takes for today: \"Today's road\" rides its road",
          [&options](const std::string& value, std::string& error)
          {
              options.Daily = ParseDay(value);
              if (!options.Daily)
                  error = "needs a day YYYY-MM-DD, not \"" + value + "\"";
              return options.Daily.has_value();
          }},
         {"ghost", "FILE", "ride today's road with the ghost of the path in FILE",
          TakeText(options.GhostPath)},
         {"save-ghost", "FILE",
          "write the path of the last game on today's road (ended, or under way) to FILE",
          TakeText(options.SaveGhostPath)},
         {"autopilot", nullptr, "ride the bike whenever its controls are on", TakeFlag(options.Autopilot)}},
        ""};
}

TCommandLineResult ParseReplayArguments(const std::vector<std::string>& args, TReplayOptions& options)
{
    return ReadCommandLine(ReplayCommandLine(options), args);
}

int RunReplay(const TReplayOptions& options, const std::vector<TReplayEvent>& events)
{
    using TVerb = TReplayEvent::TVerb;
    namespace fs = std::filesystem;

    // The harness never shows anything and never plays anything.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    std::error_code ec;
    const fs::path shotsDir = fs::absolute(options.ShotsDir, ec);
    const bool takesShots = std::any_of(events.begin(), events.end(),
                                        [](const TReplayEvent& e) { return e.Verb == TVerb::Shot; });
    if (takesShots && (fs::create_directories(shotsDir, ec), ec))
    {
        std::fprintf(stderr, "dravelo-replay: cannot create the folder for the pictures \"%s\": %s\n",
                     shotsDir.c_str(), ec.message().c_str());
        return 1;
    }
    const fs::path saveReplayPath =
        options.SaveReplayPath.empty() ? fs::path() : fs::absolute(options.SaveReplayPath, ec);
    TReplay replay;
    if (!options.ReplayPath.empty())
    {
        std::string error;
        if (!ReadReplayFile(options.ReplayPath, replay, error))
        {
            std::fprintf(stderr, "dravelo-replay: %s: %s\n", options.ReplayPath.c_str(), error.c_str());
            return 1;
        }
    }
    const fs::path saveGhostPath =
        options.SaveGhostPath.empty() ? fs::path() : fs::absolute(options.SaveGhostPath, ec);
    std::optional<TGhostPath> ghost;
    if (!options.GhostPath.empty())
    {
        std::string error;
        ghost.emplace();
        if (!ReadGhostFile(options.GhostPath, *ghost, error))
        {
            std::fprintf(stderr, "dravelo-replay: %s: %s\n", options.GhostPath.c_str(), error.c_str());
            return 1;
        }
    }
    fs::current_path(options.Root, ec);
    if (ec)
    {
        std::fprintf(stderr, "dravelo-replay: cannot enter the game root \"%s\": %s\n", options.Root.c_str(),
                     ec.message().c_str());
        return 1;
    }

    int64_t frames = options.Frames.value_or(0);
    if (!options.Frames)
        for (const auto& e : events)
            frames = std::max(frames, e.Frame + ((e.Verb == TVerb::Press || e.Verb == TVerb::Click) ? 1 : 0));

    // The menu pictures are read and decoded while the window and its display open, as in the game.
    std::unique_ptr<TArchivePrefetch> menus = TForm1::StartReadingMenus();
    TVirtualClock clock;
    TApplication app(clock);
    app.SetHeadless(true);
    std::string error;
    if (!app.InitializeVideo(error))
    {
        std::fprintf(stderr, "dravelo-replay: %s\n", error.c_str());
        return 1;
    }
    // Pictures of a window made larger than it opened must have pixels to read: a canvas for the
    // largest size the script asks for, and for the whole display (full screen, a remembered size).
    if (takesShots)
    {
        TWindowSize canvas{800, 600};
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(0, &bounds) == 0)
            canvas = {std::max(canvas.Width, bounds.w), std::max(canvas.Height, bounds.h)};
        for (const auto& e : events)
            if (e.Verb == TVerb::Resize)
                canvas = {std::max(canvas.Width, e.X), std::max(canvas.Height, e.Y)};
        app.OffscreenCanvasWidth = canvas.Width;
        app.OffscreenCanvasHeight = canvas.Height;
    }
    if (!TForm1::CreateWindow(app, error))
    {
        std::fprintf(stderr, "dravelo-replay: %s\n", error.c_str());
        return 1;
    }

    TForm1 form(app);
    form.MenuArchive = std::move(menus);
    form.Seed = options.Seed.value_or(0);
    form.Today = options.Daily;
    form.NextGhost = ghost;
    // A script starts at the logo as the player does; a replay is played from the main menu like a
    // watched game, headless, and runs to the game's end. A game that cannot start runs no frame.
    const bool playing = !options.ReplayPath.empty();
    if (StartForm(form, playing ? TFormStart::MainMenu : TFormStart::Logo) && playing)
    {
        form.PlayReplay(replay, false);
        if (!options.Frames)
            frames = static_cast<int64_t>(replay.Steps) + 1;
    }

    // Releases of "press" and "click" fall on the frame after their press.
    std::multimap<int64_t, TReplayEvent> pending;
    for (const auto& e : events)
        pending.emplace(e.Frame, e);

    TVirtualPad pad;
    std::optional<TAutopilot> autopilot;
    if (options.Autopilot)
        autopilot.emplace(app);

    const uint64_t frameTicks = TVirtualClock::kFrequency / 90;
    int64_t frame = 0;
    bool shotsMissing = false;
    // A replay played with --replay ends with its game; a replay watched from the table goes on.
    while (frame < frames && !app.IsTerminated() &&
           !(playing && form.Playback && (form.Playback->Ended || form.ReplayedGameLeft())))
    {
        const int64_t next = frame + 1;
        std::vector<TReplayEvent> after; // state lines, printed once the frame has run
        // The autopilot decides first, so it is known whether it holds the arrows this frame.
        if (autopilot)
            autopilot->Step();
        // Events scheduled at frame 0 are delivered before the first frame.
        for (auto it = pending.begin(); it != pending.end() && it->first <= next;)
        {
            const TReplayEvent e = it->second;
            it = pending.erase(it);
            const bool keyVerb = e.Verb == TVerb::Down || e.Verb == TVerb::Up || e.Verb == TVerb::Press;
            if (keyVerb && autopilot && autopilot->Owns(e.Key))
                continue;
            switch (e.Verb)
            {
            case TVerb::Down:
                PostKey(app, TMessageKind::KeyDown, e.Key);
                break;
            case TVerb::Up:
                PostKey(app, TMessageKind::KeyUp, e.Key);
                break;
            case TVerb::Press:
            {
                PostKey(app, TMessageKind::KeyDown, e.Key);
                TReplayEvent up = e;
                up.Verb = TVerb::Up;
                pending.emplace(next + 1, up);
                break;
            }
            case TVerb::Text:
                for (char c : Utf8ToCp1252(e.Text.c_str()))
                    app.PostMessage(
                        {TMessageKind::Char, static_cast<unsigned char>(c), app.MouseX, app.MouseY});
                break;
            case TVerb::Mouse:
                app.PostWindowMouse(e.Key == kButtonRelease ? SDL_MOUSEBUTTONUP : SDL_MOUSEMOTION, e.X, e.Y);
                break;
            case TVerb::Resize:
                if (SDL_Window* window = app.Window())
                    SDL_SetWindowSize(window, e.X, e.Y);
                break;
            case TVerb::Click:
            {
                app.PostWindowMouse(SDL_MOUSEMOTION, e.X, e.Y);
                app.PostWindowMouse(SDL_MOUSEBUTTONDOWN, e.X, e.Y);
                TReplayEvent release = e;
                release.Verb = TVerb::Mouse;
                release.Key = kButtonRelease;
                pending.emplace(next + 1, release);
                break;
            }
            case TVerb::Focus:
                app.PostMessage(
                    {e.Key ? TMessageKind::FocusGained : TMessageKind::FocusLost, 0, app.MouseX, app.MouseY});
                break;
            case TVerb::PadAttach:
                if (!pad.Attach(error))
                {
                    std::fprintf(stderr, "dravelo-replay: line %d: no virtual pad: %s\n", e.Line,
                                 error.c_str());
                    return 1;
                }
                break;
            case TVerb::PadDetach:
                pad.Detach();
                break;
            case TVerb::PadDown:
            case TVerb::PadUp:
                pad.SetButton(e.Key, e.Verb == TVerb::PadDown);
                break;
            case TVerb::Axis:
                pad.SetAxis(e.Key, e.X);
                break;
            case TVerb::Shot:
            case TVerb::State:
                after.push_back(e);
                break;
            }
        }

        // The pictures of this frame are read back just before it is presented.
        struct TShot
        {
            const TReplayEvent* Event;
            bool Presented = false;
            bool Written = false;
            int Errno = 0;
        };
        std::vector<TShot> shots;
        for (const auto& e : after)
            if (e.Verb == TVerb::Shot)
                shots.push_back({&e});
        // Only a frame that is looked at is rasterised: on the offscreen driver that is all the
        // drawing costs, and a ride of thousands of frames keeps only a few.
        if (form.TavixScreen1)
            form.TavixScreen1->DrawingEnabled = !shots.empty();
        if (!shots.empty() && form.TavixScreen1)
            form.TavixScreen1->SetPresentHook(
                [&](SDL_Renderer* renderer)
                {
                    for (auto& shot : shots)
                    {
                        errno = 0;
                        shot.Presented = true;
                        shot.Written =
                            SaveRendererPng(renderer, (shotsDir / (shot.Event->Text + ".png")).string());
                        shot.Errno = errno;
                    }
                });

        // The clock moves first: the frame timer then finds exactly one step due.
        clock.Advance(frameTicks);
        app.FramePass();
        frame = next;

        if (form.TavixScreen1)
            form.TavixScreen1->SetPresentHook(nullptr);
        for (const auto& shot : shots)
        {
            if (shot.Written)
                continue;
            const std::string path = (shotsDir / (shot.Event->Text + ".png")).string();
            shotsMissing = true;
            if (!shot.Presented)
                std::fprintf(stderr, "dravelo-replay: line %d: frame %lld presented no picture for \"%s\"\n",
                             shot.Event->Line, static_cast<long long>(frame), path.c_str());
            else
                std::fprintf(stderr, "dravelo-replay: line %d: cannot write \"%s\": %s\n", shot.Event->Line,
                             path.c_str(),
                             shot.Errno ? std::strerror(shot.Errno) : "the picture could not be read back");
        }
        for (const auto& e : after)
            if (e.Verb == TVerb::State)
                std::printf("%s\n", BuildStateLine(form, frame).c_str());
    }
    // The harness runs far faster than the clock on the wall: a score exchange still running is
    // waited for (it ends by its own time-outs), so what it does is done before the last line.
    if (form.Sending)
    {
        while (!form.Sending->Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        form.RunSending();
    }
    std::printf("%s\n", BuildStateLine(form, frame).c_str());
    std::fflush(stdout);
    if (!saveReplayPath.empty())
    {
        if (!form.LastReplay)
        {
            std::fprintf(stderr, "dravelo-replay: no game ended, so there is no replay to save\n");
            return 1;
        }
        if (!WriteReplayFile(saveReplayPath.string(), *form.LastReplay, error))
        {
            std::fprintf(stderr, "dravelo-replay: %s: %s\n", saveReplayPath.c_str(), error.c_str());
            return 1;
        }
    }
    if (!saveGhostPath.empty())
    {
        // A game still under way gives the path it has ridden so far.
        const TGhostPath* path = form.LastGhostPath    ? &*form.LastGhostPath
                                 : form.GhostRecording ? &form.GhostRecording->Recorded()
                                                       : nullptr;
        if (!path)
        {
            std::fprintf(stderr, "dravelo-replay: no game was played on today's road, so there is no path "
                                 "to save\n");
            return 1;
        }
        if (!WriteGhostFile(saveGhostPath.string(), *path, error))
        {
            std::fprintf(stderr, "dravelo-replay: %s: %s\n", saveGhostPath.c_str(), error.c_str());
            return 1;
        }
    }
    if (app.ExitCode() != 0)
        return app.ExitCode();
    // A script that asked for a picture it did not get has not done its job.
    return shotsMissing ? 1 : 0;
}
