#include "server/ScoreStore.h"

#include "game/replay/ReplayFile.h"
#include "platform/Cp1252.h"
#include "server/PostgresStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using TStatementPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// For a kept statement borrowed for one call: it is reset when the call ends, never finalized.
int ResetOnly(sqlite3_stmt* statement)
{
    return sqlite3_reset(statement);
}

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
    if (sqlite3_step(statement) == SQLITE_DONE)
        return;
    const int code = sqlite3_errcode(db);
    const std::string reason = std::string("SQLite: ") + sqlite3_errmsg(db);
    sqlite3_reset(statement);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw TStoreUnavailable(reason);
    throw std::runtime_error(reason);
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
    TSqliteScoreStore(const std::string& path, int64_t maxTokens);
    ~TSqliteScoreStore() override;
    TSqliteScoreStore(const TSqliteScoreStore&) = delete;
    TSqliteScoreStore& operator=(const TSqliteScoreStore&) = delete;

    void AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs) override;
    void AddTokenSoon(TTokenAsk ask, std::function<void(const TTokenAdded&)> done) override;
    bool WritesTokensApart() const override { return true; }
    bool TokenUsable(const std::string& token, int64_t nowMs) override;
    bool UseToken(const std::string& token, int64_t nowMs) override;
    bool StartStateTaken(const std::string& state) override;
    std::optional<int64_t> AddScore(int64_t nowMs, const TStoredScore& score) override;
    std::vector<std::string> BannedClients() override;
    bool TakeAllowance(const std::string& client, std::string_view asked, int perMinute,
                       int64_t nowMs) override;
    std::vector<TStoredScore> TopScores(int count) override;
    std::vector<TStoredScore> TopScoresOfDay(int32_t day, int count) override;
    std::optional<std::string> ReplayOf(int64_t scoreId) override;

private:
    void Execute(const char* sql);
    void RollBack() noexcept;
    void Migrate();
    // A statement prepared once and kept, reset and cleared for each use.
    sqlite3_stmt* Statement(TStatementPtr& kept, const char* sql);
    void SweepTokens(int64_t nowMs, int64_t tokens);
    std::vector<TStoredScore> Top(int32_t day, int count);
    // The tokens asked for and not yet written. One thread writes them: all that wait, in one
    // transaction, then tells each caller.
    struct TPendingToken
    {
        TTokenAsk Ask;
        std::function<void(const TTokenAdded&)> Done;
    };
    void WriteTokens();
    std::vector<TTokenAdded> WriteBatch(const std::vector<TPendingToken>& batch);
    // TakeAllowance's work, in the connection's lock.
    bool SpendAllowance(const std::string& client, std::string_view asked, int perMinute, int64_t nowMs);
    std::mutex PendingLock;
    std::condition_variable TokensPending;
    std::vector<TPendingToken> Pending;
    bool WriterClosing = false;
    std::thread TokenWriter;
    // Callers past this many waiting are told the store is unavailable, so a writer that falls
    // behind costs bounded memory.
    static constexpr size_t kMaxPendingTokens = 16384;
    static int LogGrew(void* self, sqlite3* db, const char* name, int pages);
    void Checkpoint();
    // The log's pages past which the checkpointer is woken, past which a commit has the log start
    // again between two of the checkpointer's rounds, and past which it waits for the round.
    static constexpr int kLogPagesToCheckpoint = 1000;
    static constexpr int kLogPagesToRestart = 4000;
    static constexpr int kLogPagesAtMost = 7000;
    sqlite3* CheckpointDb = nullptr;
    std::mutex CheckpointLock;
    // Held by whichever of this process's connections checkpoints.
    std::mutex CheckpointRunning;
    std::condition_variable CheckpointWanted;
    bool CheckpointDue = false;
    // A commit found the log past kLogPagesToRestart while a round ran: the checkpointer waits
    // for the next commit to have the log start again before it begins another.
    bool RestartDue = false;
    bool Closing = false;
    std::thread Checkpointer;
    sqlite3* Db = nullptr;
    std::mutex Lock;
    TStatementPtr InsertToken{nullptr, &sqlite3_finalize};
    TStatementPtr FindToken{nullptr, &sqlite3_finalize};
    TStatementPtr UseTokenStatement{nullptr, &sqlite3_finalize};
    TStatementPtr FindState{nullptr, &sqlite3_finalize};
    TStatementPtr InsertState{nullptr, &sqlite3_finalize};
    TStatementPtr DeleteExpired{nullptr, &sqlite3_finalize};
    TStatementPtr DeleteOldest{nullptr, &sqlite3_finalize};
    TStatementPtr InsertScore{nullptr, &sqlite3_finalize};
    TStatementPtr InsertReplay{nullptr, &sqlite3_finalize};
    TStatementPtr SelectTop{nullptr, &sqlite3_finalize};
    TStatementPtr SelectReplay{nullptr, &sqlite3_finalize};
    TStatementPtr SelectBans{nullptr, &sqlite3_finalize};
    TStatementPtr TakeAllowanceStatement{nullptr, &sqlite3_finalize};
    TStatementPtr DeleteFullBuckets{nullptr, &sqlite3_finalize};
    TStatementPtr CountTokens{nullptr, &sqlite3_finalize};
    // Adds to the tokens' count (kept in the file beside them, by every server on it, in the
    // transaction that adds or deletes them) and returns the new count: the cap costs no scan.
    int64_t Counted(int64_t added);
    int64_t TakesSinceSweep = 0;
    int64_t InsertsSinceSweep = 0;
    int64_t MaxTokens;
};

