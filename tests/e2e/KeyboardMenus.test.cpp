// The menus driven by the keyboard alone, through the harness running the real game.
#include "platform/VirtualKeys.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// One step of a ride through the menus: keys pressed one after another (or a text typed), then
// where the game stands.
struct TStep
{
    std::vector<int> Keys;
    const char* Screen;
    const char* Focus; // nullptr: no focused control
    const char* Text = nullptr;
};

// Writes the steps 20 frames apart, each key 3 frames after the last, and a state after each.
std::string StepsScript(int firstFrame, const std::vector<TStep>& steps, std::vector<int>& stateFrames)
{
    std::string script;
    int frame = firstFrame;
    for (const TStep& step : steps)
    {
        int at = frame;
        if (step.Text)
            script += std::to_string(at++) + " text " + step.Text + "\n";
        for (int key : step.Keys)
        {
            script += std::to_string(at) + " press " + std::to_string(key) + "\n";
            at += 3;
        }
        stateFrames.push_back(frame + 19);
        script += std::to_string(frame + 19) + " state\n";
        frame += 20;
    }
    return script;
}
} // namespace

TEST(KeyboardMenusEndToEnd, EveryMenuScreenAndARaceAreReachedWithKeysAlone)
{
    TFreshRoot root("keyboard-menus");
    // The first start asks for a name: the edit has the focus and Enter creates the profile.
    const std::vector<TStep> steps = {
        {{}, "scrNewPlayer", "Name", "Ann"},
        {{VK_RETURN}, "scrMainMenu", "Start game"},
        // "Today's road" stands beside "Start game", next in reading order.
        {{VK_DOWN}, "scrMainMenu", "Today's road"},
        {{VK_DOWN}, "scrMainMenu", "Options"},
        {{VK_RETURN}, "scrOptions", "Full screen"},
        // Music, the music slider's arrows, the effects slider's arrows, the text.
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN}, "scrOptions", "Text"},
        {{VK_DOWN, VK_RIGHT, VK_SPACE}, "scrMainMenu", "Start game"}, // Cancel
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_SPACE}, "scrHelp", "Back"},   // "Previous" is greyed on page 1
        {{VK_RIGHT, VK_RETURN, VK_LEFT, VK_LEFT}, "scrHelp", "Previous"},
        {{VK_ESCAPE}, "scrMainMenu", "Start game"},
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, "scrHighScores", "Back"},
        {{VK_DOWN, VK_DOWN}, "scrHighScores", "Clear high scores"},
        {{VK_RETURN}, "scrClearHighScores", "Yes"},
        {{VK_RIGHT, VK_RETURN}, "scrHighScores", "Back"},
        {{VK_RETURN}, "scrMainMenu", "Start game"},
        // Up from the first button wraps round to the last, the player list's way in.
        {{VK_UP, VK_RETURN}, "scrChangePlayer", "Select"},
        // The list keeps its arrows; the focus goes along the row of buttons.
        {{VK_LEFT, VK_LEFT}, "scrChangePlayer", "Add"},
        {{VK_RETURN}, "scrAddPlayer", "Name"},
        {{VK_RETURN}, "scrChangePlayer", "Select", "Bob"},
        {{VK_ESCAPE}, "scrMainMenu", "Start game"},
        // "Exit" pressed with Enter: the release that opened the dialog does not answer it.
        {{VK_UP, VK_UP, VK_UP, VK_RETURN}, "scrExitGame", "Yes"},
        {{VK_RIGHT, VK_RETURN}, "scrMainMenu", "Start game"},
        {{VK_RETURN}, "scrRace", nullptr},
        {{VK_ESCAPE}, "scrQuitRace", "Yes"},
        {{VK_RETURN}, "scrMainMenu", "Start game"},
    };
    std::vector<int> stateFrames;
    const std::string script = StepsScript(452, steps, stateFrames);
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--frames", std::to_string(stateFrames.back() + 1)}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const std::string& state = states[stateFrames[i]];
        SCOPED_TRACE("step " + std::to_string(i) + " " + state);
        EXPECT_EQ(JsonField(state, "screen"), std::string("\"") + steps[i].Screen + "\"");
        EXPECT_EQ(JsonField(state, "focus"),
                  steps[i].Focus ? std::string("\"") + steps[i].Focus + "\"" : "null");
    }
    // The keys did what the buttons do: a second player added and chosen, the race left.
    const std::string& last = states[stateFrames.back()];
    EXPECT_EQ(JsonField(last, "players"), "[\"Ann\",\"Bob\"]");
    EXPECT_EQ(JsonField(last, "current_player"), "\"Bob\"");
    EXPECT_EQ(JsonField(last, "messages"), "[]");
}
