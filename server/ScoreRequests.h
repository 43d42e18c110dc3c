#pragma once

#include "server/HttpFront.h"
#include "server/HttpMessage.h"
#include "server/RateLimiter.h"
#include "server/ScoreStore.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using TScoreAnswer = THttpAnswer;

// How much one client address may ask a minute (0: no limit), all servers sharing the store
// together, and where that address comes from.
struct TScoreLimits
{
    int TokensPerMinute = 30;
    int ScoresPerMinute = 30;
    // Behind a reverse proxy on this machine every client comes from the proxy; then the address
    // is the X-Real-IP header the proxy sets, taken only from loopback peers.
    bool BehindProxy = false;
};

// 127.0.0.0/8 or ::1, as the front names a peer.
bool IsLoopbackAddress(const std::string& address);

// A score line the game sent, checked field by field.
struct TScoreSubmission
{
    std::string Name;
    int64_t Score = 0;
    std::string Token;
    std::string AddText;
};

namespace ScoreRules
{
inline constexpr const char* kProgram = "Dravelo";
inline constexpr const char* kKey = "D";
// Names and free texts: the game's edit fields take at most 12 characters.
inline constexpr size_t kMaxTextLength = 12;
// Every way to score in the game adds a multiple of 10 (100 per money bonus, 50 to 200 per
// wrecked opponent). At most one opponent joins every 200 frames (about 2.2 seconds), so even a
// rider who wrecks every one of them and takes every bonus stays below 150 points a second:
// 10,000,000 is more than 18 hours of that, far beyond any game the clock allows.
inline constexpr int64_t kMaxScore = 10000000;
// The longest line the game can send is about 100 bytes; a code much longer is none of its.
inline constexpr size_t kMaxCodeLength = 400;
inline constexpr int kTableSize = 100;

// Decodes and checks the inf parameter of a score request: alphabet characters only, a whole
// number of bytes, the fields type, name, score, key, p, add and z in the game's order, each as
// the game writes it. Name and text stay the game's code-page-1252 bytes. Nothing when anything
// is off.
std::optional<TScoreSubmission> ParseScoreCode(std::string_view code);

// UTF-8 text with "&", "<", ">" and quotes as entities.
std::string HtmlText(std::string_view text);

// The parameters of a request target ("/path?a&b=c"), each "%XX" decoded. Nothing when an
// escape is broken or a name repeats: the server's queries never repeat one.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view target);

// A fresh token: the time in milliseconds (6 bytes) and 10 bytes from the kernel's random
// source, as 32 hexadecimal digits.
std::string NewToken();

// The game's generator starts from a 64-bit seed mixed by splitmix64 and stays spread: a start
// with fewer than this many bits set (or cleared) of its 128 is none the game makes (all zeros
// above all, which the generator would turn into a start of its own) but one made by hand.
inline constexpr int kMinStartBits = 24;
bool IsDegenerateStart(const std::array<uint32_t, 4>& state);

// A day of today's road (its date in UTC, as the game takes it) takes runs while that date lasts
// anywhere on Earth: from its first moment at UTC+14 to its last at UTC-12, 50 hours in all, so
// no player's evening of the date is cut short. OpensMs is the first millisecond that takes a run,
// ClosesMs the first that no longer does (milliseconds since 1970-01-01 UTC).
struct TDayWindow
{
    int64_t OpensMs = 0;
    int64_t ClosesMs = 0;
};
inline constexpr int64_t kDayMs = 24 * 3600 * 1000;
inline constexpr int64_t kEarliestZoneMs = 14 * 3600 * 1000;
inline constexpr int64_t kLatestZoneMs = 12 * 3600 * 1000;
TDayWindow DayWindow(int32_t day);
// The UTC day a moment falls in.
int32_t DayOfMs(int64_t ms);
// "YYYY-MM-DD HH:MM UTC".
std::string UtcMinuteText(int64_t ms);
// The day of a "YYYY-MM-DD" the server takes in a query: a day a daily replay can name.
std::optional<int32_t> QueryDay(const std::string& text);
} // namespace ScoreRules

