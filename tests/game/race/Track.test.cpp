#include "game/race/Track.h"

#include "engine/TavixImageList.h"
#include "game/race/Bike.h"
#include "game/race/Bonus.h"
#include "game/race/EnemyCar.h"
#include "game/race/Road.h"
#include "tests/game/race/EnemyCarWorld.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace
{
// Kinds 0 to 2 are plain pieces, named by their section's width; 3 and 5 widen the road, 4 and 6
// narrow it again.
bool IsTransition(int kind)
{
    return kind >= 3;
}

// The kind a section's plain pieces have after a transition piece.
int SectionWidth(int transition)
{
    // The narrowing kinds 4 and 6 both fall through to 0, so after either of them only a widening
    // piece may follow.
    return transition == 3 ? 1 : transition == 5 ? 2 : 0;
}

// One set of generator limits, copied into Difficulty before a track is made. The section limits
// are not the exact piece counts: the checks expect SegmentMin + 2 to SegmentMax + 1 pieces,
// transition included.
struct TTrackCase
{
    int TrackLength;
    int SegmentMin;
    int SegmentMax;
};

// Runs the generation steps without building a race or any sprites. Limits, seed and road origin
// are set first because the later steps work from them; the fixed seed lets a failing track be
// made again from the numbers in the trace. The origin (400, -790) is the centre and bottom edge
// of piece 0, and the expected positions in these tests are measured from it.
void GenerateTrack(const TTrackCase& c, uint64_t seed)
{
    Difficulty.TrackLength = c.TrackLength;
    Difficulty.SegmentMin = c.SegmentMin;
    Difficulty.SegmentMax = c.SegmentMax;
    Randomize(seed);
    Track.RoadX = 400;
    Track.RoadY = -790;
    GeneratePieces();
    FinishPieces();
    InitPieceWidths();
    BuildRoutePoints();
}

int KindOf(int piece)
{
    // Pieces are numbered from 0, while route points are numbered from 1, so piece j belongs to
    // point j + 1.
    return Track.PieceKinds[static_cast<size_t>(piece)];
}
} // namespace

