#include "game/race/Road.h"

#include "game/race/Bike.h"
#include "game/race/Track.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct TRoad : TRaceWorld
{
    void SetUp() override
    {
        TRaceWorld::SetUp();
        InitLaneTable();
        InitPieceWidths();
    }

    TPlayer* MakeBike()
    {
        StartBike();
        return Race.Player;
    }
};
} // namespace

TEST_F(TRoad, EachPieceKindBringsItsBackgroundsWallsAndTrees)
{
    // Backgrounds holds offsets from the centre line at 400, in ascending order, because the
    // positions found are sorted before the comparison.
    struct TCase
    {
        int Kind;
        const char* Name;
        double DriveHalfWidth;
        std::vector<float> Backgrounds;
        int Walls;
        int Trees;
    };
    const TCase cases[] = {
        {0, "roadstr", 150, {-800, 0}, 4, 6},
        {1, "roadstrvert", 270, {-1600, -800, 0, 800}, 4, 4},
        {2, "roadroters", 340, {-1600, -800, 0, 800}, 8, 6},
        {3, "roadroters", 270, {-1600, -800, 0}, 4, 4},
        {4, "roadroters", 270, {-800, 0, 800}, 4, 4},
        {5, "roadroters", 340, {-1600, -800, 0, 800, 1600}, 5, 4},
        {6, "shina", 340, {-1600, -800, 0, 800, 1600}, 5, 4},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Kind);
        // An engine for each case keeps the sprites of one piece from being counted with the next.
        TTavixSprite engine;
        auto* part = new TRoadPart(&engine, 400, 410, c.Kind, true);
        EXPECT_EQ(part->Name, c.Name);
        EXPECT_EQ(part->DriveHalfWidth, c.DriveHalfWidth);
        EXPECT_EQ(part->Left, kPieceWidths[static_cast<size_t>(c.Kind)].Left);
        // The X passed in is the centre line and the Y is the lower edge: the sprite starts Left
        // pixels before 400, and 410 less the height of 300 gives 110.
        EXPECT_FLOAT_EQ(part->X, static_cast<float>(400 - part->Left));
        EXPECT_FLOAT_EQ(part->Y, 110);
        EXPECT_EQ(part->Z, 30);
        std::vector<float> backgrounds;
        int walls = 0;
        int trees = 0;
        for (TSprite* sprite : engine.SpriteList())
        {
            if (dynamic_cast<TRoadBack*>(sprite) != nullptr)
            {
                backgrounds.push_back(sprite->X - 400);
                EXPECT_FLOAT_EQ(sprite->Y, 110);
            }
            walls += dynamic_cast<TRoadRock*>(sprite) != nullptr ? 1 : 0;
            trees += dynamic_cast<TRoadPaint*>(sprite) != nullptr ? 1 : 0;
        }
        std::sort(backgrounds.begin(), backgrounds.end());
        EXPECT_EQ(backgrounds, c.Backgrounds);
        EXPECT_EQ(walls, c.Walls);
        EXPECT_EQ(trees, c.Trees);
    }
}

TEST_F(TRoad, WallsStandWhereTheirPieceKindPutsThem)
{
    TTavixSprite engine;
    PlaceWalls(&engine, 5, 400, 410);
    std::vector<std::tuple<float, float, int, float>> walls;
    for (TSprite* sprite : engine.SpriteList())
    {
        // The unchecked cast holds because PlaceWalls is the only thing that has added sprites to
        // this engine.
        auto* rock = static_cast<TRoadRock*>(sprite);
        walls.emplace_back(rock->X + rock->Width / 2.0f, rock->Y + rock->Height / 2.0f, rock->Kind,
                           rock->Angle);
    }
    // Sorting by X makes the result independent of the order in which the walls were added.
    // Centres are compared, not corners, so the expected values do not depend on a wall's size.
    std::sort(walls.begin(), walls.end());
    const std::vector<std::tuple<float, float, int, float>> expected = {
        {39, 176, 0, 0}, {94, 329, 1, -213}, {396, 130, 2, 0}, {703, 326, 1, 211}, {758, 166, 0, 0},
    };
    EXPECT_EQ(walls, expected);
}

