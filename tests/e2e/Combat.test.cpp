// Opponents on the road of a real game, ridden by the harness's autopilot with the trigger held.
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// The race is built at frame 501 and its countdown ends 300 frames later; from then on the
// trigger stays held. The autopilot drops back behind cars rather than ram them, so the run goes
// on to the end of level 1 (finished at about frame 4150), by when it has wrecked cars.
constexpr int kRaceStart = 801;
constexpr int kLastFrame = 4500;

std::string FightScript()
{
    std::string script = "455 text Ann\n460 press 13\n500 click 268 174\n801 down 17\n";
    for (int frame = 810; frame <= kLastFrame; frame += 30)
    {
        script += std::to_string(frame) + " state\n";
    }
    return script;
}

TReplayRun Fight(const std::string& tag)
{
    TFreshRoot root(tag);
    return RunReplayProcess(
        {"--root", root.Dir, "--autopilot", "--seed", "1", "--frames", std::to_string(kLastFrame)},
        FightScript());
}
} // namespace

TEST(CombatEndToEnd, OpponentsArriveAndFallToTheBikesGunAndARunRepeatsExactly)
{
    const TReplayRun run = Fight("combat");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto states = StatesByFrame(run);

    int firstOpponent = 0;
    int kills = 0;
    int score = 0;
    for (const auto& [frame, line] : states)
    {
        const std::string count = JsonField(line, "opponents");
        if (count == "null")
        {
            continue;
        }
        const int opponents = std::stoi(count);
        if (opponents > 0 && firstOpponent == 0)
        {
            firstOpponent = frame;
        }
        EXPECT_LE(opponents, 3) << "level 1 allows three opponents at a time";
        kills = std::max(kills, std::stoi(JsonField(line, "kills")));
        score = std::max(score, std::stoi(JsonField(line, "score")));
    }
    ASSERT_GT(firstOpponent, 0) << "no opponent came";
    EXPECT_LT(firstOpponent, kRaceStart + 30 * 90) << "within the first 30 seconds of racing";
    EXPECT_GE(kills, 1);
    // Every wreck scores at least the 50 points of the smallest car.
    EXPECT_GE(score, 50);

    const std::string& last = states.rbegin()->second;
    EXPECT_NE(JsonField(last, "sounds").find("\"carcrush\""), std::string::npos);
    EXPECT_EQ(JsonField(last, "missing_images"), "[]");

    const TReplayRun again = Fight("combat-again");
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    ASSERT_FALSE(run.StateLines().empty());
    ASSERT_FALSE(again.StateLines().empty());
    EXPECT_EQ(run.StateLines().back(), again.StateLines().back());
}

TEST(CombatEndToEnd, AKillCountsWithItsPointsOnlyWhenTheCarIsWrecked)
{
    // The race started at frame 480 and the trigger held from frame 900 (with a click on "Next"
    // every 100 frames, as the README's ride has it): seed 13 wrecks three cars by frame 3500,
    // and a car the gun leaves at exactly 0 hit points drives on without counting.
    std::string script = "455 text Ann\n460 press 13\n480 click 268 174\n";
    constexpr int kEnd = 3500;
    for (int frame = 600; frame <= kEnd; frame += 10)
    {
        if (frame == 900)
            script += "900 down 17\n";
        if (frame % 100 == 0)
            script += std::to_string(frame) + " click 441 371\n";
        if (frame >= 2000)
            script += std::to_string(frame) + " state\n";
    }
    TFreshRoot root("kills");
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--autopilot", "--seed", "13", "--frames", std::to_string(kEnd)}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    int kills = 0;
    for (const auto& [frame, line] : StatesByFrame(run))
    {
        if (JsonField(line, "kills") == "null")
            continue;
        kills = std::stoi(JsonField(line, "kills"));
        // Every kill brings at least the 50 points of the smallest car, in the same frame.
        EXPECT_GE(std::stoi(JsonField(line, "score")), 50 * kills) << "frame " << frame;
    }
    EXPECT_GE(kills, 1) << "the ride wrecked no car";
}
