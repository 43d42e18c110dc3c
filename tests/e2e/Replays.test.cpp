// Replays: a game recorded in the real loop with drawing, re-run headless without drawing, played
// by the harness and checked by the score server's checker.
#include "game/replay/ReplayCheck.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/GameProcess.h"
#include "tests/support/GameScripts.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int kFrames = 4100;

// A short whole game: the name typed and "b_stgame" clicked; from the start of the race the
// throttle and fire are held, and from frame 2500 left as well, so the bike fires and rides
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
    bool TimedOut = false;
    nlohmann::json Result;
};

// The checker as the server runs it; a run that takes longer than a re-run of the short game ever
// should is killed and fails the test.
TCheckRun RunChecker(std::vector<std::string> args)
{
    args.insert(args.begin(), {std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored", "--check"});
    const TProgramRun program = RunProgram(args, ".", {}, std::chrono::seconds(60));
    TCheckRun run;
    run.ExitCode = program.ExitCode;
    run.TimedOut = program.TimedOut;
    if (!program.TimedOut)
        run.Result = nlohmann::json::parse(program.Out); // malformed output fails the test
    return run;
}

TCheckRun RunChecker(const std::string& file, const std::string& claim = "")
{
    if (claim.empty())
        return RunChecker(std::vector<std::string>{file});
    return RunChecker(std::vector<std::string>{file, "--claim", claim});
}

// The harness's steps of a session that leaves a game for the menus and plays another: the first
// game starts in step 500 from the main menu (as in ShortGame); Escape in its countdown, "Yes"
// (quit the race), "High scores", "Clear", "Yes", "Back", "Start game"; the second game is the
// short one's throttle, fire and left.
constexpr const char* kLeaveClearAndPlayScript =
    "455 text Ann\n460 press 13\n500 click 268 174\n900 press 27\n950 click 300 350\n1000 click 60 320\n"
    "1050 click 411 389\n1100 click 300 350\n1150 click 300 372\n1200 click 268 174\n1505 down 38\n"
    "1505 down 17\n3200 down 37\n";
constexpr uint32_t kSecondGameStep = 700;

// That session as one replay, with F11 in the first countdown (which only the window reads, so the
// session's games are the same without it): from the first game's start, the steps above (a
// script frame F is step F - 501 of a game started by the click at 500), then the second game's
// own recorded inputs and end. It names the second game's end, so a checker that followed the replay's input
// into the menus would find it ending there.
TReplay LeaveClearAndPlay(const TReplay& first, const TReplay& second)
{
    TReplay replay = second;
    replay.RandomState = first.RandomState;
    replay.HeldKeys = first.HeldKeys;
    // F11 in the countdown as well: the window's full-screen key, which no race reads.
    replay.Inputs = {{0, {TMessageKind::MouseMove, 0, 268, 174}},
                     {300, {TMessageKind::KeyDown, 122, 268, 174}},
                     {301, {TMessageKind::KeyUp, 122, 268, 174}},
                     {399, {TMessageKind::KeyDown, 27, 268, 174}},
                     {400, {TMessageKind::KeyUp, 27, 268, 174}}};
    const struct
    {
        uint32_t Step;
        int X, Y;
    } clicks[] = {{449, 300, 350}, {499, 60, 320},  {549, 411, 389},
                  {599, 300, 350}, {649, 300, 372}, {699, 268, 174}};
    for (const auto& c : clicks)
    {
        replay.Inputs.push_back({c.Step, {TMessageKind::MouseMove, 0, c.X, c.Y}});
        replay.Inputs.push_back({c.Step, {TMessageKind::LButtonDown, 0, c.X, c.Y}});
        replay.Inputs.push_back({c.Step + 1, {TMessageKind::LButtonUp, 0, c.X, c.Y}});
    }
    // The second game's first input is where the pointer stood when it started: it stands there.
    for (size_t i = 1; i < second.Inputs.size(); ++i)
        replay.Inputs.push_back({second.Inputs[i].Step + kSecondGameStep, second.Inputs[i].Message});
    replay.Steps = second.Steps + kSecondGameStep;
    return replay;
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
    const TCheckRun good = RunChecker(File, std::to_string(Replay.Score));
    EXPECT_EQ(good.ExitCode, 0) << good.Result.dump();
    EXPECT_EQ(good.Result,
              nlohmann::json::parse(R"({"ok": true, "score": )" + std::to_string(Replay.Score) +
                                    R"(, "level": )" + std::to_string(Replay.Level) + R"(, "kills": )" +
                                    std::to_string(Replay.Kills) + R"(, "frames": )" +
                                    std::to_string(Replay.Steps) + R"(, "digest": )" +
                                    std::to_string(Replay.EndDigest) + R"(, "name": "Ann"})"));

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
        std::vector<std::string> Args;
    } refused[] = {
        {"a claim 10 points higher", {File, "--claim", std::to_string(Replay.Score + 10)}},
        {"one bit flipped", {flippedFile}},
        {"truncated", {truncatedFile}},
        {"missing", {Root->Dir + "/none.dvr"}},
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

// The game keeps names in its code page; the checker's JSON is read by tools that expect UTF-8.
TEST_F(ReplaysEndToEnd, TheCheckerWritesTheNameInUtf8)
{
    TReplay renamed = Replay;
    renamed.Name = "\x80l\xE9na"; // "€léna" in the game's code page
    const std::string file = Root->Dir + "/renamed.dvr";
    std::string error;
    ASSERT_TRUE(WriteReplayFile(file, renamed, error)) << error;
    const TCheckRun run = RunChecker(file);
    ASSERT_EQ(run.ExitCode, 0) << run.Result.dump();
    EXPECT_EQ(run.Result["name"], "\u20ACl\u00E9na");
}

TEST_F(ReplaysEndToEnd, TheCheckerEndsWhereTheGameEndsIsLeftOrPassesItsStepsAndSaysWhy)
{
    // Leaves the race in its countdown, then chooses Exit and Yes on the main menu, naming two
    // hours of play: the program is told to end, and no step runs after that.
    TReplay quit = Replay;
    quit.Steps = kMaxReplaySteps;
    quit.Inputs = {{0, {TMessageKind::MouseMove, 0, 268, 174}},
                   {399, {TMessageKind::KeyDown, 27, 268, 174}},
                   {400, {TMessageKind::KeyUp, 27, 268, 174}}};
    for (const auto& [step, x, y] : {std::tuple{449u, 300, 350}, {499u, 183, 425}, {549u, 300, 350}})
    {
        quit.Inputs.push_back({step, {TMessageKind::MouseMove, 0, x, y}});
        quit.Inputs.push_back({step, {TMessageKind::LButtonDown, 0, x, y}});
        quit.Inputs.push_back({step + 1, {TMessageKind::LButtonUp, 0, x, y}});
    }
    auto changed = [this](auto change)
    {
        TReplay replay = Replay;
        change(replay);
        return replay;
    };
    const struct
    {
        const char* Name;
        TReplay Replay;
        const char* Reason;
    } cases[] = {
        {"left for the menu, then Exit and Yes", quit, "the replay's game is left before it ends"},
        {"one step short of its end", changed([](TReplay& r) { r.Steps -= 1; }),
         "the replay's game does not end in the step the replay names"},
        {"ten steps past its end", changed([](TReplay& r) { r.Steps += 10; }),
         "the re-run ends at another step than the replay"},
        {"a key after its end",
         changed(
             [](TReplay& r)
             {
                 r.Inputs.push_back({r.Steps + 5, {TMessageKind::KeyDown, 13, 0, 0}});
                 r.Steps += 10;
             }),
         "the replay has input after its game's end"},
        {"no step", changed([](TReplay& r) { r.Steps = 0, r.Inputs.clear(); }), "no game"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::string file = Root->Dir + "/refused.dvr";
        std::string error;
        ASSERT_TRUE(WriteReplayFile(file, c.Replay, error)) << error;
        const TCheckRun run = RunChecker(file);
        ASSERT_FALSE(run.TimedOut) << "the checker did not end";
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Result, nlohmann::json({{"ok", false}, {"reason", c.Reason}}));
    }
}

TEST_F(ReplaysEndToEnd, TheCheckerRefusesInputStampedBackInTime)
{
    // Two pointer moves after the game's last key: the second one's step difference, written in
    // ten bytes, wraps its step from 2000 back to 100.
    TReplay replay = Replay;
    replay.Inputs.push_back({2000, {TMessageKind::MouseMove, 0, 0, 0}});
    replay.Inputs.push_back({2001, {TMessageKind::MouseMove, 0, 0, 0}});
    std::string bytes = EncodeReplay(replay);
    const std::string lastInput = std::string("\x01\x03\x00\x00\x00", 5);
    ASSERT_EQ(bytes.substr(bytes.size() - 9, 5), lastInput);
    std::string wrap;
    for (uint64_t delta = ~uint64_t{0} - 1899; delta >= 0x80; delta >>= 7)
        wrap.push_back(static_cast<char>((delta & 0x7F) | 0x80));
    wrap.push_back(static_cast<char>(0x01));
    bytes = bytes.substr(0, bytes.size() - 9) + wrap + lastInput.substr(1);
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    const std::string file = Root->Dir + "/back-in-time.dvr";
    std::ofstream(file, std::ios::binary) << bytes;

    const TCheckRun run = RunChecker(file);
    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Result,
              nlohmann::json({{"ok", false}, {"reason", "the replay has input past its own end"}}));
}

TEST_F(ReplaysEndToEnd, AReplayHoldsOneGameAGameLeftForTheMenusAndAnotherPlayedIsRefused)
{
    // The harness plays the session from a first start, as the short game; the game records only
    // the second game, which is whole.
    TFreshRoot root("two-games");
    const std::string secondFile = root.Dir + "/second.dvr";
    const TReplayRun session = RunReplayProcess(
        {"--root", root.Dir, "--seed", "11", "--frames", "4400", "--save-replay", secondFile},
        kLeaveClearAndPlayScript);
    ASSERT_EQ(session.ExitCode, 0) << session.Err;
    TReplay second;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(secondFile, second, error)) << error;
    ASSERT_TRUE(RunChecker(secondFile).Result["ok"]);

    // Both games in one replay: refused as soon as the first is left.
    const std::string file = root.Dir + "/two-games.dvr";
    ASSERT_TRUE(WriteReplayFile(file, LeaveClearAndPlay(Replay, second), error)) << error;
    const TCheckRun run = RunChecker(file, std::to_string(second.Score));
    ASSERT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Result,
              nlohmann::json({{"ok", false}, {"reason", "the replay's game is left before it ends"}}));
}

