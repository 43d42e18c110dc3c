/*
 * Checks how a sprite engine lists, moves, draws, collides and frees its sprites. Creating a
 * sprite with an engine pointer enters it in that engine's list, ordered by Z; Move and Draw walk
 * the list, Dead marks a sprite, and ClearDead or the engine's end frees it. The first tests read
 * the order of events from a log that recording sprites write to. The drawing tests read pixels
 * back after images get their textures and a scene has begun, and the last ones compare texels of
 * two overlapping tiles.
 */
#include "engine/TavixSprite.h"

#include "engine/TavixImageList.h"
#include "tests/engine/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using TLog = std::vector<std::string>;

// Writes every move, draw, collision and destruction into a shared log, and runs an optional
// action inside DoMove.
class TRecordingSprite : public TSprite
{
public:
    // The base constructor already lists the sprite, so SetZ then moves it to its place. Inside a
    // running pass both steps act on the list that the pass is walking.
    TRecordingSprite(TTavixSprite* engine, TLog& log, const std::string& name, int32_t z = 0)
        : TSprite(engine), Log(log)
    {
        SetName(name);
        SetZ(z);
    }
    // The engine frees sprites in its own destructor, so the log passed in has to outlive the
    // engine.
    ~TRecordingSprite() override { Log.push_back("free " + Name); }

    void DoMove(float /*moveCount*/) override
    {
        // Logged before the action, so a move whose action throws still shows in the log.
        Log.push_back("move " + Name);
        if (OnMove)
        {
            // Taken out before the call so that a second DoMove in the same pass finds nothing to
            // run. In the test where "new" lands in front, b is moved twice yet creates one
            // sprite.
            auto action = std::move(OnMove);
            action();
        }
    }
    void DoDraw() override { Log.push_back("draw " + Name); }
    void DoCollision(TSprite& sprite, int32_t hitX, int32_t hitY) override
    {
        Log.push_back("hit " + Name + " by " + sprite.Name + " at " + std::to_string(hitX) + "," +
                      std::to_string(hitY));
    }

    TLog& Log;
    // Runs once, at the next move.
    std::function<void()> OnMove;
};

class SpriteEngineTest : public ::testing::Test
{
protected:
    // The returned pointer is not owned by the caller: the engine deletes the sprite in ClearDead
    // or when it is destroyed itself. A test may delete it earlier, as the sprite then leaves the
    // lists.
    TRecordingSprite* Make(const std::string& name, int32_t z = 0)
    {
        return new TRecordingSprite(&Engine, Log, name, z);
    }

    // Gives the list from its first place to its last, which is also the drawing order: the lowest
    // Z comes first and so ends up underneath.
    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> names;
        for (const TSprite* sprite : Engine.SpriteList())
        {
            names.push_back(sprite->Name);
        }
        return names;
    }

    // Declared before Engine, hence destroyed after it: the sprites that Engine frees at the end
    // still write their "free" lines here.
    TLog Log;
    TTavixSprite Engine;
};

using TNames = std::vector<std::string>;

// A newcomer goes in front of the sprites that share its Z, so the list becomes back (-1), second
// (0), first (0), front (1), and "first" is painted over "second".
TEST_F(SpriteEngineTest, SecondSpriteWithEqualZIsDrawnFirst)
{
    Make("first");
    Make("second");
    Make("back", -1);
    Make("front", 1);

    Engine.Draw();

    EXPECT_EQ(Log, (TLog{"draw back", "draw second", "draw first", "draw front"}));
}

// Taking b out and putting it in again would place it before its equals and give b, c, a. An
// unchanged Z therefore has to leave the list alone.
TEST_F(SpriteEngineTest, SetZWithTheSameValueKeepsThePlace)
{
    Make("a");
    TSprite* b = Make("b");
    Make("c");
    ASSERT_EQ(ListNames(), (TNames{"c", "b", "a"}));

    b->SetZ(0);

    EXPECT_EQ(ListNames(), (TNames{"c", "b", "a"}));
}

// From d1, b5, a5, c9, the change of c to 5 puts it before b, the first sprite with Z 5. With -3
// it passes d as well and becomes the first.
TEST_F(SpriteEngineTest, SetZWithANewValueGoesBeforeItsNewEquals)
{
    Make("a", 5);
    Make("b", 5);
    TSprite* c = Make("c", 9);
    Make("d", 1);
    ASSERT_EQ(ListNames(), (TNames{"d", "b", "a", "c"}));

    c->SetZ(5);
    EXPECT_EQ(ListNames(), (TNames{"d", "c", "b", "a"}));
    EXPECT_EQ(c->Z, 5);

    c->SetZ(-3);
    EXPECT_EQ(ListNames(), (TNames{"c", "d", "b", "a"}));
}

TEST_F(SpriteEngineTest, SpriteCreatedBeforeTheCurrentPlaceDuringMoveRepeatsOneAndSkipsTheLast)
{
    Make("a", 1);
    TRecordingSprite* b = Make("b", 2);
    Make("c", 3);
    // The pass goes by place number: b stands at place 1 when "new" enters at place 0, so b slides
    // to place 2, the last of the three places counted at the start.
    b->OnMove = [this] { Make("new", 0); };

    Engine.Move(0);

    // "new" lands in front, pushing b to the place the pass visits next; c is never reached.
    EXPECT_EQ(Log, (TLog{"move a", "move b", "move b"}));
    EXPECT_EQ(ListNames(), (TNames{"new", "a", "b", "c"}));

    Log.clear();
    Engine.Move(0);
    EXPECT_EQ(Log, (TLog{"move new", "move a", "move b", "move c"}));
}

TEST_F(SpriteEngineTest, SpriteCreatedBehindTheCurrentPlaceDuringMoveIsMovedInTheSamePass)
{
    TRecordingSprite* a = Make("a", 1);
    Make("b", 2);
    Make("c", 3);
    // Z 2 puts "new" directly before b, which gives a, new, b, c. The three places counted at the
    // start hold a, new and b.
    a->OnMove = [this] { Make("new", 2); };

    Engine.Move(0);

    // The count was taken before the pass, so the sprite pushed off its end is not moved.
    EXPECT_EQ(Log, (TLog{"move a", "move new", "move b"}));
}