TEST_F(TRaceWorld, GeneratedTracksKeepTheirSectionsTransitionsAndRunOut)
{
    const TTrackCase cases[] = {{50, 5, 10}, {110, 2, 9}, {250, 1, 3}};
    int widenings[2] = {0, 0};
    for (const TTrackCase& c : cases)
    {
        for (uint64_t seed = 1; seed <= 60; ++seed)
        {
            SCOPED_TRACE(testing::Message() << "length " << c.TrackLength << " seed " << seed);
            GenerateTrack(c, seed);
            const int last = c.TrackLength;
            ASSERT_EQ(Track.PieceCount, last + 21);
            ASSERT_EQ(Route.RoutePointCount, last + 29);

            // Sections: a transition, then plain pieces of the width it leads to; widening and
            // narrowing transitions alternate and match.
            // The first stretch is clear: it widens without a barrier nose, and nothing closes
            // the road until the first piece that carries bonuses and hazards has passed.
            ASSERT_EQ(KindOf(0), 3);
            for (int j = 1; j < kFirstStretchPieces; ++j)
                ASSERT_TRUE(KindOf(j) == 1) << "piece " << j;
            int width = 0;
            int sectionStart = 0;
            for (int j = 0; j <= last; ++j)
            {
                const int kind = KindOf(j);
                if (!IsTransition(kind))
                {
                    ASSERT_EQ(kind, width) << "piece " << j;
                    continue;
                }
                if (j > 0)
                {
                    const int length = j - sectionStart;
                    const bool first = sectionStart == 0;
                    ASSERT_GE(length,
                              first ? std::max(c.SegmentMin + 2, kFirstStretchPieces) : c.SegmentMin + 2)
                        << "piece " << j;
                    ASSERT_LE(length,
                              first ? std::max(c.SegmentMax + 1, kFirstStretchPieces) : c.SegmentMax + 1)
                        << "piece " << j;
                }
                if (width == 0)
                {
                    ASSERT_TRUE(kind == 3 || kind == 5) << "piece " << j;
                    widenings[kind == 3 ? 0 : 1] += 1;
                }
                else
                {
                    ASSERT_EQ(kind, width == 1 ? 4 : 6) << "piece " << j;
                }
                width = SectionWidth(kind);
                sectionStart = j;
            }
            ASSERT_LE(last + 1 - sectionStart, c.SegmentMax + 1);

            // The closing piece brings the road back to narrow; twenty narrow pieces follow.
            const int closing = KindOf(last + 1);
            const int lastKind = KindOf(last);
            const int expectedClosing = (lastKind == 1 || lastKind == 3)   ? 4
                                        : (lastKind == 2 || lastKind == 5) ? 6
                                                                           : 0;
            ASSERT_EQ(closing, expectedClosing);
            for (int j = last + 2; j <= Track.PieceCount; ++j)
            {
                ASSERT_EQ(KindOf(j), 0) << "piece " << j;
            }

            // Route: one point per piece middle, 300 apart, following the centre line.
            double centre = Track.RoadX;
            for (int k = 1; k <= Route.RoutePointCount; ++k)
            {
                const TRoutePoint& p = Route.RoutePoints[static_cast<size_t>(k)];
                const int kind = k <= Track.PieceCount ? KindOf(k - 1) : 0;
                const double shift = kPieceWidths[static_cast<size_t>(kind)].Right -
                                     kPieceWidths[static_cast<size_t>(kind)].Left;
                ASSERT_EQ(p.Index, k);
                ASSERT_EQ(p.PieceKind, kind);
                ASSERT_DOUBLE_EQ(p.Y, -790 - 150 - 300.0 * (k - 1));
                ASSERT_DOUBLE_EQ(p.X, centre + shift / 2);
                centre += shift;
            }

            // The finish line lies across the road at the bottom edge of piece PieceCount - 7.
            const TFinishLinePlace finish = FinishLineCentre();
            const TRoutePoint& finishPiece = Route.RoutePoints[static_cast<size_t>(Track.PieceCount - 6)];
            ASSERT_DOUBLE_EQ(finish.X, finishPiece.X);
            ASSERT_DOUBLE_EQ(finish.Y, finishPiece.Y + 150);
            ASSERT_DOUBLE_EQ(finish.Y, -790 - 300.0 * (Track.PieceCount - 7));
        }
    }
    EXPECT_GT(widenings[0], 0);
    EXPECT_GT(widenings[1], 0);
}

TEST_F(TRaceWorld, LevelOneAndTheLongestTrackHaveTheirPieceAndRouteCounts)
{
    GenerateTrack({50, 5, 10}, 7);
    EXPECT_EQ(Track.PieceCount, 71);
    EXPECT_EQ(Route.RoutePointCount, 79);
    // Piece 71 - 7 = 64 has its bottom edge at -790 - 19200 = -19990.
    EXPECT_DOUBLE_EQ(FinishLineCentre().Y, -790 - 300.0 * 64);

    GenerateTrack({250, 1, 3}, 7);
    EXPECT_EQ(Track.PieceCount, 271);
    EXPECT_EQ(Route.RoutePointCount, 279);
    EXPECT_DOUBLE_EQ(Route.RoutePoints[279].Y, -790 - 150 - 300.0 * 278);
}

