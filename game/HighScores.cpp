#include "game/HighScores.h"

THighScoreTable HighScores;

void ResetHighScores(THighScoreTable& table)
{
    for (int i = 1; i <= kHighScoreCount; ++i)
    {
        THighScoreEntry& entry = table[static_cast<size_t>(i - 1)];
        entry.Rank = std::to_string(i);
        entry.Name = "Anonymous";
        entry.ScoreText = std::to_string(1100 - 100 * i);
    }
}
