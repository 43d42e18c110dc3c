#include "game/race/Effects.h"

#include "game/race/Bike.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

namespace
{
struct TEffects : TRaceWorld
{
    TPlayer* Bike = nullptr;

    void SetUp() override
    {
        TRaceWorld::SetUp();
        Bike = new TPlayer(&Engine, 396, 460, "player", -90);
        Race.Player = Bike;
    }
};
} // namespace

TEST_F(TEffects, TheShadowIsADarkTranslucentCopyOfTheBike)
{
    TCarTen* shadow = Bike->Shadow;
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->Name, "shadow");
    EXPECT_EQ(shadow->Z, 48);
    EXPECT_EQ(shadow->Alpha, 130);
    EXPECT_EQ(shadow->Red, 20);
    EXPECT_EQ(shadow->Blue, 20);
    EXPECT_FLOAT_EQ(shadow->RotationCenterY, 0.3f);
    EXPECT_FLOAT_EQ(shadow->X + shadow->Width / 2.0f, 396);

    Bike->SetPatternIndex(5);
    Bike->DoMove(0);
    EXPECT_FLOAT_EQ(shadow->X, Bike->X + 4);
    EXPECT_FLOAT_EQ(shadow->Y, Bike->Y + 4);
    EXPECT_FLOAT_EQ(shadow->Angle, Bike->Angle);
    EXPECT_EQ(shadow->PatternIndex, Bike->PatternIndex);
}

TEST_F(TEffects, SmokeTrailsGrowsAndFadesEveryThirdFrame)
{
    auto* smoke = new TSmoke(&Engine, 100, 200);
    EXPECT_EQ(smoke->Alpha, 200);
    EXPECT_FLOAT_EQ(smoke->ScaleX, 0.4f);
    EXPECT_GE(smoke->Red, 150);
    EXPECT_LT(smoke->Red, 250);
    EXPECT_EQ(smoke->Green, smoke->Red);

    Bike->ShiftX = 10;
    Bike->ShiftY = 20;
    Bike->PushY = 1;
    int frames = 0;
    while (!smoke->IsDead && frames < 100)
    {
        const float x = smoke->X;
        const float y = smoke->Y;
        smoke->DoMove(0);
        ++frames;
        const float jitter = smoke->X - x - 3;
        EXPECT_TRUE(jitter == -1.5f || jitter == -0.5f || jitter == 0.5f || jitter == 1.5f) << jitter;
        EXPECT_FLOAT_EQ(smoke->Y, y + 7);
        if (frames == 2)
        {
            EXPECT_EQ(smoke->Alpha, 200);
        }
        if (frames == 3)
        {
            EXPECT_EQ(smoke->Alpha, 175);
            EXPECT_FLOAT_EQ(smoke->ScaleY, 0.44f);
        }
    }
    // Seven fades take it from 200 to 25; the eighth step ends it.
    EXPECT_EQ(frames, 24);
    EXPECT_EQ(smoke->Alpha, 25);
}

TEST_F(TEffects, TheBikeBlowsSmokeEveryThirdFrameButNotAfterACrash)
{
    for (int frame = 0; frame < 7; ++frame)
    {
        Bike->DoMove(0);
    }
    EXPECT_EQ(CountOf<TSmoke>(), 3);

    Shell.CurrentScreen = scrCrash;
    for (int frame = 0; frame < 7; ++frame)
    {
        Bike->DoMove(0);
    }
    EXPECT_EQ(CountOf<TSmoke>(), 3);
}

TEST_F(TEffects, ExhaustSmokeLeavesTwentyPixelsBehindTheRotationCentre)
{
    Bike->DoMove(0);
    TSmoke* smoke = nullptr;
    for (TSprite* sprite : Engine.SpriteList())
    {
        smoke = smoke != nullptr ? smoke : dynamic_cast<TSmoke*>(sprite);
    }
    ASSERT_NE(smoke, nullptr);
    // Facing up the screen the exhaust points down: u = -90 + -180.
    EXPECT_NEAR(smoke->X, Bike->X + 0.5 * Bike->Width, 1e-3);
    EXPECT_NEAR(smoke->Y, Bike->Y + 0.3 * Bike->Height + 20, 1e-3);
}
