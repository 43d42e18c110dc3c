/*
 * Checks the instruments of the race panel: health bar, time gauge, speed needle, reversing light,
 * time lamp, weapon panel and shield. Each test sets the bike's state or the clock, calls DoMove
 * on the sprite and reads what it would show. The two bars do not change their own size but narrow
 * the TileWidth of their shared picture, which outlives them. That is why the last test checks
 * that a second race starts full after the pictures are restored. BuildRace is tested for placing
 * the whole set at its positions and depths.
 */
#include "game/race/Hud.h"

#include "game/race/Bike.h"
#include "game/race/Track.h"
#include "tests/game/race/RaceImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct THud : TRaceImages
{
    TPlayer* Bike = nullptr;

    void SetUp() override
    {
        TRaceImages::SetUp();
        Bike = StartBike();
    }

    // Sets just the three parts of the clock. ClockUnits is left as it was until the time gauge's
    // DoMove works it out from them.
    static void SetClock(int minutes, int seconds, int hundredths)
    {
        Clock.ClockMinutes = minutes;
        Clock.ClockSeconds = seconds;
        Clock.ClockHundredths = hundredths;
    }
};
} // namespace

TEST_F(THud, TheHealthBarShowsHealthRoundedToTheEvenNeighbour)
{
    struct TCase
    {
        int ImageWidth;
        int Health;
        int Columns;
    };
    // The width is health percent of MaxWidth plus one, rounded afterwards. For 110 pixels and
    // health 30 that is 109 * 0.3 + 1 = 33.7, so 34. The one is added before rounding, which
    // matters for 104 pixels at health 50: 51.5 + 1 = 52.5 goes to 52. Health 0 still leaves one
    // column.
    const TCase cases[] = {
        {101, 50, 51}, {101, 100, 101}, {101, 0, 1},
        {110, 30, 34}, {104, 50, 52}, // 52.5: the even neighbour, not 53
        {104, 70, 73},                // 73.1
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ImageWidth << " pixels, health " << c.Health);
        TImageListItem* image = AddImage("healthbar", c.ImageWidth, 12);
        auto* bar = new TBar(&Engine, 677, 574);
        EXPECT_EQ(bar->MaxWidth, c.ImageWidth - 1);
        EXPECT_EQ(bar->Name, "healthbar");
        EXPECT_EQ(bar->Z, 479);
        Bike->Health = c.Health;
        bar->DoMove(0);
        EXPECT_EQ(image->TileWidth, c.Columns);
        bar->Dead();
        Engine.ClearDead();
    }
}

TEST_F(THud, TheTimeGaugeStaysFullUntilItFirstDropsAndRisesOnlyBelowFull)
{
    TImageListItem* image = AddImage("fuelbar", 100, 12);
    auto* gauge = new TFuelBar(&Engine, 683, 488);
    ASSERT_EQ(gauge->MaxWidth, 99);
    Clock.TimeLimitUnits = 80000; // 1:20.00

    struct TStep
    {
        int Minutes;
        int Seconds;
        int Hundredths;
        int Width;
    };
    // One gauge goes through all the steps, so their order matters: each starts from the width the
    // last one left. The width due is 99 * time / allowance + 1, rounded, and it is applied only
    // when below 99. At 1:18 that is 99 * 78 / 80 + 1 = 97.5, shown as 98.
    const TStep steps[] = {
        {1, 20, 0, 100},                // 100 columns would be due: the whole picture stays
        {1, 19, 0, 100},                // 98.76 rounds to 99, not below the full 99
        {1, 18, 0, 98},                 // 97.52: the first drop
        {0, 40, 0, 50},                 // half the allowance: 49.5 + 1
        {0, 0, 0, 1},    {1, 20, 0, 1}, // extra time up to the full gauge leaves it where it was
        {1, 0, 0, 75},                  // 74.25 + 1: extra time below the full width raises it
    };
    for (const TStep& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.Minutes << ":" << s.Seconds << "." << s.Hundredths);
        SetClock(s.Minutes, s.Seconds, s.Hundredths);
        gauge->DoMove(0);
        // Hundredths count one unit each and a second counts 1000, so 1:20.00 is 80000 units.
        EXPECT_EQ(Clock.ClockUnits, s.Hundredths + s.Seconds * 1000 + s.Minutes * 60000);
        EXPECT_EQ(image->TileWidth, s.Width);
    }
}

