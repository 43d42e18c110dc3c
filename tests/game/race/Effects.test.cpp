/*
 * Checks the race's effect sprites: explosions, muzzle flashes, smoke, flame, police lights and
 * the bike's shadow. The fixture registers images of known size and pattern count and starts a
 * bike; the tests then create effects on the engine and call DoMove by hand, one call per frame,
 * reading pattern, alpha, scale or position afterwards. Smoke drifts with the bike's shift and
 * push, so the drift tests set those fields before the first move. Most expected numbers are frame
 * counts, so they depend on both the effect's step interval and the pattern counts registered
 * here.
 */
#include "game/race/Effects.h"

#include "game/race/Bike.h"
#include "tests/game/race/RaceImages.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace
{
struct TEffects : TRaceImages
{
    TPlayer* Bike = nullptr;

    void SetUp() override
    {
        TRaceImages::SetUp();
        // The last two numbers multiply to the pattern count: 5 by 2 gives the explosion its ten,
        // 3 by 3 the flame its nine. Changing them shifts the frames expected below.
        AddImage("explose1", 48, 48, 5, 2);
        AddImage("explose2", 96, 96, 5, 2);
        AddImage("explose3", 128, 128, 5, 2);
        AddImage("fire1", 24, 36, 3, 1);
        AddImage("fire4", 44, 44, 3, 1);
        AddImage("smoke", 64, 64);
        AddImage("firesmoke", 64, 64);
        AddImage("dim", 32, 32, 5, 1);
        AddImage("plamya1", 64, 64, 3, 3);
        AddImage("policelights", 40, 40, 2, 1);
        Bike = StartBike();
    }
};

// What one effect does over its life: the frames whose move changed the pattern, and the frame
// whose move ended it (0 when it is still alive after 200 frames).
struct TLife
{
    std::vector<int> PatternChanges;
    int DeathFrame = 0;
    // Alpha after each move, the fatal one included. Index 0 is frame 1, so at(11) reads frame 12.
    std::vector<int> Alphas;
};

// Compares the pattern before and after each move, so a change is booked to the frame that made
// it. Callers still read the sprite after its death, so dead sprites must not be cleared in here.
TLife Live(TSprite& sprite)
{
    TLife life;
    for (int frame = 1; frame <= 200 && !sprite.IsDead; ++frame)
    {
        const int pattern = sprite.PatternIndex;
        sprite.DoMove(0);
        if (sprite.PatternIndex != pattern)
        {
            life.PatternChanges.push_back(frame);
        }
        life.Alphas.push_back(sprite.Alpha);
        if (sprite.IsDead)
        {
            life.DeathFrame = frame;
        }
    }
    return life;
}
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
    Bike->SetImage(Images.Find("fline"));
    Bike->DoMove(0);
    EXPECT_FLOAT_EQ(shadow->X, Bike->X + 4);
    EXPECT_FLOAT_EQ(shadow->Y, Bike->Y + 4);
    EXPECT_FLOAT_EQ(shadow->Angle, Bike->Angle);
    EXPECT_EQ(shadow->PatternIndex, Bike->PatternIndex);
    // Position, angle and pattern already match after the bike's move; the image is compared only
    // once the shadow has made its own.
    shadow->DoMove(0);
    EXPECT_EQ(shadow->Image, Bike->Image);
}

TEST_F(TEffects, AnimationsStepOnTheirFramesAndEndOnTime)
{
    struct TCase
    {
        const char* Name;
        // A factory, not a sprite, so each effect is created only when its case runs.
        std::function<TSprite*()> Make;
        std::vector<int> PatternChanges;
        int DeathFrame;
    };
    // Both smokes step every third frame. Tyre smoke has five patterns, so four changes end on
    // frame 12 and the fifth step, on frame 15, kills it. Wreck smoke has no pattern to change,
    // and its thirteenth step falls on frame 13 * 3 = 39.
    const TCase cases[] = {
        // The first step on the third frame, then every second: ten patterns in about 21 frames.
        {"explosion",
         [&] { return new TExplose(&Engine, 100, 100, 0); },
         {3, 5, 7, 9, 11, 13, 15, 17, 19},
         21},
        // Patterns 0, 1 and 2 four frames each; the flash dies on frame 13.
        {"muzzle flash", [&] { return new TFire(&Engine, 100, 100, kShotgun, 30); }, {5, 9}, 13},
        {"tyre smoke", [&] { return new TDim(&Engine, 100, 100); }, {3, 6, 9, 12}, 15},
        // 200 falls by 15 per step to 20; the thirteenth step ends it.
        {"wreck smoke", [&] { return new TFireSmoke(&Engine, 100, 100); }, {}, 39},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TSprite* sprite = c.Make();
        const TLife life = Live(*sprite);
        EXPECT_EQ(life.PatternChanges, c.PatternChanges);
        EXPECT_EQ(life.DeathFrame, c.DeathFrame);
    }
}

