// The stores' schemas: created on first start, brought up to date, refused when newer.
#include "server/ScoreStore.h"
#include "game/replay/ReplayFile.h"
#include "server/ScoreRequests.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/ReplayProcess.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
// Runs statements on an SQLite file outside the store.
void Sqlite(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The owner closes the handle on every way out below, including the early return that a failed
    // ASSERT makes. That ASSERT leaves this helper alone: the calling test goes on, so a failure
    // here can bring others after it.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// A folder for the SQLite files of a test. The tests declare it ahead of their stores, so the
// stores are destroyed, and their files closed, before the folder is removed.
struct TTempDir
{
    std::string Dir = MakeTempDir("store");
    ~TTempDir()
    {
        // The overload that takes an error code does not throw when something cannot be removed,
        // which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
};
} // namespace

TEST(ScoreStore, AnSQLiteFileOfTheFirstServersGetsItsNamesInUtf8)
{
    // The first servers had no schema version and kept the game's code-page-1252 bytes.
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    // The statements leave user_version at 0, SQLite's value for a new file. The CASTs put the
    // bytes 5A E9 and FC into TEXT columns unchanged. In code page 1252 they are "Zé" and "ü", so
    // UTF-8 must turn E9 into C3 A9 and FC into C3 BC.
    Sqlite(path, "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires INTEGER NOT NULL);"
                 "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL, "
                 "add_text TEXT NOT NULL, created INTEGER NOT NULL);"
                 "INSERT INTO scores (name, score, add_text, created) VALUES "
                 "(CAST(x'5AE9' AS TEXT), 20, CAST(x'FC' AS TEXT), 0), ('Bo', 10, '', 0);");
    {
        // The store is a temporary, closed at the end of this statement, so the second opening
        // below is a real reopening of a file already brought up to date.
        const std::vector<TStoredScore> scores = OpenScoreStore(path)->TopScores(10);
        ASSERT_EQ(scores.size(), 2u);
        EXPECT_EQ(scores[0].Name, "Z\xC3\xA9");
        EXPECT_EQ(scores[0].AddText, "\xC3\xBC");
        EXPECT_EQ(scores[1].Name, "Bo");
    }
    // Once only: opening again leaves UTF-8 as it is.
    EXPECT_EQ(OpenScoreStore(path)->TopScores(1)[0].Name, "Z\xC3\xA9");
}

TEST(ScoreStore, ScoresStoredBeforeReplaysKeepTheirPlaceWithoutOneAndNewOnesKeepTheirs)
{
    // Schema 1 kept no replays; the store of each kind brings it up to date on opening.
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    Sqlite(path, "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires INTEGER NOT NULL);"
                 "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL, "
                 "add_text TEXT NOT NULL, created INTEGER NOT NULL);"
                 "INSERT INTO scores (name, score, add_text, created) VALUES ('Old', 20, '', 0);"
                 "INSERT INTO tokens VALUES ('t', 100);"
                 "PRAGMA user_version = 1;");
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    {
        // The plain connection ends with this block, before the store opens the database.
        std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(uri.c_str()), &PQfinish);
        // PostgreSQL runs the statements of one PQexec string as a single transaction, so either
        // the whole old schema with its rows is there or nothing of it.
        PQclear(PQexec(db.get(),
                       "CREATE TABLE dravelo_schema (version INTEGER NOT NULL);"
                       "INSERT INTO dravelo_schema VALUES (1);"
                       "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires BIGINT NOT NULL);"
                       "CREATE TABLE scores (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                       "name TEXT NOT NULL, score BIGINT NOT NULL, add_text TEXT NOT NULL, "
                       "created BIGINT NOT NULL);"
                       "INSERT INTO scores (name, score, add_text, created) VALUES ('Old', 20, '', 0);"
                       "INSERT INTO tokens VALUES ('t', 100);"));
    }
    // Every byte value, so neither store may treat the replay as text.
    std::string replay;
    // 512 is twice 256, so each value comes twice, and the first byte is a zero: code that took
    // the replay for a C string would keep nothing of it.
    for (int i = 0; i < 512; ++i)
        replay += static_cast<char>(i & 0xFF);
    for (const std::string& where : {path, uri})
    {
        // The trace adds the path or URI to failure messages, which tells the two stores apart.
        SCOPED_TRACE(where);
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(where);
        TStoredScore score;
        score.Name = "New";
        score.Score = 30;
        score.Replay = replay;
        // The token expires at 100 and is already too old at 100 itself; at 50 it is good. The
        // order of these calls matters: asking does not spend it, nor does the refused use at 100,
        // so the use at 50 still succeeds, and just once.
        EXPECT_TRUE(store->TokenUsable("t", 50));
        EXPECT_FALSE(store->TokenUsable("t", 100));
        EXPECT_FALSE(store->UseToken("t", 100));
        EXPECT_TRUE(store->UseToken("t", 50));
        EXPECT_FALSE(store->TokenUsable("t", 50));
        EXPECT_FALSE(store->UseToken("t", 50));
        ASSERT_TRUE(store->AddScore(50, score).has_value());
        const std::vector<TStoredScore> scores = store->TopScores(10);
        ASSERT_EQ(scores.size(), 2u);
        EXPECT_EQ(scores[0].Name, "New");
        // The list tells whether a score has a replay; the bytes are fetched apart, by the score's
        // id.
        ASSERT_TRUE(scores[0].HasReplay);
        EXPECT_EQ(store->ReplayOf(scores[0].Id), replay);
        EXPECT_EQ(scores[1].Name, "Old");
        EXPECT_FALSE(scores[1].HasReplay);
        // A score without a replay gives no value at all, which a caller can tell from a replay
        // that is empty.
        EXPECT_EQ(store->ReplayOf(scores[1].Id), std::nullopt);
    }
}

