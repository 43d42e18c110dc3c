/*
 * Checks how a folder keeps the best runs of one day: KeepTodaysRun files a replay with its ghost
 * path and returns the place it took, ReadTodaysRuns lists the runs best first, and BestGhostOf
 * gives one player's ghost. The cases share one temporary folder, so each place depends on the
 * runs filed before it.
 */
#include "game/TodaysRuns.h"

#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
constexpr int32_t kDay = 20818;

TReplay DailyRun(const std::string& name, int32_t score, int32_t day = kDay)
{
    TReplay replay;
    replay.Name = name;
    replay.Score = score;
    replay.PlayMode = TPlayMode::Daily;
    replay.Day = static_cast<uint32_t>(day);
    replay.Steps = 100;
    return replay;
}

TGhostPath PathOf(float y, int32_t day = kDay)
{
    TGhostPath path;
    path.Day = day;
    // The test passes the score as y, so the Y of a ghost's first point tells which run it came
    // from.
    path.Levels[1] = {{0, y, -90, 3}};
    return path;
}

std::vector<std::string> Table(const std::string& folder)
{
    std::vector<std::string> rows;
    for (const TTodaysRun& run : ReadTodaysRuns(folder, kDay))
        rows.push_back(run.Replay.Name + " " + std::to_string(run.Replay.Score));
    return rows;
}
} // namespace

TEST(TodaysRuns, TheDaysBestFiveAreKeptBestFirstWithTheirGhosts)
{
    const std::string folder = MakeTempDir("todays-runs");
    // Yesterday's run is no run of today's and gives its place up.
    EXPECT_EQ(KeepTodaysRun(folder, kDay - 1, DailyRun("Old", 9000, kDay - 1), PathOf(1, kDay - 1)), 1);
    struct TCase
    {
        const char* Name;
        int32_t Score;
        int32_t Place;
    };
    // Ann's second 300 ranks behind Bob's 500 and the equal 300 already there, so it is third.
    // Eve's 50 is below all five kept runs and gets 0; Bob's 600 then pushes out Cid's 100.
    const TCase cases[] = {{"Ann", 300, 1}, {"Bob", 500, 1}, {"Ann", 300, 3}, {"Cid", 100, 4},
                           {"Dee", 200, 4}, {"Eve", 50, 0},  {"Bob", 600, 1}};
    for (const TCase& c : cases)
        EXPECT_EQ(KeepTodaysRun(folder, kDay, DailyRun(c.Name, c.Score), PathOf(static_cast<float>(c.Score))),
                  c.Place)
            << c.Name << " " << c.Score;
    EXPECT_EQ(Table(folder),
              (std::vector<std::string>{"Bob 600", "Bob 500", "Ann 300", "Ann 300", "Dee 200"}));

    // A player's ghost is their best run's; a player without a run of the day has none.
    EXPECT_EQ(BestGhostOf(folder, kDay, "Ann")->Levels.at(1)[0].Y, 300);
    EXPECT_EQ(BestGhostOf(folder, kDay, "Bob")->Levels.at(1)[0].Y, 600);
    EXPECT_FALSE(BestGhostOf(folder, kDay, "Cid"));
    EXPECT_FALSE(BestGhostOf(folder, kDay + 1, "Bob")) << "tomorrow starts empty";
    std::filesystem::remove_all(folder);
}
