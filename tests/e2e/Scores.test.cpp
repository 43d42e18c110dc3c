// The end of a game as a player meets it: game over, the score, "Yes" to sending it, the table,
// against the real score server, which re-runs the game's replay before it believes the score.
#include "game/BitTextCoder.h"
#include "game/Config.h"
#include "game/ScoreClient.h"
#include "game/replay/ReplayFile.h"
#include "platform/MessageBox.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"
#include "tests/support/StoredConfig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
// The name typed on the first start, "b_stgame" clicked, then full throttle and fire, and from
// frame 2500 left into the wall as well: with the draws of seed 5 the bike wrecks a car (a score
// of 0 is not offered for sending) and the game is over, its score shown, by frame kYourScore.
const char* const kScoringRide = "455 text Ann\n"
                                 "460 press 13\n"
                                 "500 click 268 174\n"
                                 "805 down 38\n"
                                 "805 down 17\n"
                                 "2500 down 37\n";
constexpr const char* kScoringSeed = "5";
constexpr int kYourScore = 3740;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int Rows(const std::string& page)
{
    int rows = 0;
    for (size_t at = page.find("<tr><td"); at != std::string::npos; at = page.find("<tr><td", at + 1))
        ++rows;
    return rows;
}

// A score line as the game sends it, with a fresh token of the server, and the replay as its body
// (none: a plain GET).
long SendLine(const TScoreServerProcess& server, const std::string& name, int32_t score,
              const std::string* replay)
{
    std::string reply;
    HttpStatusGet(server.Address + ScoreClient::kVersionPath, reply);
    const std::string url =
        server.Address + ScoreClient::kScorePath +
        BitTextCoder::Encode(ScoreClient::ScoreLine(name, score, ScoreClient::TokenOf(reply), ""));
    std::string answer;
    return replay ? HttpStatusPost(url, *replay, answer) : HttpStatusGet(url, answer);
}
} // namespace