TEST(ScoreStore, ADatabaseWithANewerSchemaIsRefused)
{
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    // The store is dropped at once; what stays is a file with the present schema, whose version
    // number is then raised by one. Nothing else in it changes, so the number alone must bring the
    // refusal.
    OpenScoreStore(path);
    Sqlite(path, ("PRAGMA user_version = " + std::to_string(TScoreStore::kSchemaVersion + 1)).c_str());
    // The refusal is an exception thrown while opening, so the caller never holds a store on a
    // schema it does not know.
    EXPECT_THROW(OpenScoreStore(path), std::runtime_error);

    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    OpenScoreStore(uri);
    std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(uri.c_str()), &PQfinish);
    PQclear(PQexec(
        db.get(),
        ("UPDATE dravelo_schema SET version = " + std::to_string(TScoreStore::kSchemaVersion + 1)).c_str()));
    EXPECT_THROW(OpenScoreStore(uri), std::runtime_error);
}

TEST(ScoreStore, StartStatesOfStoredReplaysAreTakenOnUpdateAndEachIsTakenOnce)
{
    // Schema 2 stored the same replay twice; the start state it names becomes taken, once.
    TReplay game;
    game.Name = "Ann";
    game.Score = 20;
    game.Steps = 1;
    // The start state is these four words in order, each as eight lower-case hex digits. The third
    // shows that leading zeros are kept: 0x0fedcba9 gives "0fedcba9", so the text has 32 digits
    // whatever the values.
    game.RandomState = {0x12345678u, 0x9abcdef0u, 0x0fedcba9u, 0x87654321u};
    const std::string replay = EncodeReplay(game);
    const std::string state = StartStateOf(replay);
    ASSERT_EQ(state, "123456789abcdef00fedcba987654321");
    std::string hex;
    for (const unsigned char b : replay)
    {
        // Two digits a byte, the high four bits first: 0x5A gives "5a". The loop reads the bytes
        // as unsigned char, because a negative char would index outside the table.
        static const char kHex[] = "0123456789abcdef";
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    // Both scores carry the same replay bytes, so the update comes upon one start state twice. It
    // must get past the second and still open the store.
    Sqlite(
        path,
        ("CREATE TABLE tokens (token TEXT PRIMARY KEY, expires INTEGER NOT NULL);"
         "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL, "
         "add_text TEXT NOT NULL, created INTEGER NOT NULL);"
         "CREATE TABLE replays (score_id INTEGER PRIMARY KEY REFERENCES scores (id), bytes BLOB NOT NULL);"
         "INSERT INTO scores (name, score, add_text, created) VALUES ('Ann', 20, '', 0), ('Ann', 20, '', 1);"
         "INSERT INTO replays VALUES (1, x'" +
         hex + "'), (2, x'" + hex +
         "');"
         "PRAGMA user_version = 2;")
            .c_str());
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(uri.c_str()), &PQfinish);
        // The C++ "\\x" reaches PostgreSQL as \x, which begins the hex form of a BYTEA value. The
        // identity column numbers the two scores 1 and 2, the ids the replay rows refer to.
        PQclear(PQexec(db.get(),
                       ("CREATE TABLE dravelo_schema (version INTEGER NOT NULL);"
                        "INSERT INTO dravelo_schema VALUES (2);"
                        "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires BIGINT NOT NULL);"
                        "CREATE TABLE scores (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                        "name TEXT NOT NULL, score BIGINT NOT NULL, add_text TEXT NOT NULL, "
                        "created BIGINT NOT NULL);"
                        "CREATE TABLE replays (score_id BIGINT PRIMARY KEY REFERENCES scores (id), "
                        "bytes BYTEA NOT NULL);"
                        "INSERT INTO scores (name, score, add_text, created) VALUES ('Ann', 20, '', 0), "
                        "('Ann', 20, '', 1);"
                        "INSERT INTO replays VALUES (1, '\\x" +
                        hex + "'), (2, '\\x" + hex + "');")
                           .c_str()));
    }
    for (const std::string& where : {path, uri})
    {
        SCOPED_TRACE(where);
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(where);
        // Nobody called AddScore for this state: it became taken while the store was opened, from
        // the replays already there.
        EXPECT_TRUE(store->StartStateTaken(state));
        TStoredScore again;
        again.Name = "Bo";
        again.Score = 30;
        again.Replay = replay;
        again.StartState = state;
        // Another name and a higher score do not help: the start state alone decides, and the
        // refusal is an empty optional, not an exception.
        EXPECT_FALSE(store->AddScore(5, again).has_value());
        // The replay stays the same and just the StartState field changes, yet the score is now
        // accepted. AddScore goes by the field and does not compare it with the bytes, so the
        // caller has to fill it in from the replay.
        again.StartState = "00000000000000000000000000000001";
        EXPECT_FALSE(store->StartStateTaken(again.StartState));
        EXPECT_TRUE(store->AddScore(5, again).has_value());
        EXPECT_FALSE(store->AddScore(6, again).has_value()) << "a state is taken once";
        // Two scores from the old schema and the one accepted here make three; the two refused
        // calls left no score behind.
        EXPECT_EQ(store->TopScores(10).size(), 3u);
    }
}

