// The coach through the real game: a hint at its moment, skipped with Enter, once per profile,
// switched in the options, and a ride with hints the same ride as one without.
#include "game/race/Coach.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/StoredConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{
// Ann alone, with the coach on or off.
TStoredConfig AnnWithHints(bool hints)
{
    TStoredConfig config = OneProfile("Ann");
    config.Profiles.Players[0].Hints = hints;
    return config;
}

TGamePlayer StoredProfile(const std::string& root)
{
    return ReadStoredConfig(root).Profiles.Players[0];
}

// The state lines without the coach's field.
std::vector<std::string> WithoutHint(const TReplayRun& run)
{
    std::vector<std::string> lines;
    for (const std::string& line : run.StateLines())
    {
        nlohmann::json state = nlohmann::json::parse(line);
        state.erase("hint");
        lines.push_back(state.dump());
    }
    return lines;
}
} // namespace

TEST(CoachEndToEnd, AHintComesAtGoGoesWithEnterIsSeenOnceAndTheRideIsTheSameWithoutHints)
{
    // Seed 7 ridden by the autopilot with fire held; Enter in the first hint; Escape and "Yes" leave
    // the race for the main menu.
    const std::string script =
        InFrameOrder("500 click 268 174\n600 down 17\n900 press 13\n1500 press 27\n1550 click 300 350\n" +
                     StatesScript(510, 1600, 10));
    TFreshRoot on("coach-on");
    ASSERT_TRUE(WriteStoredConfig(on.Dir, AnnWithHints(true)));
    const TReplayRun withHints =
        RunReplayProcess({"--root", on.Dir, "--seed", "7", "--frames", "1600", "--autopilot"}, script);
    ASSERT_EQ(withHints.ExitCode, 0) << withHints.Err;
    auto states = StatesByFrame(withHints);
    EXPECT_EQ(JsonField(states[800], "hint"), "null") << "before GO";
    EXPECT_EQ(JsonField(states[820], "hint"), "\"ride\"");
    EXPECT_EQ(JsonField(states[890], "hint"), "\"ride\"");
    EXPECT_EQ(JsonField(states[910], "hint"), "null") << "Enter did not skip it";
    std::vector<std::string> shown;
    for (const auto& [frame, line] : states)
        if (const std::string hint = JsonField(line, "hint");
            hint != "null" && !hint.empty() && (shown.empty() || shown.back() != hint))
            shown.push_back(hint);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "\"ride\"");
    EXPECT_EQ(shown[1], "\"fire\"") << "the first car in sight";
    EXPECT_EQ(JsonField(states[1600], "screen"), "\"scrMainMenu\"");
    // The race's end kept what the profile has seen.
    EXPECT_EQ(StoredProfile(on.Dir).HintsSeen, (1u << hnRide) | (1u << hnFire));

    // The same ride for a profile with the hints off: no hint, and every other field the same.
    TFreshRoot off("coach-off");
    ASSERT_TRUE(WriteStoredConfig(off.Dir, AnnWithHints(false)));
    const TReplayRun withoutHints =
        RunReplayProcess({"--root", off.Dir, "--seed", "7", "--frames", "1600", "--autopilot"}, script);
    ASSERT_EQ(withoutHints.ExitCode, 0) << withoutHints.Err;
    for (const std::string& line : withoutHints.StateLines())
        EXPECT_EQ(JsonField(line, "hint"), "null");
    EXPECT_EQ(WithoutHint(withHints), WithoutHint(withoutHints));

    // The next game of the profile that saw them: no ride hint at GO.
    const TReplayRun again =
        RunReplayProcess({"--root", on.Dir, "--seed", "7", "--frames", "900", "--autopilot"},
                         "500 click 268 174\n820 state\n");
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(JsonField(StatesByFrame(again)[820], "hint"), "null");
}

TEST(CoachEndToEnd, TheOptionsSwitchTheCurrentProfilesHintsOnApplyAndCancelKeepsThem)
{
    // "Options", the "Hints" switch, then "Cancel" (nothing changes) or "Apply".
    struct TCase
    {
        const char* What;
        const char* Button;
        bool Hints;
    } cases[] = {{"cancel", "600 click 460 380\n", true}, {"apply", "600 click 340 380\n", false}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        TFreshRoot root(std::string("coach-options-") + c.What);
        ASSERT_TRUE(WriteStoredConfig(root.Dir, AnnWithHints(true)));
        const TReplayRun run = RunReplayProcess(
            {"--root", root.Dir, "--frames", "620"},
            std::string("500 click 145 240\n520 state\n550 click 252 381\n") + c.Button + "620 state\n");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        auto states = StatesByFrame(run);
        ASSERT_EQ(JsonField(states[520], "screen"), "\"scrOptions\"");
        EXPECT_EQ(JsonField(states[620], "screen"), "\"scrMainMenu\"");
        EXPECT_EQ(StoredProfile(root.Dir).Hints, c.Hints);
    }
}