// Alt+Enter on the quit dialog switches the window to full screen and reaches nothing else; the
// checker has no window, so a replay that kept those keys would press the dialog's button there.
TEST(ReplaysRecording, AGameWithTheWindowsKeysOnARaceDialogVerifies)
{
    const TFreshRoot root("window-keys");
    const std::string file = root.Dir + "/game.dvr";
    std::string script = ShortGame();
    script.insert(script.find("2500 "),
                  "1500 press 27\n1540 down 18\n1541 press 13\n1545 up 18\n1546 press 122\n"
                  "1548 state\n1600 press 27\n");
    const TReplayRun recorded = RunReplayProcess(
        {"--root", root.Dir, "--seed", "11", "--frames", std::to_string(kFrames), "--save-replay", file},
        script);
    ASSERT_EQ(recorded.ExitCode, 0) << recorded.Err;
    const auto lines = recorded.StateLines();
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(JsonField(lines.front(), "screen"), "\"scrQuitRace\"");
    ASSERT_EQ(JsonField(lines.back(), "screen"), "\"scrYourScore\"");
    const TCheckRun run = RunChecker(file);
    EXPECT_EQ(run.ExitCode, 0) << run.Result.dump();
    EXPECT_EQ(run.Result["score"].dump(), JsonField(lines.back(), "score"));
}

