/*
 * Lets an operator list, inspect, delete and recheck stored scores, and ban client addresses, from
 * the command line. RunAdmin splits the arguments, has OpenScoreStore bring the tables up to date,
 * and then works through the TAdminStore interface, whose SQLite and PostgreSQL implementations
 * have to answer alike. Each of them fills TAdminScore from a fixed column list, so its Columns
 * and Read must change together. A database error travels as an exception up to RunAdmin, which
 * prints it and returns 1; a misused command line returns 2.
 */
#include "server/Admin.h"

#include "server/PostgresStore.h"
#include "server/ReplayCheckMain.h"
#include "server/ReplayVerifier.h"
#include "server/ScoreStore.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// One score as the operator sees it.
struct TAdminScore
{
    int64_t Id = 0;
    std::string Created; // UTC, ISO 8601
    std::string Name;
    int64_t Score = 0;
    // Shown by the show command alone; the list table leaves it out.
    std::string AddText;
    std::string Client;
    // -1: no replay.
    int64_t ReplayBytes = -1;
};

// Conditions of the list command; those that are set must all hold for a score to be listed.
struct TListFilter
{
    std::string Day; // YYYY-MM-DD, UTC; empty: any
    // Unset means any name. An empty name that is set is a real condition and matches scores
    // stored with an empty name.
    std::optional<std::string> Name;
    // Reaches both databases as the LIMIT of a newest-first query, so a small value keeps the
    // latest scores. RunAdmin accepts only values above 0.
    int64_t Limit = 100;
};

// The operator's statements on one store. Each is a transaction of its own, so servers using the
// store at the same time see a score and its replay go together.
class TAdminStore
{
public:
    // Virtual because RunAdmin destroys the chosen store through a pointer to this base; the
    // derived destructors close the connection.
    virtual ~TAdminStore() = default;
    virtual std::vector<TAdminScore> List(const TListFilter& filter) = 0;
    // Nothing when no score has the id. That is an ordinary answer; a database error throws
    // instead.
    virtual std::optional<TAdminScore> Find(int64_t id) = 0;
    // Nothing when no replay row exists for the id. A replay of zero bytes comes back as an empty
    // string, so test the optional and not the length.
    virtual std::optional<std::string> Replay(int64_t id) = 0;
    // All ids with a replay, oldest first.
    virtual std::vector<int64_t> IdsWithReplays() = 0;
    // True when a score row was removed, whether or not it had a replay.
    virtual bool Delete(int64_t id) = 0;
    // True when the address was newly added. Banning it again changes nothing, keeps the time of
    // the first ban and gives false.
    virtual bool Ban(const std::string& address) = 0;
    // True when a ban was removed. The address must be spelled exactly as Ban stored it, so
    // callers pass both through ClientAddress.
    virtual bool Unban(const std::string& address) = 0;
    // Address and time of each ban.
    virtual std::vector<std::pair<std::string, std::string>> Bans() = 0;
};

// ---- SQLite ----

