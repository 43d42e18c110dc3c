/*
 * Starts a score server as a child process and talks to it through libcurl. Start spawns the
 * server and waits for the line that names its address; an empty Address is the sign that this
 * failed, as no exception reports it. The GET and POST helpers share HttpStatus, which leaves the
 * transfer to PerformRequest, and SendScoreWithToken joins a GET for a token to a POST of the
 * score. RecordedReplay and PausedReplay build replay bytes to post, with generator states from
 * SpreadStartState.
 */
#include "tests/support/ScoreServerProcess.h"

#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "game/replay/ReplayFile.h"
#include "platform/ProcessArguments.h"

#include "tests/support/PostgresCluster.h"
#include "tests/support/ReplayProcess.h"

#include <curl/curl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TScoreServerProcess::TScoreServerProcess(std::vector<std::string> extraArgs, TStoreKind store, bool keepLog)
    : Dir(MakeTempDir("scored")), DbPath(Dir + "/scores.db"), KeepLog(keepLog)
{
    if (store == TStoreKind::Postgres)
    {
        TPostgresCluster& cluster = TPostgresCluster::Shared();
        // The URI takes the place of the file path set above. If it is empty, Start is not called
        // and Pid stays -1, which Stop and the destructor accept.
        DbPath = cluster.NewDatabase();
        if (DbPath.empty())
        {
            StartError = cluster.Error();
            return;
        }
    }
    Start(std::move(extraArgs));
}

// This object's own folder does not hold the database. An SQLite file lies in the folder of
// sharing and is deleted with it, so sharing has to live longer.
TScoreServerProcess::TScoreServerProcess(const TScoreServerProcess& sharing,
                                         std::vector<std::string> extraArgs)
    : Dir(MakeTempDir("scored")), DbPath(sharing.DbPath)
{
    Start(std::move(extraArgs));
}

