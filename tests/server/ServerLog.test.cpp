// The server's log: one line per event, in words an operator can grep for.
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "server/Log.h"
#include "server/ScoreStore.h"
#include "tests/support/GameProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace
{
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(ServerLog, ValuesThatAreNotPlainWordsAreQuotedSoALineStaysOneLine)
{
    struct TCase
    {
        std::string Value;
        const char* Written;
    };
    for (const TCase& c :
         {TCase{"127.0.0.1", "127.0.0.1"}, TCase{"", "\"\""}, TCase{"two words", "\"two words\""},
          TCase{"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""}, TCase{"line\nbreak\r", "\"line\\nbreak\\r\""},
          TCase{"bell\x07", "\"bell\\x07\""}, TCase{"Ren\xc3\xa9", "\"Ren\xc3\xa9\""}})
    {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(ServerLog::Format("refused", {{"reason", c.Value}, {"client", "::1"}}),
                  std::string("dravelo-scored: refused reason=") + c.Written + " client=::1");
    }
    EXPECT_EQ(ServerLog::Format("stop", {}), "dravelo-scored: stop");
}

TEST(ServerLog, AStoreAddressIsLoggedWithoutItsPassword)
{
    EXPECT_EQ(ServerLog::StoreName("postgresql://scores:secret@db.example/dravelo"),
              "postgresql://scores@db.example/dravelo");
    EXPECT_EQ(ServerLog::StoreName("postgresql:///dravelo-scored"), "postgresql:///dravelo-scored");
    EXPECT_EQ(ServerLog::StoreName("postgresql://db.example:5433/dravelo"),
              "postgresql://db.example:5433/dravelo");
    EXPECT_EQ(ServerLog::StoreName("/var/lib/dravelo-scored/scores.db"), "/var/lib/dravelo-scored/scores.db");
}

TEST(ServerLog, RateLimitRefusalsReachTheLogOnceAMinutePerClientWithTheirCount)
{
    TRateLimitLog log;
    const int64_t minute = TRateLimitLog::kIntervalMs;
    EXPECT_EQ(log.Refusal("a", 1000), 1);
    EXPECT_EQ(log.Refusal("a", 2000), 0);
    EXPECT_EQ(log.Refusal("b", 2500), 1);
    EXPECT_EQ(log.Refusal("a", 1000 + minute - 1), 0);
    // The line a minute later stands for the refusals since the last one, itself included.
    EXPECT_EQ(log.Refusal("a", 1000 + minute), 3);
    EXPECT_EQ(log.Refusal("a", 1000 + minute + 1), 0);
    EXPECT_EQ(log.Refusal("b", 2500 + 5 * minute), 1);
}

// A stored, a refused, a banned and a run of rate-limited scores, with --log-time: each event one
// line that starts with the time.
TEST(ServerLog, AServerRunLogsItsStartEachScoreItsRefusalsAndItsStop)
{
    TScoreServerProcess server({"--trust-replays", "--scores-per-minute", "3", "--log-time"},
                               TStoreKind::Sqlite, true);
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    ASSERT_EQ(SendScoreWithToken(server, "Ann", 120, RecordedReplay("Ann", 120)), 200);
    ASSERT_EQ(SendScoreWithToken(server, "Bob", 300, RecordedReplay("Bob", 310)), 400);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(SendScoreWithToken(server, "Cid", 100, RecordedReplay("Cid", 100)), i == 0 ? 200 : 429);
    ASSERT_EQ(server.Stop(), 0);

    const std::vector<std::string> lines = Lines(server.Log());
    const std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z dravelo-scored: ([a-z-]+)( .*)?$)");
    std::vector<std::string> events;
    for (const std::string& line : lines)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
        events.push_back(match[1].str() + match[2].str());
    }
    ASSERT_EQ(events.size(), 7u) << server.Log();
    EXPECT_EQ(events[0], "schema store=" + server.DbPath +
                             " found=0 left=" + std::to_string(TScoreStore::kSchemaVersion));
    EXPECT_TRUE(events[1].starts_with("start address=127.0.0.1:" + std::to_string(server.Port) +
                                      " store=" + server.DbPath + " "))
        << events[1];
    EXPECT_NE(events[1].find(" workers=2 "), std::string::npos) << events[1];
    EXPECT_NE(events[1].find(" scores-per-minute=3 "), std::string::npos) << events[1];
    EXPECT_TRUE(std::regex_match(
        events[2],
        std::regex(
            R"(stored id=1 name=Ann score=120 level=\d+ table=classic client=127\.0\.0\.1 rerun-ms=\d+)")))
        << events[2];
    EXPECT_EQ(events[3], "refused reason=\"the replay is not of this score\" client=127.0.0.1 status=400");
    EXPECT_TRUE(events[4].starts_with("stored id=2 name=Cid score=100 ")) << events[4];
    // Four refusals, one line.
    EXPECT_EQ(events[5], "rate-limited client=127.0.0.1 asked=scores refusals=1");
    EXPECT_EQ(events[6], "stop");
}

TEST(ServerLog, ABannedClientsSubmissionsAreLogged)
{
    TScoreServerProcess server({"--trust-replays"}, TStoreKind::Sqlite, true);
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    const TProgramRun ban = RunProgram({std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored", "admin", "--db",
                                        server.DbPath, "ban", "127.0.0.1"},
                                       server.Dir, {}, std::chrono::seconds(60));
    ASSERT_EQ(ban.ExitCode, 0) << ban.Err;
    ASSERT_EQ(SendScoreWithToken(server, "Ann", 120, RecordedReplay("Ann", 120)), 403);
    EXPECT_NE(server.Log().find("dravelo-scored: refused reason=banned client=127.0.0.1 status=403\n"),
              std::string::npos)
        << server.Log();
}