class TSqliteAdmin final : public TAdminStore
{
public:
    explicit TSqliteAdmin(const std::string& path)
    {
        // Without the create flag a missing file is an error here and does not become a new, empty
        // database.
        if (sqlite3_open_v2(path.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        {
            // SQLite usually hands out a handle even when opening fails, and the handle carries
            // the reason. It is null only when no memory was left for it. The text is copied
            // before the close below frees it.
            const std::string reason = Db ? sqlite3_errmsg(Db) : "out of memory";
            // The destructor does not run for a constructor that throws, so the handle is closed
            // by hand. Closing a null handle does nothing.
            sqlite3_close(Db);
            throw std::runtime_error("cannot open " + path + ": " + reason);
        }
        // The servers hold their write locks for one statement or one score at a time.
        sqlite3_busy_timeout(Db, 10000);
    }
    ~TSqliteAdmin() override { sqlite3_close(Db); }
    TSqliteAdmin(const TSqliteAdmin&) = delete;
    TSqliteAdmin& operator=(const TSqliteAdmin&) = delete;

    std::vector<TAdminScore> List(const TListFilter& filter) override
    {
        // Numbered parameters let ?1 and ?2 stand twice in the text and be bound once. The first
        // ten characters of the ISO time are the day, which is compared as text.
        TStatement select(Db, "SELECT " + Columns() +
                                  " FROM scores WHERE (?1 = '' OR substr(created, 1, 10) = ?1) "
                                  "AND (?2 IS NULL OR name = ?2) ORDER BY id DESC LIMIT ?3");
        select.Text(1, filter.Day);
        // A parameter left unbound is NULL in SQLite, and that makes "?2 IS NULL" true and
        // switches the name condition off.
        if (filter.Name)
            select.Text(2, *filter.Name);
        sqlite3_bind_int64(select.S, 3, filter.Limit);
        std::vector<TAdminScore> scores;
        while (select.Row())
            scores.push_back(Read(select.S));
        return scores;
    }

    std::optional<TAdminScore> Find(int64_t id) override
    {
        TStatement select(Db, "SELECT " + Columns() + " FROM scores WHERE id = ?1");
        sqlite3_bind_int64(select.S, 1, id);
        if (!select.Row())
            return std::nullopt;
        return Read(select.S);
    }

    std::optional<std::string> Replay(int64_t id) override
    {
        TStatement select(Db, "SELECT bytes FROM replays WHERE score_id = ?1");
        sqlite3_bind_int64(select.S, 1, id);
        if (!select.Row())
            return std::nullopt;
        // SQLite gives a null pointer for a blob of zero bytes, hence the fallback below. The
        // length is passed along because a replay may contain zero bytes, at which a plain C
        // string would end.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.S, 0));
        return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select.S, 0)));
    }

    std::vector<int64_t> IdsWithReplays() override
    {
        TStatement select(Db, "SELECT score_id FROM replays ORDER BY score_id");
        std::vector<int64_t> ids;
        while (select.Row())
            ids.push_back(sqlite3_column_int64(select.S, 0));
        return ids;
    }

    bool Delete(int64_t id) override
    {
        // IMMEDIATE takes the write lock now, waiting up to the busy timeout, so the transaction
        // does not start as a reader and fail later when it wants to write. It stands before the
        // try because there is nothing to roll back if it fails.
        Execute("BEGIN IMMEDIATE");
        try
        {
            // The replay first: it refers to the score.
            TStatement replay(Db, "DELETE FROM replays WHERE score_id = ?1");
            sqlite3_bind_int64(replay.S, 1, id);
            replay.Done();
            TStatement score(Db, "DELETE FROM scores WHERE id = ?1");
            sqlite3_bind_int64(score.S, 1, id);
            score.Done();
            // Counts the rows of the latest finished DELETE, the one on scores, so it must be read
            // before another statement changes rows. The id removes one row or none.
            const bool found = sqlite3_changes(Db) == 1;
            Execute("COMMIT");
            return found;
        }
        catch (...)
        {
            // Runs sqlite3_exec directly and ignores its result: Execute could throw here and hide
            // the error that is being passed on.
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    bool Ban(const std::string& address) override
    {
        TStatement insert(
            Db, "INSERT INTO bans (address, created) VALUES (?1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')) "
                "ON CONFLICT (address) DO NOTHING");
        insert.Text(1, address);
        insert.Done();
        // When the conflict clause skipped the insert the count is 0, which tells a repeated ban
        // from a new one.
        return sqlite3_changes(Db) == 1;
    }

    bool Unban(const std::string& address) override
    {
        TStatement remove(Db, "DELETE FROM bans WHERE address = ?1");
        remove.Text(1, address);
        remove.Done();
        return sqlite3_changes(Db) == 1;
    }

    std::vector<std::pair<std::string, std::string>> Bans() override
    {
        TStatement select(Db, "SELECT address, created FROM bans ORDER BY created, address");
        std::vector<std::pair<std::string, std::string>> bans;
        while (select.Row())
            bans.emplace_back(Text(select.S, 0), Text(select.S, 1));
        return bans;
    }

private:
    // One prepared statement, finalized when it leaves scope, also when a step throws. It must not
    // outlive the connection; here each one is a local of a TSqliteAdmin method.
    struct TStatement
    {
        TStatement(sqlite3* db, const std::string& sql) : Db(db)
        {
            // If preparing fails, S stays null and the destructor does not run, so nothing is left
            // to finalize.
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &S, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
        }
        ~TStatement() { sqlite3_finalize(S); }
        TStatement(const TStatement&) = delete;
        TStatement& operator=(const TStatement&) = delete;
        void Text(int index, const std::string& text)
        {
            // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may end
            // before the statement is stepped.
            sqlite3_bind_text(S, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        // Moves to the next row: true when there is one to read, false at the end. Anything else,
        // such as a lock still held after the busy timeout, throws, so an error cannot pass for
        // the end of the list.
        bool Row()
        {
            const int result = sqlite3_step(S);
            if (result != SQLITE_ROW && result != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(Db));
            return result == SQLITE_ROW;
        }
        // For statements that return no rows: a single step carries them out. A returned row would
        // count as an error here.
        void Done()
        {
            if (sqlite3_step(S) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(Db));
        }
        sqlite3* Db;
        sqlite3_stmt* S = nullptr;
    };

    // The order is the contract with Read, which fetches by position 0 to 6. The last column is
    // NULL for a score without a replay and 0 for a replay of no bytes.
    static std::string Columns()
    {
        return "id, created, name, score, add_text, client, "
               "(SELECT length(bytes) FROM replays WHERE score_id = scores.id)";
    }
    // A NULL column becomes an empty string. The text is fetched before its length, since fetching
    // may convert the value and so change the byte count.
    static std::string Text(sqlite3_stmt* s, int column)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
    }
    static TAdminScore Read(sqlite3_stmt* s)
    {
        TAdminScore score;
        score.Id = sqlite3_column_int64(s, 0);
        score.Created = Text(s, 1);
        score.Name = Text(s, 2);
        score.Score = sqlite3_column_int64(s, 3);
        score.AddText = Text(s, 4);
        score.Client = Text(s, 5);
        // The type is tested first because SQLite reads NULL as the integer 0, which would turn
        // "no replay" into a replay of 0 bytes.
        score.ReplayBytes = sqlite3_column_type(s, 6) == SQLITE_NULL ? -1 : sqlite3_column_int64(s, 6);
        return score;
    }
    void Execute(const char* sql)
    {
        if (sqlite3_exec(Db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(Db));
    }

    sqlite3* Db = nullptr;
};

// ---- PostgreSQL ----

class TPostgresAdmin final : public TAdminStore
{
public:
    explicit TPostgresAdmin(const std::string& uri) : Db(PQconnectdb(uri.c_str()))
    {
        if (PQstatus(Db) != CONNECTION_OK)
        {
            // Copied before PQfinish, which frees the connection along with its message. PQfinish
            // is needed even after a failed connect, and the destructor will not run once this
            // constructor throws.
            const std::string reason = PQerrorMessage(Db);
            PQfinish(Db);
            throw std::runtime_error("cannot connect to PostgreSQL: " + reason);
        }
        // Names and texts then travel as UTF-8 whatever encoding the operator's environment or the
        // database uses.
        PQsetClientEncoding(Db, "UTF8");
        // By default libpq prints server notices to stderr; this empty handler keeps them out of
        // the command's output.
        PQsetNoticeProcessor(
            Db, [](void*, const char*) {}, nullptr);
    }
    ~TPostgresAdmin() override { PQfinish(Db); }
    TPostgresAdmin(const TPostgresAdmin&) = delete;
    TPostgresAdmin& operator=(const TPostgresAdmin&) = delete;

    std::vector<TAdminScore> List(const TListFilter& filter) override
    {
        // The cast on $2 is needed: "IS NULL" alone tells the server nothing about the parameter's
        // type. An unset name is sent as NULL and drops the condition. The day is taken in UTC,
        // whatever time zone the session has.
        const TResult result =
            Run("SELECT " + Columns() +
                    " FROM scores WHERE ($1 = '' OR to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD') = $1) "
                    "AND ($2::text IS NULL OR name = $2) ORDER BY id DESC LIMIT $3",
                {filter.Day, filter.Name, std::to_string(filter.Limit)});
        std::vector<TAdminScore> scores;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            scores.push_back(Read(result.get(), row));
        return scores;
    }

    std::optional<TAdminScore> Find(int64_t id) override
    {
        const TResult result =
            Run("SELECT " + Columns() + " FROM scores WHERE id = $1", {std::to_string(id)});
        if (PQntuples(result.get()) != 1)
            return std::nullopt;
        return Read(result.get(), 0);
    }

    std::optional<std::string> Replay(int64_t id) override
    {
        // Binary results, so the bytes come as they are.
        const std::string idText = std::to_string(id);
        const char* values[] = {idText.c_str()};
        // The final 1 asks for binary results. Run asks for text, in which a bytea arrives
        // escaped, so this query goes to libpq directly and calls Check itself.
        const TResult result(PQexecParams(Db, "SELECT bytes FROM replays WHERE score_id = $1", 1, nullptr,
                                          values, nullptr, nullptr, 1),
                             &PQclear);
        Check(result.get());
        if (PQntuples(result.get()) != 1)
            return std::nullopt;
        // The length comes from libpq because binary data may hold zero bytes.
        return std::string(PQgetvalue(result.get(), 0, 0),
                           static_cast<size_t>(PQgetlength(result.get(), 0, 0)));
    }

    std::vector<int64_t> IdsWithReplays() override
    {
        const TResult result = Run("SELECT score_id FROM replays ORDER BY score_id", {});
        std::vector<int64_t> ids;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            ids.push_back(std::stoll(PQgetvalue(result.get(), row, 0)));
        return ids;
    }

    bool Delete(int64_t id) override
    {
        // One statement, so the replay and its score go in one transaction.
        const TResult result = Run("WITH replay AS (DELETE FROM replays WHERE score_id = $1) "
                                   "DELETE FROM scores WHERE id = $1",
                                   {std::to_string(id)});
        // The count is that of the outer DELETE on scores; rows removed from replays do not enter
        // it. It is "1" for a score that existed and "0" otherwise.
        return std::string(PQcmdTuples(result.get())) == "1";
    }

    bool Ban(const std::string& address) override
    {
        const TResult result =
            Run("INSERT INTO bans (address, created) VALUES ($1, now()) ON CONFLICT (address) DO NOTHING",
                {address});
        return std::string(PQcmdTuples(result.get())) == "1";
    }

    bool Unban(const std::string& address) override
    {
        const TResult result = Run("DELETE FROM bans WHERE address = $1", {address});
        return std::string(PQcmdTuples(result.get())) == "1";
    }

    std::vector<std::pair<std::string, std::string>> Bans() override
    {
        // Sorting uses the stored time and not its printed form, so bans within the same
        // millisecond still come in order.
        const TResult result =
            Run("SELECT address, " + Time("created") + " FROM bans ORDER BY created, address", {});
        std::vector<std::pair<std::string, std::string>> bans;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            bans.emplace_back(PQgetvalue(result.get(), row, 0), PQgetvalue(result.get(), row, 1));
        return bans;
    }

private:
    using TResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

    // Accepts a finished command or a set of rows and throws for the rest, including the null
    // result libpq returns when it runs out of memory. Call it right after the query: the message
    // belongs to the connection and the next operation replaces it.
    void Check(PGresult* result)
    {
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(Db));
    }
    // Runs one statement with text parameters and text results, which is why numbers go in through
    // to_string and come out through stoll. An empty optional becomes SQL NULL.
    TResult Run(const std::string& sql, std::initializer_list<std::optional<std::string>> params)
    {
        // These pointers lead into the strings of params, which live until the caller's whole
        // expression ends, and so outlast the query.
        std::vector<const char*> values;
        for (const auto& param : params)
            values.push_back(param ? param->c_str() : nullptr);
        // The result is owned before it is checked, so PQclear frees it even when Check throws.
        TResult result(PQexecParams(Db, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0),
                       &PQclear);
        Check(result.get());
        return result;
    }
    // Builds the SQL that prints a time in UTC with milliseconds, the same form the SQLite bans
    // are stored in, so both stores look alike to the operator.
    static std::string Time(const std::string& column)
    {
        return "to_char(" + column + " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
    }
    static std::string Columns()
    {
        return "id, " + Time("created") +
               ", name, score, add_text, client, (SELECT length(bytes) FROM replays WHERE score_id = "
               "scores.id)";
    }
    static TAdminScore Read(PGresult* result, int row)
    {
        TAdminScore score;
        score.Id = std::stoll(PQgetvalue(result, row, 0));
        score.Created = PQgetvalue(result, row, 1);
        score.Name = PQgetvalue(result, row, 2);
        score.Score = std::stoll(PQgetvalue(result, row, 3));
        score.AddText = PQgetvalue(result, row, 4);
        score.Client = PQgetvalue(result, row, 5);
        // libpq gives an empty string for NULL, which stoll would reject with an exception, so
        // NULL is asked for first.
        score.ReplayBytes = PQgetisnull(result, row, 6) ? -1 : std::stoll(PQgetvalue(result, row, 6));
        return score;
    }

    PGconn* Db;
};

// ---- The commands ----

int Usage(const char* problem)
{
    std::fprintf(stderr,
                 "dravelo-scored admin: %s\n"
                 "usage: dravelo-scored admin [--db FILE|URI] [--root DIR] COMMAND\n"
                 "  list [--day YYYY-MM-DD] [--name NAME] [--limit K]\n"
                 "  show ID\n"
                 "  delete ID...\n"
                 "  ban ADDRESS | unban ADDRESS | bans\n"
                 "  recheck [ID...]\n",
                 problem);
    // The value is the exit code for a misread command line, apart from the 1 of a command that
    // ran and failed, so callers can return Usage directly.
    return 2;
}

// Accepts plain digits only: no sign, blank or fraction. At most 18 digits are allowed because
// 999999999999999999 still fits in 64 bits while some 19-digit numbers do not, so stoll cannot
// overflow. Leading zeros are harmless: "007" gives 7. The --limit option is read with it too.
std::optional<int64_t> ParseId(const std::string& text)
{
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    return std::stoll(text);
}

// The address as the server counts clients: an IPv4 address, or an IPv6 client's /64 network
// (given as any address in it, with or without "/64"). Nothing when it is none of these.
std::optional<std::string> ClientAddress(std::string text)
{
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
    {
        // Written back from the binary form, so the stored text has one spelling and a later unban
        // finds it by plain comparison.
        char out[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &v4, out, sizeof out);
        return std::string(out);
    }
    // Reached only when the text was no IPv4 address. An IPv4 address followed by "/64" loses the
    // suffix here but is then refused, as it does not parse as IPv6.
    if (text.ends_with("/64"))
        text.resize(text.size() - 3);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return text;
    // An IPv6 address has 16 bytes and a /64 network is the first 8. Clearing bytes 8 to 15 gives
    // two addresses of one network the same text, so a ban made with one can be lifted with the
    // other.
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, out, sizeof out);
    return std::string(out) + "/64";
}

// Replaces control characters by '?' so that a player's text cannot break the output: a tab in a
// name would shift the columns of list, and an escape could steer the terminal. "A", tab, "B"
// becomes "A?B".
std::string Printable(const std::string& text)
{
    std::string out;
    // Unsigned matters: UTF-8 bytes from 0x80 up would be negative in a signed char, fall below
    // 0x20 and be replaced.
    for (const unsigned char c : text)
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    return out;
}

// Follows the link Linux keeps to the running program, so the result does not depend on argv[0] or
// the working directory. Empty when the link cannot be read.
std::string ExecutablePath()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

// Verifies each stored replay against the score stored with it. Nothing in the store is changed;
// the result is the printed lines and the exit code.
int Recheck(TAdminStore& store, const std::vector<int64_t>& asked, const std::string& root)
{
    const TReplayVerifier verifier = ChildProcessVerifier(ExecutablePath(), root, 300);
    // Verify wants a flag that can ask it to stop. Here it stays false, so each check runs to its
    // own end.
    const std::atomic<bool> stopping{false};
    // No ids means every score that has a replay. Named ids are taken as given, so one without a
    // replay is reported and counted as failed.
    const std::vector<int64_t> ids = asked.empty() ? store.IdsWithReplays() : asked;
    int failed = 0;
    for (const int64_t id : ids)
    {
        const std::optional<TAdminScore> score = store.Find(id);
        const std::optional<std::string> replay = score ? store.Replay(id) : std::nullopt;
        if (!score)
            std::printf("%lld no such score\n", static_cast<long long>(id)), ++failed;
        else if (!replay)
            std::printf("%lld has no replay\n", static_cast<long long>(id)), ++failed;
        else if (const TReplayVerdict verdict = verifier.Verify(*replay, score->Score, stopping); verdict.Ok)
            std::printf("%lld verifies\n", static_cast<long long>(id));
        else
            std::printf("%lld does not verify: %s\n", static_cast<long long>(id), verdict.Reason.c_str()),
                ++failed;
        // Shows each result as soon as it is known, even when the output goes to a pipe or file,
        // where it would otherwise wait in the buffer.
        std::fflush(stdout);
    }
    // Missing scores and missing replays count as not verified. With three ids, one verifying, one
    // without a replay and one refused, this prints "3 rechecked, 2 not verified" and the result
    // is 1.
    std::printf("%zu rechecked, %d not verified\n", ids.size(), failed);
    return failed == 0 ? 0 : 1;
}
} // namespace

