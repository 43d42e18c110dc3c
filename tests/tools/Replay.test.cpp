/*
 * Runs the replay harness as a separate process and judges it from outside, by its exit code, its
 * error text and the state lines it prints. Exit codes tell the failures apart: 2 for a bad
 * script, 1 for a missing video driver.
 */
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

TEST(ReplayHarness, RunsTheGivenNumberOfFramesAndEndsWithAStateLine)
{
    const TReplayRun run = RunReplayProcess({"--frames", "10", "--seed", "3"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(JsonField(lines.back(), "frame"), "10");
    EXPECT_EQ(JsonField(lines.back(), "screen"), "\"scrLogo\"");
    EXPECT_EQ(JsonField(lines.back(), "messages"), "[]");
    EXPECT_NE(JsonField(lines.back(), "sprites"), "null");
}

TEST(ReplayHarness, PrintsAStateLineWhereTheScriptAsks)
{
    const TReplayRun run = RunReplayProcess({"--frames", "6"}, "2 state\n4 press 27\n4 state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    // Two lines come from the script, at frames 2 and 4, and the third is the closing one at frame
    // 6.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(JsonField(lines[0], "frame"), "2");
    EXPECT_EQ(JsonField(lines[1], "frame"), "4");
    EXPECT_EQ(JsonField(lines[2], "frame"), "6");
}

TEST(ReplayHarness, ABadScriptStopsBeforeAnyFrameWithFileAndLine)
{
    const TReplayRun run = RunReplayProcess({"--frames", "5"}, "0 state\n3 jump\n");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.StateLines().empty());
    EXPECT_NE(run.Err.find("script.txt:2: unknown verb \"jump\""), std::string::npos) << run.Err;
}

TEST(ReplayHarness, NoUsableVideoDriverIsAClearErrorNotACrash)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    const TReplayRun run = RunReplayProcess({"--frames", "1"});
    // Put back before the checks, since the variable belongs to this process and later tests need
    // a working driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("No usable video driver"), std::string::npos) << run.Err;
}
