#pragma once

#include "server/HttpMessage.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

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
    // A larger limit for the requests it names (from their method, target and headers); the
    // others keep MaxBodyBytes.
    std::function<size_t(const THttpRequest& head)> BodyLimit;
    // Open connections per event loop; more are closed at once.
    size_t MaxConnections = 2048;
    int Backlog = 4096;
    // Event loops, each a thread that reads, answers and writes its own connections.
    int Loops = 4;
    // Workers for the answers given Later, and how many such answers may wait for one; past
    // that a request is answered 503 at once. A waiting connection is dropped after LaterMs.
    int Workers = 2;
    size_t MaxWaiting = 64;
    int LaterMs = 300000;
};

// The server's own front: non-blocking sockets on epoll, a few event loops sharing one listening
// socket. No connection holds a thread while it waits for its client, so slow or idle clients
// cost memory and a descriptor, never the answers of the others. The handler runs on the loop
// that read the request and may run on several loops at once; what it hands on as Later runs on
// the front's workers, and the connection waits without holding its loop.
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
