// The attract mode through the harness: the real game and its message loop on the virtual clock.
#include "game/replay/ReplayFile.h"
#include "tests/support/GameScripts.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace
{
// A first start that names the player Ann; its profile is saved as the player screens are left.
constexpr const char* kNameAnn = "455 text Ann\n460 press 13\n";

struct TAttractEnding
{
    const char* Name;
    // Script lines at frame 7000 (and after) that a player takes the game back with.
    std::string Lines;
};

void PrintTo(const TAttractEnding& ending, std::ostream* out)
{
    *out << ending.Name;
}

class AttractDemoEnding : public testing::TestWithParam<TAttractEnding>
{
};
} // namespace

TEST_P(AttractDemoEnding, ADemoRidesAfterFortySecondsOfNoInputAndAPlayerGetsTheMainMenuBackAsItWas)
{
    TFreshRoot root("attract-demo");
    const TReplayRun first = RunReplayProcess({"--root", root.Dir, "--frames", "600"}, kNameAnn);
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const std::string config = ReadWholeFile(root.Dir + "/Config.cfg");
    ASSERT_FALSE(config.empty());

    // The main menu with the focus moved to "Today's road"; a move of the mouse at 2000 is input too,
    // so the 40 s count from there.
    std::string script = "0 pad attach\n600 press 39\n610 state\n2000 mouse 760 90\n5598 state\n5599 state\n"
                         "5600 shot attract-demo\n" +
                         StatesScript(5600, 6990, 10) + GetParam().Lines + StatesScript(7002, 7100, 2);
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--seed", "5", "--frames", "7100", "--shots", root.Dir}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    ASSERT_EQ(JsonField(states[610], "focus"), "\"Today's road\"");
    const std::string volumes = JsonField(states[610], "volumes");
    EXPECT_EQ(JsonField(states[5598], "attract"), "false");
    EXPECT_EQ(JsonField(states[5598], "screen"), "\"scrMainMenu\"");
    EXPECT_EQ(JsonField(states[5599], "attract"), "true");
    // A classic game on a fresh road, ridden by the rider: the bike gets moving and scores, under
    // the menu's music and volumes.
    double fastest = 0;
    for (int frame = 5600; frame <= 6990; frame += 10)
    {
        SCOPED_TRACE(frame);
        const std::string& line = states[frame];
        EXPECT_EQ(JsonField(line, "attract"), "true");
        EXPECT_EQ(JsonField(line, "mode"), "\"classic\"");
        EXPECT_EQ(JsonField(line, "music"), "\"menumusic\"");
        EXPECT_EQ(JsonField(line, "volumes"), volumes);
        if (JsonField(line, "speed") != "null")
            fastest = std::max(fastest, std::stod(JsonField(line, "speed")));
    }
    EXPECT_GT(fastest, 3.0) << "the demo's bike never got going";
    EXPECT_TRUE(std::filesystem::exists(root.Dir + "/attract-demo.png"));

    // Taken back: the main menu as it was, focus and all, and the press that ended the demo (and
    // its release) did nothing more there.
    for (int frame = 7002; frame <= 7100; frame += 2)
    {
        SCOPED_TRACE(frame);
        EXPECT_EQ(JsonField(states[frame], "attract"), "false");
        EXPECT_EQ(JsonField(states[frame], "screen"), "\"scrMainMenu\"");
        EXPECT_EQ(JsonField(states[frame], "focus"), "\"Today's road\"");
        EXPECT_EQ(JsonField(states[frame], "level"), "null");
    }
    // Nothing of the demo was kept.
    EXPECT_EQ(ReadWholeFile(root.Dir + "/Config.cfg"), config);
    EXPECT_FALSE(std::filesystem::exists(root.Dir + "/Replays"));
}

INSTANTIATE_TEST_SUITE_P(
    ByKeyClickAndPad, AttractDemoEnding,
    testing::Values(TAttractEnding{"Key", "7000 press 65\n"},
                    // Released on the main menu, Escape would ask whether to leave the game.
                    TAttractEnding{"Escape", "7000 press 27\n"},
                    // Over "Start game": the click that ends the demo must not start a game.
                    TAttractEnding{"Click", "7000 click 268 174\n"},
                    TAttractEnding{"PadButton", "7000 pad down a\n7001 pad up a\n"}),
    [](const testing::TestParamInfo<TAttractEnding>& param) { return std::string(param.param.Name); });

TEST(AttractBestRun, ATopTenRunIsPlayedAsRecordedAndItsEndGivesTheMainMenuBack)
{
    // A game that enters the table at place 10 with its replay.
    TFreshRoot root("attract-best");
    TReplay kept;
    ASSERT_TRUE(PlayIntoPlaceTen(root.Dir, kept));
    const std::string replayFile = root.Dir + "/Replays/10.dvr";
    std::string error;
    const std::string config = ReadWholeFile(root.Dir + "/Config.cfg");

    // Next start: the main menu, and nobody there. The run shows under its player's name and ends as
    // it was recorded, then the main menu stands again and counts its 40 s anew.
    const int frames = 4200 + static_cast<int>(kept.Steps) + 600;
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--seed", "3", "--frames", std::to_string(frames), "--shots", root.Dir},
        StatesScript(10, 4290, 10) + "4300 shot attract-best\n" + StatesScript(4300, frames, 10));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    int started = 0;
    int ended = 0;
    std::string lastRaceLine;
    for (const auto& [frame, line] : StatesByFrame(run))
    {
        const bool attract = JsonField(line, "attract") == "true";
        if (attract && !started)
            started = frame;
        if (attract)
        {
            EXPECT_EQ(JsonField(line, "current_player"), "\"Ann\"");
            EXPECT_EQ(JsonField(line, "music"), "\"menumusic\"");
            if (JsonField(line, "score") != "null")
                lastRaceLine = line;
        }
        if (started && !attract && !ended)
        {
            ended = frame;
            EXPECT_EQ(JsonField(line, "screen"), "\"scrMainMenu\"");
            EXPECT_EQ(JsonField(line, "focus"), "\"Start game\"");
        }
    }
    ASSERT_GT(started, 3600);
    ASSERT_LT(started, 4300) << "no attract run started 40 s after the main menu came up";
    ASSERT_GT(ended, started) << "the best run did not end";
    EXPECT_EQ(JsonField(lastRaceLine, "score"), std::to_string(kept.Score));
    EXPECT_EQ(JsonField(lastRaceLine, "kills"), std::to_string(kept.Kills));
    EXPECT_LT(ended - started, static_cast<int>(kept.Steps) + 400);
    EXPECT_TRUE(std::filesystem::exists(root.Dir + "/attract-best.png"));
    // It entered nothing: the table, its replays and the settings are as they were.
    EXPECT_EQ(ReadWholeFile(root.Dir + "/Config.cfg"), config);
    TReplay still;
    ASSERT_TRUE(ReadReplayFile(replayFile, still, error)) << error;
    EXPECT_EQ(still, kept);
    EXPECT_FALSE(std::filesystem::exists(root.Dir + "/Replays/9.dvr"));
}