// Expired tokens go in batches, so a version request is one insert.
constexpr int64_t kSweepEvery = 512;
} // namespace

TSqliteScoreStore::TSqliteScoreStore(const std::string& path, int64_t maxTokens) : MaxTokens(maxTokens)
{
    if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        const std::string reason = Db ? sqlite3_errmsg(Db) : "out of memory";
        sqlite3_close(Db);
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    try
    {
        // Another process holding the file's lock makes a call wait this long at most; the client
        // waits a little more for its answer (the front's store limit).
        sqlite3_busy_timeout(Db, 3000);
        Execute("PRAGMA journal_mode=WAL");
        // With WAL a commit survives a crash of the server; only a power cut may lose the last ones.
        Execute("PRAGMA synchronous=NORMAL");
        Migrate();
        // The checkpointer's connection reads the file once, so it knows the file keeps a log.
        if (sqlite3_open_v2(path.c_str(), &CheckpointDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(CheckpointDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path + ": " + sqlite3_errmsg(CheckpointDb));
    }
    catch (...)
    {
        sqlite3_close(CheckpointDb);
        sqlite3_close(Db);
        throw;
    }
    // A checkpoint copies the log into the file and waits for the disk: done by the commit that
    // fills the log, it would hold every request of the server meanwhile. A thread of its own
    // does it with a connection of its own, beside the writers; a commit does it only when the
    // log has grown far past, so the log stays bounded.
    sqlite3_wal_autocheckpoint(Db, 0);
    sqlite3_wal_hook(Db, &TSqliteScoreStore::LogGrew, this);
    Checkpointer = std::thread([this] { Checkpoint(); });
    TokenWriter = std::thread([this] { WriteTokens(); });
}

int TSqliteScoreStore::LogGrew(void* self, sqlite3* db, const char*, int pages)
{
    auto& store = *static_cast<TSqliteScoreStore*>(self);
    // Under writes that never pause the checkpointer copies most of the log but never all of
    // it, so the log never starts again from its beginning: now and then a commit copies the
    // little that is left and has the log start again. It does so between two of the
    // checkpointer's rounds (SQLite refuses a second checkpoint at once), when that little is
    // least: waiting for a round to end would hold every token behind its disk writes. Only a
    // log that reaches kLogPagesAtMost all the same waits.
    if (pages >= kLogPagesToRestart)
    {
        std::unique_lock running(store.CheckpointRunning, std::try_to_lock);
        if (!running.owns_lock())
        {
            if (pages < kLogPagesAtMost)
            {
                std::lock_guard guard(store.CheckpointLock);
                store.RestartDue = true;
                return SQLITE_OK;
            }
            running.lock();
        }
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        std::lock_guard guard(store.CheckpointLock);
        store.RestartDue = false;
        store.CheckpointWanted.notify_one();
    }
    else if (pages >= kLogPagesToCheckpoint)
    {
        std::lock_guard guard(store.CheckpointLock);
        store.CheckpointDue = true;
        store.CheckpointWanted.notify_one();
    }
    return SQLITE_OK;
}

void TSqliteScoreStore::Checkpoint()
{
    std::unique_lock guard(CheckpointLock);
    while (!Closing)
    {
        // Now and then even when little was written, so another process's commits are
        // checkpointed too.
        CheckpointWanted.wait_for(guard, std::chrono::seconds(1),
                                  [this] { return (CheckpointDue && !RestartDue) || Closing; });
        if (Closing)
            return;
        CheckpointDue = false;
        guard.unlock();
        {
            // Busy when another process checkpoints: that one does the work.
            std::lock_guard running(CheckpointRunning);
            sqlite3_wal_checkpoint_v2(CheckpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        guard.lock();
    }
}

TSqliteScoreStore::~TSqliteScoreStore()
{
    // Tokens asked for before are written and their callers told.
    {
        std::lock_guard guard(PendingLock);
        WriterClosing = true;
    }
    TokensPending.notify_one();
    TokenWriter.join();
    // A connection with statements left open would not close.
    for (TStatementPtr* kept :
         {&InsertToken, &FindToken, &UseTokenStatement, &FindState, &InsertState, &DeleteExpired,
          &DeleteOldest, &InsertScore, &InsertReplay, &SelectTop, &SelectReplay, &SelectBans,
          &TakeAllowanceStatement, &DeleteFullBuckets, &CountTokens})
        kept->reset();
    {
        std::lock_guard guard(CheckpointLock);
        Closing = true;
    }
    CheckpointWanted.notify_one();
    Checkpointer.join();
    sqlite3_close(CheckpointDb);
    // The last connection to close checkpoints what is left and removes the log.
    sqlite3_close(Db);
}

// The schema's version is SQLite's user_version. Version 0 is a new file, or one of the first
// servers, which kept names as the game's code-page-1252 bytes; version 1 kept no replays;
// version 2 kept no clients, no bans and its times in milliseconds; version 3 did not keep the
// start states taken; version 4 kept the rate limits in each server's memory; version 5 kept
// every score in one table; version 6 kept tokens in a table with rowids and no count of them.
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
        if (version < 4)
        {
            // Each start of the game's generator is taken once (see StartStateOf); the replays
            // stored before are read for theirs, the first score of a start keeping it.
            Execute("CREATE TABLE start_states (state TEXT PRIMARY KEY, score_id INTEGER NOT NULL)");
            std::vector<std::pair<int64_t, std::string>> replays;
            auto select = Prepare(Db, "SELECT score_id, bytes FROM replays ORDER BY score_id");
            while (sqlite3_step(select.get()) == SQLITE_ROW)
            {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.get(), 1));
                replays.emplace_back(sqlite3_column_int64(select.get(), 0),
                                     std::string(bytes ? bytes : "",
                                                 static_cast<size_t>(sqlite3_column_bytes(select.get(), 1))));
            }
            select.reset();
            auto insert = Prepare(Db, "INSERT OR IGNORE INTO start_states (state, score_id) VALUES (?1, ?2)");
            for (const auto& [id, bytes] : replays)
            {
                const std::string state = StartStateOf(bytes);
                if (state.empty())
                    continue;
                Bind(insert.get(), 1, state);
                sqlite3_bind_int64(insert.get(), 2, id);
                StepToEnd(Db, insert.get());
                sqlite3_reset(insert.get());
            }
            Execute("PRAGMA user_version = 4");
        }
        if (version < 5)
        {
            // A bucket per client and what it asks for; one that has not been touched for a
            // minute is full again, the same as none, and goes at a sweep.
            Execute("CREATE TABLE rate_limits (client TEXT NOT NULL, asked TEXT NOT NULL, "
                    "allowance REAL NOT NULL, at_ms INTEGER NOT NULL, PRIMARY KEY (client, asked)) "
                    "WITHOUT ROWID");
            Execute("CREATE INDEX rate_limits_by_time ON rate_limits (at_ms)");
            Execute("PRAGMA user_version = 5");
        }
        if (version < 6)
        {
            // Runs on today's road stored before had gone into the classic table beside runs on
            // roads of their own: their replays say which day's table they belong to.
            Execute("ALTER TABLE scores ADD COLUMN day INTEGER NOT NULL DEFAULT 0");
            Execute("CREATE INDEX scores_by_day ON scores (day, score DESC, id)");
            std::vector<std::pair<int64_t, int32_t>> daily;
            auto select = Prepare(Db, "SELECT score_id, bytes FROM replays");
            while (sqlite3_step(select.get()) == SQLITE_ROW)
            {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.get(), 1));
                if (const int32_t day = DailyDayOf(std::string(
                        bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select.get(), 1)))))
                    daily.emplace_back(sqlite3_column_int64(select.get(), 0), day);
            }
            select.reset();
            auto update = Prepare(Db, "UPDATE scores SET day = ?1 WHERE id = ?2");
            for (const auto& [id, day] : daily)
            {
                sqlite3_bind_int64(update.get(), 1, day);
                sqlite3_bind_int64(update.get(), 2, id);
                StepToEnd(Db, update.get());
                sqlite3_reset(update.get());
            }
            Execute("PRAGMA user_version = 6");
        }
        if (version < 7)
        {
            // A token is its own key: without rowids a token costs one tree fewer to write, and
            // a commit about a third of the log pages. Their count is kept beside them.
            Execute("CREATE TABLE tokens_by_key (token TEXT PRIMARY KEY, expires INTEGER NOT NULL) WITHOUT "
                    "ROWID");
            Execute("INSERT INTO tokens_by_key (token, expires) SELECT token, expires FROM tokens");
            Execute("DROP TABLE tokens");
            Execute("ALTER TABLE tokens_by_key RENAME TO tokens");
            Execute("CREATE INDEX tokens_by_expiry ON tokens (expires)");
            Execute("CREATE TABLE token_count (n INTEGER NOT NULL)");
            Execute("INSERT INTO token_count (n) SELECT count(*) FROM tokens");
            Execute("PRAGMA user_version = 7");
        }
        Execute("COMMIT");
    }
    catch (...)
    {
        RollBack();
        throw;
    }
}