TEST_F(TRoad, TheWallsThatPartLanesAreBarriersAndSayWhyTheRiderFell)
{
    // Piece kind, then the wall centres' offsets from the road centre that part lanes.
    const std::vector<std::pair<int32_t, std::vector<float>>> cases = {
        {0, {}}, {1, {}}, {2, {-50, -50, 50, 50}}, {3, {}}, {4, {}}, {5, {-4}}, {6, {-4}},
    };
    for (const auto& [kind, barriers] : cases)
    {
        SCOPED_TRACE(kind);
        TTavixSprite engine;
        Race.Engine = &engine;
        PlaceWalls(&engine, kind, 400, 410);
        std::vector<TRoadRock*> rocks;
        for (TSprite* sprite : engine.SpriteList())
            rocks.push_back(static_cast<TRoadRock*>(sprite));
        std::vector<float> found;
        for (const TRoadRock* rock : rocks)
            if (rock->Barrier)
                found.push_back(rock->X + rock->Width / 2.0f - 400);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, barriers);

        // Riding into each wall names it as the cause of the fall.
        Race.Player = new TPlayer(&engine, 396, 460, "player", -90);
        for (TRoadRock* rock : rocks)
        {
            ClearFall();
            Race.Player->Speed = 5;
            rock->WallBounce();
            EXPECT_TRUE(Race.PlayerCrashed);
            EXPECT_EQ(Race.FallCause, rock->Barrier ? fcBarrier : fcWall);
        }
    }
    // A wall touched while the rider is already falling leaves the first cause.
    Race.Engine = &Engine;
    MakeBike();
    ClearFall();
    ThrowRiderOff(fcShot);
    (new TRoadRock(&Engine, 420, 460, 0, 0))->WallBounce();
    EXPECT_EQ(Race.FallCause, fcShot);
    ClearFall();
    EXPECT_FALSE(Race.PlayerCrashed);
    EXPECT_EQ(Race.FallCause, fcNone);
}

TEST_F(TRoad, PiecesMarkProbesOnTheirDrivableBand)
{
    TPlayer* bike = MakeBike();
    new TRoadPart(&Engine, 400, 410, 0, false);
    struct TCase
    {
        float X;
        bool OnRoad;
    };
    // The band of a narrow piece runs 150 to each side of the centre 400. The angle test counts
    // points a few pixels outside a long edge as inside.
    const TCase cases[] = {{400, true}, {546, true}, {249, true}, {553, true}, {560, false}, {240, false}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.X);
        bike->FrontProbe->SetX(c.X);
        // The piece covers Y 110 to 410, so the front probe at 300 is level with it and the rear
        // one at 500 is below it, whatever their X.
        bike->FrontProbe->SetY(300);
        bike->RearProbe->SetX(c.X);
        bike->RearProbe->SetY(500);
        // The flags are cleared by hand and only road pieces are moved, so a flag that is true
        // afterwards was set by the piece.
        bike->FrontProbe->OnRoad = false;
        bike->RearProbe->OnRoad = false;
        for (TSprite* sprite : Engine.SpriteList())
        {
            if (dynamic_cast<TRoadPart*>(sprite) != nullptr)
            {
                sprite->DoMove(0);
            }
        }
        EXPECT_EQ(bike->FrontProbe->OnRoad, c.OnRoad);
        EXPECT_FALSE(bike->RearProbe->OnRoad) << "below the piece";
    }
}

TEST_F(TRoad, WorldSpritesScrollWithTheBikeAndDieFarBelow)
{
    TPlayer* bike = MakeBike();
    auto* part = new TRoadPart(&Engine, 400, 410, 0, false);
    auto* back = new TRoadBack(&Engine, 0, 100, 0);
    auto* tree = new TRoadPaint(&Engine, 100, 100, 0, 2);
    // Shift, push and kept push get different values so that the sums tell them apart: the piece
    // and the tree move by (1 + 0.5, 5 - 1) = (1.5, 4), the background by (1 + 2, 5 + 3) = (3, 8).
    bike->ShiftX = 1;
    bike->ShiftY = 5;
    bike->PushX = 0.5;
    bike->PushY = -1;
    bike->LastPushX = 2;
    bike->LastPushY = 3;
    const float partX = part->X;
    const float treeY = tree->Y;
    part->DoMove(0);
    back->DoMove(0);
    tree->DoMove(0);
    EXPECT_FLOAT_EQ(part->X, partX + 1.5f);
    EXPECT_FLOAT_EQ(part->Y, 110 + 4);
    EXPECT_FLOAT_EQ(back->X, 3);
    EXPECT_FLOAT_EQ(back->Y, 108) << "backgrounds take the kept push";
    EXPECT_FLOAT_EQ(tree->Y, treeY + 4);

    // Starting points are chosen so that one step lands on or just past the limit: the piece
    // reaches 3000 and the tree 2000, which both still live, while the background reaches 3001 and
    // dies. The next step of 4 takes the other two over their limits.
    part->SetY(2996);
    back->SetY(2993);
    tree->SetY(1996);
    part->DoMove(0);
    back->DoMove(0);
    tree->DoMove(0);
    EXPECT_FALSE(part->IsDead) << "3000 itself is not below the limit";
    EXPECT_TRUE(back->IsDead);
    EXPECT_FALSE(tree->IsDead);
    part->DoMove(0);
    tree->DoMove(0);
    // Dead sprites can still be read here because ClearDead has not been called.
    EXPECT_TRUE(part->IsDead);
    EXPECT_TRUE(tree->IsDead);
}