TEST(ScoreStore, TheTokenTableStaysNearItsCapAndKeepsTheNewest)
{
    TTempDir temp;
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    // A small cap, handed to the store on opening, lets 4000 tokens go four times past it.
    constexpr int64_t kCap = 1000;
    for (const std::string& where : {temp.Dir + "/scores.db", uri})
    {
        SCOPED_TRACE(where);
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(where, kCap);
        // Far past the cap, none expired: the oldest go, in batches; the newest stay.
        constexpr int64_t kTotal = 4 * kCap;
        // Counts by adding the bool of TokenUsable, 1 for a token still there. The tokens expire
        // at 1000000 and later and are asked about at time 0, so one that is not usable has been
        // deleted, not merely expired.
        int64_t usable = 0;
        for (int64_t i = 0; i < kTotal; ++i)
            store->AddToken("t" + std::to_string(i), 1000000 + i, 0);
        for (int64_t i = 0; i < kTotal; ++i)
            usable += store->TokenUsable("t" + std::to_string(i), 0);
        // The count may stand above the cap by a batch, here up to 1512, since tokens are not
        // deleted one by one. The lower bound of 500 catches a sweep that takes far too many.
        EXPECT_LE(usable, kCap + 512);
        EXPECT_GE(usable, kCap / 2);
        EXPECT_TRUE(store->TokenUsable("t" + std::to_string(kTotal - 1), 0));
        EXPECT_FALSE(store->TokenUsable("t0", 0));
        // Expired ones go as well, however few are left.
        store->AddToken("late", 5000000, 4000000);
        // These adds come at time 4000000, after the last "t" token expired at 1003999. With
        // "late" they make 601 live tokens, below the cap of 1000, so it is expiry and not the cap
        // that must clear the old ones.
        for (int i = 0; i < 600; ++i)
            store->AddToken("x" + std::to_string(i), 5000000, 4000000);
        // Asked at time 0, when this token would still be good had its row been kept: the answer
        // shows that the row is gone.
        EXPECT_FALSE(store->TokenUsable("t" + std::to_string(kTotal - 1), 0));
        EXPECT_TRUE(store->TokenUsable("late", 4000000));
    }
}

namespace
{
// The one number a query outside the store gives, on either store.
int64_t Count(const std::string& where, const char* sql)
{
    if (where.starts_with("postgresql://"))
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(where.c_str()), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(db.get(), sql), &PQclear);
        // libpq hands values over as text by default, hence the conversion.
        return PQresultStatus(result.get()) == PGRES_TUPLES_OK ? std::stoll(PQgetvalue(result.get(), 0, 0))
                                                               : -1;
    }
    sqlite3* db = nullptr;
    sqlite3_open(where.c_str(), &db);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owner(db, &sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    // The length -1 lets SQLite read up to the terminating zero. When preparing fails the
    // statement stays null, so the early return has nothing to finalize and the owner still closes
    // the file.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    const int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    // This has to come before the owner closes the file: sqlite3_close refuses to close a
    // connection that still has unfinalized statements.
    sqlite3_finalize(statement);
    return count;
}
} // namespace