TEST_F(TRaceWorld, BuildRaceLaysTheLeadInTheFirstSixPiecesAndTheBike)
{
    Progress.Level = 2;
    ApplyLevelRules(Difficulty, 2);
    // A value other than zero shows that the hundredths reach both the clock and the limit in
    // units.
    Difficulty.TimeLimitHundredths = 5;
    BuildRace(Engine);

    ASSERT_NE(Race.Player, nullptr);
    EXPECT_FLOAT_EQ(Race.Player->X + Race.Player->Width / 2.0f, 396);
    EXPECT_FLOAT_EQ(Race.Player->Y + Race.Player->Height / 2.0f, 460);
    EXPECT_EQ(Race.Player->Heading, -90);
    EXPECT_FALSE(Race.Player->ControlsEnabled);

    EXPECT_EQ(Clock.ClockMinutes, 1);
    EXPECT_EQ(Clock.ClockSeconds, 36);
    EXPECT_EQ(Clock.ClockHundredths, 5);
    // A second is worth 1000 units and a minute 60000, but the hundredths are added as they are: 5
    // + 36000 + 60000 = 96005.
    EXPECT_EQ(Clock.TimeLimitUnits, 5 + 36 * 1000 + 60000);

    EXPECT_EQ(Track.PieceCount, 91);
    // PieceIndex is the next piece to build: pieces 0 to 5 are on the road already, which with the
    // 14 lead-in pieces makes the 20 counted below.
    EXPECT_EQ(Track.PieceIndex, 6);
    EXPECT_EQ(CountOf<TRoadPart>(), 14 + 6);
    EXPECT_EQ(Race.SpawnInterval, 200);
    EXPECT_FALSE(Race.RaceFinished);

    // Lead-in pieces: narrow, bottom edges from -490 to 3410 on the centre 400.
    int leadIn = 0;
    for (TSprite* sprite : Engine.SpriteList())
    {
        auto* part = dynamic_cast<TRoadPart*>(sprite);
        // A sprite's Y is its top edge, so the lead-in tops run from -790 to 3110 in steps of 300.
        // The limit on Y leaves out the track's own pieces, since piece 0 has its top at -1090.
        if (part != nullptr && part->Kind == 0 && part->X == 400 - 142 && part->Y >= -790 &&
            std::fmod(part->Y + 790, 300) == 0)
        {
            leadIn += 1;
        }
    }
    EXPECT_EQ(leadIn, 14);

    // The last piece built is piece 5, its bottom edge 1500 above the lead-in's top.
    ASSERT_NE(Race.LastRoadPart, nullptr);
    EXPECT_EQ(Race.LastRoadPart->Kind, Track.PieceKinds[5]);
    // Piece 5 has its bottom edge at -790 - 5 * 300 = -2290 and its top 300 higher, at -2590.
    EXPECT_FLOAT_EQ(Race.LastRoadPart->Y, -790 - 1500 - 300);
    double centre = 400;
    // Only pieces 0 to 4 are summed, because a piece is placed by the centre line at its bottom
    // edge, before its own shift.
    for (int i = 0; i < 5; ++i)
    {
        centre += kPieceWidths[Track.PieceKinds[static_cast<size_t>(i)]].Right -
                  kPieceWidths[Track.PieceKinds[static_cast<size_t>(i)]].Left;
    }
    EXPECT_FLOAT_EQ(Race.LastRoadPart->X, static_cast<float>(centre - Race.LastRoadPart->Left));
    EXPECT_DOUBLE_EQ(Route.RoutePoints[1].Y, -940);
}

TEST_F(TRaceWorld, RidingUpTheRoadScrollsPiecesAndRouteTogether)
{
    BuildRace(Engine);
    TPlayer& bike = *Race.Player;
    bike.ControlsEnabled = true;
    Race.Controls.Held[raAccelerate] = true;
    const double startY = Route.RoutePoints[1].Y;
    double travelled = 0;
    for (int frame = 0; frame < 900 && !Race.PlayerCrashed; ++frame)
    {
        Engine.ClearDead();
        Engine.Move(0);
        ScrollRoutePoints();
        travelled += bike.ShiftY;
    }
    EXPECT_FALSE(Race.PlayerCrashed) << "straight up the middle touches no wall";
    // Every other frame the bike's new exhaust puff lands before it in the sprite list, so the
    // bike is moved a second time, with its probes already cleared: that holds its speed down.
    EXPECT_GT(bike.Speed, 6.5);
    EXPECT_LT(bike.Speed, 8);
    EXPECT_NEAR(Route.RoutePoints[1].Y, startY + travelled, 1e-6);
    EXPECT_GT(Track.PieceIndex, 12);
    EXPECT_GT(bike.NextRoutePoint, 12);
    EXPECT_LE(CountOf<TRoadPart>(), 25) << "pieces far below the screen are freed";

    // The newest piece has its route point in its middle, but one frame behind: the road moves
    // before the bike has published this frame's shift, the route after it.
    const TRoadPart& top = *Race.LastRoadPart;
    const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(Track.PieceIndex)];
    EXPECT_NEAR(point.Y, top.Y + 150 + bike.ShiftY, 0.05);
    EXPECT_NEAR(point.X, top.X + (top.Left + top.Right) / 2, 0.5);
    EXPECT_EQ(point.PieceKind, top.Kind);
}

