// The tables of today's road on the server: a table for each day beside the classic one, open
// while the day lasts anywhere on Earth. The service runs in the test's process on a clock the
// test sets; the re-run is the replays' own word (the real re-run has its end-to-end test).
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "game/race/DayText.h"
#include "game/replay/ReplayFile.h"
#include "server/ReplayVerifier.h"
#include "server/ScoreRequests.h"
#include "server/ScoreStore.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace
{
// Checks which runs the score service takes for a day's road, which table they land in, and what
// the table page and the leader request then show. The service is called directly in the test's
// process: a test sets NowMs, Send asks for a token and posts a run with it, and Ask carries each
// request through to its final answer. Each test has its own store in a temporary folder, and
// results are read from the store, the page or a downloaded replay. Days are handled as day
// numbers, with 0 standing for a classic run.
constexpr int64_t kHourMs = 3600 * 1000;
const int32_t kNewYearsEve = *ParseDay("2026-12-31");

// The order of the members matters, as they are built from top to bottom: the store needs Dir, and
// the service needs the store. The service's clock is a lambda over this fixture, so assigning
// NowMs moves the service's time without any waiting.
struct TDayTablesFixture : ::testing::Test
{
    std::string Dir = MakeTempDir("day-tables");
    std::unique_ptr<TScoreStore> Store = OpenScoreStore(Dir + "/scores.db");
    int64_t NowMs = 0;
    // Tokens live far longer than any clock step a test takes.
    TScoreService Service{*Store, 1000 * kHourMs, [this] { return NowMs; }, RecordedResultVerifier()};
    // Goes up by one with each run made, so no two runs of a test begin from the same random state
    // and none can be taken for a repeat of another.
    uint64_t Seed = 1;

    ~TDayTablesFixture() override
    {
        // The store is closed before its folder is deleted. The error code overload keeps a failed
        // delete from throwing out of the destructor.
        Store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }

    // Plays the part of the HTTP listener: it passes the request to the service and keeps
    // finishing deferred work until an answer has none left. One answer can lead to another
    // deferred one, which is why this is a loop and not a single check.
    THttpAnswer Ask(const std::string& method, const std::string& query, const std::string& body = {})
    {
        THttpRequest request;
        request.Method = method;
        request.Target = "/cgi/version.pl?" + query;
        request.Body = body;
        request.Peer = "127.0.0.1";
        THttpAnswer answer = Service.Handle(request);
        const std::atomic<bool> cancelled{false};
        while (answer.Later || answer.Elsewhere)
        {
            if (answer.Later)
            {
                // The work is moved out first, because its result overwrites the answer that held
                // it.
                auto later = std::move(answer.Later);
                answer = later(cancelled);
                continue;
            }
            // Work done elsewhere (a token's writer) answers from its own thread.
            std::promise<THttpAnswer> made;
            std::future<THttpAnswer> reply = made.get_future();
            // The callback fills the promise from another thread while this one waits in
            // reply.get(), so to the test the call looks synchronous.
            auto elsewhere = std::move(answer.Elsewhere);
            elsewhere([&made](THttpAnswer done) { made.set_value(std::move(done)); });
            answer = reply.get();
        }
        return answer;
    }

    // A run of that score (classic when day is 0), a start of its own each time.
    std::string Run(const std::string& name, int32_t score, int32_t day)
    {
        TReplay replay;
        replay.Name = name;
        replay.Score = score;
        replay.Level = 1;
        replay.Steps = 1;
        // The play mode and the day have to agree, so both come from the same argument: 0 gives a
        // classic replay with Day 0, any other number a daily one.
        replay.PlayMode = day ? TPlayMode::Daily : TPlayMode::Classic;
        replay.Day = static_cast<uint32_t>(day);
        replay.RandomState = SpreadStartState(Seed++);
        return EncodeReplay(replay);
    }

    // Goes through the game's whole exchange: a version request for a fresh token, the coded score
    // line, then the POST with the replay as its body. The line has no field for the day, so the
    // replay is the only thing that tells the service which table is meant.
    THttpAnswer Send(const std::string& name, int32_t score, int32_t day)
    {
        const std::string token = ScoreClient::TokenOf(Ask("GET", "version&prg=Dravelo").Body);
        const std::string code = BitTextCoder::Encode(ScoreClient::ScoreLine(name, score, token, ""));
        return Ask("POST", "hs&prg=Dravelo&inf=" + ScoreClient::UrlEncode(code), Run(name, score, day));
    }
};

// The second argument is already in milliseconds, not a count of hours: At("2026-12-31", 9 *
// kHourMs) is 09:00 UTC on that day.
int64_t At(const std::string& day, int64_t hourMs)
{
    return static_cast<int64_t>(*ParseDay(day)) * ScoreRules::kDayMs + hourMs;
}
} // namespace

