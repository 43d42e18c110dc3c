// dravelo-bench: what one race frame costs, with and without drawing, on a short and a long
// road, what verifying a game and starting the game cost, and what reading the two image
// archives costs. Runs headless (offscreen video, dummy
// audio) from the game root, like the replay harness.

#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSprite.h"
#include "game/Autopilot.h"
#include "game/GameRandom.h"
#include "game/form/Form.h"
#include "game/form/FormStart.h"
#include "game/form/Shell.h"
#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"
#include "game/race/EnemyLines.h"
#include "game/race/RaceState.h"
#include "game/race/Road.h"
#include "game/race/Track.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/PrivateGameRoot.h"
#include "platform/ProcessArguments.h"
#include "platform/VirtualKeys.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The seek in a watched replay (SeekBench.cpp): it runs first, in a game of its own.
void BM_SeekReplay(benchmark::State& state);
extern bool BenchGameMade;

namespace
{
// The game the benchmarks run in: created once, the first time a benchmark needs it.
struct TBenchGame
{
    TVirtualClock Clock;
    TApplication App{Clock};
    std::unique_ptr<TForm1> Form;

    TBenchGame()
    {
        BenchGameMade = true;
        App.SetHeadless(true);
        // Room for a full-screen window of a large display, which the drawn frame is also timed in.
        App.OffscreenCanvasWidth = 1920;
        App.OffscreenCanvasHeight = 1080;
        std::string error;
        if (!TForm1::CreateWindow(App, error))
        {
            std::fprintf(stderr, "dravelo-bench: %s\n", error.c_str());
            std::exit(1);
        }
        Form = std::make_unique<TForm1>(App);
        Form->Seed = 1;
        if (!StartForm(*Form, TFormStart::MainMenu))
        {
            std::fprintf(stderr, "dravelo-bench: the game cannot start from this folder\n");
            std::exit(1);
        }
        Form->LoadRaceImages();
        RaceImageList = Form->GameImageList.get();
    }
};

TBenchGame& Game()
{
    static TBenchGame game;
    return game;
}

// A fresh race of that level, its countdown over and the bike under way.
void StartRace(int32_t level)
{
    TTavixSprite& engine = *Game().Form->TavixSprite1;
    Randomize(static_cast<uint64_t>(level));
    SetGameStartValues();
    for (int32_t n = 2; n <= level; ++n)
    {
        Progress.Level = n;
        ApplyLevelRules(Difficulty, n);
    }
    for (TSprite* sprite : engine.SpriteList())
    {
        sprite->Dead();
    }
    engine.ClearDead();
    Race = {};
    SetCurrentScreen(scrRace);
    BuildRace(engine);
    Race.Player->ControlsEnabled = true;
}

// The autopilot's keys, written straight into the bike's controls.
void Steer()
{
    TAutopilotBike bike;
    if (!ReadAutopilotBike(bike))
    {
        return;
    }
    const TAutopilotKeys keys = DecideAutopilotKeys(bike, Route, RaceTables.LaneTable);
    Race.Controls.Held[raAccelerate] = keys.Up;
    Race.Controls.Held[raBrake] = keys.Down;
    Race.Controls.Held[raSteerLeft] = keys.Left;
    Race.Controls.Held[raSteerRight] = keys.Right;
}

// The world's step of a race frame, in the race screen's order, without its pictures. The rider
// never falls here: a fall would leave the race screen, and the benchmark measures riding.
void RaceLogic()
{
    TTavixSprite& engine = *Game().Form->TavixSprite1;
    Steer();
    SpawnTick();
    engine.ClearDead();
    engine.Move(0);
    ScrollRoutePoints();
    Race.PlayerCrashed = false;
}

void RaceFrame(bool draw)
{
    TForm1& form = *Game().Form;
    if (!draw)
    {
        RaceLogic();
        return;
    }
    TTavixSprite& engine = *form.TavixSprite1;
    Steer();
    SpawnTick();
    form.TavixScreen1->Clear(0, 0, 0, 255);
    engine.ClearDead();
    form.TavixScreen1->BeginScene();
    engine.Draw();
    engine.Move(0);
    ScrollRoutePoints();
    form.TavixScreen1->EndScene();
    form.TavixScreen1->FinishDrawing();
    Race.PlayerCrashed = false;
}

// Brings the opponents up to the level's MaxEnemies. The spawner keeps at most one opponent per
// formation line, so beyond six the extra cars share lines, placed on the road around the screen
// the way the spawner places them above it.
void FillOpponents()
{
    for (int32_t n = 0; Race.OpponentCount < Difficulty.MaxEnemies && n < kOpponentSlots; ++n)
    {
        int32_t slot = 0;
        while (slot < kOpponentSlots && Race.OpponentAlive[static_cast<size_t>(slot)] != 0)
        {
            slot += 1;
        }
        if (slot == kOpponentSlots)
        {
            return;
        }
        const int32_t line = slot % kEnemyLineCount;
        const double y = -600.0 + 110.0 * slot;
        const int32_t k = NearestRoutePointByY(y);
        const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(k)];
        Race.Opponents[static_cast<size_t>(slot)] = new TEnemyCar(Race.Engine, point.X, y, Random(7), "enemy",
                                                                  slot, -90, k + 2, line, point.PieceKind);
        Race.OpponentAlive[static_cast<size_t>(slot)] = 1;
        Race.EnemyLines->LineOccupancy[static_cast<size_t>(line)] += 1;
    }
}

