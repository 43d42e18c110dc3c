// What a client sends is read by the front before anything else: the request head (the front
// decides on the body from it), then the query of its target. Whatever the bytes, reading ends
// without a crash, stays within the limits, and a head it takes holds what the rules allow.
#include "server/HttpFront.h"
#include "server/ScoreRequests.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in(reinterpret_cast<const char*>(data), size);
    THttpLimits limits;
    // Small limits, so the fuzzer meets them.
    limits.MaxHeaderLines = 8;
    limits.MaxHeaderBytes = 512;
    THttpRequest request;
    const TParseResult result = ParseHead(in, limits, request);
    if (result.State == TParse::Failed)
        Require(result.Status >= 400 && result.Status <= 599);
    if (result.State != TParse::Done)
        return 0;
    Require(result.HeadSize <= in.size() && result.HeadSize <= limits.MaxHeaderBytes);
    Require(in.compare(result.HeadSize - 4, 4, "\r\n\r\n") == 0);
    Require(request.Headers.size() <= limits.MaxHeaderLines);
    // A length the head names is digits only, at most nine of them.
    Require(result.BodyLength < 1000000000);
    Require(!request.Method.empty() && !request.Target.empty() && request.Target.front() == '/');
    for (const auto& [name, value] : request.Headers)
        Require(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    // The target's query, as the score requests read it.
    if (const auto params = ScoreRules::ParseQuery(request.Target))
        for (const auto& [name, value] : *params)
            Require(name.size() + value.size() <= request.Target.size());
    return 0;
}
