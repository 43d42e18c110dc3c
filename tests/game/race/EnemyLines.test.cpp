/*
 * Checks the six formation lines that opponents keep station on, and the counter that decides when
 * a new opponent is tried. The lines are bare y values stacked 250 apart. A move sets one common
 * speed from the lowest of them, shifts them all together with the world, and lifts a line that
 * has dropped too far back above the highest, so the stack keeps rolling without end. The last
 * test steps SpawnTick frame by frame.
 */
#include "game/race/EnemyLines.h"

#include "game/race/Bike.h"
#include "game/race/Track.h"
#include "tests/game/race/RaceImages.h"

#include <gtest/gtest.h>

namespace
{
struct TLines : TRaceImages
{
    TPlayer* Bike = nullptr;
    TEnemyLines* Lines = nullptr;

    void SetUp() override
    {
        TRaceImages::SetUp();
        Bike = StartBike();
        Lines = new TEnemyLines(&Engine, 400, 0);
    }
};
} // namespace

TEST_F(TLines, CreateStacksSixLinesUpwardsFromTheGivenY)
{
    EXPECT_EQ(Lines->X, 400 - 8);
    EXPECT_EQ(Lines->Y, 0);
    EXPECT_EQ(Lines->Z, 510);
    EXPECT_FALSE(Lines->Visible);
    EXPECT_EQ(Lines->Name, "enemyline");
    const std::array<double, 6> expected{0, -250, -500, -750, -1000, -1250};
    EXPECT_EQ(Lines->Lines, expected);
    EXPECT_EQ(Lines->LineOccupancy, (std::array<int32_t, 6>{}));
    EXPECT_EQ(Lines->LineSpeed, 0);
}

TEST_F(TLines, TheLowestLineSetsTheSpeedAndAllLinesMoveWithTheWorld)
{
    struct TCase
    {
        int Lowest;
        double LowestY;
        double Speed;
    };
    // The limits belong to the faster side: a lowest line at -100 still gives 5 and one at -300
    // still gives 3.
    const TCase cases[] = {{0, 0, 5},    {0, -100, 5}, {0, -101, 3}, {0, -300, 3},
                           {0, -301, 0}, {3, -50, 5},  {5, -200, 3}, {2, 1200, 5}};
    Bike->ShiftY = 2;
    Bike->PushY = 0.5;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "line " << c.Lowest << " lowest at " << c.LowestY);
        for (int i = 0; i < 6; ++i)
        {
            Lines->Lines[static_cast<size_t>(i)] = c.LowestY - 250.0 * ((i - c.Lowest + 6) % 6);
        }
        const auto before = Lines->Lines;
        Lines->DoMove(0);
        EXPECT_EQ(Lines->LineSpeed, c.Speed);
        for (size_t i = 0; i < 6; ++i)
        {
            // The bike's ShiftY of 2 and PushY of 0.5 push the lines down by 2.5 while their own
            // speed carries them up, so at speed 5 each y falls by 2.5.
            EXPECT_DOUBLE_EQ(Lines->Lines[i], before[i] - c.Speed + 2.5);
        }
    }
}

TEST_F(TLines, OnlyALineMoreThan1200DownJumpsAboveTheHighestKeepingItsOpponent)
{
    Lines->Lines = {1200.5, 950, 700, 450, 200, -50};
    Lines->LineOccupancy = {1, 0, 1, 0, 0, 0};
    Lines->DoMove(0);
    // The jump goes 250 above the highest line, -50 - 250 = -300, and the common move of 5 follows
    // in the same frame.
    EXPECT_DOUBLE_EQ(Lines->Lines[0], -300 - 5);
    EXPECT_DOUBLE_EQ(Lines->Lines[5], -50 - 5);
    EXPECT_EQ(Lines->LineOccupancy[0], 1);

    Lines->Lines = {950, 700, 1200, 450, 200, -50};
    Lines->DoMove(0);
    EXPECT_DOUBLE_EQ(Lines->Lines[2], 1195) << "1200 is not yet more than 1200";
}

TEST_F(TLines, BuildRaceCreatesTheLinesAtTheBottomOfTheScreenTop)
{
    Race.Player = nullptr;
    KillAll();
    BuildRace(Engine);
    ASSERT_NE(Race.EnemyLines, nullptr);
    EXPECT_EQ(Race.EnemyLines->Lines[0], 0);
    EXPECT_EQ(Race.EnemyLines->Lines[5], -1250);
    EXPECT_EQ(CountOf<TEnemyLines>(), 1);
}

TEST_F(TLines, SpawnTickChecksEveryIntervalAndCountsOn)
{
    Race.SpawnInterval = 200;
    Race.SpawnCounter = 0;
    Race.EnemyLines = Lines;
    Bike->ControlsEnabled = true;
    for (int frame = 1; frame <= 200; ++frame)
    {
        SpawnTick();
    }
    EXPECT_EQ(Race.SpawnCounter, 200);
    SpawnTick(); // the 201st frame checks and starts over
    EXPECT_EQ(Race.SpawnCounter, 1);
    EXPECT_EQ(Race.OpponentCount, 1) << "and places an opponent";
    for (int frame = 1; frame <= 199; ++frame)
    {
        SpawnTick();
    }
    EXPECT_EQ(Race.SpawnCounter, 200);

    // Neither a full road nor a race that has not started stops the count.
    Race.OpponentCount = Difficulty.MaxEnemies;
    Bike->ControlsEnabled = false;
    SpawnTick();
    // The counter restarts at 1 although no opponent can be placed.
    EXPECT_EQ(Race.SpawnCounter, 1);
}
