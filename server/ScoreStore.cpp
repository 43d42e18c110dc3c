#include "server/ScoreStore.h"

#include "platform/Cp1252.h"
#include "server/PostgresStore.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace
{
using TStatementPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

TStatementPtr Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return TStatementPtr(statement, &sqlite3_finalize);
}

void Bind(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void StepToEnd(sqlite3* db, sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// One SQLite file. One connection, used by one request at a time.
class TSqliteScoreStore final : public TScoreStore
{
public:
    explicit TSqliteScoreStore(const std::string& path);
    ~TSqliteScoreStore() override;
    TSqliteScoreStore(const TSqliteScoreStore&) = delete;
    TSqliteScoreStore& operator=(const TSqliteScoreStore&) = delete;

    void AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs) override;
    bool TokenUsable(const std::string& token, int64_t nowMs) override;
    std::optional<int64_t> AddScore(const std::string& token, int64_t nowMs,
                                    const TStoredScore& score) override;
    bool IsBanned(const std::string& client) override;
    std::vector<TStoredScore> TopScores(int count) override;
    std::optional<std::string> ReplayOf(int64_t scoreId) override;

private:
    void Execute(const char* sql);
    void RollBack() noexcept;
    void Migrate();
    sqlite3* Db = nullptr;
    std::mutex Lock;
};
} // namespace

TSqliteScoreStore::TSqliteScoreStore(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        const std::string reason = Db ? sqlite3_errmsg(Db) : "out of memory";
        sqlite3_close(Db);
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    try
    {
        sqlite3_busy_timeout(Db, 5000);
        Execute("PRAGMA journal_mode=WAL");
        // With WAL a commit survives a crash of the server; only a power cut may lose the last ones.
        Execute("PRAGMA synchronous=NORMAL");
        Migrate();
    }
    catch (...)
    {
        sqlite3_close(Db);
        throw;
    }
}

TSqliteScoreStore::~TSqliteScoreStore()
{
    sqlite3_close(Db);
}

// The schema's version is SQLite's user_version. Version 0 is a new file, or one of the first
// servers, which kept names as the game's code-page-1252 bytes; version 1 kept no replays.
void TSqliteScoreStore::Migrate()
{
    Execute("BEGIN IMMEDIATE");
    try
    {
        auto read = Prepare(Db, "PRAGMA user_version");
        if (sqlite3_step(read.get()) != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(Db));
        const int version = sqlite3_column_int(read.get(), 0);
        read.reset();
        if (version > kSchemaVersion)
            throw std::runtime_error("the database's schema " + std::to_string(version) +
                                     " is newer than this server's " + std::to_string(kSchemaVersion));
        Schema = {version, kSchemaVersion};
        if (version < 1)
        {
            Execute("CREATE TABLE IF NOT EXISTS tokens (token TEXT PRIMARY KEY, expires INTEGER NOT NULL)");
            Execute("CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens (expires)");
            Execute("CREATE TABLE IF NOT EXISTS scores (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                    "score INTEGER NOT NULL, add_text TEXT NOT NULL, created INTEGER NOT NULL)");
            Execute("CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (score DESC, id)");
            std::vector<std::tuple<int64_t, std::string, std::string>> rows;
            auto select = Prepare(Db, "SELECT id, name, add_text FROM scores");
            while (sqlite3_step(select.get()) == SQLITE_ROW)
                rows.emplace_back(sqlite3_column_int64(select.get(), 0), ColumnText(select.get(), 1),
                                  ColumnText(select.get(), 2));
            select.reset();
            auto update = Prepare(Db, "UPDATE scores SET name = ?1, add_text = ?2 WHERE id = ?3");
            for (const auto& [id, name, addText] : rows)
            {
                Bind(update.get(), 1, Cp1252::ToUtf8(name));
                Bind(update.get(), 2, Cp1252::ToUtf8(addText));
                sqlite3_bind_int64(update.get(), 3, id);
                StepToEnd(Db, update.get());
                sqlite3_reset(update.get());
            }
            Execute("PRAGMA user_version = 1");
        }
        if (version < 2)
        {
            // Beside the scores, so the table's query does not read them.
            Execute("CREATE TABLE replays (score_id INTEGER PRIMARY KEY REFERENCES scores (id), "
                    "bytes BLOB NOT NULL)");
            Execute("PRAGMA user_version = 2");
        }
        if (version < 3)
        {
            // Times in UTC as ISO 8601 text, which SQLite's date functions read.
            Execute("ALTER TABLE scores ADD COLUMN client TEXT NOT NULL DEFAULT ''");
            Execute("ALTER TABLE scores RENAME COLUMN created TO created_ms");
            Execute("ALTER TABLE scores ADD COLUMN created TEXT NOT NULL DEFAULT ''");
            Execute("UPDATE scores SET created = strftime('%Y-%m-%dT%H:%M:%fZ', created_ms / 1000.0, "
                    "'unixepoch')");
            Execute("ALTER TABLE scores DROP COLUMN created_ms");
            Execute("CREATE TABLE bans (address TEXT PRIMARY KEY, created TEXT NOT NULL)");
            Execute("PRAGMA user_version = 3");
        }
        Execute("COMMIT");
    }
    catch (...)
    {
        RollBack();
        throw;
    }
}

void TSqliteScoreStore::Execute(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(Db, sql, nullptr, nullptr, &error) != SQLITE_OK)
    {
        const std::string reason = error ? error : sqlite3_errmsg(Db);
        sqlite3_free(error);
        throw std::runtime_error(reason);
    }
}