// Each store object stands for a server: two on one database spend one allowance.
TEST(ScoreStore, AClientsAllowanceRefillsEvenlyAndServersSharingTheStoreSpendItTogether)
{
    TTempDir temp;
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    for (const std::string& where : {temp.Dir + "/scores.db", uri})
    {
        SCOPED_TRACE(where);
        // Both objects stay open together on one database, so what one of them takes must be seen
        // by the other through the store.
        const std::unique_ptr<TScoreStore> servers[] = {OpenScoreStore(where), OpenScoreStore(where)};
        struct TCase
        {
            int Server;
            const char* Client;
            const char* Asked;
            // The time is an argument, so five minutes of refilling are tried without waiting.
            int64_t AtMs;
            bool Taken;
        };
        // Two a minute: both at once, then one each 30 s, never more than two saved up.
        const TCase cases[] = {
            {0, "a", "tokens", 0, true},
            {1, "a", "tokens", 0, true},
            {0, "a", "tokens", 0, false},
            {1, "a", "scores", 0, true}, // an allowance of its own
            {1, "b", "tokens", 0, true}, // and another client's
            {1, "a", "tokens", 29999, false},
            {0, "a", "tokens", 30000, true},
            {1, "a", "tokens", 30000, false},
            {1, "a", "tokens", 10000, false}, // a clock behind gives nothing back
            {0, "a", "tokens", 300000, true},
            {1, "a", "tokens", 300000, true},
            {0, "a", "tokens", 300000, false},
        };
        // The cases build on each other and must run in order. Two a minute is one each 30000 ms:
        // with both spent at 0, 29999 is just too early and 30000 gives one, so the refused ask in
        // between cost nothing of the refill. From 30000 to 300000 there is time for nine, yet two
        // are given and the third is refused.
        for (const TCase& c : cases)
            EXPECT_EQ(servers[c.Server]->TakeAllowance(c.Client, c.Asked, 2, c.AtMs), c.Taken)
                << "server " << c.Server << " client " << c.Client << " " << c.Asked << " at " << c.AtMs;
    }
}

TEST(ScoreStore, AFloodOfClientsLeavesOnlyTheLastMinutesBuckets)
{
    TTempDir temp;
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    for (const std::string& where : {temp.Dir + "/scores.db", uri})
    {
        SCOPED_TRACE(where);
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(where);
        // Each old client takes one of its 30, at 1000 ms. The second loop runs at 61000, a full
        // minute later, by when any bucket of 30 a minute has refilled. Forgetting a full bucket
        // changes nothing, as a client not seen before starts with a full one too.
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(store->TakeAllowance("old" + std::to_string(i), "tokens", 30, 1000));
        // A minute on, their buckets are full again and go; the new clients' stay.
        for (int i = 0; i < 1100; ++i)
            ASSERT_TRUE(store->TakeAllowance("new" + std::to_string(i), "tokens", 30, 61000));
        // Asks the table directly, as the store's answers would be the same with the old rows
        // still there. No call above orders a clean-up; the new clients' asks are all that follows
        // the old ones.
        EXPECT_EQ(Count(where, "SELECT count(*) FROM rate_limits WHERE at_ms < 61000"), 0);
        // The clearing must not touch buckets in use: all 1100 new clients keep their row.
        EXPECT_EQ(Count(where, "SELECT count(*) FROM rate_limits"), 1100);
    }
}