namespace
{
[[noreturn]] void Fail(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw TStoreUnavailable(std::string("SQLite: ") + sqlite3_errmsg(db));
    throw std::runtime_error(sqlite3_errmsg(db));
}
} // namespace

void TSqliteScoreStore::Execute(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(Db, sql, nullptr, nullptr, &error) != SQLITE_OK)
    {
        sqlite3_free(error);
        Fail(Db);
    }
}

sqlite3_stmt* TSqliteScoreStore::Statement(TStatementPtr& kept, const char* sql)
{
    if (!kept)
        kept = Prepare(Db, sql);
    sqlite3_reset(kept.get());
    sqlite3_clear_bindings(kept.get());
    return kept.get();
}

void TSqliteScoreStore::RollBack() noexcept
{
    // Nothing to do when a failed statement has already ended the transaction.
    sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// A transaction costs the file's locks, its pages written to the log and now and then a
// checkpoint, whatever it holds; a token costs an insert into two small indexes. So one thread
// writes every token asked for while it wrote the last ones in one transaction: the more version
// requests come at once, the more each transaction holds.
void TSqliteScoreStore::AddTokenSoon(TTokenAsk ask, std::function<void(const TTokenAdded&)> done)
{
    {
        std::lock_guard guard(PendingLock);
        if (!WriterClosing && Pending.size() < kMaxPendingTokens)
        {
            Pending.push_back({std::move(ask), std::move(done)});
            // The writer is woken by the first of a batch; the others join while it writes.
            if (Pending.size() == 1)
                TokensPending.notify_one();
            return;
        }
    }
    done({TTokenAdded::Unavailable, "SQLite: too many tokens waiting to be written"});
}

void TSqliteScoreStore::AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs)
{
    std::promise<TTokenAdded> written;
    std::future<TTokenAdded> added = written.get_future();
    AddTokenSoon({token, expiresMs, nowMs, {}, 0},
                 [&written](const TTokenAdded& result) { written.set_value(result); });
    const TTokenAdded result = added.get();
    if (result.What == TTokenAdded::Unavailable)
        throw TStoreUnavailable(result.Reason);
    if (result.What == TTokenAdded::Failed)
        throw std::runtime_error(result.Reason);
}

