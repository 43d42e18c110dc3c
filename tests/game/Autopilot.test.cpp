#include "game/Autopilot.h"
#include "tools/replay/AutopilotRide.h"

#include "engine/TavixImageList.h"
#include "game/GameRandom.h"
#include "game/form/Shell.h"
#include "game/race/Bike.h"
#include "game/race/Track.h"
#include "platform/VirtualKeys.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace
{
// A straight route up the screen from Y 0, kinds given bottom to top, centre at X 400.
TRoute StraightRoute(const std::vector<int32_t>& kinds)
{
    TRoute route;
    int32_t index = 0;
    for (int32_t kind : kinds)
    {
        ++index;
        route.RoutePoints[static_cast<size_t>(index)] = {400, -300.0 * (index - 1), index, kind};
    }
    route.RoutePointCount = index;
    return route;
}

TAutopilotBike BikeAt(double x, double y, double heading, double speed)
{
    TAutopilotBike bike;
    bike.X = x;
    bike.Y = y;
    bike.Heading = heading;
    bike.Speed = speed;
    return bike;
}
} // namespace

TEST(AutopilotLane, FollowsALaneOfItsSideBetweenRoutePoints)
{
    struct TCase
    {
        const char* Name;
        std::vector<int32_t> Kinds;
        double Y;
        bool LeftSide;
        double X;
    };
    // Route points lie 300 apart from Y 0 up, on the centre line at X 400.
    const TCase cases[] = {
        {"below the first point: its lane", {0, 5, 2}, 100, false, 442},
        {"on a narrow piece: lane 0", {0, 5, 2}, 0, false, 442},
        {"half way to a widening piece's lane 1", {0, 5, 2}, -150, false, 476},
        {"half way from lane 3 to lane 2", {0, 5, 2}, -450, true, 261.5},
        {"on the very wide piece: lane 2", {0, 5, 2}, -600, true, 233},
        {"beyond the last point: its lane", {0, 5, 2}, -5000, false, 567},
        {"where a very wide road of two pieces meets its barrier ends", {0, 5, 6, 0}, -450, false, 505},
        {"the same on the left", {0, 5, 6, 0}, -450, true, 295},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_NEAR(AutopilotLaneX(StraightRoute(c.Kinds), kLaneTable, c.Y, c.LeftSide), c.X, 1e-9);
    }
}

