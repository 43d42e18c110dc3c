// dravelo-scored: the score server of the game; its options are read at the start of main.
#include "platform/CommandLine.h"
#include "server/Admin.h"
#include "server/DataFolder.h"
#include "server/HttpFront.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/ReplayCheckMain.h"
#include "server/ReplayVerifier.h"
#include "server/ScoreRequests.h"
#include "server/ScoreStore.h"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace
{
constexpr int kDefaultPort = 8317;
constexpr int64_t kDefaultTokenLifeSeconds = 600;

// A re-run that has not ended after this much wall time is ended; its own processor-time bound
// is far shorter, so only a stalled process meets this one.
constexpr int kReplayWallSeconds = 300;

std::string ExecutablePath()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// --metrics-bind's "PORT", "ADDRESS:PORT" or "[IPV6]:PORT"; throws std::runtime_error.
std::pair<std::string, int> MetricsAddress(const std::string& text)
{
    std::string address = "127.0.0.1";
    std::string port = text;
    if (text.starts_with("["))
    {
        const size_t close = text.find("]:");
        if (close == std::string::npos)
            throw std::runtime_error("--metrics-bind: no port after " + text);
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
    }
    else if (const size_t colon = text.rfind(':'); colon != std::string::npos)
    {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || number < 0 || number > 65535)
        throw std::runtime_error("--metrics-bind: " + port + " is no port");
    return {address, static_cast<int>(number)};
}

// Every open connection is a descriptor; the usual soft limit of 1024 would cap them far below
// what the loops are built to hold.
void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max)
    {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--check")
        return RunReplayCheck(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "admin")
        return RunAdmin(argc, argv);
    int64_t port = kDefaultPort;
    int64_t tokenLife = kDefaultTokenLifeSeconds;
    int64_t tokensPerMinute = 30;
    int64_t scoresPerMinute = 30;
    int64_t connectionsPerAddress = 1024;
    bool behindProxy = false;
    bool trustReplays = false;
    bool logTime = false;
    std::string gameRoot = DefaultGameRoot();
    std::string bindAddress = "127.0.0.1";
    std::string dbPath = "scores.db";
    std::string metricsBind;
    const auto into = [](int64_t& out) { return [&out](int64_t n) { out = n; }; };
    const TCommandLine line{
        "dravelo-scored",
        "",
        "The score server of the game.\n"
        "dravelo-scored --check FILE|- [--claim SCORE] [--root DIR] re-runs one replay instead (FILE -:\n"
        "standard input), prints its result as one JSON line and exits 0 when it verifies (and\n"
        "reaches the claimed SCORE), 1 otherwise.",
        {{"bind", "ADDRESS", "numeric IPv4 or IPv6 address to listen on (default 127.0.0.1)",
          TakeText(bindAddress)},
         {"port", "N", "port (default 8317; 0 takes any free one)", TakeWholeNumber(0, 65535, into(port))},
         {"db", "FILE|URI", "SQLite database (default scores.db), or a postgresql:// URI", TakeText(dbPath)},
         {"token-life", "SECONDS", "how long a token may wait for its score (default 600)",
          TakeWholeNumber(1, 86400, into(tokenLife))},
         {"tokens-per-minute", "N", "version requests per client address a minute (default 30; 0: any)",
          TakeWholeNumber(0, 1000000, into(tokensPerMinute))},
         {"scores-per-minute", "N", "score submissions per client address a minute (default 30; 0: any)",
          TakeWholeNumber(0, 1000000, into(scoresPerMinute))},
         {"connections-per-address", "N", "open connections per client address (default 1024; 0: any)",
          TakeWholeNumber(0, 1000000, into(connectionsPerAddress))},
         {"behind-proxy", nullptr, "count clients by the X-Real-IP header of a proxy on this machine",
          TakeFlag(behindProxy)},
         {"root", "DIR",
          "the game's data folder, for re-running replays (default: beside the program, else its installed "
          "share/dravelo)",
          TakeText(gameRoot)},
         {"trust-replays", nullptr,
          "store a well-formed replay's own result without re-running it; only for measuring the server "
          "under "
          "load, never for players",
          TakeFlag(trustReplays)},
         {"metrics-bind", "[ADDRESS:]PORT",
          "serve /metrics in the Prometheus text format there (ADDRESS 127.0.0.1 unless given; off unless "
          "given)",
          TakeText(metricsBind)},
         {"log-time", nullptr, "start each log line with the time (journald adds its own)",
          TakeFlag(logTime)}},
        ""};
    TCommandLineResult arguments = ReadCommandLine(line, {argv + 1, argv + argc});
    if (!arguments.Run)
        return ReportCommandLine(arguments);
    ServerLog::SetOutput(stderr, logTime);
    if (const std::string problem = trustReplays ? "" : GameDataProblem(gameRoot); !problem.empty())
    {
        ServerLog::Event("error", {{"message", "cannot start: the game's data folder " + gameRoot +
                                                   " (--root) cannot be used: " + problem}});
        return 1;
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server, so the database is closed
    // cleanly; every other thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A re-run that dies before it has read its replay must not take the server with it.
    signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();
    // Replays and pages of a megabyte come and go: in pages of their own, given back when freed,
    // never left in a heap that grows with the most the server ever held.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Re-runs of a server that was killed died with it; their folders are left to the next one.
    RemoveStaleRerunFolders();

    try
    {
        const std::unique_ptr<TScoreStore> store = OpenScoreStore(dbPath);
        ServerLog::Event("schema", {{"store", ServerLog::StoreName(dbPath)},
                                    {"found", std::to_string(store->Schema.Found)},
                                    {"left", std::to_string(store->Schema.Left)}});
        TScoreService service(
            *store, tokenLife * 1000, &NowMs,
            trustReplays ? RecordedResultVerifier()
                         : ChildProcessVerifier(ExecutablePath(), gameRoot, kReplayWallSeconds),
            {static_cast<int>(tokensPerMinute), static_cast<int>(scoresPerMinute), behindProxy});
        THttpLimits limits;
        limits.HeadCheck = [&](const THttpRequest& head)
        {
            const auto started = std::chrono::steady_clock::now();
            THeadCheck check = service.CheckHead(head);
            // A request refused from its head (a rate limit, a ban, a used token) never reaches
            // the handler: it is counted here, when the refusal comes from a look at the store
            // once that look ends. One let through is counted by the handler.
            if (check.Answer && !check.Answer->Later)
                Metrics::Request(Metrics::AskedBy(head), check.Answer->Status, 0);
            else if (check.Answer)
                check.Answer->Later =
                    [asked = Metrics::AskedBy(head), started,
                     work = std::move(check.Answer->Later)](const std::atomic<bool>& cancelled)
                {
                    THttpAnswer answer = work(cancelled);
                    if (!answer.Later && !answer.Proceed)
                        Metrics::Request(
                            asked, answer.Status,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                                .count());
                    return answer;
                };
            return check;
        };
        limits.MaxPerAddress = static_cast<size_t>(connectionsPerAddress);
        // Behind a proxy every client comes from it: the proxy limits connections per address.
        if (behindProxy)
            limits.UnlimitedPeer = [](const std::string& peer) { return IsLoopbackAddress(peer); };
        THttpFront front(limits,
                         [&](const THttpRequest& request)
                         {
                             const auto started = std::chrono::steady_clock::now();
                             const std::string_view asked = Metrics::AskedBy(request);
                             try
                             {
                                 return Metrics::Counted(asked, started, service.Handle(request));
                             }
                             catch (...)
                             {
                                 Metrics::Request(asked, 500, 0);
                                 throw;
                             }
                         });
        const int bound = front.Listen(bindAddress, static_cast<int>(port));
        // The metrics have an address of their own, so the public face behind nginx never shows them.
        std::unique_ptr<THttpFront> metricsFront;
        std::thread metricsLoop;
        std::string metricsAt = "off";
        if (!metricsBind.empty())
        {
            const auto [address, metricsPort] = MetricsAddress(metricsBind);
            THttpLimits metricsLimits;
            metricsLimits.Loops = 1;
            metricsLimits.Workers = 1;
            metricsLimits.MaxConnections = 64;
            metricsFront = std::make_unique<THttpFront>(metricsLimits, &Metrics::Handle);
            const int metricsBound = metricsFront->Listen(address, metricsPort);
            const bool metricsV6 = address.find(':') != std::string::npos;
            metricsAt = (metricsV6 ? "[" + address + "]" : address) + ":" + std::to_string(metricsBound);
            metricsLoop = std::thread([&] { metricsFront->Run(); });
        }
        // A stop that comes before Run is kept by the front and ends Run at once.
        std::thread stopper(
            [&]
            {
                int signal = 0;
                sigwait(&stopSignals, &signal);
                front.Stop();
                if (metricsFront)
                    metricsFront->Stop();
            });
        const bool v6 = bindAddress.find(':') != std::string::npos;
        ServerLog::Event("start", {{"address", std::string(v6 ? "[" : "") + bindAddress + (v6 ? "]" : "") +
                                                   ":" + std::to_string(bound)},
                                   {"store", ServerLog::StoreName(dbPath)},
                                   {"root", trustReplays ? "none (--trust-replays)" : gameRoot},
                                   {"loops", std::to_string(limits.Loops)},
                                   {"workers", std::to_string(limits.Workers)},
                                   {"tokens-per-minute", std::to_string(tokensPerMinute)},
                                   {"scores-per-minute", std::to_string(scoresPerMinute)},
                                   {"behind-proxy", behindProxy ? "yes" : "no"},
                                   {"metrics", metricsAt}});
        // Printed after the start line, so whoever waits for it finds that line logged.
        std::printf("dravelo-scored: listening on http://%s%s%s:%d\n", v6 ? "[" : "", bindAddress.c_str(),
                    v6 ? "]" : "", bound);
        std::fflush(stdout);
        front.Run();
        // Run also ends when a loop fails; wake the stopper so it can be joined.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        if (metricsFront)
        {
            metricsFront->Stop();
            metricsLoop.join();
        }
        ServerLog::Event("stop", {});
    }
    catch (const std::exception& e)
    {
        ServerLog::Event("error", {{"message", e.what()}});
        return 1;
    }
    return 0;
}
