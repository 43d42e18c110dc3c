// The harness's autopilot riding whole races of the real game.
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The name typed on the first start and "b_stgame" clicked; the race starts at frame 801 and
// the autopilot finishes level 1 in about 3100 frames (more when a hazard slows it), so the
// race-over screen comes at about 4050 and shows its "bro_next" button some 350 frames later.
// A click before the button shows, or once level 2 runs, does nothing.
const char* const kRideLevelOne = "455 text Ann\n"
                                  "460 press 13\n"
                                  "500 click 268 174\n"
                                  "2500 state\n"
                                  "4700 state\n"
                                  "4750 click 401 374\n"
                                  "4850 click 401 374\n"
                                  "4950 click 401 374\n"
                                  "5000 state\n";
} // namespace

class AutopilotEndToEnd : public ::testing::TestWithParam<int>
{
};

TEST_P(AutopilotEndToEnd, FinishesLevelOneInTimeAndGoesOnToLevelTwo)
{
    TFreshRoot root("autopilot");
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--autopilot", "--seed", std::to_string(GetParam()), "--frames", "5000"},
        kRideLevelOne);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);

    EXPECT_EQ(JsonField(states[2500], "screen"), "\"scrRace\"");
    EXPECT_GT(std::stod(JsonField(states[2500], "speed")), 5) << "the autopilot holds the throttle";

    const std::string& over = states[4700];
    EXPECT_EQ(JsonField(over, "screen"), "\"scrRaceOver\"");
    EXPECT_EQ(JsonField(over, "level"), "1");
    EXPECT_EQ(JsonField(over, "lives"), "3") << "no fall on the way";
    EXPECT_NE(JsonField(over, "clock"), "\"0:00.00\"");

    const std::string& next = states[5000];
    EXPECT_EQ(JsonField(next, "screen"), "\"scrRace\"");
    EXPECT_EQ(JsonField(next, "level"), "2");
    EXPECT_EQ(JsonField(next, "lives"), "3");
    EXPECT_EQ(JsonField(next, "missing_images"), "[]");
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutopilotEndToEnd, ::testing::Values(1, 2, 3));
