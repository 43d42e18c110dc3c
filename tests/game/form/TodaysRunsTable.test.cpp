// The day's own table beside the classic one, where an installed game keeps it.
#include "game/TodaysRuns.h"
#include "game/form/FormProbe.h"
#include "game/replay/LocalReplays.h"
#include "platform/GameFolders.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
struct TTodaysTableFixture : TFormFixture
{
};
} // namespace

// Installed, the working directory is the read-only data folder: the day's runs and their ghosts
// live in the user's folder beside Config.cfg, as the top ten's replays do.
TEST_F(TTodaysTableFixture, TheDaysTableIsReadFromTheUsersFolder)
{
    const fs::path user = MakeTempDir("todays-user");
    std::string error;
    ASSERT_TRUE(UseGameFolders({Root.Dir(), user}, error)) << error;
    const int32_t day = Form->TodaysDay();
    TReplay run;
    run.Name = "Ann";
    run.Score = 300;
    run.PlayMode = TPlayMode::Daily;
    run.Day = static_cast<uint32_t>(day);
    run.Steps = 100;
    TGhostPath path;
    path.Day = day;
    path.Levels[1] = {{0, 1, -90, 3}};
    ASSERT_EQ(KeepTodaysRun(LocalReplaysFolder(), day, run, path), 1);
    ASSERT_TRUE(fs::is_directory(user / kReplaysFolder));

    Form->ChangeScreen(scrMainMenu, scrHighScores, "check");
    ASSERT_EQ(TFormProbe::ScoreTable(*Form).TodaysTable.size(), 1u);
    EXPECT_EQ(TFormProbe::ScoreTable(*Form).TodaysTable[0].Replay.Name, "Ann");
    EXPECT_TRUE(TFormProbe::ScoreTable(*Form).TodaysTable[0].Ghost.has_value());
    ForgetGameFolders();
    fs::remove_all(user);
}
