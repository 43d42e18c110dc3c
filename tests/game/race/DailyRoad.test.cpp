#include "game/race/DailyRoad.h"

#include "game/race/Bike.h"
#include "game/race/Road.h"
#include "game/race/Track.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int32_t kNewYearsEve = 20818; // 2026-12-31

// Every test leaves the road to the one generator, as a classic game has it.
struct TDailyRoad : TRaceWorld
{
    void TearDown() override
    {
        RoadGenerator.PlayClassic();
        TRaceWorld::TearDown();
    }
};

// What a whole level's road laid: its plan, and the digest after each piece (the pieces the race
// is built with come at once and share the digest of the last of them).
struct TLaidRoad
{
    uint32_t Plan = 0;
    std::vector<uint32_t> Digests;
};

// Builds the race of a level and lays its road to the end the way the bike does, the world
// scrolled by `scroll` a step, while the one generator is drawn from `traffic` times a step (as
// opponents, shots and effects would) from a game seeded with `seed`.
TLaidRoad LayLevel(TTavixSprite& engine, int32_t level, uint64_t seed, double scroll, int traffic)
{
    SetGameStartValues();
    for (int32_t n = 2; n <= level; ++n)
        ApplyLevelRules(Difficulty, n);
    Progress.Level = level;
    Randomize(seed);
    BuildRace(engine);
    TLaidRoad road;
    road.Plan = RoadGenerator.PlanDigest();
    int32_t laid = 0;
    auto takeNewPieces = [&]
    {
        for (; laid < RoadGenerator.Laid(); ++laid)
            road.Digests.push_back(RoadGenerator.LaidDigest());
    };
    takeNewPieces();
    while (Track.PieceIndex <= Track.PieceCount)
    {
        for (int i = 0; i < traffic; ++i)
            Random(1000);
        ShiftWorld(0, scroll);
        Race.Player->ExtendRoad();
        takeNewPieces();
    }
    for (TSprite* sprite : engine.SpriteList())
        sprite->Dead();
    engine.ClearDead();
    return road;
}
} // namespace

TEST_F(TDailyRoad, TwoRidesOfADayLayTheSameRoadPieceForPieceWhateverTheyDraw)
{
    for (int32_t level = 1; level <= 3; ++level)
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        RoadGenerator.PlayDay(kNewYearsEve);
        const TLaidRoad first = LayLevel(Engine, level, 7, 300, 0);
        const TLaidRoad second = LayLevel(Engine, level, 123456, 120, 5);
        EXPECT_EQ(first.Plan, second.Plan);
        ASSERT_EQ(first.Digests.size(), second.Digests.size());
        EXPECT_GT(first.Digests.size(), 60u);
        for (size_t piece = 0; piece < first.Digests.size(); ++piece)
            ASSERT_EQ(first.Digests[piece], second.Digests[piece]) << "piece " << piece + 1;

        RoadGenerator.PlayDay(kNewYearsEve + 1);
        const TLaidRoad nextDay = LayLevel(Engine, level, 7, 300, 0);
        EXPECT_NE(nextDay.Plan, first.Plan);
        EXPECT_NE(nextDay.Digests.back(), first.Digests.back());
    }
}

TEST_F(TDailyRoad, LevelsOfADayHaveRoadsOfTheirOwn)
{
    RoadGenerator.PlayDay(kNewYearsEve);
    const TLaidRoad one = LayLevel(Engine, 1, 7, 300, 0);
    const TLaidRoad two = LayLevel(Engine, 2, 7, 300, 0);
    EXPECT_NE(one.Plan, two.Plan);
    EXPECT_NE(one.Digests[20], two.Digests[20]);
}

TEST_F(TDailyRoad, AClassicRoadIsDrawnFromTheOneGenerator)
{
    RoadGenerator.PlayClassic();
    // The road's draws are the game's own: the same seed lays the same road, another seed
    // another, and drawing for the traffic between pieces changes what the pieces get.
    const TLaidRoad first = LayLevel(Engine, 1, 7, 300, 0);
    const TLaidRoad again = LayLevel(Engine, 1, 7, 120, 0);
    const TLaidRoad busy = LayLevel(Engine, 1, 7, 300, 3);
    const TLaidRoad other = LayLevel(Engine, 1, 8, 300, 0);
    EXPECT_EQ(first.Digests, again.Digests);
    EXPECT_NE(first.Digests, busy.Digests);
    EXPECT_NE(first.Plan, other.Plan);

    Randomize(7);
    const TRandomState before = GetRandomState();
    Randomize(7);
    RoadRandom(10);
    EXPECT_NE(GetRandomState(), before) << "a classic road draw moves the one generator";
}

TEST_F(TDailyRoad, TodaysRoadDrawsNothingFromTheOneGenerator)
{
    RoadGenerator.PlayDay(kNewYearsEve);
    Randomize(7);
    const TRandomState before = GetRandomState();
    SetGameStartValues();
    BuildRace(Engine);
    for (int i = 0; i < 20; ++i)
    {
        ShiftWorld(0, 300);
        Race.Player->ExtendRoad();
    }
    EXPECT_EQ(GetRandomState(), before);
}

TEST(DayText, ReadsAndWritesDaysOfTheCalendar)
{
    struct TCase
    {
        const char* Text;
        std::optional<int32_t> Day;
    };
    const TCase cases[] = {
        {"1970-01-01", 0},
        {"2026-12-31", kNewYearsEve},
        {"2000-02-29", 11016},
        {"1969-12-31", -1},
        {"2026-02-29", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"2026-1-01", std::nullopt},
        {"2026-01-01x", std::nullopt},
        {"2026/01/01", std::nullopt},
        {"abcd-ef-gh", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseDay(c.Text), c.Day);
        if (c.Day)
        {
            EXPECT_EQ(DayText(*c.Day), c.Text);
        }
    }
}