TEST_F(TRoad, TouchingAWallBouncesTheBikeAndMakesTheRiderFall)
{
    // Turn is the expected change of both direction and heading in degrees; a standing bike gets
    // none, but it still crashes and the world is still pushed.
    struct TCase
    {
        double Speed;
        double Direction;
        double ExpectedSpeed;
        double Turn;
    };
    const TCase cases[] = {
        {5, 0, 2.25, 4}, // into the wall
        {5, 180, 5, 4},  // away from it: never faster than before
        {-2, 0, -2, 4},  // reversing: the smaller magnitude is above S, so S stays
        {0, 0, 0, 0},    // standing: the travel direction counts as (1, 1)
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Speed << " at " << c.Direction);
        TTavixSprite engine;
        // The world is pushed through Race.Engine, so it must point to this case's engine or the
        // wall would not move with the route.
        Race.Engine = &engine;
        Race.PlayerCrashed = false;
        Race.Player = new TPlayer(&engine, 396, 460, "player", -90);
        TPlayer& bike = *Race.Player;
        // The corners are given by hand because the bike is not moved here. Its box ends at X 416,
        // close enough for the wall centred at 420 to touch it.
        bike.Corners = {{{376, 430}, {376, 490}, {416, 490}, {416, 430}}};
        bike.Speed = c.Speed;
        bike.Direction = c.Direction;
        bike.Heading = c.Direction;
        Route.RoutePointCount = 1;
        Route.RoutePoints[1] = {400, 300, 1, 0};
        auto* wall = new TRoadRock(&engine, 420, 460, 0, 0);
        const float wallX = wall->X;

        wall->DoMove(0);

        EXPECT_TRUE(wall->Touching);
        EXPECT_TRUE(Race.PlayerCrashed);
        EXPECT_NEAR(bike.Speed, c.ExpectedSpeed, 1e-9);
        EXPECT_NEAR(bike.Direction, c.Direction + c.Turn, 1e-9);
        EXPECT_NEAR(bike.Heading, c.Direction + c.Turn, 1e-9);
        // The wall lies to the right: the world is pushed right, away from the bike.
        EXPECT_NEAR(Route.RoutePoints[1].X, 402, 1e-9);
        EXPECT_NEAR(wall->X, wallX + 2, 1e-4);
        // Without an image list the bike is 10 wide, so its left edge is at 396 - 5 = 391 before
        // and after the bounce.
        EXPECT_FLOAT_EQ(bike.X, 391) << "the bike itself stays";
    }
}

TEST_F(TRoad, AWallTheBikeDoesNotTouchLeavesItAlone)
{
    TPlayer* bike = MakeBike();
    // The box is the same as in the touching test; only the wall is further off, its centre 84
    // pixels right of the bike's edge at 416.
    bike->Corners = {{{376, 430}, {376, 490}, {416, 490}, {416, 430}}};
    bike->Speed = 5;
    auto* wall = new TRoadRock(&Engine, 500, 460, 0, 0);
    wall->DoMove(0);
    EXPECT_FALSE(wall->Touching);
    EXPECT_FALSE(Race.PlayerCrashed);
    EXPECT_EQ(bike->Speed, 5);
}