int RunAdmin(int argc, char** argv)
{
    std::string where = "scores.db";
    std::string root = DefaultGameRoot();
    std::vector<std::string> args;
    // Starts at 2, after the program's name and the word admin.
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Options are taken only before the command: once args holds something, "--db" is an
        // operand like any other, so a list can search for the name "--db". An option in last
        // place without its value lands in args and is treated as the command.
        if ((arg == "--db" || arg == "--root") && i + 1 < argc && args.empty())
            (arg == "--db" ? where : root) = argv[++i];
        else
            args.push_back(arg);
    }
    if (args.empty())
        return Usage("no command");
    const std::string command = args[0];
    const std::vector<std::string> operands(args.begin() + 1, args.end());

    try
    {
        // Opening the store as a server does brings its schema up to date (under the same lock the
        // servers take) or refuses one newer than this build's.
        OpenScoreStore(where);
        // The two branches make different pointer types, so the first is converted to the base
        // pointer to give the expression a single type.
        const std::unique_ptr<TAdminStore> store =
            IsPostgresUri(where) ? std::unique_ptr<TAdminStore>(std::make_unique<TPostgresAdmin>(where))
                                 : std::make_unique<TSqliteAdmin>(where);
        if (command == "list")
        {
            TListFilter filter;
            // Options come in pairs of name and value, hence the step of 2. A repeated option
            // replaces the earlier value.
            for (size_t i = 0; i < operands.size(); i += 2)
            {
                if (i + 1 >= operands.size())
                    return Usage("list: an option without its value");
                const std::string& value = operands[i + 1];
                // A value that does not fit its option, such as "--limit 0" or a day of the wrong
                // shape, fails every branch and ends in the usage message.
                if (operands[i] == "--day" && value.size() == 10 && value[4] == '-' && value[7] == '-')
                    filter.Day = value;
                else if (operands[i] == "--name")
                    filter.Name = value;
                else if (const auto limit = ParseId(value); operands[i] == "--limit" && limit && *limit > 0)
                    filter.Limit = *limit;
                else
                    return Usage(("list: cannot read " + operands[i] + " " + value).c_str());
            }
            std::printf("id\tcreated\tscore\tname\tclient\treplay\n");
            for (const TAdminScore& s : store->List(filter))
                std::printf("%lld\t%s\t%lld\t%s\t%s\t%s\n", static_cast<long long>(s.Id), s.Created.c_str(),
                            static_cast<long long>(s.Score), Printable(s.Name).c_str(), s.Client.c_str(),
                            s.ReplayBytes < 0 ? "-" : (std::to_string(s.ReplayBytes) + " bytes").c_str());
            return 0;
        }
        if (command == "show")
        {
            const std::optional<int64_t> id = operands.size() == 1 ? ParseId(operands[0]) : std::nullopt;
            if (!id)
                return Usage("show: one score id");
            const std::optional<TAdminScore> s = store->Find(*id);
            if (!s)
            {
                std::printf("no score %lld\n", static_cast<long long>(*id));
                return 1;
            }
            std::printf("id: %lld\ncreated: %s\nname: %s\nscore: %lld\ntext: %s\nclient: %s\nreplay: %s\n",
                        static_cast<long long>(s->Id), s->Created.c_str(), Printable(s->Name).c_str(),
                        static_cast<long long>(s->Score), Printable(s->AddText).c_str(), s->Client.c_str(),
                        s->ReplayBytes < 0 ? "none" : (std::to_string(s->ReplayBytes) + " bytes").c_str());
            return 0;
        }
        if (command == "delete" || command == "recheck")
        {
            // All operands are read before the first deletion, so one mistyped id stops the
            // command with nothing deleted.
            std::vector<int64_t> ids;
            for (const std::string& operand : operands)
            {
                const std::optional<int64_t> id = ParseId(operand);
                if (!id)
                    return Usage((command + ": " + operand + " is no score id").c_str());
                ids.push_back(*id);
            }
            // Must come before the test for an empty list: without ids, recheck means all of them,
            // while delete refuses to guess.
            if (command == "recheck")
                return Recheck(*store, ids, root);
            if (ids.empty())
                return Usage("delete: which scores?");
            int missing = 0;
            // Each id is deleted in its own transaction, so earlier deletions stand if a later one
            // throws. An id given twice is found once and missing the second time, which makes the
            // exit code 1.
            for (const int64_t id : ids)
            {
                const bool deleted = store->Delete(id);
                std::printf(deleted ? "deleted %lld\n" : "no score %lld\n", static_cast<long long>(id));
                missing += deleted ? 0 : 1;
            }
            return missing == 0 ? 0 : 1;
        }
        if (command == "ban" || command == "unban")
        {
            const std::optional<std::string> address =
                operands.size() == 1 ? ClientAddress(operands[0]) : std::nullopt;
            if (!address)
                return Usage((command + ": one IPv4 or IPv6 address").c_str());
            const bool changed = command == "ban" ? store->Ban(*address) : store->Unban(*address);
            if (command == "ban")
                std::printf(changed ? "banned %s\n" : "%s was banned already\n", address->c_str());
            else
                std::printf(changed ? "unbanned %s\n" : "%s was not banned\n", address->c_str());
            // Banning an address that is banned already succeeds, as the wanted state holds.
            // Unbanning one that was not banned gives 1, which points the operator to a mistyped
            // address.
            return command == "ban" || changed ? 0 : 1;
        }
        // With operands, bans does not match here and falls through to the unknown-command
        // message.
        if (command == "bans" && operands.empty())
        {
            for (const auto& [address, since] : store->Bans())
                std::printf("%s\t%s\n", address.c_str(), since.c_str());
            return 0;
        }
        return Usage(("unknown command " + command).c_str());
    }
    catch (const std::exception& e)
    {
        // The store has been closed by the time this runs, because unwinding destroys it on
        // leaving the try block.
        std::fprintf(stderr, "dravelo-scored admin: %s\n", e.what());
        return 1;
    }
}
