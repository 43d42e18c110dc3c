/*
 * Counts what the server does in one in-memory object shared by the whole process, and renders it
 * as a text page on request. Labelled counts and the latency histogram change under one mutex,
 * while the plain counters and gauges are atomics that bypass it. An answer goes through Counted,
 * which records it at once or, if it is deferred, wraps the pending work so that the final answer
 * is recorded instead. The re-run calls depend on order: each queued one must later be started or
 * dropped, and each started one ended, or the gauges drift.
 */
#include "server/Metrics.h"

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace
{
// Upper bounds of the latency histogram's buckets, in seconds: a table page takes milliseconds,
// a score the length of its re-run.
constexpr std::array<double, 11> kBounds{0.001, 0.005, 0.01, 0.05, 0.1, 0.5, 1, 5, 10, 30, 60};

// Lock guards the maps, the buckets and the two latency totals, which must agree with each other;
// the atomics are independent numbers and are changed without it.
struct TCounters
{
    std::mutex Lock;
    std::map<std::pair<std::string, int>, long long> Requests;
    std::map<std::string, long long> Refused;
    std::map<std::string, long long> RateLimited;
    std::array<long long, kBounds.size()> Buckets{};
    long long LatencyCount = 0;
    double LatencySum = 0;
    std::atomic<long long> Stored{0};
    std::atomic<long long> StoreErrors{0};
    std::atomic<long long> RerunsQueued{0};
    std::atomic<long long> RerunsRunning{0};
    std::atomic<long long> Connections{0};
};

TCounters& Counters()
{
    static TCounters counters;
    return counters;
}

// A label's value with backslash, double quote and line feed escaped, as the format wants.
std::string LabelValue(std::string_view value)
{
    std::string out;
    for (const char c : value)
    {
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The shortest text that reads back as the same double.
std::string Number(double value)
{
    char text[64];
    // The buffer is not null-terminated, hence the end pointer. The shortest form of a double
    // takes at most 24 characters, so 64 always suffice.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Must be called before the family's samples are appended. The help text goes in unescaped, so it
// may hold no backslash or line feed.
void Family(std::string& page, const char* name, const char* type, const char* help)
{
    page += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}
} // namespace

namespace Metrics
{
void Request(std::string_view asked, int status, double seconds)
{
    TCounters& c = Counters();
    std::lock_guard guard(c.Lock);
    ++c.Requests[{std::string(asked), status}];
    // Buckets are cumulative: 0.03 s raises the 0.05 bucket and all seven above it, while 90 s
    // raises none and shows only in LatencyCount.
    for (size_t i = 0; i < kBounds.size(); ++i)
        if (seconds <= kBounds[i])
            ++c.Buckets[i];
    ++c.LatencyCount;
    c.LatencySum += seconds;
}

void Stored()
{
    ++Counters().Stored;
}

// Each distinct reason adds a map entry that stays until the process ends, so callers should pass
// a fixed set of texts; Page does the escaping.
void Refused(std::string_view reason)
{
    TCounters& c = Counters();
    std::lock_guard guard(c.Lock);
    ++c.Refused[std::string(reason)];
}

void RateLimited(std::string_view asked)
{
    TCounters& c = Counters();
    std::lock_guard guard(c.Lock);
    ++c.RateLimited[std::string(asked)];
}

void StoreError()
{
    ++Counters().StoreErrors;
}

void RerunQueued()
{
    ++Counters().RerunsQueued;
}

void RerunStarted()
{
    // Two separate atomic steps, so a page rendered at the same moment may be off by one re-run.
    --Counters().RerunsQueued;
    ++Counters().RerunsRunning;
}

void RerunDropped()
{
    --Counters().RerunsQueued;
}

void RerunEnded()
{
    --Counters().RerunsRunning;
}

void ConnectionOpened()
{
    ++Counters().Connections;
}

void ConnectionClosed()
{
    --Counters().Connections;
}

// Deferred work keeps the view asked, not a copy, so its text must outlive that work; the literals
// AskedBy returns do.
THttpAnswer Counted(std::string_view asked, std::chrono::steady_clock::time_point started, THttpAnswer answer)
{
    const auto since = [started]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    if (answer.Later)
    {
        // Later work may hand on to more; the answer finally given is counted.
        answer.Later = [asked, started, work = std::move(answer.Later)](const std::atomic<bool>& stopping)
        { return Counted(asked, started, work(stopping)); };
        return answer;
    }
    // The work receives a reply of our own, which passes the finished answer through Counted
    // before the caller's reply sees it. An answer that is itself deferred is thus wrapped again
    // rather than counted early.
    if (answer.Elsewhere)
    {
        answer.Elsewhere = [asked, started, work = std::move(answer.Elsewhere)](THttpReply reply)
        {
            work([asked, started, reply = std::move(reply)](THttpAnswer made)
                 { reply(Counted(asked, started, std::move(made))); });
        };
        return answer;
    }
    Request(asked, answer.Status, since());
    return answer;
}

std::string_view AskedBy(const THttpRequest& request)
{
    const std::string_view target = request.Target;
    if (target.substr(0, target.find('?')) != "/cgi/version.pl")
        return "other";
    // Without a '?', npos + 1 wraps to 0 and the query is the whole path, which matches no name
    // and ends as "other".
    const std::string_view query = target.substr(target.find('?') + 1);
    auto has = [&](std::string_view name)
    {
        // For "a=1&hs" the items start at 0 and 4, then at becomes 7, past the size of 6, and the
        // loop ends. An empty query gives one empty item.
        for (size_t at = 0; at <= query.size();)
        {
            const size_t end = std::min(query.find('&', at), query.size());
            const std::string_view item = query.substr(at, end - at);
            if (item == name || item.starts_with(std::string(name) + "="))
                return true;
            at = end + 1;
        }
        return false;
    };
    // The order decides when several names are present: a query with both version and hs counts as
    // "score".
    if (has("hs"))
        return "score";
    if (has("version"))
        return "version";
    if (has("show"))
        return "table";
    if (has("replay"))
        return "replay";
    return "other";
}

std::string Page()
{
    TCounters& c = Counters();
    std::string page;
    {
        // Held until the labelled families are written, so the histogram's buckets, sum and count
        // describe the same requests; recording calls wait meanwhile.
        std::lock_guard guard(c.Lock);
        Family(page, "dravelo_scored_requests_total", "counter",
               "Requests answered, by what they asked and status.");
        for (const auto& [key, count] : c.Requests)
            page += "dravelo_scored_requests_total{asked=\"" + LabelValue(key.first) + "\",status=\"" +
                    std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
        Family(page, "dravelo_scored_request_duration_seconds", "histogram",
               "Time from a request read to its answer, a re-run included.");
        for (size_t i = 0; i < kBounds.size(); ++i)
            page += "dravelo_scored_request_duration_seconds_bucket{le=\"" + Number(kBounds[i]) + "\"} " +
                    std::to_string(c.Buckets[i]) + "\n";
        // Each request falls under +Inf, so this bucket is the total count.
        page += "dravelo_scored_request_duration_seconds_bucket{le=\"+Inf\"} " +
                std::to_string(c.LatencyCount) + "\n";
        page += "dravelo_scored_request_duration_seconds_sum " + Number(c.LatencySum) + "\n";
        page += "dravelo_scored_request_duration_seconds_count " + std::to_string(c.LatencyCount) + "\n";
        Family(page, "dravelo_scored_scores_refused_total", "counter",
               "Scores refused, by the reason given.");
        for (const auto& [reason, count] : c.Refused)
            page += "dravelo_scored_scores_refused_total{reason=\"" + LabelValue(reason) + "\"} " +
                    std::to_string(count) + "\n";
        Family(page, "dravelo_scored_rate_limited_total", "counter",
               "Requests refused by the rate limits, by what they asked.");
        for (const auto& [asked, count] : c.RateLimited)
            page += "dravelo_scored_rate_limited_total{asked=\"" + LabelValue(asked) + "\"} " +
                    std::to_string(count) + "\n";
    }
    Family(page, "dravelo_scored_scores_stored_total", "counter", "Scores stored.");
    page += "dravelo_scored_scores_stored_total " + std::to_string(c.Stored.load()) + "\n";
    Family(page, "dravelo_scored_store_errors_total", "counter",
           "Requests that failed on an error of the store.");
    page += "dravelo_scored_store_errors_total " + std::to_string(c.StoreErrors.load()) + "\n";
    Family(page, "dravelo_scored_reruns_queued", "gauge", "Re-runs waiting for a worker.");
    page += "dravelo_scored_reruns_queued " + std::to_string(c.RerunsQueued.load()) + "\n";
    Family(page, "dravelo_scored_reruns_running", "gauge", "Re-runs running.");
    page += "dravelo_scored_reruns_running " + std::to_string(c.RerunsRunning.load()) + "\n";
    // Every child the server waits for is a re-run, so the children's time is the re-runs'.
    rusage children{};
    // Covers only children that have ended and been waited for, so a re-run adds its time at its
    // end, not while running.
    getrusage(RUSAGE_CHILDREN, &children);
    // User and system time together: 1.7 s and 0.6 s give 1 + 1300000 / 1e6 = 2.3.
    const double cpu = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                       static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    Family(page, "dravelo_scored_rerun_cpu_seconds_total", "counter", "Processor time of the ended re-runs.");
    page += "dravelo_scored_rerun_cpu_seconds_total " + Number(cpu) + "\n";
    Family(page, "dravelo_scored_open_connections", "gauge",
           "Open connections, the metrics address's included.");
    page += "dravelo_scored_open_connections " + std::to_string(c.Connections.load()) + "\n";
    return page;
}

THttpAnswer Handle(const THttpRequest& request)
{
    // The whole target is compared, so "/metrics?x=1" is a 404 too, and a wrong path gives 404
    // whatever the method.
    if (request.Target != "/metrics")
        return {404, "text/plain", "not found\n"};
    if (request.Method != "GET")
        return {405, "text/plain", "method not allowed\n"};
    return {200, "text/plain; version=0.0.4; charset=utf-8", Page()};
}
} // namespace Metrics
