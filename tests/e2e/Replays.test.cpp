// Replays: a game recorded in the real loop with drawing, re-run headless without drawing, played
// by the harness and checked by the score server's checker.
#include "game/replay/ReplayCheck.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
constexpr int kFrames = 3400;

// A short whole game: the name typed and "b_stgame" clicked; from the start of the race the
// throttle and fire are held, and from frame 2500 left as well, so the bike shoots a car and rides
// into the wall until the game is over. A pause by the window's lost focus, one by the key and the
// mouse on the way, so every kind of input is in the replay.
std::string ShortGame()
{
    return "455 text Ann\n460 press 13\n500 click 268 174\n"
           "805 down 38\n805 down 17\n900 mouse 300 200\n930 focus lost\n940 focus gained\n945 press 80\n"
           "950 press 80\n1000 press 80\n1010 mouse 320 210\n2500 down 37\n";
}

struct TCheckRun
{
    int ExitCode = -1;
    nlohmann::json Result;
};

TCheckRun RunChecker(const std::string& args)
{
    TCheckRun run;
    const std::string command = std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored --check " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::string out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
        out.append(buffer, n);
    const int status = pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Result = nlohmann::json::parse(out); // malformed output fails the test
    return run;
}

class ReplaysEndToEnd : public ::testing::Test
{
protected:
    // One game recorded for the whole suite: riding it is the slow part.
    static void SetUpTestSuite()
    {
        Root = std::make_unique<TFreshRoot>("replays");
        File = Root->Dir + "/game.dvr";
        Recorded = RunReplayProcess(
            {"--root", Root->Dir, "--seed", "11", "--frames", std::to_string(kFrames), "--save-replay", File},
            ShortGame());
    }
    static void TearDownTestSuite() { Root.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(Recorded.ExitCode, 0) << Recorded.Err;
        End = Recorded.StateLines().back();
        ASSERT_EQ(JsonField(End, "screen"), "\"scrYourScore\"")
            << "the game did not end in " << kFrames << " frames";
        std::string error;
        ASSERT_TRUE(ReadReplayFile(File, Replay, error)) << error;
    }

    static inline std::unique_ptr<TFreshRoot> Root;
    static inline std::string File;
    static inline TReplayRun Recorded;
    std::string End;
    TReplay Replay;
};
} // namespace

TEST_F(ReplaysEndToEnd, AGameRecordedWithDrawingReRunsWithoutDrawingToTheSameEnd)
{
    EXPECT_EQ(Replay.Name, "Ann");
    const auto focusLost =
        std::find_if(Replay.Inputs.begin(), Replay.Inputs.end(),
                     [](const TReplayInput& input) { return input.Message.Kind == TMessageKind::FocusLost; });
    EXPECT_NE(focusLost, Replay.Inputs.end()) << "the pause by the lost focus is part of the game";
    EXPECT_EQ(std::to_string(Replay.Score), JsonField(End, "score"));
    EXPECT_EQ(std::to_string(Replay.Level), JsonField(End, "level"));
    EXPECT_EQ(std::to_string(Replay.Kills), JsonField(End, "kills"));

    // No window: nothing is drawn, and the re-run still ends in the same step on the same state.
    const TReplayCheck check = CheckReplay(Replay, DRAVELO_GAME_ROOT);
    EXPECT_TRUE(check.Ok) << check.Reason;
    EXPECT_EQ(check.Frames, Replay.Steps);

    // The harness plays the file to the state the game ended on.
    const TReplayRun played = RunReplayProcess({"--root", Root->Dir, "--replay", File});
    ASSERT_EQ(played.ExitCode, 0) << played.Err;
    const std::string playedEnd = played.StateLines().back();
    for (const char* field : {"screen", "level", "lives", "score", "kills", "clock", "health", "opponents"})
        EXPECT_EQ(JsonField(playedEnd, field), JsonField(End, field)) << field;

    // Without the press of the left key the run goes elsewhere.
    TReplay edited = Replay;
    for (auto it = edited.Inputs.begin(); it != edited.Inputs.end(); ++it)
        if (it->Message.Kind == TMessageKind::KeyDown && it->Message.Key == 37)
        {
            edited.Inputs.erase(it);
            break;
        }
    ASSERT_LT(edited.Inputs.size(), Replay.Inputs.size());
    EXPECT_FALSE(CheckReplay(edited, DRAVELO_GAME_ROOT).Ok);
}