namespace
{
// The race with pictures of the sizes the generated art has, so walls and bike have their
// real extents.
struct TRideWorld : TRaceWithImages
{
    void SetUp() override
    {
        TRaceWithImages::SetUp();
        AddTileSizes({{"biker1", {60, 90}},
                      {"wall1", {14, 150}},
                      {"wall2", {14, 202}},
                      {"razdel", {116, 44}},
                      {"groundpoint", {4, 4}},
                      {"arrows", {40, 10}},
                      {"trees1_1", {100, 100}},
                      {"smoke", {64, 64}}});
    }

    // Holds Up and steers for lane 0 of the road 350 pixels ahead until the finish line has
    // passed below the bike; the frames it took, or -1 after a fall.
    int RideToTheFinish()
    {
        BuildRace(Engine);
        TPlayer& bike = *Race.Player;
        bike.ControlsEnabled = true;
        Race.Controls.Held[raAccelerate] = true;
        const double bikeX = bike.X + bike.Width / 2.0;
        const double bikeY = bike.Y + bike.Height / 2.0;
        const size_t finishPoint = static_cast<size_t>(Track.PieceCount - 6);
        for (int frame = 1; frame <= 20000; ++frame)
        {
            const TRoutePoint& p = Route.RoutePoints[static_cast<size_t>(NearestRoutePointByY(bikeY - 350))];
            const double laneX = p.X + RaceTables.LaneTable[0][static_cast<size_t>(p.PieceKind)];
            const double desired = std::atan2(p.Y - bikeY, laneX - bikeX) * 180 / M_PI;
            Race.Controls.Held[raSteerRight] = bike.Heading < desired - 0.5;
            Race.Controls.Held[raSteerLeft] = bike.Heading > desired + 0.5;
            Engine.ClearDead();
            Engine.Move(0);
            ScrollRoutePoints();
            if (Race.PlayerCrashed)
            {
                return -1;
            }
            if (Route.RoutePoints[finishPoint].Y > bikeY + 150)
            {
                return frame;
            }
        }
        return 20000;
    }
};
} // namespace

TEST_F(TRideWorld, ARiderInTheRightLaneReachesTheFinishWithinTheAllowance)
{
    struct TCase
    {
        int TrackLength;
        int SegmentMin;
        int SegmentMax;
        uint64_t Seed;
    };
    // Level 1, and the short sections of the late levels.
    const TCase cases[] = {{50, 5, 10, 3}, {60, 1, 3, 5}, {60, 1, 3, 8}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.TrackLength << " seed " << c.Seed);
        // All cases share one engine, so the sprites of the previous ride are marked dead and
        // cleared before the next race is built.
        for (TSprite* sprite : Engine.SpriteList())
        {
            sprite->Dead();
        }
        Engine.ClearDead();
        Difficulty.TrackLength = c.TrackLength;
        Difficulty.SegmentMin = c.SegmentMin;
        Difficulty.SegmentMax = c.SegmentMax;
        Randomize(c.Seed);
        const int frames = RideToTheFinish();
        // Both bounds are needed: a fall returns -1, which would pass the upper one alone.
        EXPECT_GT(frames, 0) << "the rider fell";
        // 90 frames a second against level 1's allowance of 1:20.
        EXPECT_LT(frames, 80 * 90);
    }
}

namespace
{
// The spawner and its draws, on the world of the opponents.
using TSpawnerTest = TEnemyCarWorld;

// Each level's rules are applied on top of the ones before, so level 7 runs through levels 2 to 7
// in order, and level 1 is the default TDifficulty unchanged.
TDifficulty DifficultyOfLevel(int32_t level)
{
    TDifficulty d;
    for (int32_t n = 2; n <= level; ++n)
    {
        ApplyLevelRules(d, n);
    }
    return d;
}

// A spawner kind no category uses, to see which draws keep it.
constexpr int32_t kKeptKind = 99;
} // namespace

TEST_F(TSpawnerTest, EveryKindDrawFallsInItsCategoryOrInAGap)
{
    // Level 7 limits: 360, 510 and 870.
    Difficulty = DifficultyOfLevel(7);
    // The draws sit on both sides of each limit. Trucks include their limit of 360, while 510 and
    // 870 belong to nobody; together with 0 and 361 that makes four gaps in a thousand draws.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, kCategoryNone},       {1, kCategoryTruck},  {360, kCategoryTruck},  {361, kCategoryNone},
        {362, kCategoryCar},      {509, kCategoryCar},  {510, kCategoryNone},   {511, kCategoryArmedCar},
        {869, kCategoryArmedCar}, {870, kCategoryNone}, {871, kCategoryPolice}, {999, kCategoryPolice},
    };
    for (const auto& [r, category] : cases)
    {
        SCOPED_TRACE(r);
        EXPECT_EQ(EnemyCategory(r), category);
    }
}

