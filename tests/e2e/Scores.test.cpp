// The end of a game as a player meets it: game over, the score, "Yes" to sending it, the table,
// against the real score server.
#include "game/Config.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// The name typed on the first start, "b_stgame" clicked, then full throttle and hard right into
// the wall three times: the game is over and its score (0) shown by frame kYourScore.
const char* const kRideIntoTheWall = "455 text Ann\n"
                                     "460 press 13\n"
                                     "500 click 268 174\n"
                                     "805 down 38\n"
                                     "805 down 39\n"
                                     "2300 up 38\n"
                                     "2300 up 39\n";
constexpr int kYourScore = 2500;

// A table whose every score is 0, so that a game that scores nothing enters it at the top.
void WriteZeroTable(const fs::path& root)
{
    TShellState options;
    THighScoreTable scores;
    ResetHighScores(scores);
    for (THighScoreEntry& entry : scores)
        entry.ScoreText = "0";
    TPlayerProfiles profiles{};
    std::string error;
    ASSERT_TRUE(SaveConfig((root / kConfigFileName).string(), {options, scores, profiles}, error)) << error;
}
} // namespace

TEST(ScoresEndToEnd, AGameOverSentWithYesReachesTheLocalTableAndTheServer)
{
    TScoreServerProcess server;
    ASSERT_FALSE(server.Address.empty());
    TFreshRoot root("scores");
    WriteZeroTable(root.Dir);
    std::ofstream(fs::path(root.Dir) / "Server.cfg") << server.Address << "\n";

    const auto at = [](int frame, const std::string& event)
    { return std::to_string(frame) + " " + event + "\n"; };
    std::string script = kRideIntoTheWall;
    script += at(kYourScore, "state");
    script += at(kYourScore + 10, "click 395 367"); // "bro_next"
    script += at(kYourScore + 12, "state");
    script += at(kYourScore + 20, "click 324 359"); // "b_yes1"
    script += at(kYourScore + 22, "state");
    // Back to the main menu and out through the exit dialog, which saves the table.
    script += at(kYourScore + 30, "press 27");
    script += at(kYourScore + 40, "press 27");
    script += at(kYourScore + 50, "press 13");
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--frames", std::to_string(kYourScore + 60)}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    ASSERT_EQ(JsonField(states[kYourScore], "screen"), "\"scrYourScore\"");
    EXPECT_EQ(JsonField(states[kYourScore], "music"), "\"losemusic\"");
    EXPECT_EQ(JsonField(states[kYourScore + 12], "screen"), "\"scrSendScore\"");
    EXPECT_EQ(JsonField(states[kYourScore + 22], "screen"), "\"scrHighScores\"");
    EXPECT_EQ(JsonField(states[kYourScore + 22], "music"), "\"menumusic\"");
    EXPECT_EQ(JsonField(states[kYourScore + 22], "messages"), "[]");
    EXPECT_EQ(JsonField(run.StateLines().back(), "missing_images"), "[]");

    TShellState options;
    THighScoreTable scores;
    ResetHighScores(scores);
    TPlayerProfiles profiles{};
    ASSERT_TRUE(
        LoadConfig((fs::path(root.Dir) / kConfigFileName).string(), {options, scores, profiles}).Found);
    EXPECT_EQ(scores[0].Name, "Ann");
    EXPECT_EQ(scores[0].ScoreText, "0");
    EXPECT_EQ(scores[1].Name, "Anonymous");

    std::string page;
    ASSERT_EQ(HttpStatusGet(server.Address + "/cgi/version.pl?prg=Dravelo&show&type=0", page), 200);
    EXPECT_NE(page.find("<td>Ann</td><td class=\"n\">0</td>"), std::string::npos) << page;
}
