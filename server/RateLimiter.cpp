#include "server/RateLimiter.h"

#include <algorithm>

bool TRateLimiter::Allow(const std::string& address, int64_t nowMs)
{
    if (PerMinute <= 0)
        return true;
    std::lock_guard guard(Lock);
    // A bucket untouched for a minute is full again: the same as no bucket.
    if (nowMs >= NextPrune)
    {
        std::erase_if(Buckets, [&](const auto& entry) { return nowMs - entry.second.At >= 60000; });
        // Full of recent addresses: look again soon rather than on every request.
        NextPrune = nowMs + (Buckets.size() >= kMaxAddresses ? 1000 : 60000);
    }
    auto found = Buckets.find(address);
    if (found == Buckets.end())
    {
        if (Buckets.size() >= kMaxAddresses)
            return false;
        found = Buckets.emplace(address, TBucket{static_cast<double>(PerMinute), nowMs}).first;
    }
    TBucket& bucket = found->second;
    const double elapsed = static_cast<double>(std::max<int64_t>(nowMs - bucket.At, 0));
    bucket.Left = std::min<double>(PerMinute, bucket.Left + elapsed * PerMinute / 60000.0);
    bucket.At = nowMs;
    if (bucket.Left < 1)
        return false;
    bucket.Left -= 1;
    return true;
}

void TRateLimiter::GiveBack(const std::string& address)
{
    if (PerMinute <= 0)
        return;
    std::lock_guard guard(Lock);
    if (const auto found = Buckets.find(address); found != Buckets.end())
        found->second.Left = std::min<double>(PerMinute, found->second.Left + 1);
}