// With a limit of zero there is no share to work out, so the picture must stay whole, but the
// clock units still have to be updated.
TEST_F(THud, WithoutAnAllowanceTheGaugeNeverChanges)
{
    TImageListItem* image = AddImage("fuelbar", 100, 12);
    auto* gauge = new TFuelBar(&Engine, 683, 488);
    Clock.TimeLimitUnits = 0;
    for (int seconds : {20, 5, 0})
    {
        SetClock(0, seconds, 0);
        gauge->DoMove(0);
        EXPECT_EQ(Clock.ClockUnits, seconds * 1000);
        EXPECT_EQ(image->TileWidth, 100);
    }
}

TEST_F(THud, TheNeedleAndTheReversingLightFollowTheSpeed)
{
    struct TCase
    {
        double Speed;
        double MaxForward;
        double MaxReverse;
        float Angle;
        bool Reversing;
    };
    // The needle rests at -495 and turns 197 degrees for a speed ratio of one: half speed gives
    // -495 + 98.5 = -396.5. The ratio is capped at 1.36, which gives -227.08. Reversing uses its
    // own maximum, so -2 of -2 reads the same as 9 of 9. A maximum of zero leaves the needle at
    // rest instead of dividing by it.
    const TCase cases[] = {
        {0, 9, -2, -495, false},         {9, 9, -2, -298, false}, {18, 9, -2, -227.08f, false},
        {12.24, 9, -2, -227.08f, false}, // r = 1.36 exactly: already the stop
        {4.5, 9, -2, -396.5f, false},    {-2, 9, -2, -298, true}, {-1, 9, -2, -396.5f, true},
        {5, 0, -2, -495, false},         {-1, 9, 0, -495, true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "speed " << c.Speed << " of " << c.MaxForward << "/" << c.MaxReverse);
        auto* needle = new TSpeedArrow(&Engine, 627, 509, c.MaxForward, c.MaxReverse);
        auto* light = new TRadarArrow(&Engine, 627, 575);
        EXPECT_EQ(needle->Angle, -315);
        Bike->Speed = c.Speed;
        needle->DoMove(0);
        light->DoMove(0);
        EXPECT_NEAR(needle->Angle, c.Angle, 1e-3);
        EXPECT_EQ(light->Visible, c.Reversing);
        needle->Dead();
        light->Dead();
        Engine.ClearDead();
    }
}

TEST_F(THud, TheLampBlinksFourteenFramesOnAndOffInTheLastTenSeconds)
{
    auto* lamp = new TFuelLamp(&Engine, 794, 494);
    EXPECT_FALSE(lamp->Visible);
    // One hundredth above ten seconds must keep the lamp dark, while exactly 10.00 starts the
    // blinking. Forty frames cover more than a full blink of 28.
    SetClock(0, 10, 1);
    for (int frame = 0; frame < 40; ++frame)
    {
        lamp->DoMove(0);
        ASSERT_FALSE(lamp->Visible) << "more than ten seconds left";
    }

    SetClock(0, 10, 0);
    std::string seen;
    std::string expected;
    for (int frame = 1; frame <= 60; ++frame)
    {
        lamp->DoMove(0);
        seen += lamp->Visible ? '#' : '.';
        // The dark half comes first: frames 1 to 14 are off, 15 to 28 on, 29 to 42 off and 43 to
        // 56 on. Collecting the frames in a string makes a failure show which one differs.
        expected += (frame >= 15 && frame <= 28) || (frame >= 43 && frame <= 56) ? '#' : '.';
    }
    EXPECT_EQ(seen, expected);

    // Extra time while the lamp is lit puts it out at once.
    SetClock(0, 20, 0);
    lamp->DoMove(0);
    EXPECT_FALSE(lamp->Visible);
}