void TSqliteScoreStore::WriteTokens()
{
    std::vector<TPendingToken> batch;
    std::unique_lock guard(PendingLock);
    while (true)
    {
        TokensPending.wait(guard, [this] { return !Pending.empty() || WriterClosing; });
        if (Pending.empty())
            return;
        batch.swap(Pending);
        guard.unlock();
        const std::vector<TTokenAdded> added = WriteBatch(batch);
        for (size_t i = 0; i < batch.size(); ++i)
            batch[i].Done(added[i]);
        batch.clear();
        guard.lock();
    }
}

std::vector<TTokenAdded> TSqliteScoreStore::WriteBatch(const std::vector<TPendingToken>& batch)
{
    std::vector<TTokenAdded> added(batch.size());
    std::lock_guard guard(Lock);
    const int64_t insertsBefore = InsertsSinceSweep;
    try
    {
        Execute("BEGIN IMMEDIATE");
        sqlite3_stmt* insert = Statement(InsertToken, "INSERT INTO tokens (token, expires) VALUES (?1, ?2)");
        int64_t nowMs = 0;
        int64_t stored = 0;
        for (size_t i = 0; i < batch.size(); ++i)
        {
            const TTokenAsk& ask = batch[i].Ask;
            nowMs = std::max(nowMs, ask.NowMs);
            if (ask.PerMinute > 0 && !SpendAllowance(ask.Client, "tokens", ask.PerMinute, ask.NowMs))
            {
                added[i].What = TTokenAdded::NoAllowance;
                continue;
            }
            sqlite3_reset(insert);
            Bind(insert, 1, ask.Token);
            sqlite3_bind_int64(insert, 2, ask.ExpiresMs);
            if (sqlite3_step(insert) == SQLITE_DONE)
            {
                ++stored;
                continue;
            }
            const int code = sqlite3_errcode(Db);
            std::string reason = std::string("SQLite: ") + sqlite3_errmsg(Db);
            sqlite3_reset(insert);
            // A token already there (never made twice, but sent twice) is that caller's failure
            // alone: SQLite undid only its statement.
            if (code == SQLITE_CONSTRAINT)
                added[i] = {TTokenAdded::Failed, std::move(reason)};
            else if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                throw TStoreUnavailable(reason);
            else
                throw std::runtime_error(reason);
        }
        sqlite3_reset(insert);
        InsertsSinceSweep += stored;
        const int64_t tokens = Counted(stored);
        if (InsertsSinceSweep >= kSweepEvery || tokens > MaxTokens)
            SweepTokens(nowMs, tokens);
        Execute("COMMIT");
    }
    catch (const std::exception& e)
    {
        RollBack();
        InsertsSinceSweep = insertsBefore;
        const bool unavailable = dynamic_cast<const TStoreUnavailable*>(&e) != nullptr;
        for (TTokenAdded& each : added)
            each = {unavailable ? TTokenAdded::Unavailable : TTokenAdded::Failed, e.what()};
    }
    return added;
}

