// The game program's command line, run as a player runs it.
#include "game/race/DayText.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// The built game under the root folder that the build passes in as a macro, so the tests run the
// real executable and not a harness.
const std::string kGame = std::string(DRAVELO_GAME_ROOT) + "/dravelo";

// Runs the game with the given arguments and hands back its exit code, both output streams and
// whether it ran out of time. The program's path goes in as the first argument, and the caller's
// environment changes stay ahead of the two SDL ones. The 30 seconds suit runs that end by
// themselves at once; a test that plays on passes a longer limit.
TProgramRun RunGame(const std::vector<std::string>& args, const std::string& folder,
                    TEnvironmentChanges changes = {}, int limitSeconds = 30)
{
    std::vector<std::string> argv{kGame};
    argv.insert(argv.end(), args.begin(), args.end());
    // SDL's offscreen and dummy drivers let the game start on a machine with no display and no
    // sound device.
    changes.emplace_back("SDL_VIDEODRIVER", "offscreen");
    changes.emplace_back("SDL_AUDIODRIVER", "dummy");
    return RunProgram(argv, folder, changes, std::chrono::seconds(limitSeconds));
}
} // namespace

TEST(GameCommandLine, HelpNamesTheOptionsAndVersionTellsTheGamesAndItsReplaysVersions)
{
    const TFreshRoot root("gamehelp");
    const TProgramRun help = RunGame({"--help"}, root.Dir);
    EXPECT_EQ(help.ExitCode, 0) << help.Err;
    // The placeholder is part of the text looked for: "--replay FILE" must stand in the help
    // exactly so, not just the option's name.
    for (const char* option : {"--replay FILE", "--ghost FILE", "--check-ghost", "--version", "--help"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option << " in\n" << help.Out;

    const TProgramRun version = RunGame({"--version"}, root.Dir);
    EXPECT_EQ(version.ExitCode, 0) << version.Err;
    // The whole output is compared, so one more line printed by --version fails here.
    EXPECT_EQ(version.Out, std::string("dravelo ") + DRAVELO_VERSION + "\nreplays: " + kGameVersion + "\n");

    const TProgramRun unknown = RunGame({"--fast"}, root.Dir);
    // A command line that cannot be understood ends with 2, while a replay that cannot be played
    // ends with 1 in the next test.
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_NE(unknown.Err.find("unknown option '--fast'"), std::string::npos) << unknown.Err;
}

TEST(GameCommandLine, AReplayThatCannotBePlayedIsRefusedAtOnceWithTheReason)
{
    const TFreshRoot root("gamebadreplay");
    const fs::path dir = root.Dir;
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here.
    // A game that opened the path without looking at its type first would hang until the time
    // limit, which the TimedOut check below reports.
    ASSERT_EQ(mkfifo((dir / "pipe.dvr").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.dvr");
    // The unnamed stream is closed at the end of the statement, so the bytes are on disk before
    // the game starts.
    std::ofstream(dir / "damaged.dvr", std::ios::binary) << "DRVREPLY and then nothing of use";
    const struct
    {
        const char* File;
        const char* Reason;
    } cases[] = {
        {"pipe.dvr", "it is a named pipe, not a file"},
        {"folder.dvr", "it is a folder, not a file"},
        {"missing.dvr", "No such file or directory"},
        {"damaged.dvr", ""}, // the decoder's reason, whichever it is
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.File);
        const TProgramRun run = RunGame({"--replay", (dir / c.File).string()}, root.Dir);
        EXPECT_FALSE(run.TimedOut) << "the game waited on " << c.File;
        EXPECT_EQ(run.ExitCode, 1);
        // Each refusal must name the full path it was given, the damaged file's included.
        EXPECT_NE(run.Err.find((dir / c.File).string() + ": "), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
    }
}

TEST(GameCommandLine, AReplayPlaysInTheGameToItsEndAndSaysHowItEnded)
{
    // A short game from the harness: the name, the start button, then throttle and left into
    // the wall until the last fall.
    const TFreshRoot root("gamereplay");
    const std::string file = root.Dir + "/game.dvr";
    const TReplayRun recorded =
        RunReplayProcess({"--root", root.Dir, "--seed", "4", "--frames", "2400", "--save-replay", file},
                         "455 text Ann\n460 press 13\n500 press 13\n805 down 38\n805 down 37\n");
    ASSERT_EQ(recorded.ExitCode, 0) << recorded.Err;
    TReplay replay;
    std::string error;
    // The expected score, level and kills come from the recording itself, so a change of the
    // game's rules needs no new numbers here.
    ASSERT_TRUE(ReadReplayFile(file, replay, error)) << error;

    // The player speeds it up to 4x with ']' twice, and closes the window long after its end.
    const std::string script = root.Dir + "/keys.txt";
    std::ofstream(script) << "300 press ]\n310 press ]\n1400 quit\n";
    // The preloaded shim reads its key script from the path in DRAVELO_SHIM_SCRIPT. In a build
    // with AddressSanitizer the runtime would refuse to start behind another preloaded library,
    // hence the switched-off link order check.
    const TProgramRun played = RunGame({"--replay", file}, root.Dir,
                                       {{"LD_PRELOAD", DRAVELO_KEYBOARD_SHIM},
                                        {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                                        {"DRAVELO_SHIM_SCRIPT", script}},
                                       180);
    EXPECT_FALSE(played.TimedOut);
    EXPECT_EQ(played.ExitCode, 0) << played.Err;
    EXPECT_EQ(played.Out, "Dravelo: the replay of Ann ended as recorded: score " +
                              std::to_string(replay.Score) + ", level " + std::to_string(replay.Level) +
                              ", kills " + std::to_string(replay.Kills) + "\n")
        << played.Err;
}

TEST(GameCommandLine, AGhostReplayOfTodaysRoadIsCheckedFirstAndAnyOtherIsRefusedWithTheReason)
{
    // The game takes the real date for today: the run is on today's road.
    const int32_t today = TodayUtc();
    const TFreshRoot root("gameghost");
    const std::string file = root.Dir + "/today.dvr";
    // The held keys are let go at frame 2300, 200 frames before the recording ends.
    const TReplayRun recorded = RunReplayProcess(
        {"--root", root.Dir, "--seed", "5", "--daily", DayText(today), "--frames", "2500", "--save-replay",
         file},
        "455 text Ann\n460 press 13\n500 click 486 174\n805 down 38\n805 down 39\n2300 up 38\n2300 up 39\n");
    ASSERT_EQ(recorded.ExitCode, 0) << recorded.Err;
    TReplay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(file, replay, error)) << error;
    // A copy that differs in its day alone, so nothing else can be the reason for its refusal.
    // With today as day 20000 it carries 19999, and the message must name the road of that day.
    TReplay yesterday = replay;
    yesterday.Day -= 1;
    const std::string other = root.Dir + "/yesterday.dvr";
    ASSERT_TRUE(WriteReplayFile(other, yesterday, error)) << error;
    std::ofstream(root.Dir + "/damaged.dvr", std::ios::binary) << "DRVREPLY and then nothing of use";

    const struct
    {
        std::string File;
        std::string Out;
        std::string Err;
    } cases[] = {
        {file,
         "Dravelo: the ghost of Ann (score " + std::to_string(replay.Score) +
             ") rides your next game on today's road (" + DayText(today) + ")\n",
         ""},
        {other, "", other + ": the replay is of the road of " + DayText(today - 1) + ", not of today's"},
        {root.Dir + "/damaged.dvr", "", "damaged.dvr: "},
    };
    // One script serves all three cases, as the game has to be closed from outside whether or not
    // it took the ghost.
    const std::string script = root.Dir + "/keys.txt";
    std::ofstream(script) << "200 quit\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.File);
        // The game goes on, with the ghost or without it, until the player closes it.
        const TProgramRun run = RunGame({"--ghost", c.File}, root.Dir,
                                        {{"LD_PRELOAD", DRAVELO_KEYBOARD_SHIM},
                                         {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                                         {"DRAVELO_SHIM_SCRIPT", script}},
                                        120);
        EXPECT_FALSE(run.TimedOut);
        // A refused ghost is no failure of the program: it still ends with 0, unlike a refused
        // --replay.
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Out) << run.Err;
        // The error stream is searched for the reason only, while standard output above must match
        // in full.
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    }
}