TEST(DayWindow, ADayIsOpenFromItsStartAtUtcPlus14ToItsEndAtUtcMinus12)
{
    const ScoreRules::TDayWindow window = ScoreRules::DayWindow(kNewYearsEve);
    // Midnight at UTC+14 comes 14 hours before midnight UTC, so the 31st begins there at 10:00 UTC
    // on the 30th.
    EXPECT_EQ(ScoreRules::UtcMinuteText(window.OpensMs), "2026-12-30 10:00 UTC");
    // The 31st ends at UTC-12 twelve hours after it ends in UTC, at noon on 1 January.
    EXPECT_EQ(ScoreRules::UtcMinuteText(window.ClosesMs), "2027-01-01 12:00 UTC");
    // The day's own 24 hours, 14 before them and 12 after them make 50.
    EXPECT_EQ(window.ClosesMs - window.OpensMs, 50 * kHourMs);
}

// The window includes its first millisecond and leaves out its last bound: a run at OpensMs is
// taken, one at ClosesMs is refused. The cases sit one millisecond to either side of both bounds,
// so a wrong comparison shows at once.
TEST_F(TDayTablesFixture, ADaysRunIsTakenWhileItsDayLastsAnywhereOnEarthAndRefusedBeforeAndAfter)
{
    const ScoreRules::TDayWindow window = ScoreRules::DayWindow(kNewYearsEve);
    const struct
    {
        const char* What;
        int64_t Now;
        const char* Answer;
    } cases[] = {
        {"a moment before it starts at UTC+14", window.OpensMs - 1,
         "ERROR|the road of 2026-12-31 takes no runs before 2026-12-30 10:00 UTC|"},
        {"as it starts at UTC+14", window.OpensMs, "OK|"},
        {"at noon UTC", At("2026-12-31", 12 * kHourMs), "OK|"},
        {"the last moment of it at UTC-12", window.ClosesMs - 1, "OK|"},
        {"as it ends at UTC-12", window.ClosesMs,
         "ERROR|the table of 2026-12-31 closed at 2027-01-01 12:00 UTC|"},
        {"a week later", window.ClosesMs + 7 * 24 * kHourMs,
         "ERROR|the table of 2026-12-31 closed at 2027-01-01 12:00 UTC|"},
    };
    // Goes up by 10 for each case, refused ones too, so the six cases send 110 to 160. The second,
    // third and fourth are taken, which is why the day's table must hold 140, 130 and 120.
    int32_t score = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        NowMs = c.Now;
        EXPECT_EQ(Send("Ann", score += 10, kNewYearsEve).Body, c.Answer);
    }
    // A classic run has no day to close.
    EXPECT_EQ(Send("Bo", 50, 0).Body, "OK|");

    // The three taken went to the day's table, and only there.
    const std::vector<TStoredScore> day = Store->TopScoresOfDay(kNewYearsEve, 10);
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0].Score, 140);
    EXPECT_EQ(day[2].Score, 120);
    EXPECT_TRUE(Store->TopScoresOfDay(kNewYearsEve + 1, 10).empty());
    const std::vector<TStoredScore> classic = Store->TopScores(10);
    ASSERT_EQ(classic.size(), 1u);
    EXPECT_EQ(classic[0].Name, "Bo");
}