// Races are rebuilt when the road runs out; that frame is not counted.
void KeepRacing(benchmark::State& state, int32_t level)
{
    if (Race.LastRoadPart == nullptr || Race.RaceFinished)
    {
        state.PauseTiming();
        StartRace(level);
        state.ResumeTiming();
    }
}

// The window's size for a benchmark: the drawing area is scaled to it, aspect kept, as in the game.
struct TWindowSizeFor
{
    explicit TWindowSizeFor(int width)
    {
        const int height = width == 800 ? 600 : width * 9 / 16;
        SDL_SetWindowSize(Game().App.Window(), width, height);
        Game().App.ProcessMessages();
    }
    ~TWindowSizeFor()
    {
        SDL_SetWindowSize(Game().App.Window(), 800, 600);
        Game().App.ProcessMessages();
    }
};

void BM_RaceFrame(benchmark::State& state)
{
    const auto level = static_cast<int32_t>(state.range(0));
    const bool draw = state.range(1) != 0;
    const bool full = state.range(2) != 0;
    const TWindowSizeFor window(static_cast<int>(state.range(3)));
    StartRace(level);
    // Ride a while first, so the road ahead carries its hazards and the opponents are out.
    for (int frame = 0; frame < 400; ++frame)
    {
        RaceFrame(false);
    }
    int frames = 0;
    for (auto _ : state)
    {
        KeepRacing(state, level);
        if (full && frames++ % 50 == 0)
        {
            state.PauseTiming();
            FillOpponents();
            state.ResumeTiming();
        }
        RaceFrame(draw);
    }
    state.counters["sprites"] = static_cast<double>(Game().Form->TavixSprite1->Count());
    state.counters["opponents"] = Race.OpponentCount;
}

void BM_LoadArchive(benchmark::State& state, const char* fileName)
{
    TTavixScreen* screen = Game().Form->TavixScreen1.get();
    for (auto _ : state)
    {
        TTavixImageList list(screen);
        if (const TArchiveLoad loaded = list.LoadFromFile(fileName); !loaded)
        {
            state.SkipWithError(loaded.Problem.Text.c_str());
            break;
        }
        list.CreateTextures();
        benchmark::DoNotOptimize(list.ImageList.Count());
    }
}

// What a score server pays to verify a game: a seeded game ridden by the autopilot with the fire
// key held, from level 1 on, stepped without drawing. Reported as steps per second.
void BM_VerifyGame(benchmark::State& state)
{
    constexpr int kSteps = 5400; // one minute of play at 90 steps a second
    int64_t steps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        StartRace(1);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            if (Race.LastRoadPart == nullptr || Race.RaceFinished)
            {
                break;
            }
            Race.Controls.Held[raFire] = true;
            RaceLogic();
            steps += 1;
        }
    }
    state.SetItemsProcessed(steps);
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}

