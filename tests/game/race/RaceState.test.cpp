/*
 * Checks the rules and tables behind a race: the difficulty of each level, the start values of a
 * new game, the road widths, the scrolling of the world and the choice of a route point. One table
 * of expected levels serves both the walk through the levels and the reset to a new game. The race
 * state is global, so tests that change it run in a race fixture and set the route, the bike or
 * the tables they need before the call under test. The last tests check how sprites take their
 * size from a picture or do without one.
 */
#include "game/race/RaceState.h"

#include "engine/TavixImageList.h"
#include "game/race/Bike.h"
#include "game/race/Road.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// The rows below are filled by position and every field is an int, so moving a field here without
// moving its column still compiles and compares the wrong values.
struct TLevelRow
{
    int Level;
    int TrackLength, SegmentMin, SegmentMax;
    int TimeLimitMinutes, TimeLimitSeconds;
    int MaxEnemies, EnemyTypeRange1, EnemyTypeRange2, PoliceRange, EnemyStyleRange1, EnemyStyleRange0;
    int EnemyKindLimit2, EnemyKindLimit1, EnemyKindLimit3;
    int Theme;
    int BonusLevel, BonusRareChance, BonusGroupRange, BonusPieceChance;
};

// Level 1 is the start; every later row is the previous one with the rules of that level applied.
const std::vector<TLevelRow> kLevels = {
    {1, 50, 5, 10, 1, 20, 3, 2, 1, 0, 3, 2, 750, 440, 900, 0, 0, 500, 3, 100},
    {2, 70, 4, 10, 1, 36, 5, 3, 2, 0, 3, 3, 710, 440, 900, 0, 1, 450, 4, 130},
    {3, 90, 3, 10, 1, 46, 7, 3, 2, 1, 3, 3, 670, 440, 900, 0, 2, 400, 5, 160},
    {4, 110, 2, 9, 1, 56, 9, 4, 3, 1, 4, 3, 630, 420, 900, 1, 3, 350, 6, 190},
    {5, 130, 1, 8, 2, 0, 11, 5, 4, 1, 4, 3, 590, 400, 900, 1, 3, 300, 7, 220},
    {6, 150, 1, 7, 2, 10, 13, 5, 5, 1, 4, 4, 550, 380, 900, 1, 3, 300, 8, 250},
    {7, 170, 1, 6, 2, 20, 13, 5, 5, 2, 4, 4, 510, 360, 870, 2, 3, 300, 8, 280},
    {8, 190, 1, 5, 2, 30, 13, 5, 5, 2, 4, 4, 470, 340, 840, 2, 3, 300, 8, 310},
    {9, 210, 1, 4, 2, 40, 13, 5, 5, 2, 4, 4, 430, 340, 810, 2, 3, 300, 8, 340},
    {10, 230, 1, 3, 2, 50, 13, 5, 5, 2, 4, 4, 390, 340, 780, 0, 3, 300, 8, 370},
    {11, 250, 1, 3, 2, 60, 13, 5, 5, 2, 4, 4, 390, 340, 750, 0, 3, 300, 8, 400},
    {12, 250, 1, 3, 3, 0, 13, 5, 5, 2, 4, 4, 390, 340, 750, 0, 3, 300, 8, 430},
    {13, 250, 1, 3, 3, 10, 13, 5, 5, 2, 4, 4, 390, 340, 750, 1, 3, 300, 8, 460},
};

void ExpectLevel(const TDifficulty& d, const TLevelRow& row)
{
    SCOPED_TRACE(row.Level);
    EXPECT_EQ(d.TrackLength, row.TrackLength);
    EXPECT_EQ(d.SegmentMin, row.SegmentMin);
    EXPECT_EQ(d.SegmentMax, row.SegmentMax);
    EXPECT_EQ(d.TimeLimitMinutes, row.TimeLimitMinutes);
    // Minutes and seconds are compared as stored, not as a total: level 11 expects 2 minutes 60
    // seconds and level 12 expects 3 minutes 0 seconds, though both last 180 seconds.
    EXPECT_EQ(d.TimeLimitSeconds, row.TimeLimitSeconds);
    EXPECT_EQ(d.TimeLimitHundredths, 0);
    EXPECT_EQ(d.MaxEnemies, row.MaxEnemies);
    EXPECT_EQ(d.EnemyTypeRange1, row.EnemyTypeRange1);
    EXPECT_EQ(d.EnemyTypeRange2, row.EnemyTypeRange2);
    EXPECT_EQ(d.PoliceRange, row.PoliceRange);
    EXPECT_EQ(d.EnemyStyleRange1, row.EnemyStyleRange1);
    EXPECT_EQ(d.EnemyStyleRange0, row.EnemyStyleRange0);
    EXPECT_EQ(d.EnemyKindLimit2, row.EnemyKindLimit2);
    EXPECT_EQ(d.EnemyKindLimit1, row.EnemyKindLimit1);
    EXPECT_EQ(d.EnemyKindLimit3, row.EnemyKindLimit3);
    // The theme changes every three levels and wraps around: 0 for levels 1 to 3, 1 up to 6, 2 up
    // to 9, then 0 again from level 10.
    EXPECT_EQ(d.Theme, row.Theme);
    EXPECT_EQ(d.BonusLevel, row.BonusLevel);
    EXPECT_EQ(d.BonusRareChance, row.BonusRareChance);
    EXPECT_EQ(d.BonusGroupRange, row.BonusGroupRange);
    EXPECT_EQ(d.BonusPieceChance, row.BonusPieceChance);
}
} // namespace