TEST(ScoreStore, RunsOnTodaysRoadStoredBeforeTheDayTablesMoveToTheirDaysTableOnUpdate)
{
    // Schemas up to 5 kept one table: a day's runs stood beside classic games on roads of their
    // own. This one is a schema 4, brought up through 5.
    auto hex = [](const std::string& bytes)
    {
        static const char kHex[] = "0123456789abcdef";
        std::string text;
        for (const unsigned char b : bytes)
            text += {kHex[b >> 4], kHex[b & 15]};
        return text;
    };
    // The seed goes into the first word of the random state, which gives the two replays start
    // states of their own, 00000001... and 00000002...
    auto game = [](TPlayMode mode, uint32_t day, uint32_t seed)
    {
        TReplay replay;
        replay.Name = "Ann";
        replay.Score = 20;
        replay.Steps = 1;
        replay.PlayMode = mode;
        replay.Day = day;
        replay.RandomState = {seed, 0x9abcdef0u, 0x0fedcba9u, 0x87654321u};
        return EncodeReplay(replay);
    };
    const std::string classic = hex(game(TPlayMode::Classic, 0, 1));
    const std::string daily = hex(game(TPlayMode::Daily, 20818, 2));
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    // The scores get the ids 1 to 3: "Cy" has the classic replay, "Day" the daily one and "Old"
    // none. No column names a day, so the update can learn it from the replay bytes alone, and a
    // score without a replay has to stay where it is.
    Sqlite(path,
           ("CREATE TABLE tokens (token TEXT PRIMARY KEY, expires INTEGER NOT NULL);"
            "CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL, "
            "add_text TEXT NOT NULL, client TEXT NOT NULL DEFAULT '', created TEXT NOT NULL DEFAULT '');"
            "CREATE TABLE replays (score_id INTEGER PRIMARY KEY REFERENCES scores (id), "
            "bytes BLOB NOT NULL);"
            "CREATE TABLE bans (address TEXT PRIMARY KEY, created TEXT NOT NULL);"
            "CREATE TABLE start_states (state TEXT PRIMARY KEY, score_id INTEGER NOT NULL);"
            "INSERT INTO scores (name, score, add_text) VALUES ('Cy', 30, ''), ('Day', 50, ''), "
            "('Old', 10, '');"
            "INSERT INTO replays VALUES (1, x'" +
            classic + "'), (2, x'" + daily + "');PRAGMA user_version = 4;")
               .c_str());
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(uri.c_str()), &PQfinish);
        // The result is kept here so that it can be checked. For several statements PQexec returns
        // the result of the last one, or of the one that failed, so a single status covers the
        // whole string.
        std::unique_ptr<PGresult, decltype(&PQclear)> made(
            PQexec(db.get(),
                   ("CREATE TABLE dravelo_schema (version INTEGER NOT NULL);"
                    "INSERT INTO dravelo_schema VALUES (4);"
                    "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires BIGINT NOT NULL);"
                    "CREATE TABLE scores (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                    "name TEXT NOT NULL, score BIGINT NOT NULL, add_text TEXT NOT NULL, "
                    "created timestamptz NOT NULL DEFAULT now(), client TEXT NOT NULL DEFAULT '');"
                    "CREATE TABLE replays (score_id BIGINT PRIMARY KEY REFERENCES scores (id), "
                    "bytes BYTEA NOT NULL);"
                    "CREATE TABLE bans (address TEXT PRIMARY KEY, created timestamptz NOT NULL);"
                    "CREATE TABLE start_states (state TEXT PRIMARY KEY, score_id BIGINT NOT NULL);"
                    "INSERT INTO scores (name, score, add_text) VALUES ('Cy', 30, ''), ('Day', 50, ''), "
                    "('Old', 10, '');"
                    "INSERT INTO replays VALUES (1, '\\x" +
                    classic + "'), (2, '\\x" + daily + "');")
                       .c_str()),
            &PQclear);
        ASSERT_EQ(PQresultStatus(made.get()), PGRES_COMMAND_OK) << PQerrorMessage(db.get());
    }
    auto names = [](const std::vector<TStoredScore>& scores)
    {
        std::vector<std::string> list;
        for (const TStoredScore& score : scores)
            list.push_back(score.Name);
        return list;
    };
    for (const std::string& where : {path, uri})
    {
        SCOPED_TRACE(where);
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(where);
        // Found is the version the opening came upon, Left the one it brought the store to.
        EXPECT_EQ(store->Schema.Found, 4);
        EXPECT_EQ(store->Schema.Left, TScoreStore::kSchemaVersion);
        // With 50 points "Day" would lead this list had it not been moved.
        EXPECT_EQ(names(store->TopScores(10)), (std::vector<std::string>{"Cy", "Old"}));
        EXPECT_EQ(names(store->TopScoresOfDay(20818, 10)), std::vector<std::string>{"Day"});
        EXPECT_TRUE(store->TopScoresOfDay(20819, 10).empty());
        // New scores go to the table they name.
        TStoredScore next;
        next.Name = "Eve";
        next.Score = 40;
        // The day chooses the table: this score shows up under 20819, while the classic table
        // keeps its two.
        next.Day = 20819;
        ASSERT_TRUE(store->AddScore(5, next).has_value());
        EXPECT_EQ(names(store->TopScoresOfDay(20819, 10)), std::vector<std::string>{"Eve"});
        EXPECT_EQ(store->TopScores(10).size(), 2u);
    }
    // Once only: opened again, nothing moves.
    EXPECT_EQ(names(OpenScoreStore(path)->TopScoresOfDay(20818, 10)), std::vector<std::string>{"Day"});
}

