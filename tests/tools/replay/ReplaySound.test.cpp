/*
 * Checks the sound fields of the state line, with the usual audio driver and with one that doesn't
 * exist.
 */
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

TEST(ReplaySound, StateLineNamesThePlayingModuleAndCountsSounds)
{
    const TReplayRun run = RunReplayProcess({"--frames", "5"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(JsonField(lines.back(), "music"), "\"menumusic\"");
    EXPECT_EQ(JsonField(lines.back(), "sounds"), "{}");
    EXPECT_EQ(JsonField(lines.back(), "messages"), "[]");
}

TEST(ReplaySound, WithoutAnAudioDeviceTheGameRunsOnInSilence)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const TReplayRun run = RunReplayProcess({"--frames", "5"});
    // Put back before the first ASSERT, which could leave the test early and pass the bad driver
    // on to later ones.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(JsonField(lines.back(), "messages"), "[]");
    // The module is still reported without a device, so this field tells what the game wants to
    // play, not what can be heard.
    EXPECT_EQ(JsonField(lines.back(), "music"), "\"menumusic\"");
}