// JoinAfterPass is the way to add a sprite from inside DoMove without the repeats and skips of the
// two tests above: the newcomer is kept out of the walk and takes its place when the pass ends,
// even if an exception ends it.
TEST_F(SpriteEngineTest, ASpriteJoiningAfterThePassLeavesThatPassAsItWas)
{
    struct TCase
    {
        const char* Name;
        // Where the pass stands when the newcomer comes, and the newcomer's Z.
        std::string Creator;
        int32_t Z;
        bool InsideAnException;
    };
    const TCase cases[] = {
        {"before the current place", "b", 0, false},
        {"behind the current place", "a", 2, false},
        {"in a pass an exception ends", "b", 0, true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The order of these locals matters: the engine is destroyed before the log that its
        // sprites write to.
        TLog log;
        TTavixSprite engine;
        std::map<std::string, TRecordingSprite*> sprites;
        const std::pair<const char*, int32_t> order[] = {{"a", 1}, {"b", 2}, {"c", 3}};
        for (const auto& [name, z] : order)
            sprites[name] = new TRecordingSprite(&engine, log, name, z);
        // The action captures the case, the engine and the log by reference, which holds because
        // it runs in the Move call of the same loop round.
        sprites[c.Creator]->OnMove = [&]
        {
            // The constructor has already put the sprite in the list by the time JoinAfterPass
            // gets it, so the call also has to undo the shift of places that this caused.
            engine.JoinAfterPass(new TRecordingSprite(&engine, log, "new", c.Z));
            if (c.InsideAnException)
                throw std::runtime_error("sound error");
        };

        if (c.InsideAnException)
        {
            EXPECT_THROW(engine.Move(0), std::runtime_error);
            // The exception leaves DoMove of b, so c is not reached, yet the list checked below
            // still has to contain the newcomer.
            EXPECT_EQ(log, (TLog{"move a", "move b"}));
        }
        else
        {
            engine.Move(0);
            EXPECT_EQ(log, (TLog{"move a", "move b", "move c"}))
                << "every old sprite once, the newcomer not yet";
        }
        std::vector<std::string> names;
        for (const TSprite* sprite : engine.SpriteList())
            names.push_back(sprite->Name);
        // Z 0 goes before a (1). Z 2 goes after a and, by the rule for equals, before b (2).
        const TNames expected = c.Z == 0 ? TNames{"new", "a", "b", "c"} : TNames{"a", "new", "b", "c"};
        EXPECT_EQ(names, expected) << "in its place for its Z once the pass is over";
    }

    // Outside a pass it simply stays where it is.
    Make("a", 1);
    TSprite* outside = Make("outside", 0);
    Engine.JoinAfterPass(outside);
    EXPECT_EQ(ListNames(), (TNames{"outside", "a"}));
}

// A second entry in the dead list would make ClearDead delete the same sprite twice.
TEST_F(SpriteEngineTest, DeadTwiceIsListedOnce)
{
    TSprite* a = Make("a");
    Make("b");

    a->Dead();
    a->Dead();

    EXPECT_TRUE(a->IsDead);
    ASSERT_EQ(Engine.DeadList().size(), 1u);
    EXPECT_EQ(Engine.DeadList()[0], a);
}

// Dead is only a mark: the sprite stays in the list and takes part in passes, so pointers to it
// remain valid until ClearDead.
TEST_F(SpriteEngineTest, DeadSpriteIsMovedAndDrawnUntilClearDead)
{
    TSprite* a = Make("a");
    a->Dead();

    Engine.Move(0);
    Engine.Draw();
    Engine.ClearDead();

    EXPECT_EQ(Log, (TLog{"move a", "draw a", "free a"}));
    EXPECT_EQ(Engine.Count(), 0);
    EXPECT_TRUE(Engine.DeadList().empty());
}

// The marks were made in the order c, a, d and the sprites are freed in reverse, d, a, c. Their Z
// values play no part in this order.
TEST_F(SpriteEngineTest, ClearDeadFreesTheLastMarkedFirstAndKeepsTheLiving)
{
    TSprite* a = Make("a", 1);
    Make("b", 2);
    TSprite* c = Make("c", 3);
    TSprite* d = Make("d", 4);
    c->Dead();
    a->Dead();
    d->Dead();

    Engine.ClearDead();

    EXPECT_EQ(Log, (TLog{"free d", "free a", "free c"}));
    EXPECT_EQ(ListNames(), (TNames{"b"}));
    EXPECT_TRUE(Engine.DeadList().empty());
}

// Freeing a at once would delete the object whose DoMove is still running and shift the places
// under the walk. The request inside the pass is not remembered either: a stays until ClearDead is
// called again.
TEST_F(SpriteEngineTest, ClearDeadInsideAPassWaitsForTheNextCall)
{
    TRecordingSprite* a = Make("a", 1);
    Make("b", 2);
    a->OnMove = [this, a]
    {
        a->Dead();
        Engine.ClearDead();
    };

    Engine.Move(0);
    EXPECT_EQ(Log, (TLog{"move a", "move b"}));

    Engine.ClearDead();
    EXPECT_EQ(Log, (TLog{"move a", "move b", "free a"}));
}

// The engine's note that a pass is running must be undone while the exception unwinds. If it
// stayed set, ClearDead would go on waiting and a would not be freed.
TEST_F(SpriteEngineTest, PassEndedByAnExceptionStillAllowsClearDead)
{
    TRecordingSprite* a = Make("a", 1);
    Make("b", 2);
    a->OnMove = [a]
    {
        a->Dead();
        throw std::runtime_error("sound error");
    };

    EXPECT_THROW(Engine.Move(0), std::runtime_error);
    Engine.ClearDead();

    EXPECT_EQ(Log, (TLog{"move a", "free a"}));
}

// The sprite's destructor has to remove it from the dead list as well as the main one, or a later
// ClearDead would delete it a second time.
TEST_F(SpriteEngineTest, DeletedSpriteLeavesBothLists)
{
    TSprite* a = Make("a");
    Make("b");
    a->Dead();

    delete a;

    EXPECT_EQ(ListNames(), (TNames{"b"}));
    EXPECT_TRUE(Engine.DeadList().empty());
}

// With newcomers before their equals the list is c(0), e(1), a(1), d(2), b(2), and it is freed
// from the end: b, d, a, e, c. The dead mark on e does not change its turn.
TEST(SpriteEngineLifetime, DestroyingTheEngineFreesTheLastSpriteFirst)
{
    TLog log;
    {
        TTavixSprite engine;
        new TRecordingSprite(&engine, log, "a", 1);
        new TRecordingSprite(&engine, log, "b", 2);
        new TRecordingSprite(&engine, log, "c", 0);
        new TRecordingSprite(&engine, log, "d", 2);
        TSprite* dead = new TRecordingSprite(&engine, log, "e", 1);
        dead->Dead();
    }
    EXPECT_EQ(log, (TLog{"free b", "free d", "free a", "free e", "free c"}));
}

// Indexes run from 0 to Count() - 1; one outside that range gives a null pointer rather than an
// error.
TEST_F(SpriteEngineTest, GetSpriteAndCount)
{
    TSprite* a = Make("a", 1);
    TSprite* b = Make("b", 2);

    EXPECT_EQ(Engine.Count(), 2);
    EXPECT_EQ(Engine.GetSprite(0), a);
    EXPECT_EQ(Engine.GetSprite(1), b);
    EXPECT_EQ(Engine.GetSprite(2), nullptr);
    EXPECT_EQ(Engine.GetSprite(-1), nullptr);
}

// The value is first rounded to four decimals and then to a whole number, with halves away from
// zero. So 1.49999 becomes 1.5 and then 2, while 1.4999 keeps its four decimals and gives 1. The
// lower limit is -2147483647, one short of the smallest int32_t, and NaN gives 0.
TEST(RoundCoord, HalvesGoAwayFromZeroAfterFourDecimals)
{
    struct TCase
    {
        double Value;
        int32_t Expected;
    };
    const TCase cases[] = {
        {0, 0},
        {0.5, 1},
        {-0.5, -1},
        {2.5, 3},
        {-2.5, -3},
        {1.4999, 1},
        {1.49999, 2},
        {-1.49999, -2},
        {-1.4999, -1},
        {0.49994, 0},
        {0.49995, 1},
        {1.5f, 2},
        {2.4f, 2},
        {-0.4, 0},
        {7.0, 7},
        {-7.0, -7},
        {1e6 + 0.5, 1000001},
        // Out of range saturates instead of overflowing.
        {1e12, 2147483647},
        {-INFINITY, -2147483647},
        {NAN, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(RoundCoord(c.Value), c.Expected);
    }
}

// The corners checked run top right, bottom right, bottom left, with y growing downwards.
// CollideRect starts empty although the size is 10 x 10, because it is worked out by the setters;
// a sprite that was not yet placed has no collision box.
TEST_F(SpriteEngineTest, DefaultsOfANewSprite)
{
    TSprite* s = new TSprite(&Engine);

    EXPECT_EQ(s->Engine, &Engine);
    EXPECT_EQ(s->Corners[0], (TPointF{10, 0}));
    EXPECT_EQ(s->Corners[1], (TPointF{10, 10}));
    EXPECT_EQ(s->Corners[2], (TPointF{0, 10}));
    EXPECT_EQ(s->Width, 10);
    EXPECT_EQ(s->Height, 10);
    EXPECT_EQ(s->ScaleX, 1);
    EXPECT_EQ(s->ScaleY, 1);
    EXPECT_TRUE(s->Visible);
    EXPECT_EQ(s->Red, 255);
    EXPECT_EQ(s->Alpha, 255);
    EXPECT_EQ(s->VertexColors[3], 0xFFFFFFFFu);
    EXPECT_EQ(s->CollideRect, TRect{});
    EXPECT_EQ(s->Image, nullptr);
    EXPECT_EQ(Engine.SpriteList(), (std::vector<TSprite*>{s}));
}

TEST_F(SpriteEngineTest, SetXAndSetYKeepCornersCollideRectAndCentre)
{
    TSprite* s = new TSprite(&Engine);
    s->SetWidth(20);
    s->SetHeight(6);

    s->SetX(2.5f);
    s->SetY(-1.5f);

    EXPECT_EQ(s->X, 2.5f);
    EXPECT_EQ(s->Y, -1.5f);
    EXPECT_EQ(s->Corners[TSprite::cnTopRight], (TPointF{22.5f, -1.5f}));
    EXPECT_EQ(s->Corners[TSprite::cnBottomRight], (TPointF{22.5f, 4.5f}));
    EXPECT_EQ(s->Corners[TSprite::cnBottomLeft], (TPointF{2.5f, 4.5f}));
    // Left and top are rounded and the size is added afterwards: 2.5 gives 3 and 3 + 20 = 23; -1.5
    // gives -2 and -2 + 6 = 4. Rounding the lower edge 4.5 by itself would give 5 and make the box
    // one pixel too tall.
    EXPECT_EQ(s->CollideRect, (TRect{3, -2, 23, 4}));
    EXPECT_EQ(s->CenterX, 12.5f);
    EXPECT_EQ(s->CenterY, 1.5f);
}

// The corners and the centre still belong to the 10 x 10 size set before: 4 + 10 = 14 and 4 + 5 =
// 9. They follow the new size at the next SetX or SetY.
TEST_F(SpriteEngineTest, SetWidthAndSetHeightChangeOnlyTheCollisionBox)
{
    TSprite* s = new TSprite(&Engine);
    s->SetX(4);
    s->SetY(8);

    s->SetWidth(30);
    s->SetHeight(2);

    EXPECT_EQ(s->CollideRect, (TRect{4, 8, 34, 10}));
    EXPECT_EQ(s->Corners[TSprite::cnBottomRight], (TPointF{14, 18}));
    EXPECT_EQ(s->CenterX, 9);
    EXPECT_EQ(s->CenterY, 13);
}

// The bytes of a vertex colour are alpha, red, green, blue from the top. Green keeps the full
// 0x134 in its field, but just the low byte 0x34 goes into the colour, so the excess does not
// spill into red.
TEST_F(SpriteEngineTest, ColourSettersWriteAllFourCornersFromTheLowBytes)
{
    TSprite* s = new TSprite(&Engine);

    s->SetRed(0x12);
    s->SetGreen(0x134);
    s->SetBlue(0);
    s->SetAlpha(0x80);

    EXPECT_EQ(s->Green, 0x134);
    for (uint32_t color : s->VertexColors)
    {
        EXPECT_EQ(color, 0x80123400u);
    }
}

TEST_F(SpriteEngineTest, AssignCopiesTheStateButNotEngineOrDeath)
{
    TTavixSprite otherEngine;
    TSprite* source = new TSprite(&otherEngine);
    source->SetName("source");
    // Set before SetX, so the source's corners are 4 wide. The target receives those corners while
    // its own Width stays 10.
    source->SetWidth(4);
    source->SetX(3);
    source->SetY(5);
    source->SetZ(7);
    source->SetRed(1);
    source->SetGreen(2);
    source->SetBlue(3);
    source->SetAlpha(4);
    // Written after the colour setters, which change all four corners. One differing corner shows
    // that the colours are copied corner by corner and not rebuilt from Red, Green, Blue and
    // Alpha.
    source->VertexColors[2] = 0x11223344;
    // Without an image there is no tile count to clamp to, so 3 is stored as given.
    source->SetPatternIndex(3);
    source->Collisioned = true;
    source->PixelCheck = true;
    source->PixelCheckOnly = true;
    source->Angle = 45;
    source->ScaleX = 2;
    source->ScaleY = 3;
    source->DrawOffsetX = -1;
    source->DrawOffsetY = -2;
    source->RotationCenterX = 0.5f;
    source->RotationCenterY = 0.25f;
    source->MirrorX = true;
    source->MirrorY = true;
    source->BlendMode = bmAdd;
    source->Visible = false;
    source->ScreenFixed = true;
    source->Dead();
    // A sprite that already has Z 7 shows whether Assign goes through SetZ: writing the field
    // directly would leave the target at the place it had with Z 0, or behind its equal.
    Make("before", 7);
    TSprite* target = new TSprite(&Engine);

    target->Assign(*source);

    EXPECT_EQ(target->Engine, &Engine);
    EXPECT_FALSE(target->IsDead);
    EXPECT_TRUE(Engine.DeadList().empty());
    EXPECT_EQ(target->Name, "source");
    EXPECT_EQ(target->X, 3);
    EXPECT_EQ(target->Y, 5);
    EXPECT_EQ(target->Corners, source->Corners);
    EXPECT_EQ(target->Z, 7);
    // Through SetZ: in front of the sprite that already had Z 7.
    EXPECT_EQ(ListNames(), (TNames{"source", "before"}));
    EXPECT_EQ(target->Red, 1);
    EXPECT_EQ(target->Green, 2);
    EXPECT_EQ(target->Blue, 3);
    EXPECT_EQ(target->Alpha, 4);
    EXPECT_EQ(target->VertexColors, source->VertexColors);
    EXPECT_EQ(target->PatternIndex, 3);
    EXPECT_TRUE(target->Collisioned);
    EXPECT_TRUE(target->PixelCheck);
    EXPECT_TRUE(target->PixelCheckOnly);
    EXPECT_EQ(target->Angle, 45);
    EXPECT_EQ(target->ScaleX, 2);
    EXPECT_EQ(target->ScaleY, 3);
    EXPECT_EQ(target->DrawOffsetX, -1);
    EXPECT_EQ(target->DrawOffsetY, -2);
    EXPECT_EQ(target->RotationCenterX, 0.5f);
    EXPECT_EQ(target->RotationCenterY, 0.25f);
    EXPECT_TRUE(target->MirrorX);
    EXPECT_TRUE(target->MirrorY);
    EXPECT_EQ(target->BlendMode, 1);
    EXPECT_FALSE(target->Visible);
    EXPECT_TRUE(target->ScreenFixed);
    // Width is not part of the copy.
    EXPECT_EQ(target->Width, 10);
}

// A 100 x 60 picture cut into 30 x 30 tiles: 3 columns, 2 rows, a 10-pixel strip left over.
class SpritePatternTest : public SpriteEngineTest
{
protected:
    void SetUp() override
    {
        Sheet.SetPicture(MakePicture(100, 60, [](int, int) { return 0xFFFFFFFFu; }));
        Sheet.SetTileWidth(30);
        Sheet.SetTileHeight(30);
        // Created after the tile size is set, because SetImage copies that size into the sprite's
        // box at the moment of the call.
        Sprite = new TSprite(&Engine);
        Sprite->SetImage(&Sheet);
    }

    TImageListItem Sheet;
    TSprite* Sprite = nullptr;
};

// The tile's origin is (index % 3 * 30, index / 3 * 30): 5 gives column 2, row 1, so (60, 30). It
// is worked out from the value passed in, and the clamp touches the stored index alone: 9 gives y
// 90 but is stored as 6, one past the last tile. -1 is kept, as it selects the whole picture.
TEST_F(SpritePatternTest, SetPatternIndexPlacesTheTileAndClampsBeyondTheCount)
{
    struct TCase
    {
        int32_t Value;
        int32_t TileX;
        int32_t TileY;
        int32_t Stored;
    };
    const TCase cases[] = {
        {0, 0, 0, 0}, {4, 30, 30, 4}, {5, 60, 30, 5}, {6, 0, 60, 6}, {9, 0, 90, 6}, {-1, -30, 0, -1},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Value);
        Sprite->SetPatternIndex(c.Value);
        EXPECT_EQ(Sprite->TileX, c.TileX);
        EXPECT_EQ(Sprite->TileY, c.TileY);
        EXPECT_EQ(Sprite->PatternIndex, c.Stored);
    }
}

// This limit is stricter than in SetPatternIndex: the index is brought into 0 to 5 and written
// back, so reading the rectangle can change the sprite. For 6 the last tile, 5, is returned and
// stored.
TEST_F(SpritePatternTest, GetPatternRectClampsAndStoresThePattern)
{
    struct TCase
    {
        int32_t Pattern;
        TRect Expected;
        int32_t Stored;
    };
    const TCase cases[] = {
        {4, {30, 30, 60, 60}, 4},
        {6, {60, 30, 90, 60}, 5},
        {-1, {0, 0, 30, 30}, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Pattern);
        // Written straight to the field to get past the clamp in SetPatternIndex.
        Sprite->PatternIndex = c.Pattern;
        EXPECT_EQ(Sprite->GetPatternRect(), c.Expected);
        EXPECT_EQ(Sprite->PatternIndex, c.Stored);
    }
}

// A tile width of 0 leaves no columns to divide by. SetPatternIndex falls back to 0, while
// GetPatternRect returns an empty rectangle and, unlike its clamping case, leaves the stored index
// alone.
TEST_F(SpritePatternTest, WithoutTilesThereIsNoPatternToSelect)
{
    TImageListItem unsettled; // tile size 0 and no picture: as read from an archive, before its texture
    unsettled.SetTileWidth(0);
    Sprite->SetImage(&unsettled);

    Sprite->SetPatternIndex(3);
    EXPECT_EQ(Sprite->TileX, 0);
    EXPECT_EQ(Sprite->PatternIndex, 0);
    Sprite->PatternIndex = 2;
    EXPECT_EQ(Sprite->GetPatternRect(), TRect{});
    EXPECT_EQ(Sprite->PatternIndex, 2);
}

// SetImage refreshes corners, box and centre together, whereas SetWidth and SetHeight leave two of
// them behind. X 3.5 rounds to 4 for the box, which ends at 4 + 20 = 24, while the corner stays
// unrounded at 23.5.
TEST_F(SpritePatternTest, SetImageTakesTheTileSizeAsBox)
{
    Sprite->SetImage(nullptr);
    Sprite->SetX(3.5f);
    Sprite->SetY(2);
    Sheet.SetTileWidth(20);
    Sheet.SetTileHeight(12);

    Sprite->SetImage(&Sheet);

    EXPECT_EQ(Sprite->Width, 20);
    EXPECT_EQ(Sprite->Height, 12);
    EXPECT_EQ(Sprite->CollideRect, (TRect{4, 2, 24, 14}));
    EXPECT_EQ(Sprite->Corners[TSprite::cnBottomRight], (TPointF{23.5f, 14}));
    EXPECT_EQ(Sprite->CenterX, 13.5f);
    EXPECT_EQ(Sprite->CenterY, 8);
}

// Two 10 x 10 sprites; the second is placed by the case.
struct TCollisionCase
{
    // Becomes part of the test's name, so it has to be unique among the cases.
    const char* Label;
    float OtherX;
    float OtherY;
    bool OtherCollisioned;
    bool OtherDead;
    // Set on the second sprite alone, which is enough to rule out a hit by rectangles.
    bool PixelCheckOnly;
    bool Hit;
};

class SpriteCollisionTest : public SpriteEngineTest, public ::testing::WithParamInterface<TCollisionCase>
{
};

TEST_P(SpriteCollisionTest, RectanglesDecide)
{
    const TCollisionCase& c = GetParam();
    TRecordingSprite* a = Make("a");
    TRecordingSprite* b = Make("b");
    a->Collisioned = true;
    // Zero is the default position, but the call is needed: it fills the collision box, which is
    // empty in a new sprite.
    a->SetX(0);
    a->SetY(0);
    b->Collisioned = c.OtherCollisioned;
    b->SetX(c.OtherX);
    b->SetY(c.OtherY);
    b->PixelCheckOnly = c.PixelCheckOnly;
    if (c.OtherDead)
    {
        b->Dead();
    }

    // One call informs both sprites, the one it was called on first. A hit by rectangles has no
    // contact point and reports 0,0.
    a->Collision(*b);

    if (c.Hit)
    {
        EXPECT_EQ(Log, (TLog{"hit a by b at 0,0", "hit b by a at 0,0"}));
    }
    else
    {
        EXPECT_TRUE(Log.empty());
    }
}

// The rounded boxes decide, and sharing an edge is not a hit. The first sprite covers 0 to 10: an
// x of -9.5 rounds to -10, so the other box ends at 0 and misses, while -9.4 rounds to -9, ends at
// 1 and overlaps by one pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteCollisionTest,
    ::testing::Values(TCollisionCase{"overlap", 9, 9, true, false, false, true},
                      TCollisionCase{"half rounded away", -9.5f, 0, true, false, false, false},
                      TCollisionCase{"below half rounded back", -9.4f, 0, true, false, false, true},
                      TCollisionCase{"touching edge", 10, 0, true, false, false, false},
                      TCollisionCase{"apart", 30, 30, true, false, false, false},
                      TCollisionCase{"other not collisioned", 5, 5, false, false, false, false},
                      TCollisionCase{"other dead", 5, 5, true, true, false, false},
                      // Pixel-only sprites need both sprites to have PixelCheck.
                      TCollisionCase{"pixel check only", 5, 5, true, false, true, false}),
    [](const auto& caseInfo)
    {
        std::string name = caseInfo.param.Label;
        // Test names may hold letters, digits and underscores, so the spaces of the labels have to
        // go.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Sprites drawn through a real image list on the off-screen renderer.
class SpriteDrawTest : public TDisplayTest
{
protected:
    // The colours are alpha, red, green, blue from the top byte down. This one matches the Clear
    // calls with blue 0x40 and passes through Coarse unchanged.
    static constexpr uint32_t kBackground = 0xFF000040;
    static constexpr uint32_t kRed = 0xFFFF0000;
    static constexpr uint32_t kGreen = 0xFF00FF00;
    static constexpr uint32_t kBlue = 0xFF0000FF;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;

    // The base set-up runs first because the image list is built on Screen.
    void SetUp() override
    {
        TDisplayTest::SetUp();
        List = std::make_unique<TTavixImageList>(Screen.get());
        Engine = std::make_unique<TTavixSprite>();
    }

    // Taken down against the order of creation: the sprites go before the images they point to,
    // and the images before the screen they were made for.
    void TearDown() override
    {
        Engine.reset();
        List.reset();
        TDisplayTest::TearDown();
    }

    // The item belongs to the list. Add images before StartFrame, which is where the textures are
    // created.
    TImageListItem* AddImage(int width, int height, int tileWidth, int tileHeight,
                             const std::function<uint32_t(int, int)>& pixel)
    {
        TImageListItem* item = List->ImageList.Add();
        item->SetPicture(MakePicture(width, height, pixel));
        item->SetTileWidth(tileWidth);
        item->SetTileHeight(tileHeight);
        return item;
    }

    TSprite* MakeSprite(TImageListItem* image, float x, float y)
    {
        TSprite* sprite = new TSprite(Engine.get());
        sprite->SetImage(image);
        sprite->SetX(x);
        sprite->SetY(y);
        return sprite;
    }

    // Images need their textures before anything is drawn, and drawing has to happen after
    // BeginScene. Sprites may still be added afterwards, as they use textures that exist by then.
    void StartFrame()
    {
        StartScreen();
        List->CreateTextures();
        Screen->Clear(0, 0, 0x40, 255);
        Screen->BeginScene();
    }

    // Pixels read back at opaque colours lose a little to the screen-wide colour; only the
    // dominant channels matter here.
    static uint32_t Coarse(uint32_t pixel)
    {
        // Each colour channel falls into one of three steps: from 0xC0 it counts as 0xFF, from
        // 0x30 as 0x40, and below that as 0. A background blue read back as 0x3C thus still
        // compares equal to 0x40. Alpha is forced to opaque and so is not tested.
        uint32_t result = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8)
        {
            if (((pixel >> shift) & 0xFF) >= 0xC0)
            {
                result |= 0xFFu << shift;
            }
            else if (((pixel >> shift) & 0xFF) >= 0x30)
            {
                result |= 0x40u << shift;
            }
        }
        return result;
    }

    uint32_t At(int x, int y) { return Coarse(Pixel(x, y)); }

    std::unique_ptr<TTavixImageList> List;
    std::unique_ptr<TTavixSprite> Engine;
};

TEST_F(SpriteDrawTest, DrawsAtRoundedPositionWithOffsetAndScroll)
{
    TImageListItem* block = AddImage(10, 10, 10, 10, [](int, int) { return kWhite; });
    struct TCase
    {
        const char* Label;
        float X;
        float OffsetX;
        float ScrollX;
        bool ScreenFixed;
        int Left;
    };
    // The scroll is rounded by itself before it is subtracted: 30.5 becomes 31 and 100 - 31 = 69,
    // where rounding the difference 69.5 would give 70.
    const TCase cases[] = {
        {"plain", 100, 0, 0, false, 100},
        {"half rounds up", 99.5f, 0, 0, false, 100},
        {"offset", 100, 20.5f, 0, false, 121},
        {"scrolled", 100, 0, 30.5f, false, 69},
        {"scrolled back", 100, 0, -30.5f, false, 131},
        {"screen fixed ignores scroll", 100, 0, 30.5f, true, 100},
    };
    StartFrame();
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Label);
        // Wipes the block of the case before, which would otherwise still be there at the pixels
        // expected to be background.
        Screen->Clear(0, 0, 0x40, 255);
        TSprite* sprite = MakeSprite(block, c.X, 50);
        sprite->DrawOffsetX = c.OffsetX;
        sprite->ScreenFixed = c.ScreenFixed;
        Engine->ScrollX = c.ScrollX;

        Engine->Draw();

        EXPECT_EQ(At(c.Left, 50), kWhite);
        EXPECT_EQ(At(c.Left + 9, 59), kWhite);
        EXPECT_EQ(At(c.Left - 1, 55), kBackground);
        EXPECT_EQ(At(c.Left + 10, 55), kBackground);
        // Removes the sprite so that the next case draws its own and no other.
        sprite->Dead();
        Engine->ClearDead();
    }
}