// Tokens asked for at the same moment are written together: none is lost, none is kept twice.
TEST(ScoreStore, TokensAddedFromManyThreadsAtOnceAreEachUsableOnce)
{
    TTempDir temp;
    const std::unique_ptr<TScoreStore> store = OpenScoreStore(temp.Dir + "/scores.db");
    constexpr int kThreads = 8;
    constexpr int kEach = 250;
    std::vector<std::thread> threads;
    // The thread's number is part of the token, so no two threads add the same one.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kEach; ++i)
                    store->AddToken(std::to_string(t) + "-" + std::to_string(i), 1000000, 0);
            });
    for (std::thread& thread : threads)
        thread.join();
    int used = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
        {
            const std::string token = std::to_string(t) + "-" + std::to_string(i);
            // Counts the successful first uses. A lost token would leave the sum below 2000, and
            // one kept twice would let the second use below succeed.
            used += store->UseToken(token, 1);
            EXPECT_FALSE(store->UseToken(token, 1)) << token;
        }
    EXPECT_EQ(used, kThreads * kEach);
    // A spent token is deleted, not marked, so the table ends up empty.
    EXPECT_EQ(Count(temp.Dir + "/scores.db", "SELECT count(*) FROM tokens"), 0);
}

// Schema 6 kept tokens in a table with rowids and counted them with a scan: the table is rebuilt
// without rowids, its tokens kept and counted once.
TEST(ScoreStore, AnSQLiteTokenTableOfSchema6IsRebuiltWithoutRowidsAndKeepsItsTokens)
{
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    // Opening and closing once builds the present schema, so that just the token tables need to be
    // put back to their form in schema 6.
    OpenScoreStore(path).reset();
    // The table comes back with its rowid and its index, without token_count, and the version goes
    // back to 6. One of the three tokens, "late", expires at 10, before the times asked about
    // below.
    Sqlite(path, "DROP TABLE token_count; DROP TABLE tokens;"
                 "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires INTEGER NOT NULL);"
                 "CREATE INDEX tokens_by_expiry ON tokens (expires);"
                 "INSERT INTO tokens VALUES ('kept', 9000), ('also', 9000), ('late', 10);"
                 "PRAGMA user_version = 6;");
    {
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(path);
        EXPECT_EQ(store->Schema.Found, 6);
        EXPECT_EQ(store->Schema.Left, TScoreStore::kSchemaVersion);
        EXPECT_TRUE(store->UseToken("kept", 100));
        EXPECT_FALSE(store->UseToken("kept", 100));
        EXPECT_TRUE(store->TokenUsable("also", 100));
        EXPECT_FALSE(store->TokenUsable("late", 100));
    }
    EXPECT_EQ(Count(path, "SELECT count(*) FROM pragma_table_list WHERE name = 'tokens' AND wr = 1"), 1);
    // Three tokens came over and the use of "kept" removed one. "late" still counts although it
    // has expired: the number is that of the rows, not of the usable tokens.
    EXPECT_EQ(Count(path, "SELECT n FROM token_count"), 2);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM tokens"), 2);
}

// The tokens' count the cap goes by is the table's own, whichever server on the file adds,
// uses or sweeps them.
TEST(ScoreStore, TheTokenCountOfAnSQLiteFileIsExactWithTwoServersOnIt)
{
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    constexpr int64_t kCap = 1000;
    const std::unique_ptr<TScoreStore> servers[] = {OpenScoreStore(path, kCap), OpenScoreStore(path, kCap)};
    // The servers take turns at adding, and one token in five is then used through the server that
    // did not add it: t5 is added by server 1 and used by server 0. A count held in either
    // server's memory would soon be wrong.
    for (int i = 0; i < 3000; ++i)
    {
        // Some expire early, so the sweeps delete those as well as the oldest.
        servers[i % 2]->AddToken("t" + std::to_string(i), i % 7 == 0 ? 50 : 1000000 + i, 100);
        if (i % 5 == 0)
            servers[(i + 1) % 2]->UseToken("t" + std::to_string(i), 100);
    }
    const int64_t tokens = Count(path, "SELECT count(*) FROM tokens");
    // The stored number must equal a real count of the rows after adds, uses and sweeps from both
    // sides.
    EXPECT_EQ(Count(path, "SELECT n FROM token_count"), tokens);
    EXPECT_LE(tokens, kCap);
    EXPECT_GE(tokens, kCap - 2 * 512);
    // The last token is neither one of the sevens, which expire early, nor one of the fives, which
    // are used, so nothing but a wrong sweep could have removed it.
    EXPECT_TRUE(servers[1]->TokenUsable("t2999", 100));
}