void TScoreServerProcess::Start(std::vector<std::string> extraArgs)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    // No rate limit unless a test sets one: every client of a test comes from 127.0.0.1.
    std::vector<std::string> args = {std::string(DRAVELO_GAME_ROOT) + "/dravelo-scored",
                                     "--port",
                                     "0",
                                     "--db",
                                     DbPath,
                                     "--tokens-per-minute",
                                     "0",
                                     "--scores-per-minute",
                                     "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const std::vector<char*> argv = ArgumentVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. The read end must be closed
    // in the child by hand, because pipe sets no close-on-exec flag.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string log = Dir + "/server.log";
    if (KeepLog)
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawn(&Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end: otherwise a server that dies early would not show
    // as end of input, and the read below would last the full 10 seconds.
    close(out[1]);
    // The server names its port on its first line once it listens; a server that never does
    // fails the test (no Address) instead of hanging it.
    std::string line;
    // One more than the 199 characters sscanf may store, for the terminating zero.
    char address[200] = {};
    if (Pid > 0 && ReadLineWithin(out[0], std::chrono::seconds(10), line) &&
        std::sscanf(line.c_str(), "dravelo-scored: listening on %199s", address) == 1)
    {
        Address = address;
        Port = std::atoi(Address.c_str() + Address.rfind(':') + 1);
    }
    close(out[0]);
}

std::string TScoreServerProcess::Log() const
{
    return ReadWholeFile(Dir + "/server.log");
}

int TScoreServerProcess::Stop(int signal)
{
    // Covers a server that never started and one already stopped, so the destructor may call Stop
    // again after a test has done so.
    if (Pid <= 0)
        return -1;
    kill(Pid, signal);
    int status = 0;
    // A server that does not stop fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // With WNOHANG, waitpid returns 0 as long as the server runs, so this looks every 5 ms until
    // the deadline.
    while (waitpid(Pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            // SIGKILL cannot be caught, so the blocking waitpid can follow; it collects the child
            // and leaves no zombie.
            kill(Pid, SIGKILL);
            waitpid(Pid, &status, 0);
            Pid = -1;
            return kStopTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once collected, the process number may go to another process, so it must not be signalled
    // again.
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TScoreServerProcess::~TScoreServerProcess()
{
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

namespace
{
long HttpStatus(const std::string& url, const std::string* requestBody, std::string& body)
{
    body.clear();
    // Runs once per process, before the first handle is made. The result is kept, so after a
    // failure later calls return 0 as well.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady)
        return 0;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (requestBody)
    {
        // Setting the fields also makes the request a POST. libcurl keeps only the pointer, so
        // requestBody must last until the transfer ends; the explicit size lets it contain zero
        // bytes.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, requestBody->data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(requestBody->size()));
    }
    // A POSTed score waits while the server re-runs its replay.
    return PerformRequest(curl.get(), url, requestBody ? 120L : 10L, body);
}
} // namespace

long PerformRequest(CURL* curl, const std::string& url, long seconds, std::string& body)
{
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The unary plus turns the lambda into a plain function pointer, as the variadic
    // curl_easy_setopt needs. libcurl calls it for each piece received and aborts the transfer if
    // it returns another size than it was given.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char* data, size_t size, size_t count, void* user)
        {
            static_cast<std::string*>(user)->append(data, size * count);
            return size * count;
        });
    // The handle keeps this pointer after the return, so a reused handle has to come through here
    // again to get a valid body.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // Stays 0 when the transfer fails or times out, even if part of the body has arrived.
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

long HttpStatusGet(const std::string& url, std::string& body)
{
    return HttpStatus(url, nullptr, body);
}

long HttpStatusPost(const std::string& url, const std::string& requestBody, std::string& body)
{
    return HttpStatus(url, &requestBody, body);
}

std::string RecordedReplay(const std::string& name, int64_t score)
{
    TReplay replay;
    replay.Name = name;
    // The record holds 32 bits of the score, while all 64 go into the generator's start below.
    replay.Score = static_cast<int32_t>(score);
    replay.Level = 1;
    replay.Steps = 1;
    // A start of the generator of its own for each name and score: the server takes each once.
    replay.RandomState = SpreadStartState(std::hash<std::string>{}(name) ^
                                          static_cast<uint64_t>(score) * 0x9E3779B97F4A7C15ull);
    return EncodeReplay(replay);
}

std::array<uint32_t, 4> SpreadStartState(uint64_t seed)
{
    // Each word moves the seed on by a fixed step and mixes it with shifts and multiplications, so
    // neighbouring seeds give very different words. The result depends on the seed alone, which
    // makes a state repeatable.
    std::array<uint32_t, 4> state{};
    for (uint32_t& word : state)
    {
        uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = static_cast<uint32_t>(z ^ (z >> 31));
    }
    return state;
}

std::string PausedReplay(const std::string& name, uint64_t seed)
{
    TReplay replay;
    replay.Name = name;
    replay.Level = 1;
    replay.Steps = kMaxReplaySteps;
    replay.RandomState = SpreadStartState(seed);
    // The only input takes the focus away, and none gives it back for the rest of the steps.
    replay.Inputs.push_back({1, {TMessageKind::FocusLost, 0, 0, 0}});
    return EncodeReplay(replay);
}

long SendScoreWithToken(const TScoreServerProcess& server, const std::string& name, int32_t score,
                        const std::string& replay)
{
    std::string reply;
    // This status is not checked: if no answer comes, reply is empty and the POST is still sent,
    // so the caller sees only the status of the POST.
    HttpStatusGet(server.Address + ScoreClient::kVersionPath, reply);
    std::string answer;
    // The score line travels encoded in the URL, and the replay's bytes are the request body.
    return HttpStatusPost(
        server.Address + ScoreClient::kScorePath +
            BitTextCoder::Encode(ScoreClient::ScoreLine(name, score, ScoreClient::TokenOf(reply), "")),
        replay, answer);
}
