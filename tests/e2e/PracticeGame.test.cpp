// A profile keeps the highest level it reached, and "Start game" offers a practice game from there:
// played, recorded and re-run like any game, but entered in no table.
#include "game/replay/ReplayFile.h"
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/StoredConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(PracticeGame, TheLevelReachedIsKeptAndAPracticeGameFromItIsRecordedButEntersNoTable)
{
    TFreshRoot root("practice");
    ASSERT_TRUE(WriteStoredConfig(root.Dir, ZeroTable()));

    // The first game starts at once (there is nothing to practise yet); the autopilot finishes
    // level 1 of seed 7 at frame 4070, and "bro_next" starts level 2.
    const TReplayRun first =
        RunReplayProcess({"--root", root.Dir, "--seed", "7", "--frames", "4480", "--autopilot"},
                         "455 text Ann\n460 press 13\n500 click 268 174\n510 state\n600 down 17\n4470 click "
                         "380 370\n4480 state\n");
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    auto firstStates = StatesByFrame(first);
    EXPECT_EQ(JsonField(firstStates[510], "screen"), "\"scrRace\"");
    ASSERT_EQ(JsonField(firstStates[4480], "level"), "2");
    EXPECT_EQ(ReadStoredConfig(root.Dir).Profiles.Players[0].HighestLevel, 2)
        << "the level reached was not kept";

    // Now "Start game" asks; the second row is the practice game from level 2. Full throttle into
    // the left wall until the game is over, then "bro_next" on the score.
    const std::string file = root.Dir + "/practice.dvr";
    const TReplayRun practice =
        RunReplayProcess({"--root", root.Dir, "--frames", "2310", "--save-replay", file},
                         "480 click 268 174\n495 state\n505 click 392 286\n520 state\n820 down 38\n820 down "
                         "37\n2300 click 395 "
                         "367\n2310 state\n");
    ASSERT_EQ(practice.ExitCode, 0) << practice.Err;
    auto states = StatesByFrame(practice);
    EXPECT_EQ(JsonField(states[495], "screen"), "\"scrStartGame\"");
    EXPECT_EQ(JsonField(states[520], "screen"), "\"scrRace\"");
    EXPECT_EQ(JsonField(states[520], "level"), "2");
    // Even the zero table takes no practice game.
    EXPECT_EQ(JsonField(states[2310], "screen"), "\"scrMainMenu\"");
    const TStoredConfig stored = ReadStoredConfig(root.Dir);
    for (const THighScoreEntry& entry : stored.Scores)
        EXPECT_EQ(entry.Name, "Anonymous");
    EXPECT_FALSE(fs::exists(root.Dir + "/Replays/1.dvr"));

    // Its replay says where it started, and re-runs to its own end from there.
    TReplay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(file, replay, error)) << error;
    EXPECT_EQ(replay.StartLevel, 2);
    EXPECT_EQ(replay.Level, 2);
    const TProgramRun check =
        RunProgram({std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored", "--check", file}, ".", {},
                   std::chrono::seconds(60));
    ASSERT_FALSE(check.TimedOut);
    const nlohmann::json verdict = nlohmann::json::parse(check.Out);
    EXPECT_EQ(verdict["ok"], true) << check.Out;
    EXPECT_EQ(verdict["level"], 2);
}

TEST(PracticeGame, LevelOneStaysTheDefaultOfTheChoice)
{
    // A profile that reached level 5: Enter on the choice starts level 1, a game for the table.
    TFreshRoot root("practice-default");
    TStoredConfig reachedFive = OneProfile("Ann");
    reachedFive.Profiles.Players[0].HighestLevel = 5;
    ASSERT_TRUE(WriteStoredConfig(root.Dir, reachedFive));
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "530"},
                                            "480 click 268 174\n495 state\n500 press 13\n530 state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(JsonField(states[495], "screen"), "\"scrStartGame\"");
    EXPECT_EQ(JsonField(states[530], "screen"), "\"scrRace\"");
    EXPECT_EQ(JsonField(states[530], "level"), "1");
}