TEST_F(SpriteDrawTest, WholePictureSqueezedIntoOneTileForPatternMinusOne)
{
    // Two tiles side by side: red, then green.
    TImageListItem* sheet = AddImage(20, 10, 10, 10, [](int x, int) { return x < 10 ? kRed : kGreen; });
    TSprite* sprite = MakeSprite(sheet, 100, 100);
    StartFrame();

    sprite->SetPatternIndex(1);
    Engine->Draw();
    EXPECT_EQ(At(101, 105), kGreen);
    EXPECT_EQ(At(108, 105), kGreen);

    // The 20-pixel picture is squeezed to the tile's 10 pixels: red covers x 100 to 104 and green
    // 105 to 109, and nothing is drawn from 110 on.
    sprite->SetPatternIndex(-1);
    Engine->Draw();
    EXPECT_EQ(At(101, 105), kRed);
    EXPECT_EQ(At(108, 105), kGreen);
    EXPECT_EQ(At(111, 105), kBackground);
}

// A factor of 0 counts as 1, so the first block still covers 100 to 109. The second is doubled in
// x alone and covers 300 to 319.
TEST_F(SpriteDrawTest, ScaleZeroDrawsAtScaleOne)
{
    TImageListItem* block = AddImage(10, 10, 10, 10, [](int, int) { return kWhite; });
    TSprite* sprite = MakeSprite(block, 100, 100);
    sprite->ScaleX = 0;
    sprite->ScaleY = 0;
    TSprite* doubled = MakeSprite(block, 300, 100);
    doubled->ScaleX = 2;
    StartFrame();

    Engine->Draw();

    EXPECT_EQ(At(109, 109), kWhite);
    EXPECT_EQ(At(111, 105), kBackground);
    EXPECT_EQ(At(105, 111), kBackground);
    EXPECT_EQ(At(318, 105), kWhite);
    EXPECT_EQ(At(321, 105), kBackground);
}

