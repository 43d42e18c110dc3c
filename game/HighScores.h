#pragma once

#include <array>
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