TEST(AutopilotDecision, HoldsUpAndSteersTowardsTheLaneAhead)
{
    const TRoute route = StraightRoute({1, 1, 1, 1});
    struct TCase
    {
        const char* Name;
        TAutopilotBike Bike;
        TAutopilotKeys Keys;
    };
    // Lane 0 of a wide road lies 60 right of the centre, lane 2 60 left of it.
    const TCase cases[] = {
        {"on the right lane, straight up", BikeAt(460, 0, -90, 6), {true, false, false, false}},
        {"right of the centre, left of its lane", BikeAt(420, 0, -90, 6), {true, false, false, true}},
        {"left of the centre keeps to the left lane", BikeAt(380, 0, -90, 6), {true, false, true, false}},
        {"headings are not wrapped", BikeAt(460, 0, 270, 6), {true, false, false, false}},
        {"turned far right: ease off and steer back", BikeAt(460, 0, -50, 6), {false, false, true, false}},
        {"turned far right when slow: keep the throttle", BikeAt(460, 0, -50, 2), {true, false, true, false}},
        {"pointing down the road: turn", BikeAt(460, 0, 95, 6), {false, false, false, true}},
        {"turned round and moving: coast while turning", BikeAt(460, 0, 95, 2), {false, false, false, true}},
        {"turned round at a crawl: creep on", BikeAt(460, 0, 95, 0.5), {true, false, false, true}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TAutopilotKeys keys = DecideAutopilotKeys(c.Bike, route, kLaneTable);
        EXPECT_EQ(keys.Up, c.Keys.Up);
        EXPECT_EQ(keys.Down, c.Keys.Down);
        EXPECT_EQ(keys.Left, c.Keys.Left);
        EXPECT_EQ(keys.Right, c.Keys.Right);
    }
}

TEST(AutopilotDecision, KeepsClearOfObstaclesAhead)
{
    struct TCase
    {
        const char* Name;
        std::vector<int32_t> Kinds;
        TAutopilotBike Bike;
        std::vector<TAutopilotObstacle> Obstacles;
        // The chosen aim's offset from the road's centre lies in [Low, High].
        double Low;
        double High;
        TAutopilotKeys Keys;
    };
    // The bike rides lane 0 of a wide road, 60 right of the centre at X 400 (a very wide road:
    // 167 right, with the barrier between the sides). It looks 350 up the road.
    const TCase cases[] = {
        {"nothing ahead: its lane",
         {1, 1, 1, 1},
         BikeAt(460, 0, -90, 6),
         {},
         60,
         60,
         {true, false, false, false}},
        {"a hazard beside the path: its lane",
         {1, 1, 1, 1},
         BikeAt(460, 0, -90, 6),
         {{330, -200, 20, 20, false}},
         60,
         60,
         {true, false, false, false}},
        {"a hazard behind: its lane",
         {1, 1, 1, 1},
         BikeAt(460, 0, -90, 6),
         {{460, 200, 20, 20, false}},
         60,
         60,
         {true, false, false, false}},
        {"a hazard in its lane: round it, throttle held",
         {1, 1, 1, 1},
         BikeAt(460, 0, -90, 6),
         {{460, -200, 20, 20, false}},
         -100,
         -35,
         {true, false, true, false}},
        {"a hazard and a car leave the right open",
         {1, 1, 1, 1},
         BikeAt(460, 0, -90, 6),
         {{460, -200, 20, 20, false}, {340, -250, 30, 45, true}},
         150,
         200,
         {true, false, false, true}},
        {"on the very wide road it passes on its own side of the barrier",
         {2, 2, 2, 2},
         BikeAt(567, 0, -90, 6),
         {{567, -250, 20, 20, false}},
         100,
         198,
         {true, false, true, false}},
        {"a car across the road far ahead: ease off",
         {1, 1, 1, 1},
         BikeAt(460, 0, -90, 6),
         {{400, -180, 400, 45, true}},
         -1000,
         1000,
         {false, false, false, false}},
        {"a car across the road close ahead: brake",
         {1, 1, 1, 1},
         BikeAt(460, 0, -90, 6),
         {{400, -100, 400, 45, true}},
         -1000,
         1000,
         {false, true, false, false}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TAutopilotMemory memory;
        const TAutopilotKeys keys =
            DecideAutopilotKeys(c.Bike, StraightRoute(c.Kinds), kLaneTable, c.Obstacles, &memory);
        EXPECT_GE(memory.Offset, c.Low);
        EXPECT_LE(memory.Offset, c.High);
        EXPECT_EQ(keys.Up, c.Keys.Up);
        EXPECT_EQ(keys.Down, c.Keys.Down);
        if (c.Low != -1000)
        {
            EXPECT_EQ(keys.Left, c.Keys.Left);
            EXPECT_EQ(keys.Right, c.Keys.Right);
        }
    }
}

TEST(AutopilotDecision, KeepsItsWayRoundUntilTheObstacleIsPassed)
{
    // Two ways round a hazard in the lane are equally good; once one is taken it is kept, and
    // when the hazard is behind the bike it goes back to its lane.
    const TRoute route = StraightRoute({1, 1, 1, 1});
    TAutopilotMemory memory;
    DecideAutopilotKeys(BikeAt(460, 0, -90, 6), route, kLaneTable, {{460, -300, 20, 20, false}}, &memory);
    const double first = memory.Offset;
    EXPECT_NE(first, 60);
    memory.Offset = 60 + (60 - first);
    DecideAutopilotKeys(BikeAt(460, 0, -90, 6), route, kLaneTable, {{460, -300, 20, 20, false}}, &memory);
    EXPECT_DOUBLE_EQ(memory.Offset, 60 + (60 - first)) << "the other way round, once taken, is kept";
    DecideAutopilotKeys(BikeAt(460, 0, -90, 6), route, kLaneTable, {{460, 100, 20, 20, false}}, &memory);
    EXPECT_DOUBLE_EQ(memory.Offset, 60);
}

namespace
{
// A race with the generated race pictures, so the bike and the walls have their real extents.
struct TAutopilotRide : TRaceWithImages
{
    void SetUp() override
    {
        TRaceWithImages::SetUp();
        // Without its pictures the race would ride sprites of no size, and prove nothing.
        const TArchiveLoad loaded =
            Images.LoadFromFile((std::filesystem::path(DRAVELO_GAME_ROOT) / "Data" / "data2.oil").string());
        ASSERT_TRUE(loaded) << "the archive did not load: " << loaded.Problem.Text;
    }
};
} // namespace

TEST_F(TAutopilotRide, ReachesTheFinishWithoutAFallInEveryTheme)
{
    struct TCase
    {
        int32_t Level;
        uint64_t Seed;
    };
    // Level 1 for several tracks, a track that closes with a very wide road only two pieces long
    // (the barrier's ends meet), and one level of each of the other two themes, whose short
    // sections change the road's width most often.
    const TCase cases[] = {{1, 1}, {1, 2}, {1, 3}, {3, 102}, {4, 5}, {7, 7}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.Level << " seed " << c.Seed);
        for (TSprite* sprite : Engine.SpriteList())
            sprite->Dead();
        Engine.ClearDead();
        Race = {};
        const TAutopilotRideResult ride = RideLevelWithAutopilot(Engine, c.Level, c.Seed, {false, false});
        EXPECT_FALSE(ride.Fell);
        EXPECT_GT(ride.Frames, 0) << "the rider did not finish in time";
        EXPECT_TRUE(Images.MissingNames().empty());
    }
}

namespace
{
// The harness's rider on a race of its own, with the application's key messages recorded.
struct TAutopilotKeysPosted : TRaceWorld
{
    TVirtualClock VirtualClock;
    TApplication App{VirtualClock};
    TAutopilot Autopilot{App};
    std::vector<std::pair<char, int>> Posted;

    void SetUp() override
    {
        TRaceWorld::SetUp();
        App.OnKeyDown = [this](int key) { Posted.emplace_back('d', key); };
        App.OnKeyUp = [this](int key) { Posted.emplace_back('u', key); };
        BuildRace(Engine);
    }

    std::vector<std::pair<char, int>> StepAndCollect()
    {
        Posted.clear();
        Autopilot.Step();
        App.ProcessMessages();
        return Posted;
    }
};
} // namespace

TEST_F(TAutopilotKeysPosted, PostsOnlyTheChangesToTheGamesKeyTable)
{
    using TPosted = std::vector<std::pair<char, int>>;
    // The bike rides straight up the lead-in, just left of the centre: it keeps to the left lane,
    // well left of it.
    Race.Player->ControlsEnabled = true;
    Race.Player->Speed = 5;
    Shell.KeyHeld[VK_RIGHT] = 1;
    Shell.KeyHeld[VK_DOWN] = 1;
    EXPECT_EQ(StepAndCollect(), (TPosted{{'d', VK_UP}, {'u', VK_DOWN}, {'d', VK_LEFT}, {'u', VK_RIGHT}}));
    EXPECT_TRUE(Autopilot.Owns(VK_LEFT));
    EXPECT_FALSE(Autopilot.Owns(VK_SPACE));

    // What the table already holds is not sent again.
    Shell.KeyHeld.fill(0);
    Shell.KeyHeld[VK_UP] = 1;
    Shell.KeyHeld[VK_LEFT] = 1;
    EXPECT_EQ(StepAndCollect(), TPosted{});

    // Without controls the rider leaves the keys alone and the script's arrows pass.
    Race.Player->ControlsEnabled = false;
    EXPECT_EQ(StepAndCollect(), TPosted{});
    EXPECT_FALSE(Autopilot.Owns(VK_LEFT));
}
