#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// So many requests a minute per client address, as a bucket that refills evenly: a client may
// spend a minute's worth at once, then one more each 60/N seconds. Thread-safe. A server keeps
// one in front of its store's count, which all servers sharing the store keep together
// (TScoreStore::TakeAllowance): this one counts only what this process was allowed, so it never
// refuses what the shared count would allow, and it refuses a flood from one address without a
// look at the store.
class TRateLimiter final
{
public:
    // 0: no limit.
    explicit TRateLimiter(int perMinute) : PerMinute(perMinute) {}

    bool Allow(const std::string& address, int64_t nowMs);

    // Gives back what Allow spent when the request was refused after all (by the count of all the
    // servers sharing a store), so this count never falls below that one.
    void GiveBack(const std::string& address);

    // Addresses remembered at most; beyond that, new ones wait until old buckets have refilled,
    // so a flood of addresses costs bounded memory.
    static constexpr size_t kMaxAddresses = 200000;

private:
    struct TBucket
    {
        double Left = 0;
        int64_t At = 0;
    };
    int PerMinute;
    std::mutex Lock;
    std::unordered_map<std::string, TBucket> Buckets;
    int64_t NextPrune = 0;
};