TEST(LevelRules, LevelsOneToThirteenFollowTheRulesInOrder)
{
    // One object is carried through the levels, because each call builds on the values of the
    // level before. Track length shows it: 50 at the start, 20 more per level up to 250 at level
    // 11, and then no further growth.
    TDifficulty d;
    ExpectLevel(d, kLevels.front());
    for (size_t i = 1; i < kLevels.size(); ++i)
    {
        ApplyLevelRules(d, kLevels[i].Level);
        ExpectLevel(d, kLevels[i]);
    }
}

TEST_F(TRaceWorld, ANewGameStartsFromTheStartValues)
{
    // Progress and difficulty are first moved off their start values, so the checks below can pass
    // only if the call really resets both.
    Progress = {4, 1, 1700};
    ApplyLevelRules(Difficulty, 2);
    ApplyLevelRules(Difficulty, 3);
    SetGameStartValues();
    EXPECT_EQ(Progress.Level, 1);
    EXPECT_EQ(Progress.Lives, 3);
    EXPECT_EQ(Progress.Score, 0);
    ExpectLevel(Difficulty, kLevels.front());
}

TEST_F(TRaceWorld, PieceWidthsMoveTheCentreLineOnlyOnTransitions)
{
    InitPieceWidths();
    InitLaneTable();
    // Kinds 0 to 2 run straight, 3 and 5 shift the centre line by -2, and 4 and 6 by 2. Kind 5 has
    // a Left of 349, checked below, so its Right must be 347.
    const int shifts[kPieceKindCount] = {0, 0, 0, -2, 2, -2, 2};
    for (int kind = 0; kind < kPieceKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        const TPieceWidth& w = RaceTables.PieceWidths[static_cast<size_t>(kind)];
        EXPECT_EQ(w.Right - w.Left, shifts[kind]);
        // The road edges are mirror images and lie outside both driving lanes of each side.
        EXPECT_EQ(RaceTables.LaneTable[4][static_cast<size_t>(kind)],
                  -RaceTables.LaneTable[5][static_cast<size_t>(kind)]);
        EXPECT_GT(RaceTables.LaneTable[4][static_cast<size_t>(kind)],
                  RaceTables.LaneTable[1][static_cast<size_t>(kind)]);
    }
    EXPECT_EQ(RaceTables.LaneTable[1][2], 250);
    EXPECT_EQ(RaceTables.LaneTable[3][5], -110);
    EXPECT_EQ(RaceTables.PieceWidths[5].Left, 349);
}

TEST_F(TRaceWorld, ShiftWorldMovesTheRouteAndTheRoadButNotTheBike)
{
    InitLaneTable();
    InitPieceWidths();
    Difficulty.Theme = 1;
    StartBike();
    auto* part = new TRoadPart(&Engine, 400, 410, 0, false);
    auto* plain = new TSprite(&Engine);
    // Route points count from 1, so points 1 and 2 are the route and point 3 lies just past its
    // end.
    Route.RoutePointCount = 2;
    Route.RoutePoints[1] = {400, 260, 1, 0};
    Route.RoutePoints[2] = {400, -40, 2, 0};
    Route.RoutePoints[3] = {7, 7, 3, 0};

    // Positions are matched by index after the shift, so no sprite may be added to or removed from
    // the list in between.
    std::vector<std::pair<float, float>> before;
    for (TSprite* sprite : Engine.SpriteList())
    {
        before.emplace_back(sprite->X, sprite->Y);
    }
    ShiftWorld(12.5, -30);

    EXPECT_EQ(Route.RoutePoints[1].X, 412.5);
    EXPECT_EQ(Route.RoutePoints[2].Y, -70);
    EXPECT_EQ(Route.RoutePoints[3].X, 7) << "points beyond the route stay";
    int moved = 0;
    for (size_t i = 0; i < Engine.SpriteList().size(); ++i)
    {
        TSprite* sprite = Engine.SpriteList()[i];
        // The four road types are expected to move by the full shift; any other sprite, such as
        // the bike or the plain one, must stay exactly where it was.
        const bool world = dynamic_cast<TRoadPart*>(sprite) || dynamic_cast<TRoadBack*>(sprite) ||
                           dynamic_cast<TRoadRock*>(sprite) || dynamic_cast<TRoadPaint*>(sprite);
        const float dx = world ? 12.5f : 0.0f;
        const float dy = world ? -30.0f : 0.0f;
        EXPECT_FLOAT_EQ(sprite->X, before[i].first + dx) << sprite->Name;
        EXPECT_FLOAT_EQ(sprite->Y, before[i].second + dy) << sprite->Name;
        moved += world ? 1 : 0;
    }
    // The piece, its two backgrounds, four walls and six trees.
    EXPECT_EQ(moved, 13);
    // A road part is given its centre but stores its left edge: 400 less half of its width of 284
    // is 258, and the shift makes it 270.5.
    EXPECT_FLOAT_EQ(part->X, 400 - 142 + 12.5f);
    EXPECT_FLOAT_EQ(plain->X, 0);
}

