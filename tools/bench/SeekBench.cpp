// What a seek in a long watched replay costs: the viewer re-runs the replay's inputs without
// drawing up to the step asked for (from the beginning of its level, or from the start) and draws
// that step.

#include "engine/TavixGUI.h"
#include "engine/TavixScreen.h"
#include "game/Autopilot.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/form/FormStart.h"
#include "game/race/RaceState.h"
#include "platform/Application.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Set once the other benchmarks' game exists: this one needs a game of its own, and the two
// cannot share the process's one race world.
bool BenchGameMade = false;

namespace
{
constexpr uint64_t kFrameTicks = TVirtualClock::kFrequency / 90;
// Ten minutes of play, at most: the ride ends sooner when its game does.
constexpr uint32_t kRideSteps = 54000;

void RunFrame(TVirtualClock& clock, TApplication& app)
{
    clock.Advance(kFrameTicks);
    app.FramePass();
}

// Takes down whatever stands of the ridden game and puts the main menu up, as leaving a game does.
void BackToMenu(TForm1& form)
{
    const int current = Shell.CurrentScreen;
    if (current != scrRace)
        form.LeaveScreen(current);
    form.LeaveScreen(scrRace);
    form.RaceTimer->SetEnabled(false);
    form.CreateMenuLights();
    form.EnterScreen(scrMainMenu);
}
} // namespace

// Argument: level starts kept (1) or not (0: every seek back re-runs from the replay's start).
void BM_SeekReplay(benchmark::State& state)
{
    if (BenchGameMade)
    {
        state.SkipWithError("needs a process of its own: --benchmark_filter=SeekReplay");
        return;
    }
    TVirtualClock clock;
    TApplication app(clock);
    app.SetHeadless(true);
    std::string error;
    if (!TForm1::CreateWindow(app, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    TReplay replay;
    int32_t level = 0;
    double openMs = 0;
    std::vector<double> seekMs;
    {
        TForm1 form(app);
        form.Seed = 18;
        if (!StartForm(form, TFormStart::MainMenu))
        {
            state.SkipWithError("the game did not start");
            return;
        }
        // The ride: the autopilot with the fire key held, from the start button, as long as the
        // game lasts or ten minutes.
        TAutopilot autopilot(app, true);
        form.StartGame();
        while (!TFormProbe::Replays(form).LastReplay && TFormProbe::Replays(form).Recording &&
               form.FramesRun - TFormProbe::Replays(form).RecordingStartStep <
                   static_cast<int64_t>(kRideSteps))
        {
            autopilot.Step();
            // Between levels the rider goes on as a player would, by the results' "Next".
            const TTavixButton* next = TFormProbe::RaceDialogs(form).NextButton;
            if (Shell.CurrentScreen == scrRaceOver && next && next->Visible)
            {
                const int32_t x = next->X + next->Width / 2;
                const int32_t y = next->Y + next->Height / 2;
                for (TMessageKind kind :
                     {TMessageKind::MouseMove, TMessageKind::LButtonDown, TMessageKind::LButtonUp})
                    app.PostMessage({kind, 0, x, y});
            }
            RunFrame(clock, app);
        }
        if (TFormProbe::Replays(form).LastReplay)
            replay = *TFormProbe::Replays(form).LastReplay;
        else if (TFormProbe::Replays(form).Recording)
        {
            replay = *TFormProbe::Replays(form).Recording;
            replay.Steps =
                static_cast<uint32_t>(form.FramesRun - TFormProbe::Replays(form).RecordingStartStep);
        }
        level = Progress.Level;
        BackToMenu(form);

        // Watching begins with a run through the whole replay (its levels and pauses).
        const auto opened = std::chrono::steady_clock::now();
        form.PlayReplay(replay, true);
        openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
        if (state.range(0) == 0)
            TFormProbe::Replays(form).Playback->Viewer.LevelSnapshots.clear();
        form.ToggleReplayPause();
        // Forward to the end, back to the middle, back to the start, forward to three quarters, back
        // a level's length and a little.
        const uint32_t steps = replay.Steps;
        const std::vector<uint32_t> targets = {steps, steps / 2, 1, steps * 3 / 4, steps / 4, steps - 1};
        form.TavixScreen1->UseRenderer(frDevice);
        size_t next = 0;
        for (auto _ : state)
        {
            const auto began = std::chrono::steady_clock::now();
            form.SeekReplay(targets[next++ % targets.size()]);
            RunFrame(clock, app);
            form.TavixScreen1->FinishDrawing();
            seekMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
        form.StopWatching();
    }
    state.counters["steps"] = replay.Steps;
    state.counters["level"] = level;
    state.counters["open_ms"] = openMs;
    state.counters["worst_ms"] = seekMs.empty() ? 0 : *std::max_element(seekMs.begin(), seekMs.end());
}