void TSqliteScoreStore::RollBack() noexcept
{
    // Nothing to do when a failed statement has already ended the transaction.
    sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqliteScoreStore::AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs)
{
    std::lock_guard guard(Lock);
    Execute("BEGIN IMMEDIATE");
    try
    {
        auto expired = Prepare(Db, "DELETE FROM tokens WHERE expires <= ?1");
        sqlite3_bind_int64(expired.get(), 1, nowMs);
        StepToEnd(Db, expired.get());
        auto insert = Prepare(Db, "INSERT INTO tokens (token, expires) VALUES (?1, ?2)");
        Bind(insert.get(), 1, token);
        sqlite3_bind_int64(insert.get(), 2, expiresMs);
        StepToEnd(Db, insert.get());
        auto oldest =
            Prepare(Db, "DELETE FROM tokens WHERE token IN (SELECT token FROM tokens ORDER BY expires "
                        "LIMIT max(0, (SELECT count(*) FROM tokens) - ?1))");
        sqlite3_bind_int64(oldest.get(), 1, kMaxTokens);
        StepToEnd(Db, oldest.get());
        Execute("COMMIT");
    }
    catch (...)
    {
        RollBack();
        throw;
    }
}

std::optional<int64_t> TSqliteScoreStore::AddScore(const std::string& token, int64_t nowMs,
                                                   const TStoredScore& score)
{
    std::lock_guard guard(Lock);
    Execute("BEGIN IMMEDIATE");
    try
    {
        auto use = Prepare(Db, "DELETE FROM tokens WHERE token = ?1 AND expires > ?2");
        Bind(use.get(), 1, token);
        sqlite3_bind_int64(use.get(), 2, nowMs);
        StepToEnd(Db, use.get());
        if (sqlite3_changes(Db) != 1)
        {
            RollBack();
            return std::nullopt;
        }
        auto insert =
            Prepare(Db, "INSERT INTO scores (name, score, add_text, created, client) VALUES (?1, ?2, ?3, "
                        "strftime('%Y-%m-%dT%H:%M:%fZ', ?4 / 1000.0, 'unixepoch'), ?5)");
        Bind(insert.get(), 1, score.Name);
        sqlite3_bind_int64(insert.get(), 2, score.Score);
        Bind(insert.get(), 3, score.AddText);
        sqlite3_bind_int64(insert.get(), 4, nowMs);
        Bind(insert.get(), 5, score.Client);
        StepToEnd(Db, insert.get());
        const int64_t id = sqlite3_last_insert_rowid(Db);
        if (!score.Replay.empty())
        {
            auto replay = Prepare(Db, "INSERT INTO replays (score_id, bytes) VALUES (?1, ?2)");
            sqlite3_bind_int64(replay.get(), 1, id);
            sqlite3_bind_blob(replay.get(), 2, score.Replay.data(), static_cast<int>(score.Replay.size()),
                              SQLITE_TRANSIENT);
            StepToEnd(Db, replay.get());
        }
        Execute("COMMIT");
        return id;
    }
    catch (...)
    {
        RollBack();
        throw;
    }
}

bool TSqliteScoreStore::TokenUsable(const std::string& token, int64_t nowMs)
{
    std::lock_guard guard(Lock);
    auto select = Prepare(Db, "SELECT 1 FROM tokens WHERE token = ?1 AND expires > ?2");
    Bind(select.get(), 1, token);
    sqlite3_bind_int64(select.get(), 2, nowMs);
    const int result = sqlite3_step(select.get());
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(Db));
    return result == SQLITE_ROW;
}

bool TSqliteScoreStore::IsBanned(const std::string& client)
{
    std::lock_guard guard(Lock);
    auto select = Prepare(Db, "SELECT 1 FROM bans WHERE address = ?1");
    Bind(select.get(), 1, client);
    const int result = sqlite3_step(select.get());
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(Db));
    return result == SQLITE_ROW;
}

std::vector<TStoredScore> TSqliteScoreStore::TopScores(int count)
{
    std::lock_guard guard(Lock);
    auto select = Prepare(Db, "SELECT name, score, add_text, id, id IN (SELECT score_id FROM replays) "
                              "FROM scores ORDER BY score DESC, id LIMIT ?1");
    sqlite3_bind_int(select.get(), 1, count);
    std::vector<TStoredScore> scores;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(select.get())) == SQLITE_ROW)
    {
        TStoredScore& score = scores.emplace_back();
        score.Name = ColumnText(select.get(), 0);
        score.Score = sqlite3_column_int64(select.get(), 1);
        score.AddText = ColumnText(select.get(), 2);
        score.Id = sqlite3_column_int64(select.get(), 3);
        score.HasReplay = sqlite3_column_int(select.get(), 4) != 0;
    }
    if (result != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(Db));
    return scores;
}

std::optional<std::string> TSqliteScoreStore::ReplayOf(int64_t scoreId)
{
    std::lock_guard guard(Lock);
    auto select = Prepare(Db, "SELECT bytes FROM replays WHERE score_id = ?1");
    sqlite3_bind_int64(select.get(), 1, scoreId);
    const int result = sqlite3_step(select.get());
    if (result == SQLITE_DONE)
        return std::nullopt;
    if (result != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(Db));
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.get(), 0));
    return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select.get(), 0)));
}

std::unique_ptr<TScoreStore> OpenScoreStore(const std::string& where)
{
    if (IsPostgresUri(where))
        return OpenPostgresScoreStore(where);
    return std::make_unique<TSqliteScoreStore>(where);
}