TEST_F(TEffects, FadingEffectsLoseAlphaStepByStep)
{
    auto* dim = new TDim(&Engine, 100, 100);
    const TLife dimLife = Live(*dim);
    EXPECT_EQ(dimLife.Alphas.at(2), 185);
    // Three steps of 15 after the 185 of frame 3.
    EXPECT_EQ(dimLife.Alphas.at(11), 140);

    auto* wreckSmoke = new TFireSmoke(&Engine, 100, 100);
    const TLife smokeLife = Live(*wreckSmoke);
    EXPECT_EQ(smokeLife.Alphas.at(1), 200);
    EXPECT_EQ(smokeLife.Alphas.at(2), 185);
    EXPECT_EQ(smokeLife.Alphas.back(), 20);
    // The scale grows on all thirteen steps, the last one included, while alpha falls on only
    // twelve: 200 - 12 * 15 = 20.
    EXPECT_FLOAT_EQ(wreckSmoke->ScaleX, 0.5f + 13 * 0.04f);
}

TEST_F(TEffects, TheFlameLoopsOverItsNinePatternsAndStartsHidden)
{
    auto* flame = new TPlamya(&Engine, 100, 100);
    EXPECT_FALSE(flame->Visible);
    std::vector<int> patterns;
    for (int frame = 1; frame <= 30; ++frame)
    {
        flame->DoMove(0);
        // Samples after each third move, when the pattern steps. The ninth step, on frame 27,
        // wraps from 8 to 0.
        if (frame % 3 == 0)
        {
            patterns.push_back(flame->PatternIndex);
        }
    }
    EXPECT_EQ(patterns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0, 1}));
    EXPECT_FALSE(flame->IsDead);
}

