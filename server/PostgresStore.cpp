#include "server/PostgresStore.h"

#include <libpq-fe.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace
{
using TResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Any number of servers may start on one database at once; this lock lets one of them create or
// update the schema while the others wait.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7310731)";

// Bytes as a bytea's text form ("\\x" and hex digits), and back from encode(..., 'hex').
std::string HexBytea(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text = "\\x";
    text.reserve(2 + 2 * bytes.size());
    for (const unsigned char b : bytes)
    {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

std::string FromHex(const char* hex, size_t length)
{
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string bytes;
    bytes.reserve(length / 2);
    for (size_t i = 0; i + 1 < length; i += 2)
        bytes += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
    return bytes;
}

// How long a call waits on the database: to connect, and for each statement's answer. A database
// that is stopped or cut off costs a request this long, then the call throws TStoreUnavailable
// and the connection is dropped; the database itself ends a statement that runs longer.
constexpr int kConnectSeconds = 2;
constexpr int kStatementMs = 2000;
// The schema's creation may wait for another server's, and is done once.
constexpr int kMigrationMs = 30000;

// The statements the server runs, prepared once on each connection.
struct TStatementText
{
    const char* Name;
    const char* Sql;
};
constexpr TStatementText kStatements[] = {
    {"add_token", "INSERT INTO tokens (token, expires) VALUES ($1, $2)"},
    // Sweeping on every insert would make the servers queue behind each other's deletes; now
    // and then is enough to keep the table bounded. SKIP LOCKED leaves rows another server is
    // using or sweeping to it, so sweeps never wait or deadlock.
    {"sweep_expired", "DELETE FROM tokens WHERE token IN (SELECT token FROM tokens WHERE expires <= $1 "
                      "FOR UPDATE SKIP LOCKED)"},
    {"sweep_oldest", "DELETE FROM tokens WHERE token IN (SELECT token FROM tokens ORDER BY expires DESC "
                     "OFFSET $1 FOR UPDATE SKIP LOCKED)"},
    {"token_usable", "SELECT 1 FROM tokens WHERE token = $1 AND expires > $2"},
    // A server that deletes the same token at the same moment waits for this one and then finds
    // it gone, so a token is used once across every server.
    {"use_token", "DELETE FROM tokens WHERE token = $1 AND expires > $2"},
    {"state_taken", "SELECT 1 FROM start_states WHERE state = $1"},
    // One statement: the score, its replay and its start state come in one transaction; a start
    // state another server took first makes the whole statement fail on the key, and nothing is
    // stored. An empty state takes none.
    {"add_score",
     "WITH added AS (INSERT INTO scores (name, score, add_text, created, client, day) "
     "VALUES ($1, $2, $3, to_timestamp($4::bigint / 1000.0), $8, $9) RETURNING id), "
     "kept AS (INSERT INTO replays (score_id, bytes) SELECT id, $5::bytea FROM added WHERE $6), "
     "taken AS (INSERT INTO start_states (state, score_id) SELECT $7, id FROM added WHERE $7 <> '') "
     "SELECT id FROM added"},
    // The classic table is day 0; each day of today's road has its own.
    {"top_scores", "SELECT name, score, add_text, id, EXISTS (SELECT 1 FROM replays WHERE score_id = id) "
                   "FROM scores WHERE day = $2 ORDER BY score DESC, id LIMIT $1"},
    {"replay_of", "SELECT encode(bytes, 'hex') FROM replays WHERE score_id = $1"},
    {"banned_clients", "SELECT address FROM bans"},
    // The row's lock makes two servers spending a client's last one at once take turns, and the
    // second sees what the first left. A refusal changes nothing.
    {"take_allowance",
     "INSERT INTO rate_limits AS r (client, asked, allowance, at_ms) VALUES ($1, $2, $3::float8 - 1, "
     "$4::bigint) "
     "ON CONFLICT (client, asked) DO UPDATE SET "
     "allowance = LEAST($3::float8, r.allowance + GREATEST($4::bigint - r.at_ms, 0) * $3::float8 / 60000.0) "
     "- 1, "
     "at_ms = GREATEST(r.at_ms, $4::bigint) "
     "WHERE LEAST($3::float8, r.allowance + GREATEST($4::bigint - r.at_ms, 0) * $3::float8 / 60000.0) >= 1"},
    // A bucket untouched for a minute is full, the same as none.
    {"sweep_buckets",
     "DELETE FROM rate_limits WHERE (client, asked) IN (SELECT client, asked FROM rate_limits "
     "WHERE at_ms <= $1 FOR UPDATE SKIP LOCKED)"},
};

[[noreturn]] void Unavailable(PGconn* db, const char* what)
{
    throw TStoreUnavailable(std::string("PostgreSQL ") + what + ": " + PQerrorMessage(db));
}

// Waits for the answer of what was sent, for at most timeoutMs; the last result, or throws.
TResultPtr Await(PGconn* db, int timeoutMs, bool* uniqueViolation = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto wait = [&](short events)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            throw TStoreUnavailable("PostgreSQL did not answer in time");
        pollfd socket{PQsocket(db), events, 0};
        const int ready = poll(&socket, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            Unavailable(db, "cannot be reached");
    };
    // A large replay may not go out in one piece.
    while (true)
    {
        const int flushed = PQflush(db);
        if (flushed == 0)
            break;
        if (flushed < 0)
            Unavailable(db, "cannot be reached");
        wait(POLLOUT | POLLIN);
        if (!PQconsumeInput(db))
            Unavailable(db, "cannot be reached");
    }
    TResultPtr last(nullptr, &PQclear);
    while (true)
    {
        while (PQisBusy(db))
        {
            wait(POLLIN);
            if (!PQconsumeInput(db))
                Unavailable(db, "cannot be reached");
        }
        PGresult* next = PQgetResult(db);
        if (!next)
            break;
        last.reset(next);
    }
    const ExecStatusType status = last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    {
        const char* state = last ? PQresultErrorField(last.get(), PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        if (uniqueViolation && code == "23505")
        {
            *uniqueViolation = true;
            return last;
        }
        const std::string reason = last ? PQresultErrorMessage(last.get()) : PQerrorMessage(db);
        // 57014: the statement ran past its time; 08xxx and 57P0x: the connection or the server
        // went away.
        if (code == "57014" || code.starts_with("08") || code.starts_with("57P") ||
            PQstatus(db) != CONNECTION_OK)
            throw TStoreUnavailable("PostgreSQL: " + reason);
        throw std::runtime_error("PostgreSQL: " + reason);
    }
    return last;
}

std::vector<const char*> Values(const std::vector<std::string>& params)
{
    std::vector<const char*> values;
    for (const std::string& param : params)
        values.push_back(param.c_str());
    return values;
}

// Every statement is one round trip and, outside an explicit transaction, one transaction.
TResultPtr Run(PGconn* db, const char* sql, const std::vector<std::string>& params = {},
               int timeoutMs = kStatementMs)
{
    const std::vector<const char*> values = Values(params);
    if (!PQsendQueryParams(db, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr,
                           0))
        Unavailable(db, "cannot be reached");
    return Await(db, timeoutMs);
}

// A statement of kStatements by its name.
TResultPtr RunPrepared(PGconn* db, const char* name, const std::vector<std::string>& params,
                       bool* uniqueViolation = nullptr)
{
    const std::vector<const char*> values = Values(params);
    if (!PQsendQueryPrepared(db, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0))
        Unavailable(db, "cannot be reached");
    return Await(db, kStatementMs, uniqueViolation);
}

class TPostgresScoreStore final : public TScoreStore
{
public:
    TPostgresScoreStore(std::string uri, int64_t maxTokens) : Uri(std::move(uri)), MaxTokens(maxTokens)
    {
        // Its statements cannot be prepared before the tables exist: this connection is not kept.
        PGconn* db = Take(false);
        try
        {
            Schema = Migrate(db);
        }
        catch (...)
        {
            PQfinish(db);
            throw;
        }
        PQfinish(db);
    }

    void AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs) override
    {
        TConnection db(*this);
        RunPrepared(db.Db, "add_token", {token, std::to_string(expiresMs)});
        if (++Inserts % 256 == 0)
        {
            RunPrepared(db.Db, "sweep_expired", {std::to_string(nowMs)});
            RunPrepared(db.Db, "sweep_oldest", {std::to_string(MaxTokens)});
        }
    }

    bool TokenUsable(const std::string& token, int64_t nowMs) override
    {
        TConnection db(*this);
        return PQntuples(RunPrepared(db.Db, "token_usable", {token, std::to_string(nowMs)}).get()) == 1;
    }

    bool UseToken(const std::string& token, int64_t nowMs) override
    {
        TConnection db(*this);
        const TResultPtr result = RunPrepared(db.Db, "use_token", {token, std::to_string(nowMs)});
        return std::string(PQcmdTuples(result.get())) == "1";
    }

    bool StartStateTaken(const std::string& state) override
    {
        TConnection db(*this);
        return PQntuples(RunPrepared(db.Db, "state_taken", {state}).get()) == 1;
    }

    std::optional<int64_t> AddScore(int64_t nowMs, const TStoredScore& score) override
    {
        TConnection db(*this);
        bool taken = false;
        const TResultPtr result =
            RunPrepared(db.Db, "add_score",
                        {score.Name, std::to_string(score.Score), score.AddText, std::to_string(nowMs),
                         HexBytea(score.Replay), score.Replay.empty() ? "false" : "true", score.StartState,
                         score.Client, std::to_string(score.Day)},
                        &taken);
        if (taken || PQntuples(result.get()) != 1)
            return std::nullopt;
        return std::stoll(PQgetvalue(result.get(), 0, 0));
    }

    std::vector<std::string> BannedClients() override
    {
        TConnection db(*this);
        const TResultPtr result = RunPrepared(db.Db, "banned_clients", {});
        std::vector<std::string> clients;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            clients.emplace_back(PQgetvalue(result.get(), row, 0));
        return clients;
    }

    bool TakeAllowance(const std::string& client, std::string_view asked, int perMinute,
                       int64_t nowMs) override
    {
        TConnection db(*this);
        const TResultPtr result =
            RunPrepared(db.Db, "take_allowance",
                        {client, std::string(asked), std::to_string(perMinute), std::to_string(nowMs)});
        const bool taken = std::string(PQcmdTuples(result.get())) == "1";
        if (++Takes % 512 == 0)
            RunPrepared(db.Db, "sweep_buckets", {std::to_string(nowMs - 60000)});
        return taken;
    }

    std::vector<TStoredScore> TopScores(int count) override { return Top(0, count); }

    std::vector<TStoredScore> TopScoresOfDay(int32_t day, int count) override { return Top(day, count); }

    std::vector<TStoredScore> Top(int32_t day, int count)
    {
        TConnection db(*this);
        const TResultPtr result =
            RunPrepared(db.Db, "top_scores", {std::to_string(count), std::to_string(day)});
        std::vector<TStoredScore> scores;
        for (int row = 0; row < PQntuples(result.get()); ++row)
        {
            TStoredScore& score = scores.emplace_back();
            score.Name = PQgetvalue(result.get(), row, 0);
            score.Score = std::stoll(PQgetvalue(result.get(), row, 1));
            score.AddText = PQgetvalue(result.get(), row, 2);
            score.Id = std::stoll(PQgetvalue(result.get(), row, 3));
            score.HasReplay = std::string(PQgetvalue(result.get(), row, 4)) == "t";
            score.Day = day;
        }
        return scores;
    }

    std::optional<std::string> ReplayOf(int64_t scoreId) override
    {
        TConnection db(*this);
        const TResultPtr result = RunPrepared(db.Db, "replay_of", {std::to_string(scoreId)});
        if (PQntuples(result.get()) != 1)
            return std::nullopt;
        return FromHex(PQgetvalue(result.get(), 0, 0), static_cast<size_t>(PQgetlength(result.get(), 0, 0)));
    }

private:
    // A connection for one call: an idle one of the pool, or a new one. One that failed is not
    // given back, so the next call connects afresh (after a database restart, say).
    struct TConnection
    {
        explicit TConnection(TPostgresScoreStore& store) : Store(store), Db(store.Take(true)) {}
        ~TConnection()
        {
            if (PQstatus(Db) == CONNECTION_OK && PQtransactionStatus(Db) == PQTRANS_IDLE)
                Store.Give(Db);
            else
                PQfinish(Db);
        }
        TConnection(const TConnection&) = delete;
        TConnection& operator=(const TConnection&) = delete;
        TPostgresScoreStore& Store;
        PGconn* Db;
    };

    PGconn* Take(bool prepared)
    {
        {
            std::lock_guard guard(Lock);
            if (!Idle.List.empty())
            {
                PGconn* db = Idle.List.back();
                Idle.List.pop_back();
                return db;
            }
        }
        // Our bounds come first, so the URI may set others; the server ends a statement that
        // runs past its time itself, and libpq gives up connecting after its own.
        const std::string connectSeconds = std::to_string(kConnectSeconds);
        const std::string options = "-c statement_timeout=" + std::to_string(kStatementMs);
        const char* keywords[] = {"connect_timeout", "options", "dbname", nullptr};
        const char* values[] = {connectSeconds.c_str(), options.c_str(), Uri.c_str(), nullptr};
        PGconn* db = PQconnectdbParams(keywords, values, 1);
        if (PQstatus(db) != CONNECTION_OK)
        {
            const std::string reason = PQerrorMessage(db);
            PQfinish(db);
            throw TStoreUnavailable("cannot connect to PostgreSQL: " + reason);
        }
        // The scores are UTF-8 whatever the database's own encoding.
        PQsetClientEncoding(db, "UTF8");
        // The server's own log says what happened to the schema; PostgreSQL's notices ("relation
        // already exists, skipping") would be raw lines in it.
        PQsetNoticeProcessor(
            db, [](void*, const char*) {}, nullptr);
        // Non-blocking, so a large statement never blocks its send past the statement's time.
        PQsetnonblocking(db, 1);
        if (prepared)
            try
            {
                for (const TStatementText& statement : kStatements)
                {
                    if (!PQsendPrepare(db, statement.Name, statement.Sql, 0, nullptr))
                        Unavailable(db, "cannot be reached");
                    Await(db, kStatementMs);
                }
            }
            catch (...)
            {
                PQfinish(db);
                throw;
            }
        return db;
    }

    void Give(PGconn* db)
    {
        std::lock_guard guard(Lock);
        Idle.List.push_back(db);
    }

    // Every server that opens the database waits here for the one that holds the lock, so one
    // brings the schema up to date and the others find it done.
    static TSchemaChange Migrate(PGconn* db)
    {
        Run(db, "BEGIN", {}, kMigrationMs);
        try
        {
            // Waiting for another server's migration is no statement running too long.
            Run(db, "SET LOCAL statement_timeout = 0", {}, kMigrationMs);
            Run(db, kSchemaLock, {}, kMigrationMs);
            Run(db, "CREATE TABLE IF NOT EXISTS dravelo_schema (version INTEGER NOT NULL)");
            const TResultPtr found = Run(db, "SELECT max(version) FROM dravelo_schema");
            const int version = PQgetisnull(found.get(), 0, 0) ? 0 : std::stoi(PQgetvalue(found.get(), 0, 0));
            if (version > kSchemaVersion)
                throw std::runtime_error("the database's schema " + std::to_string(version) +
                                         " is newer than this server's " + std::to_string(kSchemaVersion));
            if (version < 1)
            {
                Run(db, "CREATE TABLE tokens (token TEXT PRIMARY KEY, expires BIGINT NOT NULL)");
                Run(db, "CREATE INDEX tokens_by_expiry ON tokens (expires)");
                Run(db, "CREATE TABLE scores (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                        "name TEXT NOT NULL, score BIGINT NOT NULL, add_text TEXT NOT NULL, "
                        "created BIGINT NOT NULL)");
                Run(db, "CREATE INDEX scores_by_rank ON scores (score DESC, id)");
            }
            if (version < 2)
                Run(db, "CREATE TABLE replays (score_id BIGINT PRIMARY KEY REFERENCES scores (id), "
                        "bytes BYTEA NOT NULL)");
            if (version < 3)
            {
                Run(db, "ALTER TABLE scores ADD COLUMN client TEXT NOT NULL DEFAULT ''");
                Run(db, "ALTER TABLE scores ALTER COLUMN created TYPE timestamptz "
                        "USING to_timestamp(created / 1000.0)");
                Run(db, "CREATE TABLE bans (address TEXT PRIMARY KEY, created timestamptz NOT NULL)");
            }
            if (version < 4)
            {
                // Each start of the game's generator is taken once; the replays stored before
                // are read for theirs, the first score of a start keeping it.
                // No key to the scores: a score the operator deletes keeps its start taken.
                Run(db, "CREATE TABLE start_states (state TEXT PRIMARY KEY, score_id BIGINT NOT NULL)");
                const TResultPtr replays =
                    Run(db, "SELECT score_id, encode(bytes, 'hex') FROM replays ORDER BY score_id", {},
                        kMigrationMs);
                for (int row = 0; row < PQntuples(replays.get()); ++row)
                {
                    const std::string state =
                        StartStateOf(FromHex(PQgetvalue(replays.get(), row, 1),
                                             static_cast<size_t>(PQgetlength(replays.get(), row, 1))));
                    if (!state.empty())
                        Run(db,
                            "INSERT INTO start_states (state, score_id) VALUES ($1, $2) ON CONFLICT DO "
                            "NOTHING",
                            {state, PQgetvalue(replays.get(), row, 0)}, kMigrationMs);
                }
            }
            if (version < 5)
            {
                // The rate limits' buckets, a row per client and what it asks for. Unlogged: a
                // crash of the database forgets them, which gives every client a full minute's
                // allowance once, and spending one costs no write-ahead log.
                Run(db, "CREATE UNLOGGED TABLE rate_limits (client TEXT NOT NULL, asked TEXT NOT NULL, "
                        "allowance DOUBLE PRECISION NOT NULL, at_ms BIGINT NOT NULL, PRIMARY KEY (client, "
                        "asked))");
                Run(db, "CREATE INDEX rate_limits_by_time ON rate_limits (at_ms)");
            }
            if (version < 6)
            {
                // Runs on today's road stored before had gone into the classic table: their
                // replays say which day's table they belong to.
                Run(db, "ALTER TABLE scores ADD COLUMN day INTEGER NOT NULL DEFAULT 0");
                Run(db, "CREATE INDEX scores_by_day ON scores (day, score DESC, id)");
                const TResultPtr replays =
                    Run(db, "SELECT score_id, encode(bytes, 'hex') FROM replays", {}, kMigrationMs);
                for (int row = 0; row < PQntuples(replays.get()); ++row)
                    if (const int32_t day =
                            DailyDayOf(FromHex(PQgetvalue(replays.get(), row, 1),
                                               static_cast<size_t>(PQgetlength(replays.get(), row, 1)))))
                        Run(db, "UPDATE scores SET day = $1 WHERE id = $2",
                            {std::to_string(day), PQgetvalue(replays.get(), row, 0)}, kMigrationMs);
            }
            if (version < kSchemaVersion)
            {
                Run(db, "DELETE FROM dravelo_schema");
                Run(db, "INSERT INTO dravelo_schema (version) VALUES ($1)", {std::to_string(kSchemaVersion)});
            }
            Run(db, "COMMIT");
            return {version, kSchemaVersion};
        }
        catch (...)
        {
            // A connection that timed out is dropped, its transaction with it.
            if (PQtransactionStatus(db) == PQTRANS_INERROR || PQtransactionStatus(db) == PQTRANS_INTRANS)
                PQclear(PQexec(db, "ROLLBACK"));
            throw;
        }
    }

    std::string Uri;
    int64_t MaxTokens;
    std::mutex Lock;
    // The pool frees its connections itself, so a constructor that throws after its first
    // connection went back to the pool (a refused schema) leaks none.
    struct TIdleConnections
    {
        TIdleConnections() = default;
        TIdleConnections(const TIdleConnections&) = delete;
        TIdleConnections& operator=(const TIdleConnections&) = delete;
        ~TIdleConnections()
        {
            for (PGconn* db : List)
                PQfinish(db);
        }
        std::vector<PGconn*> List;
    };
    TIdleConnections Idle;
    std::atomic<int64_t> Inserts{0};
    std::atomic<int64_t> Takes{0};
};
} // namespace

bool IsPostgresUri(const std::string& where)
{
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<TScoreStore> OpenPostgresScoreStore(const std::string& uri, int64_t maxTokens)
{
    return std::make_unique<TPostgresScoreStore>(uri, maxTokens);
}