TEST_F(TRoad, TheBikeExtendsTheRoadOnePieceAtATimeUntilTheLast)
{
    BuildRace(Engine);
    TPlayer& bike = *Race.Player;
    TRoadPart* sixth = Race.LastRoadPart;

    bike.DoMove(0);
    EXPECT_EQ(Race.LastRoadPart, sixth) << "the top piece is still far above";

    ShiftWorld(0, 2290);
    ASSERT_FLOAT_EQ(sixth->Y, -300);
    Race.Phase = rpStopped;
    bike.DoMove(0);
    EXPECT_EQ(Race.LastRoadPart, sixth) << "only on the race and crash screens";

    Race.Phase = rpFalling;
    bike.DoMove(0);
    TRoadPart* seventh = Race.LastRoadPart;
    ASSERT_NE(seventh, sixth);
    EXPECT_EQ(Track.PieceIndex, 7);
    EXPECT_EQ(seventh->Kind, Track.PieceKinds[6]);
    EXPECT_FLOAT_EQ(seventh->X + static_cast<float>(seventh->Left),
                    sixth->X + static_cast<float>(sixth->Right));
    EXPECT_FLOAT_EQ(seventh->Y, -600);
    bike.DoMove(0);
    EXPECT_EQ(Race.LastRoadPart, seventh) << "the new top piece is 600 above the screen";

    Track.PieceIndex = Track.PieceCount + 1;
    ShiftWorld(0, 300);
    bike.DoMove(0);
    EXPECT_EQ(Race.LastRoadPart, seventh) << "the road ends after piece PieceCount";
}

TEST_F(TRoad, TheTopPieceLeftFarBehindAtTheEndOfTheRoadIsNoLongerExtendedFrom)
{
    BuildRace(Engine);
    TPlayer& bike = *Race.Player;
    // Set before the move pass, so that the bike lays no new piece while the old ones are dying.
    Track.PieceIndex = Track.PieceCount + 1;

    // Riding on past the end of the road: every piece, the top one too, drops below the screen.
    ShiftWorld(0, 6000);
    // After the shift even the top piece is at -2590 + 6000 = 3410, past the limit of 3000, so
    // this pass marks the pieces dead and ClearDead removes them. LastRoadPart has to become null
    // with them, and the bike's next move must cope with that.
    Engine.Move(0);
    Engine.ClearDead();
    EXPECT_EQ(Race.LastRoadPart, nullptr);
    EXPECT_EQ(CountOf<TRoadPart>(), 0);

    bike.DoMove(0);
    EXPECT_EQ(Race.LastRoadPart, nullptr);
}

TEST_F(TRoad, OnlyTheSplittingPieceSetsWarningBoardsAFewHundredPixelsBeforeItsCap)
{
    for (int kind = 0; kind < kPieceKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        TTavixSprite engine;
        new TRoadPart(&engine, 400, 410, kind, false);
        std::vector<std::pair<float, float>> boards;
        for (TSprite* sprite : engine.SpriteList())
            if (dynamic_cast<TSplitSign*>(sprite) != nullptr && sprite->Name == "splitsign")
                boards.emplace_back(sprite->X + sprite->Width / 2.0f, sprite->Y + sprite->Height / 2.0f);
        if (kind != 5)
        {
            EXPECT_TRUE(boards.empty());
            continue;
        }
        // The cap of this piece stands at (396, 130); the piece below has its walls 280 from the
        // centre.
        ASSERT_EQ(boards.size(), 2u);
        std::sort(boards.begin(), boards.end());
        EXPECT_LT(boards[0].first, 400 - 300);
        EXPECT_GT(boards[1].first, 400 + 300);
        for (const auto& [x, y] : boards)
        {
            EXPECT_GE(y - 130, 250);
            EXPECT_LE(y - 130, 450);
        }
    }
    // A board draws no random number, so a seed builds the same road as without boards.
    Randomize(7);
    const int32_t plain = Random(1000000);
    Randomize(7);
    TTavixSprite engine;
    new TSplitSign(&engine, 100, 100);
    EXPECT_EQ(Random(1000000), plain);
}

