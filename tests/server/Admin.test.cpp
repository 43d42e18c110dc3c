// dravelo-scored admin on each store, against the database of a server that is running.
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "server/ScoreRequests.h"
#include "tests/support/GameProcess.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// The fixed words go in front of the caller's, so {"list"} runs as "dravelo-scored admin --db
// <path> list". The command is a process of its own and meets the running server only through the
// database.
TProgramRun Admin(const TScoreServerProcess& server, std::vector<std::string> args)
{
    args.insert(args.begin(),
                {std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored", "admin", "--db", server.DbPath});
    return RunProgram(args, server.Dir, {}, std::chrono::seconds(300));
}

// The rows of admin list (without its heading), each split at its tabs.
std::vector<std::vector<std::string>> ListRows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    // Reads the heading and drops it. With no output at all this read fails and the result is an
    // empty list.
    std::getline(lines, line);
    while (std::getline(lines, line))
    {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // Empty cells between two tabs are kept as empty fields, which keeps the column numbers
        // steady. A line ending in a tab gets no empty last field.
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

std::string TodayUtc()
{
    // The day is taken in UTC because the listed times end in "Z"; a local date would differ from
    // them for part of the day.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
    return day;
}

// A server is started anew for each test and store, as the member is built together with the
// fixture, so no test sees another's scores or bans. Trusting replays lets the tests send made-up
// results from RecordedReplay.
struct TAdminFixture : ::testing::TestWithParam<TStoreKind>
{
    TScoreServerProcess Server{{"--trust-replays"}, GetParam()};
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test talks to a
        // server without an address.
        ASSERT_FALSE(Server.Address.empty()) << "the server did not start: " << Server.StartError;
    }
};

// The returned text becomes part of the test's name, where googletest allows only letters, digits
// and underscores and wants no duplicates.
std::string StoreName(const ::testing::TestParamInfo<TStoreKind>& info)
{
    return info.param == TStoreKind::Postgres ? "PostgreSQL" : "SQLite";
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, TAdminFixture, ::testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreName);

TEST_P(TAdminFixture, ListsShowsAndDeletesScoresWithTheirReplaysWhileTheServerRuns)
{
    // The scores go in one after another, so the order of arrival is known: 300 is the newest and
    // 100 the oldest.
    ASSERT_EQ(SendScoreWithToken(Server, "Ann", 100, RecordedReplay("Ann", 100)), 200);
    ASSERT_EQ(SendScoreWithToken(Server, "Bob", 200, RecordedReplay("Bob", 200)), 200);
    ASSERT_EQ(SendScoreWithToken(Server, "Ann", 300, RecordedReplay("Ann", 300)), 200);

    // Newest first, with the time, the client's address and the replay.
    const TProgramRun list = Admin(Server, {"list"});
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    const auto rows = ListRows(list.Out);
    ASSERT_EQ(rows.size(), 3u) << list.Out;
    EXPECT_EQ(rows[0][2], "300");
    EXPECT_EQ(rows[2][2], "100");
    for (const auto& row : rows)
    {
        ASSERT_EQ(row.size(), 6u) << list.Out;
        EXPECT_TRUE(row[1].starts_with(TodayUtc() + "T")) << row[1];
        EXPECT_TRUE(row[1].ends_with("Z")) << row[1];
        EXPECT_EQ(row[4], "127.0.0.1");
        EXPECT_TRUE(row[5].ends_with(" bytes")) << row[5];
    }
    // The ids are taken from the listing and not assumed, since each store numbers its own rows.
    const std::string newest = rows[0][0], bob = rows[1][0], oldest = rows[2][0];

    struct TCase
    {
        std::vector<std::string> Filter;
        std::vector<std::string> Ids;
    };
    // Filters given together must all hold, as in the day and name case. A day without scores is
    // no error: it exits with 0 and lists no rows.
    for (const TCase& c :
         {TCase{{"--name", "Ann"}, {newest, oldest}}, TCase{{"--limit", "1"}, {newest}},
          TCase{{"--day", TodayUtc(), "--name", "Bob"}, {bob}}, TCase{{"--day", "2000-01-01"}, {}}})
    {
        std::vector<std::string> args{"list"};
        args.insert(args.end(), c.Filter.begin(), c.Filter.end());
        const TProgramRun filtered = Admin(Server, args);
        ASSERT_EQ(filtered.ExitCode, 0) << filtered.Err;
        std::vector<std::string> ids;
        for (const auto& row : ListRows(filtered.Out))
            ids.push_back(row[0]);
        EXPECT_EQ(ids, c.Ids) << c.Filter[0] << "\n" << filtered.Out;
    }

    const TProgramRun show = Admin(Server, {"show", bob});
    EXPECT_EQ(show.ExitCode, 0) << show.Err;
    // A braced list in a for loop needs elements of one type, hence the explicit std::string
    // around the literals.
    for (const std::string& line : {"id: " + bob + "\n", std::string("name: Bob\n"),
                                    std::string("score: 200\n"), std::string("client: 127.0.0.1\n")})
        EXPECT_NE(show.Out.find(line), std::string::npos) << show.Out;

    // Deleting a score takes its replay with it, and the running server stops showing both.
    std::string replay;
    // The replay is fetched once before the deletion, so the 404 afterwards comes from deleting it
    // and not from a wrong address.
    ASSERT_EQ(HttpStatusGet(Server.Address + "/cgi/version.pl?prg=Dravelo&replay=" + bob, replay), 200);
    const TProgramRun removed = Admin(Server, {"delete", bob});
    EXPECT_EQ(removed.ExitCode, 0) << removed.Out << removed.Err;
    EXPECT_EQ(removed.Out, "deleted " + bob + "\n");
    EXPECT_EQ(HttpStatusGet(Server.Address + "/cgi/version.pl?prg=Dravelo&replay=" + bob, replay), 404);
    std::string page;
    ASSERT_EQ(HttpStatusGet(Server.Address + "/cgi/version.pl?prg=Dravelo&show&type=0", page), 200);
    EXPECT_EQ(page.find("Bob"), std::string::npos) << page;
    EXPECT_EQ(ListRows(Admin(Server, {"list"}).Out).size(), 2u);

    // What is not there is said so, with a failing exit code; what the command cannot read, too.
    for (const auto& args : std::vector<std::vector<std::string>>{{"delete", bob}, {"show", bob}})
    {
        const TProgramRun missing = Admin(Server, args);
        EXPECT_EQ(missing.ExitCode, 1) << args[0];
        EXPECT_EQ(missing.Out, "no score " + bob + "\n");
    }
    // Exit code 2 is kept apart from 1: it stands for a command that cannot be carried out as
    // written, with a missing or malformed argument or an unknown name.
    for (const auto& args : std::vector<std::vector<std::string>>{{"delete"},
                                                                  {"delete", "x1"},
                                                                  {"show"},
                                                                  {"list", "--limit"},
                                                                  {"ban", "not-an-address"},
                                                                  {"frobnicate"}})
        EXPECT_EQ(Admin(Server, args).ExitCode, 2) << args[0];
}

namespace
{
// A server reads the bans again at most a second after it last did: what admin changes holds on
// each running server within that (and a little more on a loaded machine).
long VersionStatusOnceItIs(const TScoreServerProcess& server, long wanted)
{
    // The wait is one refresh interval plus two seconds. A steady clock keeps a change of the
    // system time from stretching or cutting it.
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TBanList::kRefreshMs + 2000);
    long status = 0;
    do
    {
        std::string body;
        status = HttpStatusGet(server.Address + ScoreClient::kVersionPath, body);
        if (status == wanted)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < giveUp);
    // On giving up this is the last status seen, so the caller's comparison fails showing what the
    // server really answered.
    return status;
}
} // namespace

TEST_P(TAdminFixture, ABannedAddressIsRefusedWith403UntilUnbanned)
{
    // The server has read the bans (none) before the ban comes.
    std::string body;
    EXPECT_EQ(HttpStatusGet(Server.Address + ScoreClient::kVersionPath, body), 200);
    const TProgramRun ban = Admin(Server, {"ban", "127.0.0.1"});
    ASSERT_EQ(ban.ExitCode, 0) << ban.Err;
    EXPECT_EQ(ban.Out, "banned 127.0.0.1\n");
    // The address has nine characters, so ten take in the tab as well; that proves the first field
    // ends there and is not the start of a longer one.
    EXPECT_EQ(Admin(Server, {"bans"}).Out.substr(0, 10), "127.0.0.1\t");
    EXPECT_EQ(VersionStatusOnceItIs(Server, 403), 403);
    EXPECT_EQ(SendScoreWithToken(Server, "Ann", 100, RecordedReplay("Ann", 100)), 403);
    // A refused score must not be stored either, so the list stays empty after the 403.
    EXPECT_EQ(ListRows(Admin(Server, {"list"}).Out).size(), 0u);

    // An IPv6 client is counted, and banned, by its /64 network.
    const TProgramRun v6 = Admin(Server, {"ban", "2001:db8:1:2:3:4:5:6"});
    // Eight groups of 16 bits make an address. The first four are the 64 bits of the network and
    // are kept, and the last four, 3:4:5:6, are dropped.
    EXPECT_EQ(v6.Out, "banned 2001:db8:1:2::/64\n");

    const TProgramRun unban = Admin(Server, {"unban", "127.0.0.1"});
    EXPECT_EQ(unban.ExitCode, 0) << unban.Err;
    // Lifting a ban takes as long to reach the server as setting one, so the score is sent only
    // after the status is back to 200.
    EXPECT_EQ(VersionStatusOnceItIs(Server, 200), 200);
    EXPECT_EQ(SendScoreWithToken(Server, "Ann", 100, RecordedReplay("Ann", 100)), 200);
    // The ban is already gone, and removing one that is not there fails with exit code 1, as
    // deleting a missing score does.
    EXPECT_EQ(Admin(Server, {"unban", "127.0.0.1"}).ExitCode, 1);
}

// A replay the game really recorded verifies again; one that only records a result, which this
// server took on trust, does not, and the command says which and fails.
TEST_P(TAdminFixture, RecheckReRunsStoredReplaysAndNamesThoseThatNoLongerVerify)
{
    TFreshRoot root("recheck");
    // The game writes its replay here, and the file is then sent to the server as the replay of
    // Ann's score. The keys in the script are virtual key codes: 13 is Return, 38 is up and 39 is
    // right.
    const std::string saved = root.Dir + "/game.dvr";
    // The name typed on the first start, "b_stgame" clicked, then full throttle and hard right
    // into the wall until the game is over.
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "2500", "--save-replay", saved},
                                            "455 text Ann\n460 press 13\n500 click 268 174\n805 down 38\n"
                                            "805 down 39\n2300 up 38\n2300 up 39\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    ASSERT_EQ(SendScoreWithToken(Server, "Ann", 0, ReadWholeFile(saved)), 200);
    ASSERT_EQ(SendScoreWithToken(Server, "Bob", 500, RecordedReplay("Bob", 500)), 200);
    const auto rows = ListRows(Admin(Server, {"list"}).Out);
    ASSERT_EQ(rows.size(), 2u);
    // The list is newest first, so Bob, who was sent last, is in row 0.
    const std::string bob = rows[0][0], ann = rows[1][0];

    // Without an id, all stored replays are run again. One that fails is enough for exit code 1,
    // yet the others are still reported and counted.
    const TProgramRun all = Admin(Server, {"recheck"});
    EXPECT_EQ(all.ExitCode, 1) << all.Err;
    EXPECT_NE(all.Out.find(ann + " verifies\n"), std::string::npos) << all.Out;
    EXPECT_NE(all.Out.find(bob + " does not verify: "), std::string::npos) << all.Out;
    EXPECT_NE(all.Out.find("2 rechecked, 1 not verified\n"), std::string::npos) << all.Out;

    // With an id only that replay is run, so Bob's failing one no longer affects the count or the
    // exit code.
    const TProgramRun one = Admin(Server, {"recheck", ann});
    EXPECT_EQ(one.ExitCode, 0) << one.Out << one.Err;
    EXPECT_EQ(one.Out, ann + " verifies\n1 rechecked, 0 not verified\n");
}