int64_t TSqliteScoreStore::Counted(int64_t added)
{
    sqlite3_stmt* count = Statement(CountTokens, "UPDATE token_count SET n = n + ?1 RETURNING n");
    sqlite3_bind_int64(count, 1, added);
    if (sqlite3_step(count) != SQLITE_ROW)
        Fail(Db);
    const int64_t tokens = sqlite3_column_int64(count, 0);
    StepToEnd(Db, count);
    sqlite3_reset(count);
    return tokens;
}

// Both deletes go by the expiry index: the expired ones from its start, and when more than the
// cap wait, a batch of the oldest, so the table stays near the cap without a scan.
void TSqliteScoreStore::SweepTokens(int64_t nowMs, int64_t tokens)
{
    InsertsSinceSweep = 0;
    sqlite3_stmt* expired = Statement(DeleteExpired, "DELETE FROM tokens WHERE expires <= ?1");
    sqlite3_bind_int64(expired, 1, nowMs);
    StepToEnd(Db, expired);
    sqlite3_reset(expired);
    int64_t deleted = sqlite3_changes(Db);
    if (tokens - deleted > MaxTokens)
    {
        sqlite3_stmt* oldest = Statement(
            DeleteOldest,
            "DELETE FROM tokens WHERE token IN (SELECT token FROM tokens ORDER BY expires LIMIT ?1)");
        sqlite3_bind_int64(oldest, 1, tokens - deleted - MaxTokens + kSweepEvery);
        StepToEnd(Db, oldest);
        sqlite3_reset(oldest);
        deleted += sqlite3_changes(Db);
    }
    if (deleted > 0)
        Counted(-deleted);
}

bool TSqliteScoreStore::UseToken(const std::string& token, int64_t nowMs)
{
    std::lock_guard guard(Lock);
    Execute("BEGIN IMMEDIATE");
    try
    {
        sqlite3_stmt* use =
            Statement(UseTokenStatement, "DELETE FROM tokens WHERE token = ?1 AND expires > ?2");
        Bind(use, 1, token);
        sqlite3_bind_int64(use, 2, nowMs);
        StepToEnd(Db, use);
        sqlite3_reset(use);
        const bool used = sqlite3_changes(Db) == 1;
        if (used)
            Counted(-1);
        Execute("COMMIT");
        return used;
    }
    catch (...)
    {
        RollBack();
        throw;
    }
}