TEST_F(ReplaysEndToEnd, TheCheckerVerifiesTheReplayAndRefusesAFalseClaimOrADamagedFile)
{
    const TCheckRun good = RunChecker(File + " --claim " + std::to_string(Replay.Score));
    EXPECT_EQ(good.ExitCode, 0) << good.Result.dump();
    EXPECT_EQ(good.Result,
              nlohmann::json::parse(R"({"ok": true, "score": )" + std::to_string(Replay.Score) +
                                    R"(, "level": )" + std::to_string(Replay.Level) + R"(, "kills": )" +
                                    std::to_string(Replay.Kills) + R"(, "frames": )" +
                                    std::to_string(Replay.Steps) + R"(, "name": "Ann"})"));

    std::string bytes;
    {
        std::ifstream in(File, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string flipped = bytes;
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x01);
    const std::string flippedFile = Root->Dir + "/flipped.dvr";
    const std::string truncatedFile = Root->Dir + "/truncated.dvr";
    std::ofstream(flippedFile, std::ios::binary) << flipped;
    std::ofstream(truncatedFile, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    const struct
    {
        const char* Name;
        std::string Args;
    } refused[] = {
        {"a claim 10 points higher", File + " --claim " + std::to_string(Replay.Score + 10)},
        {"one bit flipped", flippedFile},
        {"truncated", truncatedFile},
        {"missing", Root->Dir + "/none.dvr"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.Name);
        const TCheckRun run = RunChecker(c.Args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Result["ok"], false);
        EXPECT_TRUE(run.Result["reason"].is_string());
    }
}

TEST(ReplaysWatching, WatchingAnEntryFromTheTableReachesItsScoreAndReturnsToTheTable)
{
    // Throttle and fire, later left: the bike wrecks a car before the wall ends the game, so the
    // score enters the table. "bro_next", "b_no1", then the row's "Watch" (place 10), at 4x.
    constexpr int kWatch = 3500;
    std::string script =
        "455 text Ann\n460 press 13\n500 click 268 174\n805 down 38\n805 down 17\n2500 down 37\n"
        "3450 click 395 367\n3470 click 476 359\n3480 state\n" +
        std::to_string(kWatch) + " click 575 345\n3510 press 32\n3520 press 32\n";
    for (int frame = kWatch + 40; frame <= 4700; frame += 20)
        script += std::to_string(frame) + " state\n";
    TFreshRoot root("watch");
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--seed", "11", "--frames", "4700"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    ASSERT_EQ(JsonField(states[3480], "screen"), "\"scrHighScores\"");
    TReplay kept;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(root.Dir + "/Replays/10.dvr", kept, error)) << error;
    ASSERT_GT(kept.Score, 0);

    std::string watchedEnd;
    for (const auto& [frame, line] : states)
        if (frame > kWatch && JsonField(line, "screen") == "\"scrYourScore\"")
            watchedEnd = line;
    ASSERT_FALSE(watchedEnd.empty()) << "the watched game did not reach its end";
    EXPECT_EQ(JsonField(watchedEnd, "score"), std::to_string(kept.Score));
    EXPECT_EQ(JsonField(watchedEnd, "kills"), std::to_string(kept.Kills));
    EXPECT_EQ(JsonField(run.StateLines().back(), "screen"), "\"scrHighScores\"");
    // Watching neither records a game nor enters one in the table.
    TReplay still;
    ASSERT_TRUE(ReadReplayFile(root.Dir + "/Replays/10.dvr", still, error)) << error;
    EXPECT_EQ(still, kept);
    EXPECT_FALSE(std::filesystem::exists(root.Dir + "/Replays/9.dvr"));
}