TEST_F(TEffects, EffectsAreCentredOnTheirPointWithTheKindsPicture)
{
    struct TCase
    {
        const char* Name;
        std::function<TSprite*()> Make;
        const char* Image;
    };
    const TCase cases[] = {
        {"small explosion", [&] { return new TExplose(&Engine, 300, 200, 0); }, "explose1"},
        {"big explosion", [&] { return new TExplose(&Engine, 300, 200, 1); }, "explose2"},
        {"bazooka explosion", [&] { return new TExplose(&Engine, 300, 200, 2); }, "explose3"},
        {"gun flash", [&] { return new TFire(&Engine, 300, 200, kGun, 0); }, "fire1"},
        {"bazooka flash", [&] { return new TFire(&Engine, 300, 200, kBazooka, 0); }, "fire4"},
        {"smoke", [&] { return new TSmoke(&Engine, 300, 200); }, "smoke"},
        {"wreck smoke", [&] { return new TFireSmoke(&Engine, 300, 200); }, "firesmoke"},
        {"tyre smoke", [&] { return new TDim(&Engine, 300, 200); }, "dim"},
        {"flame", [&] { return new TPlamya(&Engine, 300, 200); }, "plamya1"},
        {"police light", [&] { return new TPoliceLight(&Engine, 300, 200, 1); }, "policelights"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TSprite* sprite = c.Make();
        ASSERT_NE(sprite->Image, nullptr);
        EXPECT_EQ(sprite->Image->Name, c.Image);
        // X and Y are the top left corner: a sprite 48 wide centred on 300 has X 276.
        EXPECT_FLOAT_EQ(sprite->X + sprite->Width / 2.0f, 300);
        EXPECT_FLOAT_EQ(sprite->Y + sprite->Height / 2.0f, 200);
        // Width stays that of the unscaled tile, even for smoke that starts at a smaller scale.
        EXPECT_EQ(sprite->Width, sprite->Image->TileWidth);
    }
}

TEST_F(TEffects, AFlashKeepsItsAngleAndAnExplosionDrawsOne)
{
    auto* flash = new TFire(&Engine, 0, 0, kRifle, 123.5);
    EXPECT_FLOAT_EQ(flash->Angle, 123.5f);
    std::set<float> angles;
    for (int i = 0; i < 20; ++i)
    {
        auto* explosion = new TExplose(&Engine, 0, 0, 1);
        EXPECT_GE(explosion->Angle, 0);
        EXPECT_LT(explosion->Angle, 360);
        EXPECT_EQ(explosion->Alpha, 230);
        angles.insert(explosion->Angle);
    }
    EXPECT_GT(angles.size(), 1u);
}

TEST_F(TEffects, PoliceLightsFlashAlternately)
{
    auto* first = new TPoliceLight(&Engine, 0, 0, 0);
    auto* second = new TPoliceLight(&Engine, 0, 0, 1);
    EXPECT_EQ(first->PatternIndex, 0);
    EXPECT_EQ(second->PatternIndex, 1);
    const TLife a = Live(*first);
    // The second light peaks at index 17, fourteen frames after the first, and has 240 - 14 * 10 =
    // 100 at index 3.
    const TLife b = Live(*second);
    // Up to 240, a frame to turn, down to 40, a frame to turn: a cycle of 42 frames.
    EXPECT_EQ(a.Alphas.at(3), 240);
    EXPECT_EQ(a.Alphas.at(4), 240);
    EXPECT_EQ(a.Alphas.at(5), 230);
    EXPECT_EQ(a.Alphas.at(24), 40);
    EXPECT_EQ(a.Alphas.at(26), 50);
    EXPECT_EQ(b.Alphas.at(17), 240);
    // The cycle is 20 frames down, 1 to turn, 20 up and 1 to turn. The 42 is added on the left
    // because size() is unsigned and subtracting from it would wrap for a shorter list.
    for (size_t frame = 0; frame + 42 < a.Alphas.size(); ++frame)
    {
        ASSERT_EQ(a.Alphas[frame], a.Alphas[frame + 42]) << frame;
        ASSERT_GE(a.Alphas[frame], 40);
        ASSERT_LE(a.Alphas[frame], 240);
    }
    // While one is at its brightest, the other is dim.
    EXPECT_LE(b.Alphas.at(3), 100);
    EXPECT_LE(a.Alphas.at(17), 110);
    EXPECT_EQ(a.DeathFrame, 0);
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
    // The cap of 100 keeps a smoke that never dies from hanging the test.
    while (!smoke->IsDead && frames < 100)
    {
        const float x = smoke->X;
        const float y = smoke->Y;
        smoke->DoMove(0);
        ++frames;
        // The smoke takes 0.3 of the shift plus the whole push: 3 across and 0.3 * 20 + 1 = 7
        // down. What is left across is the random jitter, in halves that a float holds exactly, so
        // == works.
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

TEST_F(TEffects, WreckAndTyreSmokeTrailWithTheirShareOfTheScroll)
{
    struct TCase
    {
        const char* Name;
        std::function<TSprite*()> Make;
        double Share;
        std::set<float> Jitters;
    };
    const TCase cases[] = {
        {"wreck smoke",
         [&] { return new TFireSmoke(&Engine, 100, 200); },
         0.3,
         {-1.5f, -0.5f, 0.5f, 1.5f, 2.5f, 3.5f}},
        {"tyre smoke", [&] { return new TDim(&Engine, 100, 200); }, 0.7, {0.0f}},
    };
    Bike->ShiftX = 10;
    Bike->ShiftY = 20;
    Bike->PushX = 2;
    Bike->PushY = 1;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TSprite* sprite = c.Make();
        std::set<float> seen;
        // Twelve frames end before either smoke dies, on 15 and 39.
        for (int frame = 0; frame < 12; ++frame)
        {
            const float x = sprite->X;
            const float y = sprite->Y;
            sprite->DoMove(0);
            // The share scales the shift but not the push: tyre smoke moves 0.7 * 10 + 2 = 9
            // across and 0.7 * 20 + 1 = 15 down.
            const float jitter = sprite->X - x - static_cast<float>(c.Share * 10 + 2);
            EXPECT_EQ(c.Jitters.count(jitter), 1u) << jitter;
            seen.insert(jitter);
            EXPECT_FLOAT_EQ(sprite->Y, y + static_cast<float>(c.Share * 20 + 1));
        }
        // Integer division: wreck smoke must show at least four of its six jitters, tyre smoke its
        // single one.
        EXPECT_GT(seen.size(), c.Jitters.size() / 2);
    }
}

TEST_F(TEffects, TheBikeBlowsSmokeEveryThirdFrameButNotAfterACrash)
{
    for (int frame = 0; frame < 7; ++frame)
    {
        Bike->DoMove(0);
    }
    // Puffs come on moves 1, 4 and 7. Only the bike is moved, so no smoke ages or dies and the
    // count is the number blown.
    EXPECT_EQ(CountOf<TSmoke>(), 3);

    // Without the phase change, seven more moves would bring puffs on moves 10 and 13.
    Race.Phase = rpFalling;
    for (int frame = 0; frame < 7; ++frame)
    {
        Bike->DoMove(0);
    }
    EXPECT_EQ(CountOf<TSmoke>(), 3);
}

TEST_F(TEffects, ExhaustSmokeIsCentredTwentyPixelsBehindTheRotationCentre)
{
    // One move is enough, as a fresh bike puffs on its first.
    Bike->DoMove(0);
    TSmoke* smoke = nullptr;
    for (TSprite* sprite : Engine.SpriteList())
    {
        // Keeps the first smoke found and passes over the rest.
        smoke = smoke != nullptr ? smoke : dynamic_cast<TSmoke*>(sprite);
    }
    ASSERT_NE(smoke, nullptr);
    // Facing up the screen the exhaust points down: u = -90 + -180.
    EXPECT_NEAR(smoke->X + smoke->Width / 2.0, Bike->X + 0.5 * Bike->Width, 1e-3);
    // The rotation centre lies at half the width and 0.3 of the height. Y grows down the screen,
    // so behind the bike is plus 20.
    EXPECT_NEAR(smoke->Y + smoke->Height / 2.0, Bike->Y + 0.3 * Bike->Height + 20, 1e-3);
}
