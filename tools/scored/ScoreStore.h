#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

// One score of the online table.
struct TStoredScore
{
    std::string Name;
    int64_t Score = 0;
    std::string AddText;
};

// The server's SQLite database: the tokens handed out and not yet used, and the scores. One
// connection, used by one request at a time.
class TScoreStore final
{
public:
    // Opens or creates the database; throws std::runtime_error with SQLite's reason.
    explicit TScoreStore(const std::string& path);
    ~TScoreStore();
    TScoreStore(const TScoreStore&) = delete;
    TScoreStore& operator=(const TScoreStore&) = delete;

    // Keeps a new token until it is used or nowMs reaches expiresMs. Expired tokens go, and the
    // oldest go when more than kMaxTokens wait, so a flood of version requests cannot fill the disk.
    void AddToken(const std::string& token, int64_t expiresMs, int64_t nowMs);

    // Uses up the token (it must be stored and not expired) and stores the score, both or neither.
    bool AddScore(const std::string& token, int64_t nowMs, const TStoredScore& score);

    // The best scores first; equal scores in the order they came.
    std::vector<TStoredScore> TopScores(int count);

    static constexpr int64_t kMaxTokens = 100000;

private:
    void Execute(const char* sql);
    void RollBack() noexcept;
    sqlite3* Db = nullptr;
    std::mutex Lock;
};
