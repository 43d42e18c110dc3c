#include "game/HighScores.h"

#include <charconv>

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

bool RecordScore(int32_t score, const std::string& name, THighScoreTable& table)
{
    return RecordScorePlace(score, name, table) >= 0;
}

int32_t RecordScorePlace(int32_t score, const std::string& name, THighScoreTable& table)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        // The settings reader only lets numbers into the table; a text that is none anyway
        // (a table filled by other code) is passed over rather than taken for zero.
        int64_t entryScore = 0;
        const std::string& text = table[i].ScoreText;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), entryScore);
        if (error != std::errc() || end != text.data() + text.size() || entryScore > score)
            continue;
        for (size_t j = table.size() - 1; j > i; --j)
        {
            table[j].Name = table[j - 1].Name;
            table[j].ScoreText = table[j - 1].ScoreText;
        }
        table[i].Name = name;
        table[i].ScoreText = std::to_string(score);
        return static_cast<int32_t>(i);
    }
    return -1;
}
