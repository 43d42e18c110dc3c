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
    // Work too slow for an event loop (re-running a game): when set, the answer above is not
    // sent; a worker of the front runs this and sends what it returns. It should give up soon
    // once stopping turns true.
    std::function<THttpAnswer(const std::atomic<bool>& stopping)> Later;
};

// The reason phrase of a status the server uses.
const char* HttpReason(int status);
