#pragma once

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
    int Status = 200;
    std::string ContentType = "text/plain";
    std::string Body;
};

// The reason phrase of a status the server uses.
const char* HttpReason(int status);
