#pragma once

#include <curl/curl.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// build/game/dravelo-scored running as its own process on a free loopback port, with a database
// of its own. Stopped (SIGTERM) and its folder removed with the object.
enum class TStoreKind
{
    Sqlite,
    Postgres, // a new database of the tests' own PostgreSQL cluster
};

struct TScoreServerProcess
{
    // keepLog: the server's standard error (its log) goes to a file, read by Log(), instead of
    // the test's own.
    explicit TScoreServerProcess(std::vector<std::string> extraArgs = {},
                                 TStoreKind store = TStoreKind::Sqlite, bool keepLog = false);
    // Another server on the database of the first (for PostgreSQL: the same database).
    TScoreServerProcess(const TScoreServerProcess& sharing, std::vector<std::string> extraArgs);
    ~TScoreServerProcess();
    TScoreServerProcess(const TScoreServerProcess&) = delete;
    TScoreServerProcess& operator=(const TScoreServerProcess&) = delete;

    // Stops the server with the signal and returns its exit code (128 + signal when killed by
    // one), or kStopTimedOut when it had to be killed because it went on running 10 s after it.
    int Stop(int signal = SIGTERM);
    static constexpr int kStopTimedOut = -2;
    bool Running() const { return Pid > 0; }
    // What the server logged so far, when it keeps its log.
    std::string Log() const;

    std::string Dir;
    // The --db argument: a file, or a PostgreSQL URI.
    std::string DbPath;
    // Why the server did not start, when it is known.
    std::string StartError;
    pid_t Pid = -1;
    int Port = 0;
    // "http://ADDRESS:PORT" as the server names it, empty when the server did not start.
    std::string Address;

private:
    void Start(std::vector<std::string> extraArgs);
    bool KeepLog = false;
};

// Sends the request a curl handle is set up for to the url, waiting at most the seconds given:
// the status (0 when no answer came), and the answer's body in body.
long PerformRequest(CURL* curl, const std::string& url, long seconds, std::string& body);
// One GET, whatever its status: the status (0 when no answer came) and the body.
long HttpStatusGet(const std::string& url, std::string& body);
// One POST of the request body given, the same way.
long HttpStatusPost(const std::string& url, const std::string& requestBody, std::string& body);

// A well-formed replay file that records a game of this name and score but holds no input: only a
// server started with --trust-replays takes its word; a re-run refuses it.
std::string RecordedReplay(const std::string& name, int64_t score);

// A start of the game's generator as spread as the game's own, one for each seed.
std::array<uint32_t, 4> SpreadStartState(uint64_t seed);

// The costliest replay there is to re-run: a game of score 0 that loses the window's focus at
// once, so it stays paused, and names two hours of steps.
std::string PausedReplay(const std::string& name, uint64_t seed);

// A score as the game sends it, with a fresh token: the status of the answer.
long SendScoreWithToken(const TScoreServerProcess& server, const std::string& name, int32_t score,
                        const std::string& replay);
