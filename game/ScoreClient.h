#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

// The game's side of the online score exchange: a version request that hands out a token, then
// the coded score line.
namespace ScoreClient
{
// Operators see which versions of the game reach them.
inline constexpr const char* kUserAgent = "Dravelo/" DRAVELO_PACKAGE_VERSION;
inline constexpr const char* kVersionPath = "/cgi/version.pl?version&prg=Dravelo";
inline constexpr const char* kScorePath = "/cgi/version.pl?hs&prg=Dravelo&inf=";
// The one-character key field; the same in every request.
inline constexpr const char* kKey = "D";
inline constexpr const char* kCannotConnect = "Can't connect to server!";
inline constexpr const char* kScoreSent = "Score sent";
inline constexpr const char* kScoreRefused = "Score refused: ";
inline constexpr const char* kNoAnswer = "The server did not answer: the score may not have been kept.";

// A server that does not answer must not hold the game for long: both limits are per request.
inline constexpr long kConnectTimeoutSeconds = 3;
inline constexpr long kTotalTimeoutSeconds = 5;
// The score request waits while the server re-runs the game, which takes seconds for a long one.
inline constexpr long kScoreTimeoutSeconds = 60;
// A reply longer than this is no reply of the score server; the request fails.
inline constexpr size_t kMaxReplySize = 64 * 1024;
// A file the server hands out (a replay) is longer, but never over the largest replay.
inline constexpr size_t kMaxFileSize = 1 << 20;

// The fifth "|"-separated piece of a version reply ("OK" being the first); empty when the reply
// has fewer than five "|".
std::string TokenOf(std::string_view reply);

// A name or free text as it may stand in the score line: "|" and "=" would start another field,
// so they become "/" and "-".
std::string FieldText(std::string_view text);

// "type=0|name=...|score=...|key=...|p=...|add=...|z=", padded with "0" to a multiple of 5
// characters so that it decodes without a leading zero byte.
std::string ScoreLine(std::string_view name, int32_t score, std::string_view token, std::string_view addText);

// Every byte but letters, digits and "-._~" as %XX.
std::string UrlEncode(std::string_view text);

// One GET with the game's headers and time-outs. Any failure (no connection, time-out, an HTTP
// error status, an over-long reply, cancel turning true) gives false and an empty reply.
bool HttpGet(const std::string& url, std::string& reply, const std::atomic<bool>* cancel = nullptr);
// A GET of a file (a replay) of up to kMaxFileSize: true when an answer came, whatever its status
// (given in status), with its body in reply (the reason of a refusal too).
bool HttpGetFile(const std::string& url, std::string& reply, long& status,
                 const std::atomic<bool>* cancel = nullptr);
// A POST of the body given (application/octet-stream), within totalSeconds: true when an answer
// came, whatever its status (given in status), with its body in reply; false, with an empty reply,
// when none came.
bool HttpPost(const std::string& url, const std::string& body, long totalSeconds, std::string& reply,
              long& status, const std::atomic<bool>* cancel = nullptr);

enum class TSendResult
{
    Sent,          // the server took the score
    CannotConnect, // no server, no answer to the version request, or not ours
    Refused,       // the score request failed: the server refused it or did not answer
};

// How an exchange ended, and what the player is told of it.
struct TSendOutcome
{
    TSendResult Result = TSendResult::CannotConnect;
    std::string Message = kCannotConnect;
};

// What the player is told of the score request's answer: "Score sent" (with the place when the
// server names one, "OK|4|"), "Score refused: " and the server's reason ("ERROR|REASON|"), or that
// no answer came.
TSendOutcome ScoreAnswerOutcome(bool answered, long status, std::string_view reply);

// The whole exchange with the server at the base address given (empty: no server): the version
// request for a token, then the coded score line in the query of a POST whose body is the game's
// replay. Shows nothing: the outcome's message ("Can't connect to server!" when it could not
// connect) is for the caller to show (the form, through TellPlayer). Cancel, when given, ends it
// early.
TSendOutcome Exchange(const std::string& server, std::string_view name, int32_t score,
                      std::string_view addText, const std::string& replay,
                      const std::atomic<bool>* cancel = nullptr);

// The exchange on a thread of its own, so the game goes on drawing while it runs. Destroying it
// cancels what still runs and waits for the thread (at most a moment: curl checks often).
class TScoreSender
{
public:
    TScoreSender(std::string server, std::string name, int32_t score, std::string addText,
                 std::string replay);
    ~TScoreSender();
    TScoreSender(const TScoreSender&) = delete;
    TScoreSender& operator=(const TScoreSender&) = delete;

    bool Finished() const { return Done.load(std::memory_order_acquire); }
    // Once Finished.
    const TSendOutcome& Result() const { return Outcome; }

private:
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Done{false};
    TSendOutcome Outcome;
    std::thread Worker;
};
} // namespace ScoreClient