// What re-running a replay gave: whether it reached the claimed score (and its own recorded
// end), and why not.
struct TReplayVerdict
{
    bool Ok = false;
    std::string Reason;
};
// Re-runs a replay, and gives up once cancelled is set (the client left or the server stops). A
// slow one runs on a re-run worker of the front.
struct TReplayVerifier
{
    std::function<TReplayVerdict(const std::string& replay, int64_t claimedScore,
                                 const std::atomic<bool>& cancelled)>
        Verify;
    bool Slow = true;
};

// The banned addresses as the store had them at most kRefreshMs ago: a ban or unban made while
// servers run holds on each of them within that time, and a request costs no look-up.
class TBanList final
{
public:
    // Throws what the store throws when the copy is due and cannot be read.
    bool Contains(TScoreStore& store, const std::string& client);
    // The same from the copy alone: nothing when there is none yet, or when it is due and no
    // other caller is reading it again (then this caller should, with Contains).
    std::optional<bool> Known(const std::string& client);
    static constexpr int64_t kRefreshMs = 1000;

private:
    using TSet = std::unordered_set<std::string>;
    std::mutex Lock;
    std::shared_ptr<const TSet> Bans;
    std::chrono::steady_clock::time_point ReadAt;
    // One caller reads the store when the copy is due; the others go on with the copy they have.
    bool Reading = false;
};

// The queries of /cgi/version.pl: the version (a token), the table page, a published replay and a
// day's leader's replay as GET requests, a score as a POST whose body is the game's replay. Anything else, or
// any malformed request, is refused and changes nothing. A score is stored only when its replay, re-run by
// the verifier, reaches the score the line claims under the line's name, and no stored score came from the
// same start of the game's generator (a replay of the table sent again, under any name, is refused). A run on
// today's road goes to its day's table, and only while its day is open (DayWindow, by the service's clock).
// Every store call and re-run is given Later: the event loops never wait on the database or a re-run.
class TScoreService final
{
public:
    using TParams = std::map<std::string, std::string>;
    using TNow = std::function<int64_t()>; // milliseconds

    TScoreService(TScoreStore& store, int64_t tokenLifeMs, TNow now, TReplayVerifier verifier,
                  TScoreLimits limits = {});
    ~TScoreService();
    TScoreService(const TScoreService&) = delete;
    TScoreService& operator=(const TScoreService&) = delete;
    TScoreAnswer Handle(const THttpRequest& request);

    // The address a request counts against.
    std::string ClientOf(const THttpRequest& request) const;

    // From a request's head, before its body is read: a score is counted against its address,
    // its line read and its token looked up; only then may it send its replay.
    THeadCheck CheckHead(const THttpRequest& head);

private:
    TScoreAnswer Version(const std::string& client);
    // A fresh token, stored (the client's shared allowance spent first) Elsewhere, then answered.
    TScoreAnswer NewToken(const std::string& client);
    TScoreAnswer TokenAnswer(const std::string& client, const std::string& token, int64_t now,
                             const TTokenAdded& added);
    TScoreAnswer Submit(const std::string& client, const std::string& code, const std::string& replay);
    // The page of a day's table (the server's today when none is named), the day before's and the
    // classic one.
    TScoreAnswer Table(std::optional<int32_t> day);
    // The best run of a day that has a replay, as the replay file.
    TScoreAnswer Leader(int32_t day);
    TScoreAnswer Replay(const std::string& id);

    TScoreStore& Store;
    int64_t TokenLifeMs;
    TNow Now;
    TReplayVerifier Verifier;
    TScoreLimits Limits;
    // Spends the client's allowance as all servers sharing the store count it; a refusal is
    // given back to this process's count, logged, and answered 429.
    std::optional<TScoreAnswer> SharedLimit(const std::string& client, std::string_view asked);
    TRateLimiter TokenRate;
    TRateLimiter ScoreRate;
    TBanList Bans;
    // Token writes begun and not yet answered.
    std::mutex WritesLock;
    std::condition_variable WritesDone;
    int Writes = 0;
};
