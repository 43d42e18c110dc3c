#include "server/Log.h"

#include "server/Metrics.h"

#include <memory>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace
{
std::mutex OutputLock;
std::FILE* Output = nullptr;
bool WithTime = false;

bool PlainWord(std::string_view value)
{
    if (value.empty())
        return false;
    for (const unsigned char c : value)
        if (c <= ' ' || c == '"' || c == '\\' || c >= 0x7F)
            return false;
    return true;
}

std::string Quoted(std::string_view value)
{
    std::string out = "\"";
    for (const unsigned char c : value)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += static_cast<char>(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string TimeNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ ", text, static_cast<int>(ms));
    return full;
}
} // namespace

namespace ServerLog
{
std::string Format(std::string_view event, std::initializer_list<TField> fields)
{
    std::string line = "dravelo-scored: ";
    line += event;
    for (const auto& [key, value] : fields)
    {
        line += ' ';
        line += key;
        line += '=';
        line += PlainWord(value) ? value : Quoted(value);
    }
    return line;
}

void Event(std::string_view event, std::initializer_list<TField> fields)
{
    // The line of a stored score is written once, where the score is stored.
    if (event == "stored")
        Metrics::Stored();
    std::string line = Format(event, fields) + "\n";
    std::lock_guard guard(OutputLock);
    if (WithTime)
        line.insert(0, TimeNow());
    std::FILE* out = Output ? Output : stderr;
    std::fputs(line.c_str(), out);
    std::fflush(out);
}

void SetOutput(std::FILE* out, bool withTime)
{
    std::lock_guard guard(OutputLock);
    Output = out;
    WithTime = withTime;
}

std::string StoreName(const std::string& where)
{
    // scheme://user:password@host/...: keep all but the password.
    const size_t scheme = where.find("://");
    if (scheme == std::string::npos)
        return where;
    const size_t at = where.find('@', scheme + 3);
    const size_t colon = where.find(':', scheme + 3);
    if (at == std::string::npos || colon == std::string::npos || colon > at)
        return where;
    return where.substr(0, colon) + where.substr(at);
}

namespace
{
void LogIfRefused(const std::string& client, const THttpAnswer& answer)
{
    if (answer.Status != 400 && answer.Status != 403)
        return;
    // The client reads "ERROR|reason|".
    std::string_view reason = answer.Body;
    if (reason.starts_with("ERROR|"))
        reason.remove_prefix(6);
    if (reason.ends_with('|'))
        reason.remove_suffix(1);
    Metrics::Refused(reason);
    Event("refused",
          {{"reason", std::string(reason)}, {"client", client}, {"status", std::to_string(answer.Status)}});
}
} // namespace

namespace
{
// A score's check for the metrics: queued until a worker first takes it, then running until its
// final answer; one the front never starts or lets go of midway (its queue full, the server
// stopping) leaves the gauges when the front drops it.
struct TTrackedCheck
{
    TTrackedCheck() { Metrics::RerunQueued(); }
    ~TTrackedCheck()
    {
        if (!Started)
            Metrics::RerunDropped();
        else if (!Ended)
            Metrics::RerunEnded();
    }
    TTrackedCheck(const TTrackedCheck&) = delete;
    TTrackedCheck& operator=(const TTrackedCheck&) = delete;
    bool Started = false;
    bool Ended = false;
};

THttpAnswer Tracked(THttpAnswer answer, std::shared_ptr<TTrackedCheck> check)
{
    if (!answer.Later)
    {
        if (check->Started && !check->Ended)
        {
            check->Ended = true;
            Metrics::RerunEnded();
        }
        return answer;
    }
    answer.Later = [work = std::move(answer.Later), check](const std::atomic<bool>& stopping)
    {
        if (!check->Started)
        {
            check->Started = true;
            Metrics::RerunStarted();
        }
        return Tracked(work(stopping), check);
    };
    return answer;
}

// Work given Later may hand on to more work (a store call, then a re-run): the line is written
// for the answer that is finally given.
THttpAnswer Logged(const std::string& client, THttpAnswer answer, std::chrono::steady_clock::time_point asked)
{
    if (!answer.Later)
    {
        LogIfRefused(client, answer);
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked)
                .count();
        if (waited > kSlowWaitMs)
            Event("slow-wait", {{"client", client},
                                {"waited-ms", std::to_string(waited)},
                                {"status", std::to_string(answer.Status)}});
        return answer;
    }
    answer.Later = [client, work = std::move(answer.Later), asked](const std::atomic<bool>& stopping)
    { return Logged(client, work(stopping), asked); };
    return answer;
}
} // namespace

THttpAnswer Submission(const std::string& client, THttpAnswer answer)
{
    if (!answer.Later)
    {
        LogIfRefused(client, answer);
        return answer;
    }
    return Logged(client, Tracked(std::move(answer), std::make_shared<TTrackedCheck>()),
                  std::chrono::steady_clock::now());
}

void StoreError(const std::string& message)
{
    Metrics::StoreError();
    Event("store-error", {{"message", message}});
}

void RateLimited(const std::string& client, std::string_view what, int64_t nowMs)
{
    Metrics::RateLimited(what);
    static TRateLimitLog limits;
    if (const int64_t refusals = limits.Refusal(client, nowMs); refusals > 0)
        Event("rate-limited",
              {{"client", client}, {"asked", std::string(what)}, {"refusals", std::to_string(refusals)}});
}
} // namespace ServerLog

int64_t TRateLimitLog::Refusal(const std::string& client, int64_t nowMs)
{
    std::lock_guard guard(Lock);
    if (Clients.size() >= kMaxClients && !Clients.contains(client))
    {
        std::erase_if(Clients,
                      [&](const auto& entry) { return nowMs - entry.second.LoggedAt >= kIntervalMs; });
        // A minute's flood of new addresses past the bound is not logged address by address.
        if (Clients.size() >= kMaxClients)
            return 0;
    }
    auto [entry, added] = Clients.try_emplace(client);
    TClient& known = entry->second;
    ++known.Unlogged;
    if (!added && nowMs - known.LoggedAt < kIntervalMs)
        return 0;
    const int64_t refusals = known.Unlogged;
    known.LoggedAt = nowMs;
    known.Unlogged = 0;
    return refusals;
}
