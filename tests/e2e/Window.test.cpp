// The window and the volumes as a player meets them, through the harness running the real game.
#include "game/Config.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/StoredConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// Logo, then the name "Ann" typed on the first start; the main menu from frame 461.
const char* const kFirstStart = "455 text Ann\n"
                                "460 press 13\n";

// The middle of "b_opt" (40, 218; 210 x 44) on the main menu.
constexpr int kOptionsX = 40 + 105;
constexpr int kOptionsY = 218 + 22;

std::string At(int frame, const std::string& event)
{
    return std::to_string(frame) + " " + event + "\n";
}
} // namespace

TEST(WindowEndToEnd, AResizedWindowScalesThePictureAndAClickAtItsScaledPlacePressesTheButton)
{
    TFreshRoot root("window");
    // 1000 x 900: the drawing area at 1.25 times, under a bar of 75 pixels.
    const int x = static_cast<int>(kOptionsX * 1.25), y = 75 + static_cast<int>(kOptionsY * 1.25);
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir}, std::string(kFirstStart) + At(465, "resize 1000 900") + At(470, "state") +
                                  At(475, "click " + std::to_string(x) + " " + std::to_string(y)) +
                                  At(480, "state"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(JsonField(states[470], "window"), "{\"width\":1000,\"height\":900}");
    EXPECT_EQ(JsonField(states[470], "screen"), "\"scrMainMenu\"");
    EXPECT_EQ(JsonField(states[480], "screen"), "\"scrOptions\"");
}

TEST(WindowEndToEnd, TheVolumesAndTheWindowSizeAreSavedAndInForceAfterARestart)
{
    TFreshRoot root("volumes");
    std::string script = std::string(kFirstStart) + At(470, "state");
    script += At(475, "click " + std::to_string(kOptionsX) + " " + std::to_string(kOptionsY));
    // The music's left arrow twice, the effects' three times: 60 % and 40 %.
    int frame = 480;
    for (int i = 0; i < 2; ++i, frame += 3)
        script += At(frame, "click 441 276");
    for (int i = 0; i < 3; ++i, frame += 3)
        script += At(frame, "click 441 305");
    script += At(frame, "state");
    script += At(frame + 1, "click 343 380"); // Apply
    // A smaller window, and out through the exit dialog, which saves.
    script += At(frame + 5, "resize 900 700");
    // The dialog starts on "No"; "Yes" stands left of it.
    script += At(frame + 10, "press 27") + At(frame + 15, "press 37") + At(frame + 20, "press 13");
    const TReplayRun first = RunReplayProcess({"--root", root.Dir}, script);
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    auto states = StatesByFrame(first);
    EXPECT_EQ(JsonField(states[470], "volumes"), "{\"music\":100,\"effects\":100}");
    EXPECT_EQ(JsonField(states[frame], "screen"), "\"scrOptions\"");
    EXPECT_EQ(JsonField(states[frame], "volumes"), "{\"music\":60,\"effects\":40}");

    const TReplayRun second = RunReplayProcess({"--root", root.Dir, "--frames", "452"}, At(1, "state"));
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    states = StatesByFrame(second);
    EXPECT_EQ(JsonField(states[1], "volumes"), "{\"music\":60,\"effects\":40}");
    EXPECT_EQ(JsonField(states[1], "window"), "{\"width\":900,\"height\":700}");
    EXPECT_EQ(JsonField(states[452], "screen"), "\"scrMainMenu\"");
}

TEST(WindowEndToEnd, AConfigFromBeforeTheVolumesLoadsWithTheirDefaults)
{
    TFreshRoot root("oldconfig");
    {
        // The file as an earlier version wrote it: it ends with the profiles.
        TStoredConfig config = OneProfile("Ann");
        config.Options.MusicOn = false;
        ASSERT_TRUE(WriteStoredConfig(root.Dir, config));
        const std::string path = (fs::path(root.Dir) / kConfigFileName).string();
        std::string lines = ReadWholeFile(path);
        for (int settings = 0; settings < 2; ++settings)
            lines.erase(lines.rfind("\r\n", lines.size() - 3) + 2);
        std::ofstream(path, std::ios::binary) << lines;
    }
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "452"}, At(452, "state"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string state = run.StateLines().back();
    EXPECT_EQ(JsonField(state, "screen"), "\"scrMainMenu\"");
    EXPECT_EQ(JsonField(state, "players"), "[\"Ann\"]");
    EXPECT_EQ(JsonField(state, "messages"), "[]");
    // The music line of the old file still switches it off, and off reads as 0.
    EXPECT_EQ(JsonField(state, "volumes"), "{\"music\":0,\"effects\":100}");
    EXPECT_EQ(JsonField(state, "window"), "{\"width\":800,\"height\":600}");
    EXPECT_FALSE(fs::exists(fs::path(root.Dir) / "Config.cfg.bad"));
}

TEST(WindowEndToEnd, F11AndAltEnterToggleFullScreenOnAnyScreen)
{
    TFreshRoot root("fullscreen");
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir},
                         std::string(kFirstStart) + At(465, "state") + At(466, "press 122") +
                             At(470, "state") + At(471, "down 18") + At(472, "press 13") + At(474, "up 18") +
                             At(476, "state") + At(478, "press 122") + At(480, "state"));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(JsonField(states[465], "fullscreen"), "false");
    EXPECT_EQ(JsonField(states[470], "fullscreen"), "true");
    EXPECT_EQ(JsonField(states[476], "fullscreen"), "false");
    EXPECT_EQ(JsonField(states[480], "fullscreen"), "true");
    // Alt's Enter pressed nothing on the main menu.
    EXPECT_EQ(JsonField(states[476], "screen"), "\"scrMainMenu\"");
}