// Scores of a database from before the times were timestamps keep their time, now a timestamp,
// and have no client address (none was kept then).
TEST(AdminUpgrade, OlderScoresKeepTheirTimeAsATimestampOnEachStore)
{
    const std::string dir = MakeTempDir("admin-upgrade");
    const std::string path = dir + "/scores.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The owner closes the database when the block ends, also when an assertion leaves the
        // test early, so the admin process later opens a file nobody else holds.
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, &sqlite3_close);
        // Builds a version 2 database by hand, with the version in user_version and the time as an
        // integer of milliseconds. The score gets no row in replays.
        ASSERT_EQ(sqlite3_exec(
                      db,
                      "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires INTEGER NOT NULL);"
                      "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT "
                      "NULL, add_text TEXT NOT NULL, created INTEGER NOT NULL);"
                      "CREATE TABLE replays (score_id INTEGER PRIMARY KEY REFERENCES scores (id), bytes BLOB "
                      "NOT NULL);"
                      "INSERT INTO scores (name, score, add_text, created) VALUES ('Old', 20, '', "
                      "1767225600123);"
                      "PRAGMA user_version = 2;",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    {
        // The same old layout for PostgreSQL, where the version is a row in dravelo_schema. The
        // result is declared after the connection and is therefore cleared before the connection
        // is closed.
        std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(uri.c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> made(
            PQexec(db.get(), "CREATE TABLE dravelo_schema (version INTEGER NOT NULL);"
                             "INSERT INTO dravelo_schema VALUES (2);"
                             "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires BIGINT NOT NULL);"
                             "CREATE TABLE scores (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                             "name TEXT NOT NULL, score BIGINT NOT NULL, add_text TEXT NOT NULL, "
                             "created BIGINT NOT NULL);"
                             "CREATE TABLE replays (score_id BIGINT PRIMARY KEY REFERENCES scores (id), "
                             "bytes BYTEA NOT NULL);"
                             "INSERT INTO scores (name, score, add_text, created) VALUES ('Old', 20, '', "
                             "1767225600123);"),
            &PQclear);
        // PQexec runs the whole string and returns the result of the last statement, or the error
        // of the one that stopped it, so this one check covers them all.
        ASSERT_EQ(PQresultStatus(made.get()), PGRES_COMMAND_OK) << PQerrorMessage(db.get());
    }
    // The --db option takes a file path or a connection URI, and the output must be the same for
    // both.
    for (const std::string& where : {path, uri})
    {
        SCOPED_TRACE(where);
        // No server runs in this test, so the admin command itself has to bring the old database
        // up to date. The day filter finds the score only if its time was converted correctly.
        const TProgramRun list = RunProgram({std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored", "admin",
                                             "--db", where, "list", "--day", "2026-01-01"},
                                            dir, {}, std::chrono::seconds(60));
        ASSERT_EQ(list.ExitCode, 0) << list.Err;
        // 1767225600123 ms is 1767225600 s, midnight UTC on 2026-01-01, with 123 ms left over for
        // the fraction. The two tabs in a row are the empty client column, and "-" stands for a
        // score without a replay.
        EXPECT_EQ(list.Out,
                  "id\tcreated\tscore\tname\tclient\treplay\n1\t2026-01-01T00:00:00.123Z\t20\tOld\t\t-\n");
    }
    fs::remove_all(dir);
}
