#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The game's side of the online score exchange: a version request that hands out a token, then
// the coded score line.
namespace ScoreClient
{
inline constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
inline constexpr const char* kVersionPath = "/cgi/version.pl?version&prg=Dravelo";
inline constexpr const char* kScorePath = "/cgi/version.pl?hs&prg=Dravelo&inf=";
// The one-character key field; the same in every request.
inline constexpr const char* kKey = "D";
inline constexpr const char* kCannotConnect = "Can't connect to server!";

// A server that does not answer must not hold the game for long: both limits are per request.
inline constexpr long kConnectTimeoutSeconds = 3;
inline constexpr long kTotalTimeoutSeconds = 5;
// A reply longer than this is no reply of the score server; the request fails.
inline constexpr size_t kMaxReplySize = 64 * 1024;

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
// error status, an over-long reply) gives false and an empty reply.
bool HttpGet(const std::string& url, std::string& reply);

// The whole exchange with the server at the base address given (empty: no server). Shows
// "Can't connect to server!" when the version request fails or its reply does not begin with
// "OK", after calling BeforeCannotConnect when one is given; a failed score request is not
// reported.
void SendScore(const std::string& server, std::string_view name, int32_t score, std::string_view addText,
               const std::function<void()>& beforeCannotConnect = nullptr);
} // namespace ScoreClient
