#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One HTTP/1.1 request as the front read it.
struct THttpRequest
{
    std::string Method;
    std::string Target;                                       // path and query, as sent
    std::vector<std::pair<std::string, std::string>> Headers; // names in lower case
    std::string Body;
    std::string Peer; // the client's address, without the port

    // The value of the first header of that (lower-case) name, or nullptr.
    const std::string* Header(std::string_view name) const;
};

// Where an answer given Later is made. Store calls wait on the database and must never hold an
// event loop; re-runs wait on a process of their own for far longer, so they have workers of
// their own and a slow database never queues behind a re-run, nor a re-run behind the database.
enum class TLaterLane
{
    Store,
    Rerun,
};

struct THttpAnswer;
// Sends the answer of a request that waits for work done elsewhere: once, from any thread.
using THttpReply = std::function<void(THttpAnswer answer)>;

struct THttpAnswer
{
    THttpAnswer() = default;
    THttpAnswer(int status, std::string contentType, std::string body)
        : Status(status), ContentType(std::move(contentType)), Body(std::move(body))
    {
    }

    int Status = 200;
    std::string ContentType = "text/plain";
    std::string Body;
    // More header lines, such as a download's file name.
    std::vector<std::pair<std::string, std::string>> Headers;
    // Work too slow or too uncertain for an event loop (the database, re-running a game): when
    // set, the answer above is not sent; a worker of the lane runs this and sends what it
    // returns, which may itself be given Later again (on another lane). It should give up soon
    // once cancelled turns true: the client left, the wait ran out or the server is stopping.
    std::function<THttpAnswer(const std::atomic<bool>& cancelled)> Later;
    TLaterLane Lane = TLaterLane::Store;
    // Work a thread of its own does for many requests at once (a store's single writer), which no
    // worker of a lane should sit waiting for: when set (and Later is not), it is called at once
    // on the thread that has the answer, must not wait, and calls reply once, from any thread,
    // with the answer (never one given Later or Elsewhere). The connection waits for it as for
    // Later work on Lane, and is answered 503 past that.
    std::function<void(THttpReply reply)> Elsewhere;
    // Jobs of one key (the client's address) wait in a queue of their own, and the lanes that
    // run one job per key at a time take the keys in turn.
    std::string Key;
    // How long the client may wait for this work, from when it is handed to its lane (work handed
    // on starts a wait of its own); past that it is answered 503. 0: the front's limit for the
    // lane.
    int WaitMs = 0;
    // From a head check: the request may go on; its body is read and the whole request handed
    // to the handler.
    bool Proceed = false;
};
// The reason phrase of a status the server uses.
const char* HttpReason(int status);
