#pragma once

#include "tools/scored/HttpMessage.h"
#include "tools/scored/RateLimiter.h"
#include "tools/scored/ScoreStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

using TScoreAnswer = THttpAnswer;

// How much one client address may ask a minute (0: no limit), and where that address comes from.
struct TScoreLimits
{
    int TokensPerMinute = 30;
    int ScoresPerMinute = 30;
    // Behind a reverse proxy on this machine every client comes from the proxy; then the address
    // is the X-Real-IP header the proxy sets, taken only from loopback peers.
    bool BehindProxy = false;
};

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

// A fresh token: 16 bytes from the kernel's random source, as 32 hexadecimal digits.
std::string NewToken();
} // namespace ScoreRules

// The three queries of /cgi/version.pl, as GET requests. Anything else, or any malformed
// request, is refused and changes nothing. A request's steps (address and method, rate, query,
// body, store) each have their own place, so a step such as a check of a POSTed body can be added
// between them.
class TScoreService final
{
public:
    using TParams = std::map<std::string, std::string>;
    using TNow = std::function<int64_t()>; // milliseconds

    TScoreService(TScoreStore& store, int64_t tokenLifeMs, TNow now, TScoreLimits limits = {});
    TScoreAnswer Handle(const THttpRequest& request);

    // The address a request counts against.
    std::string ClientOf(const THttpRequest& request) const;

private:
    TScoreAnswer Version(const std::string& client);
    TScoreAnswer Submit(const std::string& client, const std::string& code);
    TScoreAnswer Table();

    TScoreStore& Store;
    int64_t TokenLifeMs;
    TNow Now;
    TScoreLimits Limits;
    TRateLimiter TokenRate;
    TRateLimiter ScoreRate;
};