TEST_F(TDayTablesFixture, ThePageShowsTodaysYesterdaysAndTheClassicTableEachEntryWithItsReplay)
{
    // Each run is sent while its own day is open. The table of the 29th closes at noon UTC on the
    // 30th, so that run has to go in before the clock moves on to the 31st.
    NowMs = At("2026-12-29", 12 * kHourMs);
    ASSERT_EQ(Send("Old", 900, kNewYearsEve - 2).Body, "OK|");
    // At 09:00 UTC on the 31st two days are open together: the 30th has three hours left, and the
    // 31st opened at 10:00 UTC the day before.
    NowMs = At("2026-12-31", 9 * kHourMs);
    ASSERT_EQ(Send("Yan", 300, kNewYearsEve - 1).Body, "OK|");
    ASSERT_EQ(Send("Tia", 200, kNewYearsEve).Body, "OK|");
    ASSERT_EQ(Send("Tom", 400, kNewYearsEve).Body, "OK|");
    ASSERT_EQ(Send("Cy", 500, 0).Body, "OK|");

    const THttpAnswer answer = Ask("GET", "prg=Dravelo&show&type=0");
    ASSERT_EQ(answer.Status, 200);
    const std::string& page = answer.Body;
    // The tables are told apart by position: a row belongs to the heading it follows, as long as
    // it comes before the next heading.
    const size_t today = page.find("<h2>Today's road <span class=\"day\">2026-12-31</span></h2>");
    const size_t yesterday = page.find("<h2>Yesterday's road <span class=\"day\">2026-12-30</span></h2>");
    const size_t classic = page.find("<h2>Classic</h2>");
    ASSERT_NE(today, std::string::npos) << page;
    ASSERT_NE(yesterday, std::string::npos) << page;
    ASSERT_NE(classic, std::string::npos) << page;
    EXPECT_LT(today, yesterday);
    EXPECT_LT(yesterday, classic);
    auto row = [&](const std::string& name, int score)
    { return page.find("<td>" + name + "</td><td class=\"n\">" + std::to_string(score) + "</td>"); };
    // Each run in its own day's table, best first; the day before yesterday is not on the page.
    EXPECT_LT(today, row("Tom", 400));
    EXPECT_LT(row("Tom", 400), row("Tia", 200));
    EXPECT_LT(row("Tia", 200), yesterday);
    EXPECT_LT(yesterday, row("Yan", 300));
    EXPECT_LT(row("Yan", 300), classic);
    EXPECT_LT(classic, row("Cy", 500));
    EXPECT_EQ(row("Old", 900), std::string::npos);
    // Yesterday's table is still open (until noon of today, UTC), today's until tomorrow's noon.
    EXPECT_NE(page.find("takes runs until 2027-01-01 12:00 UTC"), std::string::npos);
    EXPECT_NE(page.find("takes runs until 2026-12-31 12:00 UTC"), std::string::npos);

    // Every entry links its replay, which comes back as it was sent.
    int links = 0;
    for (size_t at = page.find("replay=", today); at != std::string::npos; at = page.find("replay=", at + 1))
    {
        // Skips the seven characters of "replay="; the id then runs up to the quote that closes
        // the link.
        const size_t id = at + 7;
        const THttpAnswer replay =
            Ask("GET", "prg=Dravelo&replay=" + page.substr(id, page.find('"', id) - id));
        EXPECT_EQ(replay.Status, 200);
        TReplay decoded;
        std::string error;
        EXPECT_TRUE(DecodeReplay(replay.Body, decoded, error)) << error;
        ++links;
    }
    // Tom, Tia, Yan and Cy: one link for each row on the page, and none for the run of the 29th.
    EXPECT_EQ(links, 4);

    // The game names its own today; another day's page shows that day and the one before it.
    const std::string named = Ask("GET", "prg=Dravelo&show&type=0&day=2026-12-30").Body;
    EXPECT_NE(named.find("<h2>Yesterday's road <span class=\"day\">2026-12-30</span></h2>"),
              std::string::npos);
    EXPECT_NE(named.find("<h2>The road of 2026-12-29 <span class=\"day\">2026-12-29</span></h2>"),
              std::string::npos);
    EXPECT_NE(named.find("<td>Old</td>"), std::string::npos);
    EXPECT_NE(named.find("closed at 2026-12-30 12:00 UTC"), std::string::npos);
    // A date that does not exist, one in another order, 1970-01-01, a year of five digits and an
    // empty value: each is an error and does not fall back to today's page.
    for (const char* day : {"2026-02-30", "31-12-2026", "1970-01-01", "10000-01-01", ""})
    {
        SCOPED_TRACE(day);
        EXPECT_EQ(Ask("GET", std::string("prg=Dravelo&show&type=0&day=") + day).Status, 400);
    }
}

// Two runs score higher than Tom's 400, but Cy's 900 is classic and Yan's 800 belongs to the day
// before. A search that forgot to keep to the day would return one of those.
TEST_F(TDayTablesFixture, TheLeadersReplayIsTheDaysBestRun)
{
    NowMs = At("2026-12-31", 9 * kHourMs);
    ASSERT_EQ(Send("Tia", 200, kNewYearsEve).Body, "OK|");
    ASSERT_EQ(Send("Tom", 400, kNewYearsEve).Body, "OK|");
    ASSERT_EQ(Send("Cy", 900, 0).Body, "OK|");
    ASSERT_EQ(Send("Yan", 800, kNewYearsEve - 1).Body, "OK|");

    const THttpAnswer leader = Ask("GET", "prg=Dravelo&leader=2026-12-31");
    ASSERT_EQ(leader.Status, 200) << leader.Body;
    TReplay decoded;
    std::string error;
    ASSERT_TRUE(DecodeReplay(leader.Body, decoded, error)) << error;
    EXPECT_EQ(decoded.Name, "Tom");
    EXPECT_EQ(decoded.Day, static_cast<uint32_t>(kNewYearsEve));

    // A day that can be read but has no runs is a 404 with a text saying so, while a word that is
    // no date is a 400. The clock is an hour short of the opening of this day's table.
    const THttpAnswer none = Ask("GET", "prg=Dravelo&leader=2027-01-01");
    EXPECT_EQ(none.Status, 404);
    EXPECT_EQ(none.Body, "ERROR|no run on the road of 2027-01-01 yet|");
    EXPECT_EQ(Ask("GET", "prg=Dravelo&leader=tomorrow").Status, 400);
}