TEST_F(SpriteDrawTest, RotationTurnsAboutTheTopLeftUnlessTheCentreIsSet)
{
    // A 20 x 10 bar, red on its left half, green on its right.
    TImageListItem* bar = AddImage(20, 10, 20, 10, [](int x, int) { return x < 10 ? kRed : kGreen; });
    TSprite* sprite = MakeSprite(bar, 200, 200);
    // Turning by 90 degrees sends the bar's length downwards and its height to the left: it covers
    // x 190 to 200 and y 200 to 220, with the red half on top.
    sprite->Angle = 90;
    StartFrame();

    // Clockwise about (200, 200): the bar hangs down to the left of that point.
    Engine->Draw();
    EXPECT_EQ(At(195, 203), kRed);
    EXPECT_EQ(At(195, 217), kGreen);
    EXPECT_EQ(At(205, 205), kBackground);
    EXPECT_EQ(At(195, 197), kBackground);

    // About the middle (210, 205): the bar stands from y 195 to 215 across x 205..215.
    Screen->Clear(0, 0, 0x40, 255);
    // The centre is a fraction of the drawn size: 0.5 of 20 x 10 is (10, 5), added to the position
    // (200, 200).
    sprite->RotationCenterX = 0.5f;
    sprite->RotationCenterY = 0.5f;
    Engine->Draw();
    EXPECT_EQ(At(210, 197), kRed);
    EXPECT_EQ(At(210, 213), kGreen);
    EXPECT_EQ(At(203, 205), kBackground);
    EXPECT_EQ(At(210, 193), kBackground);
}