TEST_F(THud, TheWeaponPanelAndTheShieldFollowTheBike)
{
    Bike->EquipWeapon(kRifle);
    auto* weapons = new TPanelWeapones(&Engine, 487, 511);
    auto* shield = new TPanelShield(&Engine, 509, 532);
    EXPECT_EQ(weapons->PatternIndex, kRifle) << "the weapon of the moment at creation";
    for (int32_t weapon : {kBazooka, kGun, kShotgun})
    {
        Bike->EquipWeapon(weapon);
        Bike->ShieldOn = weapon != kGun;
        weapons->DoMove(0);
        shield->DoMove(0);
        EXPECT_EQ(weapons->PatternIndex, weapon);
        EXPECT_EQ(shield->Visible, weapon != kGun);
    }
}

TEST_F(THud, BuildRacePutsEveryHudSpriteInItsPlaceAndOrder)
{
    Race.Player = nullptr;
    Bike->Dead();
    Engine.ClearDead();
    BuildRace(Engine);

    struct TCase
    {
        const char* Name;
        float X;
        float Y;
        int Z;
        bool Visible;
    };
    // Entries written as a subtraction start from the point the sprite is created with; its top
    // left corner ends up left of and above that point.
    const TCase cases[] = {
        {"speeder", 451, 471, 480, true},
        {"speeder_under", 560, 471, 478, true},
        {"healthbar", 677, 574, 479, true},
        {"fuelbar", 683, 488, 479, true},
        {"fuellamp", 794 - 6, 494 - 6, 510, false},
        {"speedarrow", 627 - 5, 509 - 9, 510, true},
        {"backlight", 627 - 11, 575 - 7, 510, true},
        {"panelweapones", 487, 511, 510, true},
        {"panelshield", 509, 532, 505, true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TSprite* sprite = Named(c.Name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->X, c.X);
        EXPECT_EQ(sprite->Y, c.Y);
        EXPECT_EQ(sprite->Z, c.Z);
        EXPECT_EQ(sprite->Visible, c.Visible);
        EXPECT_EQ(sprite->Image, Images.Find(c.Name));
    }
    EXPECT_EQ(Race.Player->HealthBar, Named("healthbar"));
    EXPECT_EQ(Race.Player->FuelBar, Named("fuelbar"));
    auto* needle = dynamic_cast<TSpeedArrow*>(Named("speedarrow"));
    ASSERT_NE(needle, nullptr);
    EXPECT_EQ(needle->MaxForward, 9);
    EXPECT_EQ(needle->MaxReverse, -2);
    EXPECT_EQ(needle->RotationCenterY, 0.8f);

    // Back to front: the under-panel, the bars, the panel over them, the shield, the rest.
    std::vector<std::string> order;
    for (TSprite* sprite : Engine.SpriteList())
    {
        // This range leaves out the sprites at depth 510. Both bars share depth 479, so their
        // order between themselves is open and positions 1 and 2 are not compared.
        if (sprite->Z >= 478 && sprite->Z <= 505)
        {
            order.push_back(sprite->Name);
        }
    }
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], "speeder_under");
    EXPECT_EQ(order[3], "speeder");
    EXPECT_EQ(order[4], "panelshield");
}

TEST_F(THud, TwoRacesInARowStartWithTheSameFullBars)
{
    Race.Player = nullptr;
    KillAll();
    TImageListItem* health = Images.Find("healthbar");
    TImageListItem* fuel = Images.Find("fuelbar");
    for (int race = 1; race <= 2; ++race)
    {
        SCOPED_TRACE(race);
        BuildRace(Engine);
        EXPECT_EQ(Race.Player->HealthBar->Width, 110);
        EXPECT_EQ(Race.Player->FuelBar->Width, 100);
        EXPECT_EQ(health->TileWidth, 110);
        EXPECT_EQ(fuel->TileWidth, 100);

        // Health 40 makes 109 * 0.4 + 1 = 44.6, about 45 of the 110 columns, so the shared picture
        // is clearly narrowed before the next race is built.
        Race.Player->Health = 40;
        SetClock(0, 30, 0);
        Engine.Move(0);
        EXPECT_LT(health->TileWidth, 110);
        EXPECT_LT(fuel->TileWidth, 100);

        // The leave routine restores the pictures; the next race's bars take their width from them.
        KillAll();
        Race.Player = nullptr;
        RestoreBarImages();
    }
}
