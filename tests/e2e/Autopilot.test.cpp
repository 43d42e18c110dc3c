// The harness's autopilot riding whole races of the real game.
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{
// The name typed on the first start and "b_stgame" clicked; the race starts at frame 801. With
// opponents on the road the autopilot finishes level 1 by about frame 4950 on these seeds, and
// the race-over screen shows its "bro_next" button some 350 frames later.
constexpr int kClickNext = 5400;

std::string RideLevelOne()
{
    std::string script = "455 text Ann\n460 press 13\n500 click 268 174\n2500 state\n";
    for (int frame = 3000; frame < kClickNext; frame += 50)
        script += std::to_string(frame) + " state\n";
    script += std::to_string(kClickNext) + " click 401 374\n" + std::to_string(kClickNext + 10) + " state\n";
    return script;
}
} // namespace

class AutopilotEndToEnd : public ::testing::TestWithParam<int>
{
};

TEST_P(AutopilotEndToEnd, FinishesLevelOneInTimeAndGoesOnToLevelTwo)
{
    TFreshRoot root("autopilot");
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--autopilot", "--seed", std::to_string(GetParam()), "--frames",
                          std::to_string(kClickNext + 10)},
                         RideLevelOne());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);

    EXPECT_EQ(JsonField(states[2500], "screen"), "\"scrRace\"");
    // It eases off behind cars it cannot pass, but holds the throttle on the open road.
    double fastest = 0;
    for (const auto& [frame, line] : states)
        if (JsonField(line, "screen") == "\"scrRace\"")
            fastest = std::max(fastest, std::stod(JsonField(line, "speed")));
    EXPECT_GT(fastest, 5) << "the autopilot holds the throttle";

    std::string over;
    for (const auto& [frame, line] : states)
        if (frame < kClickNext && JsonField(line, "screen") == "\"scrRaceOver\"")
        {
            over = line;
            break;
        }
    ASSERT_FALSE(over.empty()) << "level 1 not finished";
    EXPECT_EQ(JsonField(over, "level"), "1");
    EXPECT_EQ(JsonField(over, "lives"), "3") << "no fall on the way";
    EXPECT_NE(JsonField(over, "clock"), "\"0:00.00\"");

    const std::string& next = states[kClickNext + 10];
    EXPECT_EQ(JsonField(next, "screen"), "\"scrRace\"");
    EXPECT_EQ(JsonField(next, "level"), "2");
    EXPECT_EQ(JsonField(next, "lives"), "3");
    EXPECT_EQ(JsonField(next, "missing_images"), "[]");
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutopilotEndToEnd, ::testing::Values(1, 2));
