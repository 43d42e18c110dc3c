#include "server/PostgresStore.h"

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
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

// Every statement is one round trip and, outside an explicit transaction, one transaction.
TResultPtr Run(PGconn* db, const char* sql, std::initializer_list<std::string> params = {})
{
    std::vector<const char*> values;
    for (const std::string& param : params)
        values.push_back(param.c_str());
    TResultPtr result(
        PQexecParams(db, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
        &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(db));
    return result;
}

class TPostgresScoreStore final : public TScoreStore
{
public:
    explicit TPostgresScoreStore(std::string uri) : Uri(std::move(uri))
    {
        TConnection db(*this);
        Schema = Migrate(db.Db);
    }

    void AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs) override
    {
        TConnection db(*this);
        Run(db.Db, "INSERT INTO tokens (token, expires) VALUES ($1, $2)", {token, std::to_string(expiresMs)});
        // Sweeping on every insert would make the servers queue behind each other's deletes;
        // now and then is enough to keep the table bounded. SKIP LOCKED leaves rows another
        // server is using or sweeping to it, so sweeps never wait or deadlock.
        if (++Inserts % 256 == 0)
        {
            Run(db.Db,
                "DELETE FROM tokens WHERE token IN (SELECT token FROM tokens WHERE expires <= $1 "
                "FOR UPDATE SKIP LOCKED)",
                {std::to_string(nowMs)});
            Run(db.Db,
                "DELETE FROM tokens WHERE token IN (SELECT token FROM tokens ORDER BY expires DESC "
                "OFFSET $1 FOR UPDATE SKIP LOCKED)",
                {std::to_string(kMaxTokens)});
        }
    }

    bool TokenUsable(const std::string& token, int64_t nowMs) override
    {
        TConnection db(*this);
        const TResultPtr result = Run(db.Db, "SELECT 1 FROM tokens WHERE token = $1 AND expires > $2",
                                      {token, std::to_string(nowMs)});
        return PQntuples(result.get()) == 1;
    }

    std::optional<int64_t> AddScore(const std::string& token, int64_t nowMs,
                                    const TStoredScore& score) override
    {
        TConnection db(*this);
        // One statement: the token goes and the score and its replay come in one transaction, and
        // a server that deletes the same token at the same moment waits for this one and then
        // finds it gone, so a token is used once across every server.
        const TResultPtr result =
            Run(db.Db,
                "WITH used AS (DELETE FROM tokens WHERE token = $1 AND expires > $2 RETURNING token), "
                "added AS (INSERT INTO scores (name, score, add_text, created, client) "
                "SELECT $3, $4, $5, to_timestamp($2::bigint / 1000.0), $8 FROM used RETURNING id), "
                "kept AS (INSERT INTO replays (score_id, bytes) SELECT id, $6::bytea FROM added WHERE $7) "
                "SELECT id FROM added",
                {token, std::to_string(nowMs), score.Name, std::to_string(score.Score), score.AddText,
                 HexBytea(score.Replay), score.Replay.empty() ? "false" : "true", score.Client});
        if (PQntuples(result.get()) != 1)
            return std::nullopt;
        return std::stoll(PQgetvalue(result.get(), 0, 0));
    }

    bool IsBanned(const std::string& client) override
    {
        TConnection db(*this);
        return PQntuples(Run(db.Db, "SELECT 1 FROM bans WHERE address = $1", {client}).get()) == 1;
    }

    std::vector<TStoredScore> TopScores(int count) override
    {
        TConnection db(*this);
        const TResultPtr result = Run(db.Db,
                                      "SELECT name, score, add_text, id, "
                                      "EXISTS (SELECT 1 FROM replays WHERE score_id = id) "
                                      "FROM scores ORDER BY score DESC, id LIMIT $1",
                                      {std::to_string(count)});
        std::vector<TStoredScore> scores;
        for (int row = 0; row < PQntuples(result.get()); ++row)
        {
            TStoredScore& score = scores.emplace_back();
            score.Name = PQgetvalue(result.get(), row, 0);
            score.Score = std::stoll(PQgetvalue(result.get(), row, 1));
            score.AddText = PQgetvalue(result.get(), row, 2);
            score.Id = std::stoll(PQgetvalue(result.get(), row, 3));
            score.HasReplay = std::string(PQgetvalue(result.get(), row, 4)) == "t";
        }
        return scores;
    }

    std::optional<std::string> ReplayOf(int64_t scoreId) override
    {
        TConnection db(*this);
        const TResultPtr result = Run(db.Db, "SELECT encode(bytes, 'hex') FROM replays WHERE score_id = $1",
                                      {std::to_string(scoreId)});
        if (PQntuples(result.get()) != 1)
            return std::nullopt;
        return FromHex(PQgetvalue(result.get(), 0, 0), static_cast<size_t>(PQgetlength(result.get(), 0, 0)));
    }

private:
    // A connection for one call: an idle one of the pool, or a new one. One that failed is not
    // given back, so the next call connects afresh (after a database restart, say).
    struct TConnection
    {
        explicit TConnection(TPostgresScoreStore& store) : Store(store), Db(store.Take()) {}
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

    PGconn* Take()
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
        PGconn* db = PQconnectdb(Uri.c_str());
        if (PQstatus(db) != CONNECTION_OK)
        {
            const std::string reason = PQerrorMessage(db);
            PQfinish(db);
            throw std::runtime_error("cannot connect to PostgreSQL: " + reason);
        }
        // The scores are UTF-8 whatever the database's own encoding.
        PQsetClientEncoding(db, "UTF8");
        // The server's own log says what happened to the schema; PostgreSQL's notices ("relation
        // already exists, skipping") would be raw lines in it.
        PQsetNoticeProcessor(
            db, [](void*, const char*) {}, nullptr);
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
        Run(db, "BEGIN");
        try
        {
            Run(db, kSchemaLock);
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
            {
                Run(db, "CREATE TABLE replays (score_id BIGINT PRIMARY KEY REFERENCES scores (id), "
                        "bytes BYTEA NOT NULL)");
                Run(db, "DELETE FROM dravelo_schema");
                Run(db, "INSERT INTO dravelo_schema (version) VALUES (2)");
            }
            if (version < 3)
            {
                Run(db, "ALTER TABLE scores ADD COLUMN client TEXT NOT NULL DEFAULT ''");
                Run(db, "ALTER TABLE scores ALTER COLUMN created TYPE timestamptz "
                        "USING to_timestamp(created / 1000.0)");
                Run(db, "CREATE TABLE bans (address TEXT PRIMARY KEY, created timestamptz NOT NULL)");
                Run(db, "DELETE FROM dravelo_schema");
                Run(db, "INSERT INTO dravelo_schema (version) VALUES (3)");
            }
            Run(db, "COMMIT");
            return {version, kSchemaVersion};
        }
        catch (...)
        {
            PQclear(PQexec(db, "ROLLBACK"));
            throw;
        }
    }

    std::string Uri;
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
};
} // namespace

bool IsPostgresUri(const std::string& where)
{
    return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

std::unique_ptr<TScoreStore> OpenPostgresScoreStore(const std::string& uri)
{
    return std::make_unique<TPostgresScoreStore>(uri);
}