// Runs a program with its output thrown away; true when it ran and exited with 0.
bool RunQuietly(std::vector<std::string> args)
{
    const std::vector<char*> argv = ArgumentVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program and gives what it wrote on its standard output.
std::string RunForOutput(std::vector<std::string> args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const std::vector<char*> argv = ArgumentVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return output;
}

// The processor time of the finished child processes, all threads.
double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Start-up as the player meets it: a whole harness process from its start to its first frame
// presented and its exit.
void BM_StartToFirstFrame(benchmark::State& state)
{
    const std::string harness = std::filesystem::current_path() / "dravelo-replay";
    const std::string root = std::filesystem::current_path();
    const double before = ChildrenCpuSeconds();
    for (auto _ : state)
        if (!RunQuietly({harness, "--root", root, "--frames", "1"}))
        {
            state.SkipWithError("the harness did not run");
            break;
        }
    // The processor time of the harness processes, all threads, per start.
    state.counters["cpu_ms"] =
        1000 * (ChildrenCpuSeconds() - before) / static_cast<double>(state.iterations());
}

// A replay of a game the harness plays: the main menu's start button, then the script's keys until
// the game ends. Made once per run; empty when the harness could not make it.
std::string MakeReplay(const std::string& name, const std::string& keys)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("dravelo-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const TPrivateGameRoot root(fs::current_path(), "dravelo-bench-root");
    if (!root.Made())
        return {};
    const fs::path script = dir / (name + ".txt");
    {
        std::FILE* out = std::fopen(script.c_str(), "w");
        if (!out)
            return {};
        std::fprintf(out, "455 text Ann\n460 press 13\n480 click 268 174\n%s", keys.c_str());
        std::fclose(out);
    }
    const std::string replay = (dir / (name + ".dvr")).string();
    std::vector<std::string> args{(fs::current_path() / "dravelo-replay").string(),
                                  "--root",
                                  root.Dir().string(),
                                  "--seed",
                                  "7",
                                  "--frames",
                                  "20000",
                                  "--script",
                                  script.string(),
                                  "--save-replay",
                                  replay};
    return RunQuietly(args) ? replay : std::string();
}

// What the score server pays to check a game: `dravelo-scored --check` as a process of its own, from
// its start to its verdict (processor time of the process as `cpu_ms`, the steps it re-ran as
// `steps`). Three games: the rider waits at the start until the race clock runs out (8,001 steps,
// 89 s of play), or rides into the wall until the last life is gone (a short game); the two give
// the check's cost beyond its steps. The third is a game of about a minute (5,729 steps): level 1
// ridden to its finish with the fire key held, then level 2 ridden into the wall.
void BM_CheckReplay(benchmark::State& state, const char* name, const char* keys)
{
    static std::map<std::string, std::string> replays;
    if (!replays.count(name))
        replays[name] = MakeReplay(name, keys);
    const std::string& replay = replays[name];
    if (replay.empty())
    {
        state.SkipWithError("the harness did not make the replay");
        return;
    }
    const std::string checker = std::filesystem::current_path() / "dravelo-scored";
    const std::string root = std::filesystem::current_path();
    // The steps the check re-ran, from its verdict: {"ok": true, ..., "frames": N, ...}.
    const std::string verdict = RunForOutput({checker, "--check", replay, "--root", root});
    const size_t frames = verdict.find("\"frames\": ");
    const double steps = frames == std::string::npos ? 0 : std::atof(verdict.c_str() + frames + 10);
    const double before = ChildrenCpuSeconds();
    for (auto _ : state)
        if (!RunQuietly({checker, "--check", replay, "--root", root}))
        {
            state.SkipWithError("the check did not pass");
            break;
        }
    state.counters["cpu_ms"] =
        1000 * (ChildrenCpuSeconds() - before) / static_cast<double>(state.iterations());
    state.counters["steps"] = steps;
}
} // namespace

// Argument: the level starts of the watched replay kept (1) or dropped (0). Each iteration is one
// seek, forward or back, and the frame it shows, drawn.
BENCHMARK(BM_SeekReplay)
    ->ArgName("snapshots")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(12)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// Arguments: level, drawing (0 or 1), opponents kept at the level's MaxEnemies (0 or 1), and the
// window's width (800: the drawing area's own 800 x 600; 1920: a 1920 x 1080 full screen).
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"level", "draw", "full", "window"})
    ->Args({1, 0, 0, 800})
    ->Args({1, 1, 0, 800})
    ->Args({11, 0, 0, 800})
    ->Args({11, 1, 0, 800})
    ->Args({11, 0, 1, 800})
    ->Args({11, 1, 1, 800})
    ->Args({11, 1, 1, 1920})
    // The renderer draws on threads of its own (llvmpipe), so the whole process's time counts.
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckReplay, timeout, "timeout", "")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckReplay, crashes, "crashes", "700 down 38\n700 down 37\n")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The keys let go and held again once level 2 is under way: a new level starts with none held.
BENCHMARK_CAPTURE(BM_CheckReplay, minute, "minute",
                  "700 down 38\n700 down 17\n4500 press 13\n4900 up 38\n4900 up 17\n"
                  "4901 down 38\n4901 down 17\n4901 down 37\n")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadArchive, data1, "Data/data1.oil")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadArchive, data2, "Data/data2.oil")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Never shown, never heard: the same headless set-up as the replay harness.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The game reads its data relative to the game root, where this binary lives.
    std::error_code error;
    if (!std::filesystem::exists("Data/data2.oil"))
    {
        std::filesystem::current_path(std::filesystem::canonical("/proc/self/exe").parent_path(), error);
    }
    const TCommandLine line{
        "dravelo-bench",
        "",
        "Times the game's costly paths with Google Benchmark. Its own options pass through:\n"
        "--benchmark_filter=REGEX, --benchmark_list_tests, --benchmark_repetitions=N, ...",
        {},
        "--benchmark_"};
    TCommandLineResult arguments = ReadCommandLine(line, {argv + 1, argv + argc});
    if (!arguments.Run)
        return ReportCommandLine(arguments);
    std::vector<char*> benchmarkArgs{argv[0]};
    for (std::string& arg : arguments.PassedThrough)
        benchmarkArgs.push_back(arg.data());
    int benchmarkCount = static_cast<int>(benchmarkArgs.size());
    benchmarkArgs.push_back(nullptr);
    benchmark::Initialize(&benchmarkCount, benchmarkArgs.data());
    if (benchmark::ReportUnrecognizedArguments(benchmarkCount, benchmarkArgs.data()))
    {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Race = {};
    return 0;
}