TEST(ScoresEndToEnd, AGameOverSentWithYesReachesTheLocalTableAndTheServer)
{
    TScoreServerProcess server;
    ASSERT_FALSE(server.Address.empty());
    TFreshRoot root("scores");
    // A table whose every score is 0, so that a game that scores nothing enters it at the top.
    ASSERT_TRUE(WriteStoredConfig(root.Dir, ZeroTable()));
    std::ofstream(fs::path(root.Dir) / "Server.cfg") << server.Address << "\n";

    const auto at = [](int frame, const std::string& event)
    { return std::to_string(frame) + " " + event + "\n"; };
    std::string script = kScoringRide;
    script += at(kYourScore, "state");
    script += at(kYourScore + 10, "click 395 367"); // "bro_next"
    script += at(kYourScore + 12, "state");
    script += at(kYourScore + 20, "click 324 359"); // "b_yes1"
    script += at(kYourScore + 22, "state");
    // Back to the main menu and out through the exit dialog, which saves the table.
    script += at(kYourScore + 30, "press 27");
    script += at(kYourScore + 40, "press 27");
    script += at(kYourScore + 50, "press 13");
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--seed", kScoringSeed, "--frames", std::to_string(kYourScore + 61)}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    ASSERT_EQ(JsonField(states[kYourScore], "screen"), "\"scrYourScore\"");
    EXPECT_EQ(JsonField(states[kYourScore], "music"), "\"losemusic\"");
    EXPECT_EQ(JsonField(states[kYourScore + 12], "screen"), "\"scrSendScore\"");
    EXPECT_EQ(JsonField(states[kYourScore + 22], "screen"), "\"scrHighScores\"");
    EXPECT_EQ(JsonField(states[kYourScore + 22], "music"), "\"menumusic\"");
    EXPECT_EQ(JsonField(states[kYourScore + 22], "messages"), "[]");
    EXPECT_EQ(JsonField(run.StateLines().back(), "missing_images"), "[]");
    // Once the server has re-run the game and kept it, the player is told.
    EXPECT_EQ(JsonField(run.StateLines().back(), "messages"),
              "[\"" + std::string(ScoreClient::kScoreSent) + "\"]");

    TConfigReadResult read;
    const THighScoreTable scores = ReadStoredConfig(root.Dir, &read).Scores;
    ASSERT_TRUE(read.Found);
    const std::string kept = ReadFile((fs::path(root.Dir) / "Replays" / "1.dvr").string());
    TReplay replay;
    std::string error;
    ASSERT_TRUE(DecodeReplay(kept, replay, error)) << error;
    ASSERT_GT(replay.Score, 0);
    const std::string score = std::to_string(replay.Score);
    EXPECT_EQ(scores[0].Name, "Ann");
    EXPECT_EQ(scores[0].ScoreText, score);
    EXPECT_EQ(scores[1].Name, "Anonymous");

    std::string page;
    ASSERT_EQ(HttpStatusGet(server.Address + "/cgi/version.pl?prg=Dravelo&show&type=0", page), 200);
    EXPECT_NE(page.find("<td>Ann</td><td class=\"n\">" + score + "</td>"), std::string::npos) << page;

    // The table links the replay the server re-ran; it is the file the game keeps for the entry,
    // and it plays to the end the game reached.
    const size_t link = page.find("replay=");
    ASSERT_NE(link, std::string::npos) << page;
    const std::string id = page.substr(link + 7, page.find('"', link) - link - 7);
    std::string published;
    ASSERT_EQ(HttpStatusGet(server.Address + "/cgi/version.pl?prg=Dravelo&replay=" + id, published), 200);
    EXPECT_EQ(published, kept);
    const std::string downloaded = (fs::path(root.Dir) / "downloaded.dvr").string();
    std::ofstream(downloaded, std::ios::binary) << published;
    const TReplayRun played = RunReplayProcess({"--root", root.Dir, "--replay", downloaded});
    ASSERT_EQ(played.ExitCode, 0) << played.Err;
    const std::string end = played.StateLines().back();
    for (const char* field : {"screen", "level", "lives", "score", "kills", "clock", "health"})
        EXPECT_EQ(JsonField(end, field), JsonField(states[kYourScore], field)) << field;

    // What a cheat would send instead, each with a fresh token: all refused, the table unchanged.
    TReplay raised = replay;
    raised.Score += 10;
    TReplay otherDraws = replay;
    otherDraws.RandomState[0] ^= 0x5A5A5A5A;
    std::string flipped = kept;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    const struct
    {
        const char* What;
        int32_t Score;
        std::string Replay;
    } cheats[] = {
        {"a claim 10 points higher", replay.Score + 10, kept},
        {"the replay's own score raised with it", replay.Score + 10, EncodeReplay(raised)},
        {"the same inputs on another game's draws", replay.Score, EncodeReplay(otherDraws)},
        {"one bit flipped", replay.Score, flipped},
        {"truncated", replay.Score, kept.substr(0, kept.size() / 2)},
    };
    for (const auto& c : cheats)
    {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(SendLine(server, "Ann", c.Score, &c.Replay), 400);
    }
    EXPECT_EQ(SendLine(server, "Ann", replay.Score, nullptr), 400) << "the score line without its replay";
    std::string after;
    ASSERT_EQ(HttpStatusGet(server.Address + "/cgi/version.pl?prg=Dravelo&show&type=0", after), 200);
    EXPECT_EQ(Rows(after), 1) << after;
}

TEST(ScoresEndToEnd, TheGameGoesOnDrawingWhileTheServerKeepsItWaiting)
{
    // A server that takes the connection and never answers: the game waits for its time-out
    // drawing "Sending..." frame after frame, not frozen on one.
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
    TFreshRoot root("sending");
    std::ofstream(fs::path(root.Dir) / "Server.cfg")
        << "http://127.0.0.1:" << ntohs(address.sin_port) << "\n";

    const auto at = [](int frame, const std::string& event)
    { return std::to_string(frame) + " " + event + "\n"; };
    std::string script = kScoringRide;
    script += at(kYourScore + 10, "click 395 367"); // "bro_next"
    script += at(kYourScore + 20, "click 324 359"); // "b_yes1"
    script += at(kYourScore + 22, "state");
    script += at(kYourScore + 60, "state");
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--seed", kScoringSeed, "--frames", std::to_string(kYourScore + 61)}, script);
    close(silent);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    for (const int frame : {kYourScore + 22, kYourScore + 60})
    {
        SCOPED_TRACE(frame);
        EXPECT_EQ(JsonField(states[frame], "sending"), "true");
        EXPECT_EQ(JsonField(states[frame], "messages"), "[]");
    }
    // The harness waits for the time-out at its end: then the player is told.
    const std::string end = run.StateLines().back();
    EXPECT_EQ(JsonField(end, "sending"), "false");
    EXPECT_EQ(JsonField(end, "messages"), "[\"" + std::string(ScoreClient::kCannotConnect) + "\"]");
}