TEST_F(SpriteDrawTest, MirrorsFlipTheirOwnAxis)
{
    // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    TImageListItem* quad = AddImage(10, 10, 10, 10,
                                    [](int x, int y)
                                    {
                                        const uint32_t colors[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
                                        return colors[y / 5][x / 5];
                                    });
    struct TCase
    {
        bool MirrorX;
        bool MirrorY;
        uint32_t TopLeft;
    };
    const TCase cases[] = {
        {false, false, kRed}, {true, false, kGreen}, {false, true, kBlue}, {true, true, kWhite}};
    TSprite* sprite = MakeSprite(quad, 100, 100);
    StartFrame();
    // One pixel is enough, since each of the four combinations brings a different quadrant to the
    // top left. The opaque sprite covers its own earlier image, so no clearing is needed in
    // between.
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.MirrorX << c.MirrorY);
        sprite->MirrorX = c.MirrorX;
        sprite->MirrorY = c.MirrorY;
        Engine->Draw();
        EXPECT_EQ(At(101, 101), c.TopLeft);
    }
}

// The vertex colour multiplies the texel, so white without green and blue comes out red.
TEST_F(SpriteDrawTest, VertexColoursTintTheSprite)
{
    TImageListItem* block = AddImage(10, 10, 10, 10, [](int, int) { return kWhite; });
    TSprite* sprite = MakeSprite(block, 100, 100);
    sprite->SetGreen(0);
    sprite->SetBlue(0);
    StartFrame();

    Engine->Draw();

    EXPECT_EQ(At(105, 105), kRed);
}