TEST(ReplaysWatching, WatchingAnEntryFromTheTableReachesItsScoreAndReturnsToTheTable)
{
    // The game that enters the table at place 10, then the row's "Watch", at 4x.
    constexpr int kWatch = 3940;
    const std::string script = std::string(kGameIntoPlaceTen) + "3920 state\n" + std::to_string(kWatch) +
                               " click 566 357\n3950 press 221\n3960 press 221\n" +
                               StatesScript(kWatch + 40, 5140, 20);
    TFreshRoot root("watch");
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--seed", "5", "--frames", "5140"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    ASSERT_EQ(JsonField(states[3920], "screen"), "\"scrHighScores\"");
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

TEST(ReplaysWatching, AWatchedReplayPlaysOnlyItsRaceAndLeavesTheTableTheSettingsAndTheFilesAlone)
{
    // A game that enters the table at place 10, as above.
    TFreshRoot root("watch-hostile");
    TReplay kept;
    ASSERT_TRUE(PlayIntoPlaceTen(root.Dir, kept));
    const std::string replayFile = root.Dir + "/Replays/10.dvr";
    std::string error;

    // Its file, changed to press F11 and leave its race in the countdown, then clear the table and
    // play the game: still the entry's name and score, so the table offers to watch it.
    const TReplay hostile = LeaveClearAndPlay(kept, kept);
    ASSERT_TRUE(WriteReplayFile(replayFile, hostile, error)) << error;
    const std::string config = ReadWholeFile(root.Dir + "/Config.cfg");
    ASSERT_FALSE(config.empty());

    // "High scores" on the main menu, then the row's "Watch".
    const std::string script = "500 click 100 370\n540 click 566 357\n" + StatesScript(560, 1400, 20);
    const TReplayRun watched = RunReplayProcess({"--root", root.Dir, "--frames", "1400"}, script);
    ASSERT_EQ(watched.ExitCode, 0) << watched.Err;
    bool raced = false;
    for (const auto& [frame, line] : StatesByFrame(watched))
    {
        SCOPED_TRACE(frame);
        const std::string screen = JsonField(line, "screen");
        raced = raced || screen == "\"scrRace\"";
        EXPECT_EQ(JsonField(line, "fullscreen"), "false") << "the replay's F11 reached the window";
        EXPECT_TRUE(screen == "\"scrRace\"" || screen == "\"scrQuitRace\"" || screen == "\"scrHighScores\"")
            << screen;
    }
    EXPECT_TRUE(raced) << "the replay was not watched";
    // Once its race was left the watch ended on the table, and nothing it did was kept.
    EXPECT_EQ(JsonField(watched.StateLines().back(), "screen"), "\"scrHighScores\"");
    EXPECT_EQ(ReadWholeFile(root.Dir + "/Config.cfg"), config);
    TReplay still;
    ASSERT_TRUE(ReadReplayFile(replayFile, still, error)) << error;
    EXPECT_EQ(still, hostile);
}

TEST(ReplaysKeeping, AReplayThatCannotBeKeptIsReportedAndTheTableGoesOn)
{
    // The scoring game of the watching test, "bro_next" and "b_no1": its score enters the
    // table, but a file stands where the replays' folder belongs.
    const std::string script = std::string(kGameIntoPlaceTen) + "3920 state\n";
    TFreshRoot root("keepreplay");
    std::ofstream(root.Dir + "/Replays") << "a file";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--seed", "5", "--frames", "3920"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string end = StatesByFrame(run)[3920];
    EXPECT_EQ(JsonField(end, "screen"), "\"scrHighScores\"");
    const nlohmann::json messages = nlohmann::json::parse(JsonField(end, "messages"));
    ASSERT_EQ(messages.size(), 1u) << messages.dump();
    const std::string told = messages[0];
    EXPECT_NE(told.find("The replay of this game could not be kept"), std::string::npos) << told;
    EXPECT_NE(told.find("is a file, not a folder"), std::string::npos) << told;
}