TEST_F(TSpawnerTest, KindDrawsFollowTheLevelsLimits)
{
    // Dividing by 0.9 turns counts out of 900 into shares per thousand: 440 truck draws become
    // about 489. For level 7 the counts are the shares, for example cars from 362 to 509 give 148.
    struct TCase
    {
        int32_t Level;
        // Expected shares per thousand draws: trucks, plain cars, armed cars, police, kept kind.
        double Truck, Car, Armed, Police, Kept;
    };
    // Level 1 draws from 0..899 (no police): 1..440 trucks, 442..749 cars, 751..899 armed cars,
    // 0, 441 and 750 in no category. Level 7 draws from 0..999 with limits 360, 510 and 870.
    const TCase cases[] = {
        {1, 440 / 0.9, 308 / 0.9, 149 / 0.9, 0, 3 / 0.9},
        {7, 360, 148, 359, 129, 4},
    };
    // With this many independent draws a share near one half has a standard deviation of about 2
    // per thousand, so the tolerance of 10 leaves room for chance but still shows a wrong limit.
    constexpr int kDraws = 60000;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Level);
        Difficulty = DifficultyOfLevel(c.Level);
        std::map<std::string, int> counts;
        for (int i = 0; i < kDraws; ++i)
        {
            const TEnemyChoice choice = ChooseEnemyKind(kKeptKind);
            // The kind passed in comes back when a draw lands in a gap. Kinds are looked at before
            // patterns, so a truck or police car whose pattern number equals kArmedPattern is not
            // counted as an armed car.
            if (choice.Kind == kKeptKind)
            {
                EXPECT_EQ(choice.Pattern, 0);
                counts["kept"] += 1;
            }
            else if (choice.Kind == kTruck)
            {
                EXPECT_LT(choice.Pattern, Difficulty.EnemyStyleRange0);
                counts["truck"] += 1;
            }
            else if (choice.Kind == kPolice)
            {
                EXPECT_LT(choice.Pattern, Difficulty.PoliceRange);
                counts["police"] += 1;
            }
            else if (choice.Pattern == kArmedPattern)
            {
                EXPECT_LT(choice.Kind, Difficulty.EnemyTypeRange2);
                counts["armed"] += 1;
            }
            else
            {
                EXPECT_LT(choice.Kind, Difficulty.EnemyTypeRange1);
                EXPECT_LT(choice.Pattern, Difficulty.EnemyStyleRange1);
                counts["car"] += 1;
            }
            EXPECT_GE(choice.Kind, 0);
            EXPECT_GE(choice.Pattern, 0);
        }
        // Looking up a name that was not drawn adds it with a count of zero, so police at level 1
        // give a share of 0.
        const auto share = [&](const char* name) { return 1000.0 * counts[name] / kDraws; };
        EXPECT_NEAR(share("truck"), c.Truck, 10);
        EXPECT_NEAR(share("car"), c.Car, 10);
        EXPECT_NEAR(share("armed"), c.Armed, 10);
        EXPECT_NEAR(share("police"), c.Police, 10);
        EXPECT_NEAR(share("kept"), c.Kept, 1.5);
        EXPECT_GT(counts["kept"], 0) << "the gaps between the categories are reached";
    }
}

