// The Controls page and the keys it binds, through the harness running the real game.
#include "platform/VirtualKeys.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kW = 'W';

struct TScript
{
    std::string Text;
    int Frame = 0;
    // Presses each key 3 frames after the last, and leaves the game 10 frames to settle.
    TScript& Keys(std::vector<int> keys)
    {
        for (int key : keys)
        {
            Text += std::to_string(Frame) + " press " + std::to_string(key) + "\n";
            Frame += 3;
        }
        Frame += 10;
        return *this;
    }
    // How the game stands after the last step.
    TScript& State()
    {
        Text += std::to_string(Frame++) + " state\n";
        return *this;
    }
    // Waits for the race just entered to give the rider the controls.
    TScript& StartRace()
    {
        Frame += 320;
        return *this;
    }
    // Holds a key for 60 frames and tells how the race stands then.
    TScript& Hold(int key)
    {
        Text += std::to_string(Frame) + " down " + std::to_string(key) + "\n";
        Text += std::to_string(Frame + 60) + " state\n";
        Text += std::to_string(Frame + 61) + " up " + std::to_string(key) + "\n";
        Frame += 70;
        return *this;
    }
};

// From the main menu, with the focus on "Start game" (then "Today's road" beside it), to the
// Controls page.
const std::vector<int> kToControls = {VK_DOWN, VK_DOWN, VK_RETURN, VK_UP, VK_RETURN};

double Speed(const std::string& state)
{
    const std::string speed = JsonField(state, "speed");
    return speed == "null" || speed.empty() ? -1000 : std::stod(speed);
}

int GunShots(const std::string& state)
{
    const std::string sounds = JsonField(state, "sounds");
    const size_t at = sounds.find("\"gun\":");
    return at == std::string::npos ? 0 : std::stoi(sounds.substr(at + 6));
}

std::vector<std::string> StatesOf(const TReplayRun& run)
{
    std::vector<std::string> states = run.StateLines();
    // The last line is the harness's own closing state.
    if (!states.empty())
        states.pop_back();
    return states;
}
} // namespace

TEST(ControlsEndToEnd, AKeyBoundOnTheControlsPageDrivesTheRaceAndOutlivesARestart)
{
    TFreshRoot root("controls");
    TScript first;
    first.Text = "455 text Ann\n460 press 13\n";
    first.Frame = 480;
    first.Keys(kToControls).State();
    // Accelerate on W; Brake's binding cancelled with Escape; Fire refused the brake's Down.
    first.Keys({VK_RETURN, kW}).Keys({VK_DOWN, VK_RETURN, VK_ESCAPE}).State();
    first.Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN}).State();
    // Back to the main menu (the focus back on "Options") and into a race: Up does nothing now,
    // W accelerates, Ctrl fires.
    first.Keys({VK_ESCAPE, VK_ESCAPE, VK_UP, VK_RETURN});
    first.StartRace().Hold(VK_UP).Hold(kW).Hold(VK_CONTROL);
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--frames", std::to_string(first.Frame)}, first.Text);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto states = StatesOf(run);
    ASSERT_EQ(states.size(), 6u) << run.Out;
    EXPECT_EQ(JsonField(states[0], "screen"), "\"scrControls\"");
    EXPECT_EQ(JsonField(states[0], "focus"), "\"Accelerate\"");
    EXPECT_EQ(JsonField(states[1], "screen"), "\"scrControls\"") << "Escape cancels the binding only";
    EXPECT_EQ(JsonField(states[1], "focus"), "\"Brake / reverse\"");
    EXPECT_EQ(JsonField(states[2], "focus"), "\"Fire\"");
    EXPECT_EQ(JsonField(states[3], "screen"), "\"scrRace\"");
    EXPECT_EQ(Speed(states[3]), 0) << "Up no longer accelerates";
    EXPECT_GT(Speed(states[4]), 0.5) << "W accelerates";
    EXPECT_GT(GunShots(states[5]), 0) << "the refused binding left Fire on Ctrl";
    EXPECT_EQ(JsonField(states[5], "messages"), "[]");

    // Started again: W still accelerates; "Defaults" gives Up back.
    TScript second;
    second.Frame = 460;
    // Out of the race by "Yes", which stands left of the "No" the dialog starts on.
    second.Keys({VK_RETURN}).StartRace().Hold(kW).Keys({VK_ESCAPE, VK_LEFT, VK_RETURN});
    second.Keys(kToControls)
        .Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN})
        .State();
    second.Keys({VK_ESCAPE, VK_ESCAPE, VK_UP, VK_RETURN}).StartRace().Hold(VK_UP);
    const TReplayRun again =
        RunReplayProcess({"--root", root.Dir, "--frames", std::to_string(second.Frame)}, second.Text);
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const auto later = StatesOf(again);
    ASSERT_EQ(later.size(), 3u) << again.Out;
    EXPECT_GT(Speed(later[0]), 0.5) << "the binding was kept";
    EXPECT_EQ(JsonField(later[1], "focus"), "\"Defaults\"");
    EXPECT_GT(Speed(later[2]), 0.5) << "the default keys are back";
}

TEST(ControlsEndToEnd, ASettingsFileFromBeforeTheBindingsLoadsWithTheDefaultKeys)
{
    TFreshRoot root("controls");
    const TReplayRun made =
        RunReplayProcess({"--root", root.Dir, "--frames", "470"}, "455 text Ann\n460 press 13\n");
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    // The file as an earlier version wrote it: options, scores, one profile, nothing after.
    const fs::path config = fs::path(root.Dir) / "Config.cfg";
    std::stringstream text(ReadWholeFile(config));
    std::string old;
    std::string line;
    for (int n = 0; n < 29 && std::getline(text, line); ++n)
        old += line + "\n";
    std::ofstream(config, std::ios::binary | std::ios::trunc) << old;

    TScript script;
    script.Frame = 460;
    script.State().Keys({VK_RETURN}).StartRace().Hold(VK_UP);
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--frames", std::to_string(script.Frame)}, script.Text);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto states = StatesOf(run);
    ASSERT_EQ(states.size(), 2u) << run.Out;
    EXPECT_EQ(JsonField(states[0], "current_player"), "\"Ann\"");
    EXPECT_EQ(JsonField(states[0], "messages"), "[]") << "an older file is no damaged one";
    EXPECT_GT(Speed(states[1]), 0.5);
}