TEST_F(TRoad, EveryNarrowingHasABoardEachSideWithChevronsPointingInWellBeforeTheLanesClose)
{
    // Piece kind, then how far out the walls of the wider piece below it stand.
    const std::pair<int, double> narrowings[] = {{4, 280}, {6, 360}};
    for (int kind = 0; kind < kPieceKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        TTavixSprite engine;
        // The piece as the bike lays it: its bottom edge 300 pixels above the screen.
        new TRoadPart(&engine, 400, -300, kind, false);
        std::vector<TSprite*> boards;
        for (TSprite* sprite : engine.SpriteList())
            if (dynamic_cast<TSplitSign*>(sprite) != nullptr && sprite->Name == "narrowsign")
                boards.push_back(sprite);
        const auto* narrowing = std::find_if(std::begin(narrowings), std::end(narrowings),
                                             [&](const auto& n) { return n.first == kind; });
        if (narrowing == std::end(narrowings))
        {
            EXPECT_TRUE(boards.empty());
            continue;
        }
        ASSERT_EQ(boards.size(), 2u);
        std::sort(boards.begin(), boards.end(),
                  [](const TSprite* a, const TSprite* b) { return a->X < b->X; });
        // Left of the road the chevrons point right, on the right they point left.
        EXPECT_EQ(boards[0]->PatternIndex, 0);
        EXPECT_EQ(boards[1]->PatternIndex, 1);
        for (const TSprite* board : boards)
        {
            const double centreX = board->X + board->Width / 2.0;
            EXPECT_GT(std::fabs(centreX - 400), narrowing->second + board->Width / 2.0)
                << "outside the walls";
            // Unseen when laid, and 500 pixels or more before the piece's top, where the lanes
            // have closed: more than half a second at full speed.
            EXPECT_LT(board->Y + board->Height, 0);
            EXPECT_GE(board->Y + board->Height / 2.0 - (-600), 500);
        }
    }
}

TEST_F(TRoad, WarningBoardsMoveWithTheWorld)
{
    TPlayer* bike = MakeBike();
    auto* board = new TSplitSign(&Engine, 100, 100);
    const float x = board->X, y = board->Y;
    bike->ShiftY = 5;
    bike->PushX = 0.5;
    board->DoMove(0);
    EXPECT_FLOAT_EQ(board->X, x + 0.5f);
    EXPECT_FLOAT_EQ(board->Y, y + 5);
    // A fall or a wall puts the world back under the bike: the boards go with the road.
    ShiftWorld(-20, 30);
    // The two moves add up: 0.5 - 20 = -19.5 across and 5 + 30 = 35 down.
    EXPECT_FLOAT_EQ(board->X, x - 19.5f);
    EXPECT_FLOAT_EQ(board->Y, y + 35);
    board->SetY(3001);
    board->DoMove(0);
    EXPECT_TRUE(board->IsDead);
}

TEST_F(TRoad, BoardsLaidDuringTheMovePassJoinTheWorldOnlyWhenThatPassIsOver)
{
    // The sprites that come with a piece the bike lays in its move shift the engine's list and
    // so decide what the rest of that pass moves twice or misses; the boards are no part of the
    // road a seed has always built, so they must not shift it (seed 11 rode differently at frame
    // 3220 when they did).
    struct TProbe final : TSprite
    {
        explicit TProbe(TTavixSprite* engine) : TSprite(engine) { SetZ(51); }
        void DoMove(float) override
        {
            Moves += 1;
            for (const TSprite* sprite : Engine->SpriteList())
                BoardsSeen += dynamic_cast<const TSplitSign*>(sprite) != nullptr ? 1 : 0;
        }
        int Moves = 0;
        int BoardsSeen = 0;
    };
    BuildRace(Engine);
    Race.Phase = rpRacing;
    Track.PieceKinds[static_cast<size_t>(Track.PieceIndex)] = 5;
    ShiftWorld(0, 2290);
    auto* probe = new TProbe(&Engine);
    // Sprites enough behind it that the newcomers of the pass cannot push the probe off its end.
    for (int i = 0; i < 100; ++i)
        (new TSprite(&Engine))->SetZ(900);
    ASSERT_EQ(CountOf<TSplitSign>(), 0);
    ASSERT_LT(Race.Player->Z, probe->Z) << "the probe moves after the bike";

    Engine.Move(0);

    ASSERT_EQ(Race.LastRoadPart->Kind, 5) << "the bike laid the splitting piece in this pass";
    EXPECT_GE(probe->Moves, 1);
    EXPECT_EQ(probe->BoardsSeen, 0);
    EXPECT_EQ(CountOf<TSplitSign>(), 2);
    const auto& list = Engine.SpriteList();
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto* a, auto* b) { return a->Z < b->Z; }));
}