TEST_F(TSpawnerTest, CarriedBonusDrawsFollowTheBonusLevel)
{
    struct TCase
    {
        int32_t BonusLevel;
        // Has no effect at bonus level 0, where the five common shares already add up to the full
        // thousand.
        int32_t RareChance;
        // Expected shares per thousand trucks by bonus kind.
        std::map<int32_t, double> Shares;
    };
    // The common draw: money 251, repair 220, time 240, shield 280, life 9 per thousand. Above
    // bonus level 0 a draw of 1..RareChance out of 1000 keeps the common draw, the rest are weapons.
    const TCase cases[] = {
        {0,
         500,
         {{kBonusMoney, 251}, {kBonusRepair, 220}, {kBonusTime, 240}, {kBonusShield, 280}, {kBonusLife, 9}}},
        {1,
         450,
         {{kBonusMoney, 0.45 * 251},
          {kBonusRepair, 0.45 * 220},
          {kBonusTime, 0.45 * 240},
          {kBonusShield, 0.45 * 280},
          {kBonusShotgun, 550}}},
        {2,
         400,
         {{kBonusMoney, 0.4 * 251},
          {kBonusShield, 0.4 * 280},
          {kBonusShotgun, 600 * 101 / 200.0},
          {kBonusRifle, 600 * 99 / 200.0}}},
        {3,
         350,
         {{kBonusMoney, 0.35 * 251},
          {kBonusShotgun, 650 * 61 / 200.0},
          {kBonusRifle, 650 * 60 / 200.0},
          {kBonusBazooka, 650 * 79 / 200.0}}},
    };
    constexpr int kDraws = 60000;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.BonusLevel);
        Difficulty.BonusLevel = c.BonusLevel;
        Difficulty.BonusRareChance = c.RareChance;
        std::map<int32_t, int> counts;
        for (int i = 0; i < kDraws; ++i)
        {
            counts[ChooseCarriedBonus()] += 1;
        }
        for (const auto& [kind, expected] : c.Shares)
        {
            SCOPED_TRACE(kind);
            EXPECT_NEAR(1000.0 * counts[kind] / kDraws, expected, 8);
        }
        for (const auto& [kind, count] : counts)
        {
            const bool known = kind == kBonusMoney || kind == kBonusShotgun || kind == kBonusRifle ||
                               kind == kBonusRepair || kind == kBonusLife || kind == kBonusTime ||
                               kind == kBonusBazooka || kind == kBonusShield;
            EXPECT_TRUE(known) << kind;
        }
        if (c.BonusLevel < 3)
        {
            EXPECT_EQ(counts[kBonusBazooka], 0) << "the bazooka only from bonus level 3";
        }
        if (c.BonusLevel < 2)
        {
            EXPECT_EQ(counts[kBonusRifle], 0) << "the rifle only from bonus level 2";
        }
    }
}

TEST_F(TSpawnerTest, TheSpawnerFillsTheFirstFreeSlotOnTheFirstFreeLineAboveTheScreen)
{
    // Lines at 0, -250, -500...: line 0 is not above the screen, line 1 is taken.
    Lines->LineOccupancy[1] = 1;
    Race.OpponentAlive[0] = 1;
    SpawnOpponent();
    // An assertion that ends the test here, because the car's pointer is read next and is only
    // expected to be set after a successful spawn.
    ASSERT_EQ(Race.OpponentAlive[1], 1);
    TEnemyCar* car = Race.Opponents[1];
    EXPECT_EQ(car->Slot, 1);
    EXPECT_EQ(car->Line, 2);
    EXPECT_EQ(Lines->LineOccupancy[2], 1);
    // Slot 0 was marked by hand, so the count covers only the car the spawner placed.
    EXPECT_EQ(Race.OpponentCount, 1);
    // The route point nearest to y -500 is point 4 (y -450).
    EXPECT_EQ(car->TargetRoutePoint, 6);
    EXPECT_NEAR(car->Y + car->Height / 2.0, -500, 1e-3);
}

TEST_F(TSpawnerTest, TheSpawnerPlacesNobodyWithoutAFreeSlotOrLine)
{
    struct TCase
    {
        const char* Name;
        bool SlotsFull;
        bool LinesFull;
    };
    const TCase cases[] = {{"every slot used", true, false},
                           {"every line above the screen taken", false, true}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Both arrays are written in each case, so the full slots of the first case do not hide
        // what the full lines do in the second.
        Race.OpponentAlive.fill(c.SlotsFull ? 1 : 0);
        Lines->LineOccupancy = {0,
                                c.LinesFull ? 1 : 0,
                                c.LinesFull ? 1 : 0,
                                c.LinesFull ? 1 : 0,
                                c.LinesFull ? 1 : 0,
                                c.LinesFull ? 1 : 0};
        SpawnOpponent();
        EXPECT_EQ(CountOf<TEnemyCar>(), 0);
        EXPECT_EQ(Race.OpponentCount, 0);
    }
}
