#pragma once

#include <array>
#include <cstdint>
#include <string>

// One place of the local high-score table. ScoreText holds a decimal integer; Rank stays
// with the place.
struct THighScoreEntry
{
    std::string Rank;
    std::string Name;
    std::string ScoreText;
};

constexpr int kHighScoreCount = 10;
using THighScoreTable = std::array<THighScoreEntry, kHighScoreCount>;

// The ten best scores, best first.
extern THighScoreTable HighScores;

// Place i (1..10) gets rank i, "Anonymous" and 1100 - 100 i.
void ResetHighScores(THighScoreTable& table = HighScores);

// Enters a score under a name when it reaches the table: it takes the first place whose score
// is lower or equal (so it goes above an equal one), the places below move down one and the
// tenth drops out. Returns whether an entry was made.
bool RecordScore(int32_t score, const std::string& name, THighScoreTable& table = HighScores);
// The same, returning the place (0 for the best) the entry took, or -1 when it made none.
int32_t RecordScorePlace(int32_t score, const std::string& name, THighScoreTable& table = HighScores);