TEST_F(TRaceWorld, ScrollRoutePointsAddsTheBikesShiftAndPush)
{
    StartBike();
    Race.Player->ShiftX = 1.5;
    Race.Player->ShiftY = 6;
    Race.Player->PushX = -0.25;
    Race.Player->PushY = 2;
    Route.RoutePointCount = 3;
    for (int k = 1; k <= 4; ++k)
    {
        Route.RoutePoints[static_cast<size_t>(k)] = {100.0 * k, -300.0 * k, k, 0};
    }
    // Shift and push add up to 1.5 - 0.25 = 1.25 across and 6 + 2 = 8 down, so point 2 goes from
    // 200, -600 to 201.25, -592. Point 4 is past the count of 3 and stays.
    ScrollRoutePoints();
    for (int k = 1; k <= 3; ++k)
    {
        EXPECT_EQ(Route.RoutePoints[static_cast<size_t>(k)].X, 100.0 * k + 1.25);
        EXPECT_EQ(Route.RoutePoints[static_cast<size_t>(k)].Y, -300.0 * k + 8);
    }
    EXPECT_EQ(Route.RoutePoints[4].X, 400);
}

TEST_F(TRaceWorld, NearestRoutePointByY)
{
    // Points 3 and 4 share a Y, so the cases also show that the lower index wins a tie.
    const double ys[] = {450, 150, -150, -150, -450, -750};
    Route.RoutePointCount = 6;
    for (int k = 1; k <= 6; ++k)
    {
        Route.RoutePoints[static_cast<size_t>(k)] = {400, ys[k - 1], k, 0};
    }
    struct TCase
    {
        double Y;
        int Expected;
    };
    // For 160, point 2 is 10 away and point 1 is 290 away. For 0, points 2, 3 and 4 are all 150
    // away and the first of them is taken. For -10000, point 6 is the closest but is left out,
    // which gives 5.
    const TCase cases[] = {
        {1000, 1}, {160, 2},  {0, 2},      {-150, 3},
        {-140, 3}, {-460, 5}, {-10000, 5}, // the last point is never chosen
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Y);
        EXPECT_EQ(NearestRoutePointByY(c.Y), c.Expected);
    }
    Route.RoutePointCount = 2;
    // With two points the last is still left out, so 1 is the only possible answer.
    EXPECT_EQ(NearestRoutePointByY(-10000), 1);
}

namespace
{
// A race image list with a few pictures' tile sizes and no display behind it.
struct TRaceImages : TRaceWithImages
{
    void SetUp() override
    {
        TRaceWithImages::SetUp();
        AddTileSizes(
            {{"biker1", {60, 90}}, {"r_str1-2", {552, 300}}, {"wall1", {14, 150}}, {"groundpoint", {4, 4}}});
        InitPieceWidths();
    }
};
} // namespace

TEST_F(TRaceImages, SpritesTakeTheirPictureAndItsTileSize)
{
    auto* bike = new TPlayer(&Engine, 396, 460, "player", -90);
    EXPECT_EQ(bike->Image, Images.Find("biker1"));
    EXPECT_EQ(bike->Width, 60);
    EXPECT_EQ(bike->Height, 90);
    // The position given is the centre: 396 less half of 60 is 366, and 460 less half of 90 is
    // 415. The probe is 4 wide, so its left edge is 396 - 2 = 394.
    EXPECT_FLOAT_EQ(bike->X, 366);
    EXPECT_FLOAT_EQ(bike->Y, 415);
    EXPECT_EQ(bike->FrontProbe->Width, 4);
    EXPECT_FLOAT_EQ(bike->RearProbe->X, 394);

    auto* rock = new TRoadRock(&Engine, 500, 300, 0, 10);
    EXPECT_EQ(rock->Height, 150);
    EXPECT_FLOAT_EQ(rock->X, 493);
    EXPECT_FLOAT_EQ(rock->Y, 225);
}

TEST_F(TRaceImages, AMissingPictureLeavesTheSizeTheSpriteWasGiven)
{
    // Piece kind 3 finds its picture and takes the tile width of 552, while kind 0 below has none
    // in the list and keeps 284 by 300.
    auto* wide = new TRoadPart(&Engine, 400, 410, 3, false);
    EXPECT_EQ(wide->Width, 552);
    auto* narrow = new TRoadPart(&Engine, 400, 410, 0, false);
    EXPECT_EQ(narrow->Image, nullptr);
    EXPECT_EQ(narrow->Width, 284);
    EXPECT_EQ(narrow->Height, 300);
    // A failed lookup leaves the image null and records the name, for the background as well as
    // for the road piece.
    const auto& missing = Images.MissingNames();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "r_str"), missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "back1"), missing.end());
}
