// A game on today's road as a replay: it says how it was played and on which day, and the
// checker re-runs it on that day's road.
#include "game/ScoreClient.h"
#include "game/race/DayText.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/GameProcess.h"
#include "tests/support/GameScripts.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace
{
constexpr uint32_t kNewYearsEve = 20818; // 2026-12-31

// Rides kRideIntoTheWall on seed 5 on the road of day in root, keeps its replay as file, and
// reads it back.
::testing::AssertionResult RideIntoTheWall(const std::string& root, const std::string& day,
                                           const std::string& file, TReplay& replay)
{
    const TReplayRun run = RunReplayProcess(
        {"--root", root, "--seed", "5", "--daily", day, "--frames", "2500", "--save-replay", file},
        kRideIntoTheWall);
    if (run.ExitCode != 0)
        return ::testing::AssertionFailure() << "the harness ended with " << run.ExitCode << ": " << run.Err;
    std::string error;
    if (!ReadReplayFile(file, replay, error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

nlohmann::json Check(const std::string& file)
{
    const TProgramRun run = RunProgram({std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored", "--check", file},
                                       ".", {}, std::chrono::seconds(120));
    EXPECT_FALSE(run.TimedOut);
    return nlohmann::json::parse(run.Out);
}
} // namespace

TEST(DailyReplayEndToEnd, ADaysReplayReRunsOnItsDaysRoadAndOnNoOther)
{
    TFreshRoot root("daily-replay");
    const std::string file = root.Dir + "/daily.dvr";
    TReplay replay;
    ASSERT_TRUE(RideIntoTheWall(root.Dir, "2026-12-31", file, replay));
    EXPECT_EQ(replay.PlayMode, TPlayMode::Daily);
    EXPECT_EQ(replay.Day, kNewYearsEve);

    const nlohmann::json ok = Check(file);
    EXPECT_EQ(ok["ok"], true) << ok.dump();
    EXPECT_EQ(ok["frames"], replay.Steps);

    // The run entered the day's own table with its ghost, which rides the player's next game of
    // the day; a classic game rides with none, and neither does another player's.
    EXPECT_TRUE(std::filesystem::exists(root.Dir + "/Replays/today-1.dvr"));
    EXPECT_TRUE(std::filesystem::exists(root.Dir + "/Replays/today-1.dvg"));
    const char* const kAgain = "480 click 486 174\n1000 state\n";
    const char* const kClassic = "480 click 268 174\n1000 state\n";
    for (const auto& [script, rides] : {std::pair{kAgain, true}, std::pair{kClassic, false}})
    {
        const TReplayRun again =
            RunReplayProcess({"--root", root.Dir, "--daily", "2026-12-31", "--frames", "1000"}, script);
        ASSERT_EQ(again.ExitCode, 0) << again.Err;
        EXPECT_EQ(JsonField(again.StateLines().front(), "ghost") != "null", rides) << script;
    }

    // Played back, it is on that day's road again.
    const TReplayRun played = RunReplayProcess({"--root", root.Dir, "--replay", file});
    ASSERT_EQ(played.ExitCode, 0) << played.Err;
    const std::string last = played.StateLines().back();
    EXPECT_EQ(JsonField(last, "mode"), "\"daily\"");
    EXPECT_EQ(JsonField(last, "day"), "\"2026-12-31\"");

    // The same inputs claimed for another day's road, or for a classic game, do not re-run to
    // the replay's end.
    struct TCase
    {
        const char* What;
        TPlayMode Mode;
        uint32_t Day;
    };
    for (const TCase& c : {TCase{"the next day", TPlayMode::Daily, kNewYearsEve + 1},
                           TCase{"a classic game", TPlayMode::Classic, 0}})
    {
        SCOPED_TRACE(c.What);
        TReplay claimed = replay;
        claimed.PlayMode = c.Mode;
        claimed.Day = c.Day;
        const std::string other = root.Dir + "/other.dvr";
        std::string error;
        ASSERT_TRUE(WriteReplayFile(other, claimed, error)) << error;
        const nlohmann::json refused = Check(other);
        EXPECT_EQ(refused["ok"], false) << refused.dump();
    }
}

TEST(DailyReplayEndToEnd, TheServerReRunsADaysRunIntoItsDaysTableAndRefusesItForAnotherOrAfterItsDay)
{
    // The server's clock is the real one: the run is on today's road.
    const int32_t today = TodayUtc();
    TFreshRoot root("daily-server");
    TReplay replay;
    ASSERT_TRUE(RideIntoTheWall(root.Dir, DayText(today), root.Dir + "/daily.dvr", replay));
    ASSERT_EQ(replay.Day, static_cast<uint32_t>(today));

    TScoreServerProcess server;
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    auto send = [&](const TReplay& game)
    { return ScoreClient::Exchange(server.Address, game.Name, game.Score, "", EncodeReplay(game)); };
    // Claimed for a neighbouring day's road that is open too (yesterday's until noon UTC,
    // tomorrow's from 10:00 UTC), the re-run leaves the road the inputs rode.
    const bool morning =
        std::chrono::system_clock::now().time_since_epoch() % std::chrono::days(1) < std::chrono::hours(12);
    TReplay neighbour = replay;
    neighbour.Day = static_cast<uint32_t>(morning ? today - 1 : today + 1);
    const ScoreClient::TSendOutcome otherRoad = send(neighbour);
    EXPECT_EQ(otherRoad.Result, ScoreClient::TSendResult::Refused) << otherRoad.Message;
    EXPECT_NE(otherRoad.Message.find("the re-run"), std::string::npos) << otherRoad.Message;
    // A day whose table closed is refused as it comes, with when it closed.
    TReplay closed = replay;
    closed.Day = static_cast<uint32_t>(today - 3);
    const ScoreClient::TSendOutcome late = send(closed);
    EXPECT_EQ(late.Message, std::string(ScoreClient::kScoreRefused) + "the table of " + DayText(today - 3) +
                                " closed at " + DayText(today - 2) + " 12:00 UTC")
        << late.Message;

    const ScoreClient::TSendOutcome sent = send(replay);
    EXPECT_EQ(sent.Result, ScoreClient::TSendResult::Sent) << sent.Message;
    std::string page;
    ASSERT_EQ(
        HttpStatusGet(server.Address + "/cgi/version.pl?prg=Dravelo&show&type=0&day=" + DayText(today), page),
        200);
    const size_t day = page.find("<span class=\"day\">" + DayText(today) + "</span>");
    const size_t before = page.find("<span class=\"day\">" + DayText(today - 1) + "</span>");
    const size_t entry = page.find("<td>Ann</td><td class=\"n\">" + std::to_string(replay.Score) + "</td>");
    ASSERT_NE(day, std::string::npos) << page;
    EXPECT_LT(day, entry) << page;
    EXPECT_LT(entry, before) << page;
    EXPECT_EQ(page.find("<td>Ann</td>", entry + 1), std::string::npos) << "one run, in one table";
}

TEST(DailyReplayEndToEnd, RaceTheLeaderRidesTheDaysBestVerifiedRunAsAGhostOrSaysWhyItRidesWithout)
{
    const int32_t today = TodayUtc();
    TFreshRoot first("leader-run");
    TReplay replay;
    ASSERT_TRUE(RideIntoTheWall(first.Dir, DayText(today), first.Dir + "/daily.dvr", replay));

    // A server that re-ran and kept the day's run; one that takes any replay's word (as no
    // server players see may), holding a forged run of the day; one with no run of the day.
    TScoreServerProcess verifying;
    TScoreServerProcess trusting({"--trust-replays"});
    TScoreServerProcess empty;
    ASSERT_FALSE(verifying.Address.empty() || trusting.Address.empty() || empty.Address.empty());
    ASSERT_EQ(
        ScoreClient::Exchange(verifying.Address, replay.Name, replay.Score, "", EncodeReplay(replay)).Result,
        ScoreClient::TSendResult::Sent);
    TReplay forged;
    forged.Name = "Cheat";
    forged.Score = 90000;
    forged.Level = 5;
    forged.Steps = 1;
    forged.PlayMode = TPlayMode::Daily;
    forged.Day = static_cast<uint32_t>(today);
    forged.RandomState = SpreadStartState(99);
    ASSERT_EQ(
        ScoreClient::Exchange(trusting.Address, forged.Name, forged.Score, "", EncodeReplay(forged)).Result,
        ScoreClient::TSendResult::Sent);

    const struct
    {
        const char* What;
        std::string Server;
        bool Rides;
        const char* Message;
    } cases[] = {
        {"the verified leader", verifying.Address, true, nullptr},
        {"a forged leader", trusting.Address, false,
         "The leader's run was refused: the replay's game does not end in the step the replay names."},
        {"no leader yet", empty.Address, false, "No run on today's road has reached the server yet."},
        {"no server", "http://127.0.0.1:9", false, ScoreClient::kCannotConnect},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        TFreshRoot root("leader");
        std::ofstream(root.Dir + "/Server.cfg") << c.Server << "\n";
        // The name, "High scores", then "Race the leader" under the day's table.
        const TReplayRun race =
            RunReplayProcess({"--root", root.Dir, "--daily", DayText(today), "--frames", "900"},
                             "455 text Bo\n460 press 13\n500 click 100 370\n560 click 718 319\n900 state\n");
        ASSERT_EQ(race.ExitCode, 0) << race.Err;
        const std::string last = race.StateLines().back();
        EXPECT_EQ(JsonField(last, "screen"), "\"scrRace\"") << last;
        EXPECT_EQ(JsonField(last, "mode"), "\"daily\"");
        EXPECT_EQ(JsonField(last, "ghost") != "null", c.Rides) << last;
        const std::string messages = JsonField(last, "messages");
        if (!c.Message)
            EXPECT_EQ(messages, "[]");
        else
        {
            EXPECT_NE(messages.find(c.Message), std::string::npos) << messages;
            EXPECT_NE(messages.find("The race starts without the leader's ghost."), std::string::npos)
                << messages;
        }
    }
}

TEST(DailyReplayEndToEnd, TheDaysTableWatchesEachOfItsRunsOnItsDaysRoad)
{
    TFreshRoot root("daily-watch");
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--seed", "5", "--daily", "2026-12-31", "--frames", "2500"}, kRideIntoTheWall);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string kept = ReadWholeFile(root.Dir + "/Replays/today-1.dvr");
    ASSERT_FALSE(kept.empty());

    // "High scores", then the first row's "Watch" in the day's table.
    const std::string script = "500 click 100 370\n540 click 772 238\n" + StatesScript(560, 3200, 40);
    const TReplayRun watched =
        RunReplayProcess({"--root", root.Dir, "--daily", "2026-12-31", "--frames", "3200"}, script);
    ASSERT_EQ(watched.ExitCode, 0) << watched.Err;
    const std::map<int, std::string> states = StatesByFrame(watched);
    EXPECT_EQ(JsonField(states.at(800), "screen"), "\"scrRace\"");
    EXPECT_EQ(JsonField(states.at(800), "mode"), "\"daily\"");
    EXPECT_EQ(JsonField(states.at(800), "day"), "\"2026-12-31\"");
    EXPECT_EQ(JsonField(states.at(800), "ghost"), "null") << "a watched run rides with no ghost";
    // Watched to its end, back on the table, and nothing it did was kept.
    EXPECT_EQ(JsonField(watched.StateLines().back(), "screen"), "\"scrHighScores\"");
    EXPECT_EQ(ReadWholeFile(root.Dir + "/Replays/today-1.dvr"), kept);
    EXPECT_FALSE(std::filesystem::exists(root.Dir + "/Replays/today-2.dvr"));
}
