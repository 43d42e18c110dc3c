// dravelo-scored [--port N] [--db FILE] [--token-life SECONDS]: the score server of the game,
// on 127.0.0.1 only.
#include "tools/scored/ScoreRequests.h"
#include "tools/scored/ScoreStore.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <string>
#include <thread>

namespace
{
constexpr int kDefaultPort = 8317;
constexpr int64_t kDefaultTokenLifeSeconds = 600;

void Usage()
{
    std::fprintf(stderr, "usage: dravelo-scored [--port N] [--db FILE] [--token-life SECONDS]\n"
                         "  --port N        port on 127.0.0.1 (default 8317; 0 takes any free one)\n"
                         "  --db FILE       SQLite database (default scores.db)\n"
                         "  --token-life S  how long a token may wait for its score (default 600)\n");
}

// Accepts only a whole decimal number in [min, max]: "80x" fails because end stops at the x, and
// an empty string fails because end never moves. On failure value keeps what it had.
bool ParseNumber(const char* text, int64_t min, int64_t max, int64_t& value)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so a stale error would
    // reject a good number.
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < min || number > max)
        return false;
    value = number;
    return true;
}

// Wall-clock time rather than a steady clock: expiry times are kept in the database file and must
// still compare correctly after a restart.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

int main(int argc, char** argv)
{
    int64_t port = kDefaultPort;
    int64_t tokenLife = kDefaultTokenLifeSeconds;
    std::string dbPath = "scores.db";
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // A missing, malformed or out-of-range value makes the whole condition false and falls
        // through to the usage text: "--port 65536" exits with 2. The extra ++i steps over the
        // value just read.
        if (arg == "--port" && hasValue && ParseNumber(argv[i + 1], 0, 65535, port))
            ++i;
        else if (arg == "--db" && hasValue)
            dbPath = argv[++i];
        else if (arg == "--token-life" && hasValue && ParseNumber(argv[i + 1], 1, 86400, tokenLife))
            ++i;
        else
        {
            Usage();
            return 2;
        }
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server, so the database is closed
    // cleanly; every other thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must run before any thread is created. A thread started earlier would keep both signals
    // unblocked, and their default action would end the process without running the destructors.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try
    {
        // The service refers to the store and the handler to the service, so this order matters:
        // destruction runs backwards, and the database closes last.
        TScoreStore store(dbPath);
        // Seconds become milliseconds, the unit of NowMs: the default 600 is passed as 600000.
        TScoreService service(store, tokenLife * 1000, &NowMs);
        httplib::Server server;
        server.set_payload_max_length(4096);
        server.Get("/cgi/version.pl",
                   [&](const httplib::Request& request, httplib::Response& response)
                   {
                       TScoreAnswer answer;
                       // Exception details go to stderr only; the client gets a fixed 500 answer.
                       try
                       {
                           answer = service.Handle(request.target);
                       }
                       catch (const std::exception& e)
                       {
                           std::fprintf(stderr, "dravelo-scored: %s\n", e.what());
                           answer = {500, "text/plain", "ERROR|server error|"};
                       }
                       response.status = answer.Status;
                       response.set_content(answer.Body, answer.ContentType.c_str());
                   });

        const char* host = "127.0.0.1";
        // Ends up as the port really in use, or negative if either way of binding failed.
        int bound = static_cast<int>(port);
        if (port == 0)
            bound = server.bind_to_any_port(host);
        else if (!server.bind_to_port(host, bound))
            bound = -1;
        if (bound < 0)
        {
            std::fprintf(stderr, "dravelo-scored: cannot listen on %s:%lld\n", host,
                         static_cast<long long>(port));
            return 1;
        }
        std::atomic<bool> listenerDone{false};
        std::thread stopper(
            [&]
            {
                int signal = 0;
                sigwait(&stopSignals, &signal);
                // A stop before the listener has started would be forgotten and the server would
                // listen on for ever: wait until it runs (or has already given up).
                while (!listenerDone && !server.is_running())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                server.stop();
            });
        std::printf("dravelo-scored: listening on http://%s:%d\n", host, bound);
        // The next call blocks, and a piped stdout is buffered, so without the flush a reader
        // would not learn the port chosen for --port 0.
        std::fflush(stdout);
        server.listen_after_bind();
        // If listening failed, is_running() stays false and only this flag ends the stopper's wait
        // loop; it has to be set before the join.
        listenerDone = true;
        // The listener also ends when it fails; wake the stopper so it can be joined.
        pthread_kill(stopper.native_handle(), SIGTERM);
        // The stopper uses server and other locals by reference, so it must finish before they are
        // destroyed.
        stopper.join();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "dravelo-scored: %s\n", e.what());
        return 1;
    }
    return 0;
}
