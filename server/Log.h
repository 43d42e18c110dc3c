#pragma once

#include "server/HttpMessage.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// The server's log: one line per event on standard error, "dravelo-scored: EVENT key=value ...",
// with a fixed vocabulary an operator can grep for:
//   start         address, store, data folder, loops, workers, limits
//   schema        the store's schema as found and as left
//   stored        id, name, score, level, client, re-run time
//   refused       the reason the client was given, the client (banned clients too)
//   rate-limited  the client, what it asked for and the refusals since its last line (a line a
//                 minute per client at most)
//   store-error   the store's message, on one line
//   slow-wait     a score whose answer waited on the re-run longer than 10 s
//   stop
//   error         why the server could not start or went on no longer
// journald stamps each line with its time; run by hand, --log-time puts the UTC time first.
namespace ServerLog
{
using TField = std::pair<std::string_view, std::string>;

// Writes one line; values that are not plain words are quoted, and line breaks, quotes and
// control characters in them escaped, so a line is always one line.
void Event(std::string_view event, std::initializer_list<TField> fields);

// Where the lines go (standard error when never called) and whether they start with the time.
void SetOutput(std::FILE* out, bool withTime);

// The line without its time and ending, for tests.
std::string Format(std::string_view event, std::initializer_list<TField> fields);

// A database address for the log: a password in it is left out.
std::string StoreName(const std::string& where);

inline constexpr int64_t kSlowWaitMs = 10000;

// Logs a refused score (status 400 or 403: the reason is the answer's) now, or, for an answer
// given later by a worker, when it is given; and a slow-wait line when that answer came more than
// kSlowWaitMs after the request.
THttpAnswer Submission(const std::string& client, THttpAnswer answer);

// Logs and counts an error of the store that failed a request.
void StoreError(const std::string& message);

// Logs a rate-limit refusal of what the client asked ("tokens" or "scores") as TRateLimitLog
// lets through.
void RateLimited(const std::string& client, std::string_view what, int64_t nowMs);
} // namespace ServerLog

// Decides which rate-limit refusals reach the log: the first of each client, then at most one a
// minute, each carrying the refusals since the last. Thread-safe; forgets quiet clients, so a
// flood of addresses costs bounded memory.
class TRateLimitLog final
{
public:
    // How many refusals the line to write now stands for (this one included), or 0 when this one
    // is only counted.
    int64_t Refusal(const std::string& client, int64_t nowMs);

    static constexpr int64_t kIntervalMs = 60000;
    static constexpr size_t kMaxClients = 100000;

private:
    struct TClient
    {
        int64_t LoggedAt = 0;
        int64_t Unlogged = 0;
    };
    std::mutex Lock;
    std::unordered_map<std::string, TClient> Clients;
};