TEST_F(SpriteDrawTest, CullingKeepsSpritesTouchingTheDrawArea)
{
    TImageListItem* block = AddImage(10, 10, 10, 10, [](int, int) { return kWhite; });
    // The limits count as inside: a left edge of 200 and a right edge of 90 + 10 = 100 are kept,
    // while 201 and 85 + 14 = 99 are not. The area selects whole sprites and does not clip them,
    // which is why (205, 155) and (95, 175) are white although they lie outside it.
    Engine->DrawAreaX1 = 100;
    Engine->DrawAreaY1 = 100;
    Engine->DrawAreaX2 = 200;
    Engine->DrawAreaY2 = 200;
    // The box (x, x + Width) decides, not the drawn size.
    MakeSprite(block, 200, 150); // left edge on X2: drawn
    MakeSprite(block, 150, 201); // below Y2: culled
    TSprite* narrow = MakeSprite(block, 85, 150);
    narrow->SetWidth(14);       // ends before X1: culled although its tile would reach it
    MakeSprite(block, 90, 170); // right edge on X1: drawn
    StartFrame();

    Engine->Draw();

    EXPECT_EQ(At(205, 155), kWhite);
    EXPECT_EQ(At(155, 205), kBackground);
    EXPECT_EQ(At(95, 155), kBackground);
    EXPECT_EQ(At(95, 175), kWhite);
}

