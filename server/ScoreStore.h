#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The store did not answer in time, or cannot be reached: the request may be tried again later.
class TStoreUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One score of the online table.
struct TStoredScore
{
    std::string Name;
    int64_t Score = 0;
    std::string AddText;
    // The game's replay file: given to AddScore; TopScores tells only whether there is one.
    std::string Replay;
    bool HasReplay = false;
    // Set by TopScores: the key of ReplayOf.
    int64_t Id = 0;
    // The client's address (an IPv6 client's /64 network) as the rate limits count it, kept for
    // bans and for finding a cheater's other scores.
    std::string Client;
    // Given to AddScore: the replay's start state (StartStateOf), taken by this score only.
    std::string StartState;
    // The table the score belongs to: 0 the classic one, else the day of today's road it was
    // played on (days since 1970-01-01, UTC).
    int32_t Day = 0;
};

// The schema a store found when it opened, and the one it left.
struct TSchemaChange
{
    int Found = 0;
    int Left = 0;
};

// A token a version request asks for, and the client's allowance it spends first.
struct TTokenAsk
{
    std::string Token;
    int64_t ExpiresMs = 0;
    int64_t NowMs = 0;
    // One of the client's "tokens" allowance is spent first, as TakeAllowance spends it
    // (perMinute 0: none is spent).
    std::string Client;
    int PerMinute = 0;
};

// What became of a token asked for.
struct TTokenAdded
{
    enum TWhat
    {
        Stored,
        // The client's allowance was spent: nothing is stored.
        NoAllowance,
        // The store did not answer in time (TStoreUnavailable) or failed: nothing is stored.
        Unavailable,
        Failed,
    };
    TWhat What = Stored;
    std::string Reason;
};

// Where the server keeps the tokens it handed out and not yet used, and the scores. Every call
// may come from several threads at once, and (on a shared database) from several processes.
// No call waits on the database longer than a few seconds: past that it throws
// TStoreUnavailable.
class TScoreStore
{
public:
    virtual ~TScoreStore() = default;

    // Keeps a new token until it is used or nowMs reaches expiresMs. Expired tokens go, and the
    // oldest go when more than the store's cap (kMaxTokens unless opened with another) wait, so a
    // flood of version requests cannot fill the disk. Both go in batches, now and then.
    virtual void AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs) = 0;

    // AddToken after TakeAllowance, told to done (once) instead of returned. A store that
    // WritesTokensApart writes from a thread of its own, many callers' tokens in one transaction,
    // and calls done from there once they are stored: a caller that must not wait (an event loop)
    // may call it. Any other store does it all before it returns, waiting as AddToken does.
    virtual void AddTokenSoon(TTokenAsk ask, std::function<void(const TTokenAdded&)> done);
    virtual bool WritesTokensApart() const { return false; }

    // Whether a score could use the token now; it stays unused.
    virtual bool TokenUsable(const std::string& token, int64_t nowMs) = 0;

    // Uses up the token (it must be stored and not expired): false when it was not there. A
    // token is used once, however many servers share the store, whatever then becomes of the
    // score it came with.
    virtual bool UseToken(const std::string& token, int64_t nowMs) = 0;

    // Whether a stored score already took this start state.
    virtual bool StartStateTaken(const std::string& state) = 0;

    // Stores the score with its replay (when it has one) and takes its start state (when it
    // names one), all or nothing: the new score's id, or nothing (and nothing stored) when
    // another score took that state.
    virtual std::optional<int64_t> AddScore(int64_t nowMs, const TStoredScore& score) = 0;

    // Every address the operator banned (dravelo-scored admin ban), for a server that keeps a
    // copy of them.
    virtual std::vector<std::string> BannedClients() = 0;

    // Spends one of the client's allowance of what it asked for ("tokens", "scores"): perMinute
    // a minute, as a bucket that refills evenly (a client may spend a minute's worth at once,
    // then one more each 60/perMinute seconds). The store keeps the buckets, so every server
    // sharing it counts a client's requests together. False, and nothing spent, when none is
    // left. A clock behind the one that last spent gives nothing back.
    virtual bool TakeAllowance(const std::string& client, std::string_view asked, int perMinute,
                               int64_t nowMs) = 0;

    // Set when the store opened.
    TSchemaChange Schema;

    // The best scores of the classic table first; equal scores in the order they came.
    virtual std::vector<TStoredScore> TopScores(int count) = 0;
    // The same for the table of one day of today's road (a day above 0).
    virtual std::vector<TStoredScore> TopScoresOfDay(int32_t day, int count) = 0;

    // The replay stored with a score; nothing when the score has none or there is no such score.
    virtual std::optional<std::string> ReplayOf(int64_t scoreId) = 0;

    static constexpr int64_t kMaxTokens = 100000;
    // The layout of the tables this build reads and writes; a database with a newer one is refused.
    // 3: the client's address with each score, scores' times as timestamps, the bans.
    // 4: the start states of the game's generator that stored scores took.
    // 5: the rate limits' buckets.
    // 6: the table of each score (the classic one or a day's).
    // 7: (SQLite) tokens without rowids, and their count kept beside them.
    static constexpr int kSchemaVersion = 7;
};

// The start state of the game's generator a replay names, as 32 hexadecimal digits: what makes
// two replays one game, whatever their names. Empty for bytes that are no replay.
std::string StartStateOf(const std::string& replayBytes);
// The day of today's road a replay was played on; 0 for a classic game or bytes that are no replay.
int32_t DailyDayOf(const std::string& replayBytes);

// "postgresql://..." or "postgres://...": a PostgreSQL connection URI; anything else: an SQLite
// file, created when missing. The schema is created or brought up to date on opening. Throws
// std::runtime_error with the database's reason.
std::unique_ptr<TScoreStore> OpenScoreStore(const std::string& where,
                                            int64_t maxTokens = TScoreStore::kMaxTokens);