bool TSqliteScoreStore::StartStateTaken(const std::string& state)
{
    std::lock_guard guard(Lock);
    sqlite3_stmt* find = Statement(FindState, "SELECT 1 FROM start_states WHERE state = ?1");
    Bind(find, 1, state);
    const int result = sqlite3_step(find);
    sqlite3_reset(find);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        Fail(Db);
    return result == SQLITE_ROW;
}

std::optional<int64_t> TSqliteScoreStore::AddScore(int64_t nowMs, const TStoredScore& score)
{
    std::lock_guard guard(Lock);
    Execute("BEGIN IMMEDIATE");
    try
    {
        sqlite3_stmt* insert =
            Statement(InsertScore,
                      "INSERT INTO scores (name, score, add_text, created, client, day) VALUES (?1, ?2, ?3, "
                      "strftime('%Y-%m-%dT%H:%M:%fZ', ?4 / 1000.0, 'unixepoch'), ?5, ?6)");
        Bind(insert, 1, score.Name);
        sqlite3_bind_int64(insert, 2, score.Score);
        Bind(insert, 3, score.AddText);
        sqlite3_bind_int64(insert, 4, nowMs);
        Bind(insert, 5, score.Client);
        sqlite3_bind_int64(insert, 6, score.Day);
        StepToEnd(Db, insert);
        sqlite3_reset(insert);
        const int64_t id = sqlite3_last_insert_rowid(Db);
        if (!score.Replay.empty())
        {
            sqlite3_stmt* replay =
                Statement(InsertReplay, "INSERT INTO replays (score_id, bytes) VALUES (?1, ?2)");
            sqlite3_bind_int64(replay, 1, id);
            sqlite3_bind_blob(replay, 2, score.Replay.data(), static_cast<int>(score.Replay.size()),
                              SQLITE_TRANSIENT);
            StepToEnd(Db, replay);
            sqlite3_reset(replay);
        }
        if (!score.StartState.empty())
        {
            sqlite3_stmt* state = Statement(
                InsertState, "INSERT OR IGNORE INTO start_states (state, score_id) VALUES (?1, ?2)");
            Bind(state, 1, score.StartState);
            sqlite3_bind_int64(state, 2, id);
            StepToEnd(Db, state);
            sqlite3_reset(state);
            // Another submission of the same start was stored first: this one is not.
            if (sqlite3_changes(Db) != 1)
            {
                RollBack();
                return std::nullopt;
            }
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
    sqlite3_stmt* select = Statement(FindToken, "SELECT 1 FROM tokens WHERE token = ?1 AND expires > ?2");
    Bind(select, 1, token);
    sqlite3_bind_int64(select, 2, nowMs);
    const int result = sqlite3_step(select);
    sqlite3_reset(select);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        Fail(Db);
    return result == SQLITE_ROW;
}

std::vector<std::string> TSqliteScoreStore::BannedClients()
{
    std::lock_guard guard(Lock);
    TStatementPtr select(Statement(SelectBans, "SELECT address FROM bans"), &ResetOnly);
    std::vector<std::string> clients;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(select.get())) == SQLITE_ROW)
        clients.push_back(ColumnText(select.get(), 0));
    if (result != SQLITE_DONE)
        Fail(Db);
    return clients;
}

namespace
{
// Buckets untouched this long are full whatever the allowance, so none is kept.
constexpr int64_t kFullBucketMs = 60000;
constexpr int64_t kBucketSweepEvery = 512;
} // namespace

// One statement, in the file's write lock: of two servers spending a client's last one at the
// same moment, one finds it spent. A refusal writes nothing; the refill it would have added is
// added at the next spending all the same.
bool TSqliteScoreStore::TakeAllowance(const std::string& client, std::string_view asked, int perMinute,
                                      int64_t nowMs)
{
    std::lock_guard guard(Lock);
    return SpendAllowance(client, asked, perMinute, nowMs);
}

