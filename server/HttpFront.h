#pragma once

#include "server/HttpMessage.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// What the front does with a request's head before it reads the body: how large a body it may
// send, and an answer that takes its place (a refusal, or a look at the store given Later whose
// answer either refuses or lets the request Proceed).
struct THeadCheck
{
    size_t BodyLimit = 4096;
    std::optional<THttpAnswer> Answer;
};

// What a connection may cost. A client that trickles its request byte by byte, or keeps a
// connection open and silent, is cut off by time, not by what it sends.
struct THttpLimits
{
    // Request line and headers, and the body, must all arrive within this time of the first byte
    // of the request (of the connection, for its first request).
    int RequestMs = 5000;
    // A kept-alive connection may wait this long for its next request.
    int IdleMs = 5000;
    // A reader that will not take its answer is dropped after this.
    int WriteMs = 5000;
    size_t MaxHeaderLines = 100;
    size_t MaxHeaderBytes = 16 * 1024;
    size_t MaxBodyBytes = 4096;
    // Looks at every request's head (its Peer set) on the event loop that read it; without it,
    // every request may send MaxBodyBytes.
    std::function<THeadCheck(const THttpRequest& head)> HeadCheck;
    // The bodies being read, all connections together: a request whose body would pass this is
    // answered 503 from its head, so stalled uploads cost the server this much at most.
    size_t BodyBudget = 64 * 1024 * 1024;
    // Open connections per event loop. When a loop is full, a new connection closes its oldest
    // idle one (no request begun); only when none is idle is the new one refused.
    size_t MaxConnections = 2048;
    // Open connections per client address, all loops together (0: no limit); past it, a new
    // one is answered 503 and closed. The last quarter of each loop's slots is kept for
    // addresses that hold at most FewConnections.
    size_t MaxPerAddress = 1024;
    size_t FewConnections = 8;
    // Peers that no address limit applies to (a reverse proxy on this machine).
    std::function<bool(const std::string& peer)> UnlimitedPeer;
    int Backlog = 4096;
    // Event loops, each a thread that reads, answers and writes its own connections.
    int Loops = 4;
    // The store's workers, how many store calls may wait for one (503 at once past that), and
    // how long a client waits for a store that does not answer before it is answered 503.
    int StoreWorkers = 4;
    size_t MaxStoreWaiting = 1024;
    int StoreWaitMs = 5000;
    // The re-runs' workers, how many re-runs may wait for one in all and for one client address
    // (503 at once past either), and how long a client may wait for its re-run's answer. Each
    // address's re-runs run one at a time, the addresses in turn.
    int Workers = 2;
    size_t MaxWaiting = 64;
    size_t MaxWaitingPerKey = 4;
    int LaterMs = 300000;
};

enum class TParse
{
    Incomplete,
    Done,
    Failed,
};

struct TParseResult
{
    TParse State = TParse::Incomplete;
    int Status = 400; // when failed
    size_t HeadSize = 0;
    size_t BodyLength = 0;
    bool KeepAlive = false;
};

// Reads one request head from the front of what a connection has received, within the limits.
// The front's own parser, declared here so that it can be fuzzed on its own.
TParseResult ParseHead(const std::string& in, const THttpLimits& limits, THttpRequest& request);

// The server's own front: non-blocking sockets on epoll, a few event loops sharing one listening
// socket. No connection holds a thread while it waits for its client, so slow or idle clients
// cost memory and a descriptor, never the answers of the others. The handler runs on the loop
// that read the request and may run on several loops at once; what it hands on as Later runs on
// the workers of its lane, and the connection waits without holding its loop (a hang-up while it
// waits cancels the work).
class THttpFront final
{
public:
    using THandler = std::function<THttpAnswer(const THttpRequest&)>;

    THttpFront(THttpLimits limits, THandler handler);
    ~THttpFront();
    THttpFront(const THttpFront&) = delete;
    THttpFront& operator=(const THttpFront&) = delete;

    // Listens on a numeric IPv4 or IPv6 address; port 0 takes a free one. Returns the port, or
    // throws std::runtime_error.
    int Listen(const std::string& address, int port);

    // Serves until Stop: then takes no new connection, answers the requests already read, sends
    // what is being sent (for at most a second) and returns.
    void Run();

    // From any thread.
    void Stop();

private:
    THttpLimits Limits;
    THandler Handler;
    int ListenFd = -1;
    int WakeFd = -1;
    std::atomic<bool> Stopping{false};
};