// Tokens asked for without waiting, from many threads at once: each caller is told once, and
// told "stored" only when another server on the store can already use the token. A client past
// its allowance and a token sent twice are refused alone; the others asked with them are stored.
TEST(ScoreStore, TokensAskedAtOnceAreEachToldOnceWhenStoredAndRefusedAlone)
{
    TTempDir temp;
    TPostgresCluster& cluster = TPostgresCluster::Shared();
    const std::string uri = cluster.NewDatabase();
    ASSERT_FALSE(uri.empty()) << cluster.Error();
    for (const std::string& where : {temp.Dir + "/scores.db", uri})
    {
        SCOPED_TRACE(where);
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(where);
        const std::unique_ptr<TScoreStore> other = OpenScoreStore(where);
        constexpr int kThreads = 6;
        constexpr int kEach = 100;
        // Every tenth ask is a client's with three tokens a minute; the others have no limit.
        constexpr int kFew = kThreads * kEach / 10;
        // Guards told, seenByOther and answers, which the callbacks write and this thread reads.
        std::mutex lock;
        std::condition_variable changed;
        // Keeps a list for each token rather than one answer, so that a caller told twice is
        // noticed.
        std::map<std::string, std::vector<TTokenAdded::TWhat>> told;
        std::set<std::string> seenByOther;
        int answers = 0;
        auto ask = [&](const std::string& token, const std::string& client, int perMinute)
        {
            // The callback may run after ask has returned, so it holds its own copy of the token;
            // the other things it refers to live until the end of the loop's round.
            store->AddTokenSoon({token, 1000000, 0, client, perMinute},
                                [&, token](const TTokenAdded& added)
                                {
                                    // Asks the second server at the very moment the caller is
                                    // told, so a "stored" sent before the write is caught. The
                                    // query runs before the lock is taken and does not hold up
                                    // other callbacks.
                                    const bool seen =
                                        added.What == TTokenAdded::Stored && other->TokenUsable(token, 1);
                                    std::lock_guard guard(lock);
                                    told[token].push_back(added.What);
                                    if (seen)
                                        seenByOther.insert(token);
                                    ++answers;
                                    changed.notify_all();
                                });
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < kEach; ++i)
                    {
                        // The rounds 0, 10, up to 90 make ten asks a thread and 60 in all, by one
                        // client shared between the threads. The asks carry the same time, so
                        // nothing refills and exactly three get through. A limit of 0 means none.
                        const bool few = i % 10 == 0;
                        ask(std::to_string(t) + "-" + std::to_string(i),
                            few ? "few" : "c" + std::to_string(t), few ? 3 : 0);
                    }
                    // One thread sends this token twice in a row. Its client has no limit, so the
                    // repetition is the one reason to refuse it.
                    if (t == 0)
                        for (int twice = 0; twice < 2; ++twice)
                            ask("twice", "c0", 0);
                });
        for (std::thread& thread : threads)
            thread.join();
        std::unique_lock guard(lock);
        // Joining the threads shows that the asks were made, not that they were answered. The
        // condition uses >= so that a surplus answer ends the wait as well; the check after it
        // then demands exactly 602.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30),
                                     [&] { return answers >= kThreads * kEach + 2; }));
        EXPECT_EQ(answers, kThreads * kEach + 2);
        int stored = 0;
        int refused = 0;
        for (const auto& [token, whats] : told)
        {
            // One of the two is stored and the other is not; which refusal it gets is left open.
            // The token is skipped in the sums below.
            if (token == "twice")
            {
                EXPECT_EQ(std::count(whats.begin(), whats.end(), TTokenAdded::Stored), 1);
                EXPECT_EQ(whats.size(), 2u);
                continue;
            }
            ASSERT_EQ(whats.size(), 1u) << token;
            if (whats[0] == TTokenAdded::Stored)
            {
                ++stored;
                EXPECT_TRUE(seenByOther.count(token)) << token << " was told stored before it was";
                // The second server spends the token and the first then refuses it: a token used
                // on one is used on both.
                EXPECT_TRUE(other->UseToken(token, 1));
                EXPECT_FALSE(store->UseToken(token, 1)) << token;
            }
            else
            {
                EXPECT_EQ(whats[0], TTokenAdded::NoAllowance) << token;
                EXPECT_FALSE(store->TokenUsable(token, 1)) << token;
                ++refused;
            }
        }
        // 60 asks with three allowed leave 57 refused; the 540 without a limit and those three
        // make 543 stored. Together they are the 600 tokens apart from "twice".
        EXPECT_EQ(refused, kFew - 3);
        EXPECT_EQ(stored, kThreads * kEach - kFew + 3);
    }
}

