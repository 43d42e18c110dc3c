/*
 * Checks how a new score enters the ten-place table: it goes above equal scores, pushes the lower
 * ones down and drops the last. The tests start from ResetHighScores, whose scores run from 1000
 * down to 100 in steps of 100. Whole columns are compared, so a row that moved wrongly shows up
 * even far from the new entry.
 */
#include "game/HighScores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// Collects one text field of each row, from the best place down. The pointer to member chooses the
// field, so one helper serves names, scores and ranks.
std::vector<std::string> Column(const THighScoreTable& table, std::string THighScoreEntry::*field)
{
    std::vector<std::string> values;
    for (const THighScoreEntry& entry : table)
        values.push_back(entry.*field);
    return values;
}
} // namespace

TEST(RecordScore, EntersAScoreAboveEqualOnesAndDropsTheTenth)
{
    struct TCase
    {
        int32_t Score;
        std::optional<size_t> Place; // 0-based; none: no entry
        std::vector<std::string> Scores;
    };
    const TCase cases[] = {
        // Equal to the tenth: place 10, the old 100 drops out.
        {100, 9, {"1000", "900", "800", "700", "600", "500", "400", "300", "200", "100"}},
        {99, std::nullopt, {"1000", "900", "800", "700", "600", "500", "400", "300", "200", "100"}},
        // Equal to the best: first, the old best second.
        {1000, 0, {"1000", "1000", "900", "800", "700", "600", "500", "400", "300", "200"}},
        {550, 5, {"1000", "900", "800", "700", "600", "550", "500", "400", "300", "200"}},
        {0, std::nullopt, {"1000", "900", "800", "700", "600", "500", "400", "300", "200", "100"}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Score);
        THighScoreTable table;
        ResetHighScores(table);
        EXPECT_EQ(RecordScore(c.Score, "Ann", table), c.Place.has_value());
        // RecordScorePlace changes the table as RecordScore does, so it gets a fresh one.
        // Otherwise the same score would be entered twice.
        THighScoreTable placed;
        ResetHighScores(placed);
        EXPECT_EQ(RecordScorePlace(c.Score, "Ann", placed), c.Place ? static_cast<int32_t>(*c.Place) : -1);
        EXPECT_EQ(Column(placed, &THighScoreEntry::Name), Column(table, &THighScoreEntry::Name));
        EXPECT_EQ(Column(table, &THighScoreEntry::ScoreText), c.Scores);
        // Ranks belong to the places and do not move with the entries.
        EXPECT_EQ(Column(table, &THighScoreEntry::Rank),
                  (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
        // An empty Place equals no index, so when the score was refused each name must still be
        // the default.
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(table[i].Name, c.Place == i ? "Ann" : "Anonymous") << "place " << i + 1;
    }
}

TEST(RecordScore, MovesNamesWithTheirScores)
{
    THighScoreTable table;
    ResetHighScores(table);
    table[1].Name = "Dan";
    ASSERT_TRUE(RecordScore(850, "Bea", table));
    // The second 850 goes above the first, at index 2, and moves the earlier one to index 3. The
    // two entries together push out 200 and 100.
    ASSERT_TRUE(RecordScore(850, "Cid", table));
    EXPECT_EQ(Column(table, &THighScoreEntry::Name),
              (std::vector<std::string>{"Anonymous", "Dan", "Cid", "Bea", "Anonymous", "Anonymous",
                                        "Anonymous", "Anonymous", "Anonymous", "Anonymous"}));
    EXPECT_EQ(
        Column(table, &THighScoreEntry::ScoreText),
        (std::vector<std::string>{"1000", "900", "850", "850", "800", "700", "600", "500", "400", "300"}));
}
