// The menus driven by the keyboard alone, through the harness running the real game.
#include "platform/VirtualKeys.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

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

// The run's state after each step, each checked for the step's screen and focus.
std::vector<std::string> CheckedStates(const TReplayRun& run, const std::vector<TStep>& steps,
                                       const std::vector<int>& stateFrames)
{
    auto states = StatesByFrame(run);
    std::vector<std::string> found;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const std::string& state = states[stateFrames[i]];
        SCOPED_TRACE("step " + std::to_string(i) + " " + state);
        EXPECT_EQ(JsonField(state, "screen"), std::string("\"") + steps[i].Screen + "\"");
        EXPECT_EQ(JsonField(state, "focus"),
                  steps[i].Focus ? std::string("\"") + steps[i].Focus + "\"" : "null");
        found.push_back(state);
    }
    return found;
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
        // Music, the music slider, the effects slider (Left and Right step a slider and leave
        // the focus on it), the text.
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_LEFT, VK_DOWN}, "scrOptions", "Text"},
        // Cancel; back on the main menu the focus is on the way the player went.
        {{VK_DOWN, VK_RIGHT, VK_SPACE}, "scrMainMenu", "Options"},
        {{VK_DOWN, VK_SPACE}, "scrHelp", "Back"}, // "Previous" is greyed on page 1
        {{VK_RIGHT, VK_RETURN, VK_LEFT, VK_LEFT}, "scrHelp", "Previous"},
        {{VK_ESCAPE}, "scrMainMenu", "Help"},
        {{VK_DOWN, VK_RETURN}, "scrHighScores", "Back"},
        {{VK_DOWN, VK_DOWN}, "scrHighScores", "Clear high scores"},
        // A dialog that loses something starts on the answer that keeps it.
        {{VK_RETURN}, "scrClearHighScores", "No"},
        {{VK_RETURN}, "scrHighScores", "Clear high scores"},
        // Down wraps to the top: the day's "Race the leader", then "Back".
        {{VK_DOWN, VK_DOWN, VK_RETURN}, "scrMainMenu", "High scores"},
        // Past "Exit": "Change player" is the list's way in.
        {{VK_DOWN, VK_DOWN, VK_RETURN}, "scrChangePlayer", "Select"},
        // The list keeps its arrows; the focus goes along the row of buttons.
        {{VK_LEFT, VK_LEFT}, "scrChangePlayer", "Add"},
        {{VK_RETURN}, "scrAddPlayer", "Name"},
        {{VK_RETURN}, "scrChangePlayer", "Select", "Bob"},
        {{VK_LEFT, VK_RETURN}, "scrDeletePlayer", "No"},
        {{VK_RETURN}, "scrChangePlayer", "Select"},
        {{VK_ESCAPE}, "scrMainMenu", "Change player"},
        // "Exit" pressed with Enter: the release that opened the dialog does not answer it.
        {{VK_UP, VK_RETURN}, "scrExitGame", "No"},
        {{VK_RETURN}, "scrMainMenu", "Exit"},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, "scrRace", nullptr},
        // Escape then Enter keeps the race; "Yes", left of "No", leaves it.
        {{VK_ESCAPE}, "scrQuitRace", "No"},
        {{VK_RETURN}, "scrRace", nullptr},
        {{VK_ESCAPE, VK_LEFT, VK_RETURN}, "scrMainMenu", "Start game"},
    };
    std::vector<int> stateFrames;
    const std::string script = StepsScript(452, steps, stateFrames);
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--frames", std::to_string(stateFrames.back() + 1)}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The keys did what the buttons do: a second player added and chosen, the race left.
    const std::string last = CheckedStates(run, steps, stateFrames).back();
    EXPECT_EQ(JsonField(last, "players"), "[\"Ann\",\"Bob\"]");
    EXPECT_EQ(JsonField(last, "current_player"), "\"Bob\"");
    EXPECT_EQ(JsonField(last, "messages"), "[]");
}

namespace
{
// Runs the steps from the main menu of a fresh root (after the first name), with extra lines
// (the pointer, the pad) at the start of the script, and returns the states after each step.
std::vector<std::string> RideSteps(const std::string& prelude, const std::vector<TStep>& steps)
{
    TFreshRoot root("keyboard-steps");
    std::vector<int> stateFrames;
    const std::string script =
        InFrameOrder(prelude + "455 text Ann\n460 press 13\n" + StepsScript(480, steps, stateFrames));
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--frames", std::to_string(stateFrames.back() + 1)}, script);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return CheckedStates(run, steps, stateFrames);
}
} // namespace

TEST(KeyboardMenusEndToEnd, WithThePointerRestingOverTheWindowTheFirstKeyMovesTheFocus)
{
    // The pointer is over the window from the start, as it is when the game opens under it.
    const struct
    {
        const char* Pointer;
        const char* Start;
        const char* AfterDown;
    } cases[] = {
        {"0 mouse 700 120\n", "Start game", "Today's road"}, // over the road, on no button
        // Resting on "Help" it never moved there: the focus shows on the first button.
        {"0 mouse 100 272\n", "Start game", "Today's road"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Pointer);
        RideSteps(c.Pointer, {{{}, "scrMainMenu", c.Start}, {{VK_DOWN}, "scrMainMenu", c.AfterDown}});
    }
}

TEST(KeyboardMenusEndToEnd, ASliderIsOneControlThatLeftAndRightStep)
{
    const std::vector<std::string> states =
        RideSteps("", {
                          {{VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN}, "scrOptions", "Music volume"},
                          {{VK_LEFT, VK_LEFT}, "scrOptions", "Music volume"},
                          {{VK_DOWN, VK_LEFT, VK_LEFT, VK_LEFT, VK_RIGHT}, "scrOptions", "Effects volume"},
                          {{VK_UP, VK_UP, VK_UP}, "scrOptions", "Full screen"},
                          // Five presses of Down from "Full screen" reach the hints' switch left
                          // of the buttons, a sixth "Apply".
                          {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, "scrOptions", "Hints"},
                          {{VK_DOWN}, "scrOptions", "Apply"},
                          {{VK_RETURN}, "scrMainMenu", "Options"},
                      });
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(JsonField(states[1], "volumes"), R"({"music":60,"effects":100})");
    EXPECT_EQ(JsonField(states[2], "volumes"), R"({"music":60,"effects":60})");
    EXPECT_EQ(JsonField(states[6], "volumes"), R"({"music":60,"effects":60})");
}

TEST(KeyboardMenusEndToEnd, PadBFromASubScreenPutsTheFocusBackOnTheButtonThatLedThere)
{
    // Down three times, A: Help; B: back to the main menu. Each press lasts 3 frames.
    const std::string prelude = "1 pad attach\n"
                                "480 pad down dpdown\n482 pad up dpdown\n"
                                "484 pad down dpdown\n486 pad up dpdown\n"
                                "488 pad down dpdown\n490 pad up dpdown\n"
                                "492 pad down a\n495 pad up a\n"
                                "520 pad down b\n523 pad up b\n";
    // The steps only read the state: the first at frame 499, the second at 519, the third at 539.
    RideSteps(prelude, {{{}, "scrHelp", "Back"}, {{}, "scrHelp", "Back"}, {{}, "scrMainMenu", "Help"}});
}