// Closing a store (the server stops) writes the tokens still waiting and tells their callers.
TEST(ScoreStore, AnSQLiteStoreClosedWithTokensWaitingWritesThemFirst)
{
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    constexpr int kTokens = 3000;
    // Declared outside the block because callbacks may still come while the store is being
    // destroyed, and atomic because they need not come on this thread.
    std::atomic<int> told = 0;
    std::atomic<int> stored = 0;
    {
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(path);
        for (int i = 0; i < kTokens; ++i)
            store->AddTokenSoon({"w" + std::to_string(i), 1000000, 0, {}, 0},
                                [&](const TTokenAdded& added)
                                {
                                    ++told;
                                    stored += added.What == TTokenAdded::Stored;
                                });
    }
    // There is no waiting here: once the store's destructor has returned, the last callback must
    // have run.
    EXPECT_EQ(told, kTokens);
    EXPECT_EQ(stored, kTokens);
    EXPECT_EQ(Count(path, "SELECT count(*) FROM tokens"), kTokens);
}

// The log of an SQLite file is copied into the file beside the writers, and never grows far
// past the point where that starts, however fast they write.
TEST(ScoreStore, AnSQLiteFilesLogIsCheckpointedBesideTheWritersAndStaysBounded)
{
    TTempDir temp;
    const std::string path = temp.Dir + "/scores.db";
    const std::unique_ptr<TScoreStore> store = OpenScoreStore(path);
    // A file that does not exist counts as empty, since the log may not be there at the moment it
    // is looked at.
    auto size = [](const std::string& file)
    {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(file, ec);
        return ec ? uintmax_t{0} : bytes;
    };
    // A few thousand pages of log: the checkpointer copies them soon after, with no more writes.
    for (int i = 0; i < 2000; ++i)
        store->AddToken("a" + std::to_string(i), 1000000, 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // In SQLite's WAL mode a commit goes to the log first, and a checkpoint copies it into the
    // main file. Growth of the main file while nothing is being written therefore shows a
    // checkpoint at work.
    while (size(path) < 100 * 1024 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(size(path), 100 * 1024u) << "the tokens are still only in the log";
    // Each of these commits adds pages to the log: some 48,000 without checkpoints, half that
    // when the checkpointer alone copies them.
    uintmax_t largest = 0;
    for (int i = 0; i < 12000; ++i)
    {
        store->AddToken("b" + std::to_string(i), 1000000, 0);
        // Looks at the log between the commits, as its size at the end could hide an earlier peak.
        if (i % 100 == 0)
            largest = std::max(largest, size(path + "-wal"));
    }
    // SQLite's log holds a 24-byte header before each page, here of 4096 bytes, so 8000 pages come
    // to 32,960,000 bytes.
    EXPECT_LE(largest, 8000u * (4096 + 24)) << "the log grew past its bound";
    // Without this the bound above would hold for a log that was never found, whose size counts as
    // 0.
    EXPECT_GT(largest, 0u);
}

// A token is the time it was made and 80 random bits: tokens made one after the other sit side
// by side in the stores' indexes, and none is made twice, within one millisecond or not.
TEST(ScoreStore, TokensMadeOneAfterTheOtherSortByTimeAndNeverRepeat)
{
    std::set<std::string> tokens;
    std::set<std::string> randomParts;
    std::string last;
    for (int i = 0; i < 5000; ++i)
    {
        const std::string token = ScoreRules::NewToken();
        // 32 hex digits are 128 bits: twelve digits hold the 48 bits of the time, the other twenty
        // the 80 random ones.
        ASSERT_EQ(token.size(), 32u);
        ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        // Lower-case hex of equal length sorts as text just as it does as numbers. Equal times are
        // allowed, as many tokens fall into one millisecond. In the first round last is empty, and
        // any text is at least that.
        EXPECT_GE(token.substr(0, 12), last.substr(0, 12)) << token << " after " << last;
        tokens.insert(token);
        // The random parts are gathered on their own, because the whole tokens would also differ
        // if the time alone kept them apart.
        randomParts.insert(token.substr(12));
        last = token;
    }
    EXPECT_EQ(tokens.size(), 5000u);
    EXPECT_EQ(randomParts.size(), 5000u);
    // The time is this one, in milliseconds.
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Reads the twelve digits back as a base 16 number, which fits easily in 64 bits, and allows a
    // minute between making the token and reading the clock.
    EXPECT_LE(std::abs(std::stoll(last.substr(0, 12), nullptr, 16) - ms), 60000) << last;
}