TEST_F(SpriteDrawTest, ImageWithoutRendererIsKeptForTheOwnerOnceUntilTheSpriteDrawsAgainAndDrawsNothing)
{
    TImageListItem* block = AddImage(10, 10, 10, 10, [](int, int) { return kWhite; });
    MakeSprite(block, 100, 100);
    StartFrame();
    // The second round shows that a successful draw makes the sprite ready to report again; with
    // one round, a report given once for the sprite's whole life would pass too.
    for (int time = 0; time < 2; ++time)
    {
        SCOPED_TRACE(time == 0 ? "first time" : "after the sprite drew again");
        Screen->EndScene();
        Screen->Clear(0, 0, 0x40, 255);
        Screen->BeginScene();
        // Puts the image into the state that the engine reports. The sprite itself is unchanged
        // and still points to the image.
        List->ReleaseTextures();

        Engine->Draw();
        // Taking the problem also empties the engine's store, so the check after the second Draw
        // shows whether that Draw stored a new one.
        const TProblem problem = Engine->TakeProblem();
        Engine->Draw();

        EXPECT_EQ(problem.Text, "No TavixImageList assigned to sprite!");
        EXPECT_EQ(problem.Title, "Error");
        EXPECT_EQ(problem.Buttons, TMessageButtons::OkCancel);
        EXPECT_FALSE(Engine->TakeProblem().Happened()) << "told again while nothing changed";
        EXPECT_EQ(At(105, 105), kBackground);
        // With the textures back, the next Draw succeeds. That clears the sprite's reported state
        // and prepares the next round.
        List->CreateTextures();
        Engine->Draw();
        EXPECT_FALSE(Engine->TakeProblem().Happened());
    }
    EXPECT_TRUE(MessageBoxLog().empty()) << "the engine shows nothing itself";
}