bool TSqliteScoreStore::SpendAllowance(const std::string& client, std::string_view asked, int perMinute,
                                       int64_t nowMs)
{
    sqlite3_stmt* take = Statement(
        TakeAllowanceStatement,
        "INSERT INTO rate_limits (client, asked, allowance, at_ms) VALUES (?1, ?2, ?3 - 1.0, ?4) "
        "ON CONFLICT (client, asked) DO UPDATE SET "
        "allowance = min(?3, allowance + max(?4 - at_ms, 0) * ?3 / 60000.0) - 1.0, at_ms = max(at_ms, ?4) "
        "WHERE min(?3, allowance + max(?4 - at_ms, 0) * ?3 / 60000.0) >= 1.0");
    Bind(take, 1, client);
    sqlite3_bind_text(take, 2, asked.data(), static_cast<int>(asked.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(take, 3, perMinute);
    sqlite3_bind_int64(take, 4, nowMs);
    StepToEnd(Db, take);
    sqlite3_reset(take);
    const bool taken = sqlite3_changes(Db) == 1;
    if (++TakesSinceSweep >= kBucketSweepEvery)
    {
        TakesSinceSweep = 0;
        sqlite3_stmt* sweep = Statement(DeleteFullBuckets, "DELETE FROM rate_limits WHERE at_ms <= ?1");
        sqlite3_bind_int64(sweep, 1, nowMs - kFullBucketMs);
        StepToEnd(Db, sweep);
        sqlite3_reset(sweep);
    }
    return taken;
}

std::vector<TStoredScore> TSqliteScoreStore::TopScores(int count)
{
    return Top(0, count);
}

std::vector<TStoredScore> TSqliteScoreStore::TopScoresOfDay(int32_t day, int count)
{
    return Top(day, count);
}

std::vector<TStoredScore> TSqliteScoreStore::Top(int32_t day, int count)
{
    std::lock_guard guard(Lock);
    TStatementPtr select(Statement(SelectTop, "SELECT name, score, add_text, id, id IN (SELECT score_id FROM "
                                              "replays) FROM scores WHERE day = ?2 ORDER BY score DESC, id "
                                              "LIMIT ?1"),
                         &ResetOnly);
    sqlite3_bind_int(select.get(), 1, count);
    sqlite3_bind_int64(select.get(), 2, day);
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
        score.Day = day;
    }
    if (result != SQLITE_DONE)
        Fail(Db);
    return scores;
}

std::optional<std::string> TSqliteScoreStore::ReplayOf(int64_t scoreId)
{
    std::lock_guard guard(Lock);
    TStatementPtr select(Statement(SelectReplay, "SELECT bytes FROM replays WHERE score_id = ?1"),
                         &ResetOnly);
    sqlite3_bind_int64(select.get(), 1, scoreId);
    const int result = sqlite3_step(select.get());
    if (result == SQLITE_DONE)
        return std::nullopt;
    if (result != SQLITE_ROW)
        Fail(Db);
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.get(), 0));
    return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select.get(), 0)));
}

void TScoreStore::AddTokenSoon(TTokenAsk ask, std::function<void(const TTokenAdded&)> done)
{
    TTokenAdded added;
    try
    {
        if (ask.PerMinute > 0 && !TakeAllowance(ask.Client, "tokens", ask.PerMinute, ask.NowMs))
            added.What = TTokenAdded::NoAllowance;
        else
            AddToken(ask.Token, ask.ExpiresMs, ask.NowMs);
    }
    catch (const TStoreUnavailable& e)
    {
        added = {TTokenAdded::Unavailable, e.what()};
    }
    catch (const std::exception& e)
    {
        added = {TTokenAdded::Failed, e.what()};
    }
    done(added);
}

std::string StartStateOf(const std::string& replayBytes)
{
    TReplay replay;
    std::string error;
    if (!DecodeReplay(replayBytes, replay, error))
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (const uint32_t word : replay.RandomState)
        for (int shift = 28; shift >= 0; shift -= 4)
            text += kHex[(word >> shift) & 15];
    return text;
}

int32_t DailyDayOf(const std::string& replayBytes)
{
    TReplay replay;
    std::string error;
    if (!DecodeReplay(replayBytes, replay, error) || replay.PlayMode != TPlayMode::Daily)
        return 0;
    // The decoder bounds the day far below what an int32_t holds.
    return static_cast<int32_t>(replay.Day);
}

std::unique_ptr<TScoreStore> OpenScoreStore(const std::string& where, int64_t maxTokens)
{
    if (IsPostgresUri(where))
        return OpenPostgresScoreStore(where, maxTokens);
    return std::make_unique<TSqliteScoreStore>(where, maxTokens);
}
