#include "engine/TavixSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
    TRecordingSprite(TTavixSprite* engine, TLog& log, const std::string& name, int32_t z = 0)
        : TSprite(engine), Log(log)
    {
        SetName(name);
        SetZ(z);
    }
    ~TRecordingSprite() override { Log.push_back("free " + Name); }

    void DoMove(float /*moveCount*/) override
    {
        Log.push_back("move " + Name);
        if (OnMove)
        {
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
    TRecordingSprite* Make(const std::string& name, int32_t z = 0)
    {
        return new TRecordingSprite(&Engine, Log, name, z);
    }

    std::vector<std::string> ListNames() const
    {
        std::vector<std::string> names;
        for (const TSprite* sprite : Engine.SpriteList())
        {
            names.push_back(sprite->Name);
        }
        return names;
    }

    TLog Log;
    TTavixSprite Engine;
};

using TNames = std::vector<std::string>;

TEST_F(SpriteEngineTest, SecondSpriteWithEqualZIsDrawnFirst)
{
    Make("first");
    Make("second");
    Make("back", -1);
    Make("front", 1);

    Engine.Draw();

    EXPECT_EQ(Log, (TLog{"draw back", "draw second", "draw first", "draw front"}));
}

TEST_F(SpriteEngineTest, SetZWithTheSameValueKeepsThePlace)
{
    Make("a");
    TSprite* b = Make("b");
    Make("c");
    ASSERT_EQ(ListNames(), (TNames{"c", "b", "a"}));

    b->SetZ(0);

    EXPECT_EQ(ListNames(), (TNames{"c", "b", "a"}));
}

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
    a->OnMove = [this] { Make("new", 2); };

    Engine.Move(0);

    // The count was taken before the pass, so the sprite pushed off its end is not moved.
    EXPECT_EQ(Log, (TLog{"move a", "move new", "move b"}));
}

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

TEST_F(SpriteEngineTest, DeletedSpriteLeavesBothLists)
{
    TSprite* a = Make("a");
    Make("b");
    a->Dead();

    delete a;

    EXPECT_EQ(ListNames(), (TNames{"b"}));
    EXPECT_TRUE(Engine.DeadList().empty());
}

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

TEST(RoundCoord, HalvesGoAwayFromZeroAfterFourDecimals)
{
    struct TCase
    {
        double Value;
        int32_t Expected;
    };
    const TCase cases[] = {
        {0, 0},       {0.5, 1},       {-0.5, -1},    {2.5, 3},     {-2.5, -3},           {1.4999, 1},
        {1.49999, 2}, {-1.49999, -2}, {-1.4999, -1}, {0.49994, 0}, {0.49995, 1},         {1.5f, 2},
        {2.4f, 2},    {-0.4, 0},      {7.0, 7},      {-7.0, -7},   {1e6 + 0.5, 1000001},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(RoundCoord(c.Value), c.Expected);
    }
}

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
    EXPECT_EQ(s->CollideRect, (TRect{3, -2, 23, 4}));
    EXPECT_EQ(s->CenterX, 12.5f);
    EXPECT_EQ(s->CenterY, 1.5f);
}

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
    source->SetWidth(4);
    source->SetX(3);
    source->SetY(5);
    source->SetZ(7);
    source->SetRed(1);
    source->SetGreen(2);
    source->SetBlue(3);
    source->SetAlpha(4);
    source->VertexColors[2] = 0x11223344;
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
    source->BlendMode = 1;
    source->Visible = false;
    source->ScreenFixed = true;
    source->Dead();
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

// Two 10 x 10 sprites; the second is placed by the case.
struct TCollisionCase
{
    const char* Label;
    float OtherX;
    float OtherY;
    bool OtherCollisioned;
    bool OtherDead;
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
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