// A missing image is a normal state and is passed over silently, unlike an image that has lost its
// renderer.
TEST_F(SpriteDrawTest, InvisibleOrImagelessSpritesDrawNothing)
{
    TImageListItem* block = AddImage(10, 10, 10, 10, [](int, int) { return kWhite; });
    MakeSprite(block, 100, 100)->Visible = false;
    new TSprite(Engine.get());
    StartFrame();

    Engine->Draw();

    EXPECT_EQ(At(105, 105), kBackground);
    EXPECT_TRUE(MessageBoxLog().empty());
}

// Two 4 x 4 pictures with a single opaque texel each, compared pixel by pixel.
class SpritePixelCollisionTest : public SpriteDrawTest
{
protected:
    void SetUp() override
    {
        SpriteDrawTest::SetUp();
        // Tile 0 of a two-tile sheet is empty, so the comparison must read the current tile.
        TImageListItem* cornerA =
            AddImage(4, 4, 4, 4, [](int x, int y) { return x == 3 && y == 3 ? kRed : 0; });
        // Texel (4, 0) of the sheet is (0, 0) inside tile 1, and reading tile 0 would find nothing
        // opaque.
        TImageListItem* sheetB =
            AddImage(8, 4, 4, 4, [](int x, int y) { return x == 4 && y == 0 ? kGreen : 0; });
        A = MakeRecorder(cornerA, "a");
        B = MakeRecorder(sheetB, "b");
        // Has to follow SetImage, as the tile's origin is worked out from the sheet's columns:
        // index 1 gives x 4.
        B->SetPatternIndex(1);
        StartScreen();
        List->CreateTextures();
    }

    // PixelCheckOnly switches off the hit by rectangles, so a logged hit can come from the texel
    // comparison alone.
    TRecordingSprite* MakeRecorder(TImageListItem* image, const std::string& name)
    {
        auto* sprite = new TRecordingSprite(Engine.get(), Log, name);
        sprite->SetImage(image);
        sprite->Collisioned = true;
        sprite->PixelCheck = true;
        sprite->PixelCheckOnly = true;
        return sprite;
    }

    void Place(TSprite* sprite, float x, float y)
    {
        sprite->SetX(x);
        sprite->SetY(y);
    }

    // This member is destroyed before those of the base class, Engine among them. The sprites can
    // still log their end because TearDown has already reset Engine by then.
    TLog Log;
    TRecordingSprite* A = nullptr;
    TRecordingSprite* B = nullptr;
};

// The opaque texel of a lies at (10 + 3, 20 + 3) = (13, 23), and that of b at its own origin, also
// (13, 23). Each sprite receives the point relative to its own top left.
TEST_F(SpritePixelCollisionTest, HitReportsThePositionInsideEachSprite)
{
    Place(A, 10, 20);
    Place(B, 13, 23);

    A->Collision(*B);

    EXPECT_EQ(Log, (TLog{"hit a by b at 3,3", "hit b by a at 0,0"}));
}

// The boxes share x 12 to 13 and y 22 to 23, but b's texel is at (12, 22) and a's at (13, 23), so
// no point is opaque in both.
TEST_F(SpritePixelCollisionTest, OverlappingBoxesWithoutCommonTexelsMiss)
{
    Place(A, 10, 20);
    Place(B, 12, 22);

    A->Collision(*B);

    EXPECT_TRUE(Log.empty());
}

// At the same position a's texel is at (3, 3) and b's at (0, 0). Mirroring one axis moves b's to
// (3, 0) or (0, 3), and both axes together bring it to (3, 3). The hit reports this mirrored point
// and not the texel's place in the tile.
TEST_F(SpritePixelCollisionTest, MirroredSpritesAreReadBackwards)
{
    struct TCase
    {
        bool MirrorX;
        bool MirrorY;
        bool Hit;
    };
    const TCase cases[] = {
        {false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    Place(A, 0, 0);
    Place(B, 0, 0);
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.MirrorX << c.MirrorY);
        Log.clear();
        B->MirrorX = c.MirrorX;
        B->MirrorY = c.MirrorY;

        A->Collision(*B);

        EXPECT_EQ(Log, c.Hit ? (TLog{"hit a by b at 3,3", "hit b by a at 3,3"}) : TLog{});
    }
}

// The placing is the one that hits when both flags are set. With the flag off on one side the
// texels are not compared, and there is no falling back to the overlapping boxes.
TEST_F(SpritePixelCollisionTest, PixelComparisonNeedsPixelCheckOnBoth)
{
    Place(A, 10, 20);
    Place(B, 13, 23);
    B->PixelCheck = false;

    A->Collision(*B);

    EXPECT_TRUE(Log.empty());
}

} // namespace
