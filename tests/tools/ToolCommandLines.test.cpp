// Every program of the game, started as a user starts it, reads its command line the same way.
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One program under test: Name is what its usage and error messages must begin with, Path is the
// file to start.
struct TProgram
{
    const char* Name;
    std::string Path;
};

// The order is part of the contract: the tests below pick programs by index, such as 3 for the
// benchmark, so a new entry belongs at the end.
const std::vector<TProgram>& Programs()
{
    static const std::vector<TProgram> programs{
        {"dravelo", std::string(DRAVELO_GAME_ROOT) + "/dravelo"},
        {"dravelo-replay", std::string(DRAVELO_GAME_ROOT) + "/dravelo-replay"},
        {"dravelo-scored", std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored"},
        {"dravelo-bench", std::string(DRAVELO_GAME_ROOT) + "/dravelo-bench"},
        {"dravelo-ridestats", std::string(DRAVELO_GAME_ROOT) + "/dravelo-ridestats"},
        {"dravelo-assetgen", std::string(DRAVELO_BUILD_DIR) + "/tools/assetgen/dravelo-assetgen"},
    };
    return programs;
}

// Runs the program in a fresh root, with the path put in front as its first argument. The
// offscreen and dummy drivers let a program that opens a window or sound work on a machine without
// either. The list is taken by value, so the insertion leaves the caller's list alone.
TProgramRun RunWith(const std::string& path, std::vector<std::string> args)
{
    args.insert(args.begin(), path);
    TFreshRoot root("command-line");
    return RunProgram(args, root.Dir, {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}},
                      std::chrono::seconds(60));
}
} // namespace

TEST(ToolCommandLines, EveryProgramPrintsItsUsageForHelpAndRefusesAnUnknownOption)
{
    for (const TProgram& program : Programs())
    {
        SCOPED_TRACE(program.Name);
        const TProgramRun help = RunWith(program.Path, {"--help"});
        EXPECT_EQ(help.ExitCode, 0) << help.Err;
        // Found at position 0 means that the output starts with this text. The space after the
        // name keeps the usage of "dravelo-replay" from passing as that of "dravelo".
        EXPECT_EQ(help.Out.rfind(std::string("usage: ") + program.Name + " ", 0), 0u) << help.Out;
        EXPECT_NE(help.Out.find("--help"), std::string::npos) << help.Out;
        EXPECT_EQ(help.Err, "");

        const TProgramRun unknown = RunWith(program.Path, {"--x"});
        EXPECT_EQ(unknown.ExitCode, 2);
        // The whole error output is compared, so an extra line or a missing newline fails too.
        EXPECT_EQ(unknown.Err, std::string(program.Name) + ": unknown option '--x'; see --help\n");
        EXPECT_EQ(unknown.Out, "");
    }
}

TEST(ToolCommandLines, EachProgramRefusesWhatOnlyItCanJudge)
{
    struct TCase
    {
        // Index into Programs(): 0 is the game, 1 the replayer, 2 the score server, 4 the ride
        // statistics, 5 the asset generator.
        size_t Program;
        std::vector<std::string> Args;
        std::string Err;
    };
    const TCase cases[] = {
        {0, {"level1"}, "dravelo: unexpected operand 'level1'; see --help\n"},
        {1,
         {"--frames", "ten"},
         "dravelo-replay: --frames needs a whole number of 0 or more, not \"ten\"; see --help\n"},
        {1, {"--root"}, "dravelo-replay: option '--root' needs a value; see --help\n"},
        {2,
         {"--port=70000"},
         "dravelo-scored: --port needs a whole number from 0 to 65535, not \"70000\"; see --help\n"},
        {2, {"--behind-proxy=yes"}, "dravelo-scored: option '--behind-proxy' takes no value; see --help\n"},
        {4, {"1", "2"}, "dravelo-ridestats: needs FIRST_LEVEL, LAST_LEVEL and SEEDS; see --help\n"},
        {4, {"1", "two", "3"}, "dravelo-ridestats: not a positive number: 'two'; see --help\n"},
        {5, {"--review", "sheets"}, "dravelo-assetgen: needs the FOLDER to write; see --help\n"},
    };
    for (const TCase& c : cases)
    {
        const TProgram& program = Programs()[c.Program];
        // The trace label reads the first argument, so each case needs at least one.
        SCOPED_TRACE(std::string(program.Name) + " " + c.Args[0]);
        const TProgramRun run = RunWith(program.Path, c.Args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, c.Err);
    }
}

TEST(ToolCommandLines, TheBenchmarkHandsItsOwnOptionsToGoogleBenchmark)
{
    // Listing prints the names of the chosen benchmarks without running them, which keeps this
    // quick. A name that the filter should drop must be missing, or the filter was not applied.
    const TProgramRun run =
        RunWith(Programs()[3].Path, {"--benchmark_list_tests=true", "--benchmark_filter=LoadArchive"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("BM_LoadArchive/data1"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("BM_VerifyGame"), std::string::npos) << "the filter reached Google Benchmark";
}
