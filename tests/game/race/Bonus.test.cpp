/*
 * Drives road hazards, bonus icons and bonus effects one frame at a time through DoMove, with the
 * bike standing still, and checks what each frame does to both sides. A hazard is built from the
 * engine, a point and a kind; it finds the bike through the shared race state, which is why the
 * fixtures set the bike up before any hazard exists. ApplyBonus and PlaceBonusGroup likewise work
 * on globals such as Progress, Clock, Difficulty and Race, so tests that loop over cases put those
 * back first. Random results are checked by their range, or by repeating the draw until the
 * expected outcomes have turned up. A second fixture runs with the form's sound component and
 * counts plays.
 */
#include "game/race/Bonus.h"

#include "engine/TavixSound3D.h"
#include "game/form/Form.h"
#include "game/race/Bike.h"
#include "game/race/Effects.h"
#include "game/race/Road.h"
#include "game/race/Track.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "tests/game/race/RaceForm.h"
#include "tests/game/race/RaceImages.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Hazards made in these tests look up their picture by name, so SetUp registers the pictures
// before a test body runs.
struct THazards : TRaceImages
{
    // KillAll ends this bike along with the other sprites. A test that goes on using the bike
    // after KillAll has to call StartBike and store the result here again.
    TPlayer* Bike = nullptr;

    void SetUp() override
    {
        TRaceImages::SetUp();
        // Name, width, height, columns and rows. Columns times rows gives the number of patterns,
        // and a hazard's LastPattern is that number less one: barier has 1 x 5 patterns, so its
        // last is 4, and mark has 6 x 1, so its last is 5.
        const std::vector<std::tuple<const char*, int, int, int, int>> images = {
            {"luga", 70, 50, 1, 1},    {"kolodec1", 44, 44, 1, 1}, {"kolodec2", 44, 44, 1, 1},
            {"bomb", 36, 36, 1, 1},    {"shipi", 84, 28, 1, 1},    {"barier", 100, 30, 1, 5},
            {"boxes", 40, 40, 5, 1},   {"boxes2", 40, 40, 5, 1},   {"mark", 26, 26, 6, 1},
            {"can1", 26, 26, 6, 1},    {"can2", 26, 26, 6, 1},     {"explose2", 96, 96, 5, 2},
            {"money", 42, 42, 8, 1},   {"shotgun", 42, 42, 8, 1},  {"rifle", 42, 42, 8, 1},
            {"repair", 42, 42, 8, 1},  {"life", 42, 42, 8, 1},     {"oil", 42, 42, 8, 1},
            {"bazooka", 42, 42, 8, 1}, {"shield", 42, 42, 8, 1},
        };
        for (const auto& [name, width, height, columns, rows] : images)
        {
            AddImage(name, width, height, columns, rows);
        }
        Bike = StartBike();
        // The tests call DoMove on hazards and not on the bike, so the corners computed here stay
        // valid for the contact check as long as the bike is not moved or replaced.
        Bike->UpdateCorners();
    }

    // A hazard of that kind right under the bike.
    TBonus* UnderTheBike(int32_t kind) { return new TBonus(&Engine, 396, 450, kind); }
    // A hazard of that kind well away from the bike.
    TBonus* AwayFromTheBike(int32_t kind) { return new TBonus(&Engine, 100, 100, kind); }

    // The constructors take a centre, while X and Y hold the top left corner: a 26 x 26 cone made
    // at 100, 100 has X and Y of 87. The tests compare centres so that the picture's size drops
    // out.
    static double CentreX(const TSprite& sprite) { return sprite.X + sprite.Width / 2.0; }
    static double CentreY(const TSprite& sprite) { return sprite.Y + sprite.Height / 2.0; }

    // Dead sprites can still be in the engine's list until it is cleared, so they are skipped
    // here. The result keeps the list's order, which GroupsTakeTheirLayouts relies on.
    std::vector<TBonus*> Hazards() const
    {
        std::vector<TBonus*> hazards;
        for (TSprite* sprite : Engine.SpriteList())
        {
            if (auto* hazard = dynamic_cast<TBonus*>(sprite); hazard != nullptr && !hazard->IsDead)
            {
                hazards.push_back(hazard);
            }
        }
        return hazards;
    }
};
} // namespace

// Makes forty hazards of each kind because the picture is drawn at random where a kind has
// several. With three pictures drawn evenly, the chance that one of them stays out of forty draws
// is below one in a million.
TEST_F(THazards, EachKindLiesCentredWithItsPicture)
{
    struct TCase
    {
        int32_t Kind;
        std::set<std::string> Images;
        int32_t LastPattern;
    };
    const TCase cases[] = {
        {0, {"luga", "kolodec1", "kolodec2"}, 0},
        {1, {"bomb"}, 0},
        {2, {"shipi"}, 0},
        {3, {"barier"}, 4},
        {4, {"boxes", "boxes2"}, 4},
        {5, {"mark"}, 5},
        {6, {"can1"}, 5},
        {7, {"can2"}, 5},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Kind);
        std::set<std::string> seen;
        for (int i = 0; i < 40; ++i)
        {
            TBonus* hazard = AwayFromTheBike(c.Kind);
            ASSERT_NE(hazard->Image, nullptr);
            seen.insert(hazard->Image->Name);
            EXPECT_EQ(hazard->Kind, c.Kind);
            EXPECT_EQ(hazard->LastPattern, c.LastPattern);
            EXPECT_EQ(hazard->Name, "bonus");
            EXPECT_EQ(hazard->Z, 31);
            EXPECT_DOUBLE_EQ(CentreX(*hazard), 100);
            EXPECT_DOUBLE_EQ(CentreY(*hazard), 100);
            // Only the puddle and the open manhole are slippery.
            EXPECT_EQ(hazard->Slippery, c.Kind == 0 && hazard->Image->Name != "kolodec1");
            // Bombs lie turned by a random amount, from a span of forty degrees that is not
            // symmetric: -20 is possible and 20 is not.
            if (c.Kind == 1)
            {
                EXPECT_GE(hazard->Angle, -20);
                EXPECT_LE(hazard->Angle, 19);
            }
            else
            {
                EXPECT_EQ(hazard->Angle, 0);
            }
        }
        // Comparing whole sets catches both a picture that does not belong to the kind and one
        // that never comes up.
        EXPECT_EQ(seen, c.Images);
    }
}

// The quad is built from the picture's diagonal, not from its sides. For 84 x 28 the diagonal is
// 88.54, half of it 44.27, and divided by the root of two that gives 31.3, so the contact area is
// about 62.6 pixels square: narrower than the picture and more than twice as high.
TEST_F(THazards, TheContactQuadIsASquareAroundTheCentreThatIgnoresTheAngle)
{
    TBonus* spikes = AwayFromTheBike(2);
    spikes->Angle = 30;
    spikes->DoMove(0);
    // Half the diagonal of 84 x 28, at 135, -135, -45 and 45 degrees.
    const double half = std::hypot(84, 28) / 2 / std::sqrt(2.0);
    // With Y growing downwards the order is bottom left, top left, top right, bottom right.
    const double expected[4][2] = {{-half, half}, {-half, -half}, {half, -half}, {half, half}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(spikes->Corners[i].X, 100 + expected[i][0], 1e-4);
        EXPECT_NEAR(spikes->Corners[i].Y, 100 + expected[i][1], 1e-4);
    }
    EXPECT_FALSE(spikes->Touching);
}

// A step adds the bike's shift and its push: 1 + 2 across and 900 + 3 down, so the centre goes
// from 100, 100 to 103, 1003. The cone's top runs through 87, 990, 1893 and 2796, and the cone is
// dead after the third step.
TEST_F(THazards, HazardsScrollWithTheWorldAndDieFarBelow)
{
    TBonus* cone = AwayFromTheBike(5);
    Bike->ShiftX = 1;
    Bike->ShiftY = 900;
    Bike->PushX = 2;
    Bike->PushY = 3;
    cone->DoMove(0);
    EXPECT_DOUBLE_EQ(CentreX(*cone), 103);
    EXPECT_DOUBLE_EQ(CentreY(*cone), 1003);
    EXPECT_FALSE(cone->IsDead);
    cone->DoMove(0);
    EXPECT_FALSE(cone->IsDead) << "its top at 1893, not yet far enough";
    cone->DoMove(0);
    EXPECT_TRUE(cone->IsDead);
}

TEST_F(THazards, APuddleRedrawsTheBikesDirectionInEveryFrameOfContact)
{
    TBonus* puddle = UnderTheBike(0);
    // Set by hand, because kind 0 may just as well have drawn the closed manhole, which is not
    // slippery.
    puddle->Slippery = true;
    std::set<double> turns;
    for (int frame = 0; frame < 30; ++frame)
    {
        const double before = Bike->Direction;
        // Cleared before each step, so that a true value afterwards comes from this frame's
        // contact and not from an earlier one.
        Bike->Skidding = false;
        puddle->DoMove(0);
        ASSERT_TRUE(puddle->Touching);
        EXPECT_TRUE(Bike->Skidding);
        const double turn = Bike->Direction - before;
        EXPECT_GE(turn, -10);
        EXPECT_LE(turn, 9);
        // The turn is a whole number of degrees, one of twenty values from -10 to 9, added to the
        // direction the bike already has. The bike's course therefore wanders over the frames
        // instead of staying near where it started.
        EXPECT_EQ(turn, std::floor(turn));
        turns.insert(turn);
    }
    // One draw kept for the whole contact would leave a single value here; more than five show
    // that the draw is repeated.
    EXPECT_GT(turns.size(), 5u);

    // A closed manhole is harmless.
    puddle->Slippery = false;
    const double before = Bike->Direction;
    Bike->Skidding = false;
    puddle->DoMove(0);
    EXPECT_TRUE(puddle->Touching);
    EXPECT_EQ(Bike->Direction, before);
    EXPECT_FALSE(Bike->Skidding);
}

// The bomb takes 40 points, but only from a bike that has more than 40. At 40 or less it leaves
// the health as it is and crashes the player with fcBomb as the cause, without a spin.
TEST_F(THazards, ABombExplodesHurtsAndSpinsOnlyAHealthyBike)
{
    struct TCase
    {
        int32_t Health;
        bool Spins;
        int32_t HealthAfter;
        bool Crashed;
    };
    // The pair 41 and 40 marks the border: 41 survives with 1 point left, 40 crashes and still
    // reads 40.
    const TCase cases[] = {
        {100, true, 60, false}, {41, true, 1, false}, {40, false, 40, true}, {30, false, 30, true}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Health);
        // A case leaves the bike spinning or the race with a fall on record, so the next one needs
        // a new bike and a cleared fall. The corners have to be computed again for the new bike,
        // or the bomb would have nothing valid to touch.
        KillAll();
        ClearFall();
        Bike = StartBike();
        Bike->UpdateCorners();
        Bike->Health = c.Health;
        TBonus* bomb = UnderTheBike(1);
        bomb->DoMove(0);

        EXPECT_TRUE(bomb->IsDead);
        EXPECT_EQ(Bike->Health, c.HealthAfter);
        EXPECT_EQ(Race.PlayerCrashed, c.Crashed);
        EXPECT_EQ(Race.FallCause, c.Crashed ? fcBomb : fcNone);
        EXPECT_EQ(Bike->Spinning, c.Spins);
        if (c.Spins)
        {
            // The spin may go either way, so only its size is checked.
            EXPECT_GE(std::fabs(Bike->SpinRate), 10);
            EXPECT_LE(std::fabs(Bike->SpinRate), 14);
            // During a spin the bike turns about the middle of its height instead of the usual
            // 0.3. The shadow has to follow, or it would swing about another point than the bike.
            EXPECT_FLOAT_EQ(Bike->RotationCenterY, 0.5f);
            EXPECT_FLOAT_EQ(Bike->Shadow->RotationCenterY, 0.5f);
        }
        else
        {
            EXPECT_EQ(Bike->SpinRate, 0);
            EXPECT_FLOAT_EQ(Bike->RotationCenterY, 0.3f);
        }
        TSprite* explosion = Named("explose");
        ASSERT_NE(explosion, nullptr);
        EXPECT_EQ(explosion->Image->Name, "explose2");
        EXPECT_DOUBLE_EQ(CentreX(*explosion), 396);
        EXPECT_DOUBLE_EQ(CentreY(*explosion), 450);
    }
}

// Speed, top speed and acceleration are halved and grip is cut to a third, all in place. The
// Slowed flag keeps a bike that stays on the spikes from being cut again in the next frame, when a
// speed of 4 would fall to 2.
TEST_F(THazards, SpikesSlowTheBikeOnceAndNotWhileItIsSlowed)
{
    Bike->Speed = 8;
    // Read before the contact, because the step overwrites these fields.
    const double maxSpeed = Bike->MaxSpeed;
    const double acceleration = Bike->Acceleration;
    const double grip = Bike->Grip;
    TBonus* spikes = UnderTheBike(2);
    spikes->DoMove(0);
    EXPECT_TRUE(Bike->Slowed);
    EXPECT_EQ(Bike->SlowedFrames, 400);
    EXPECT_DOUBLE_EQ(Bike->Speed, 4);
    EXPECT_DOUBLE_EQ(Bike->MaxSpeed, maxSpeed / 2);
    EXPECT_DOUBLE_EQ(Bike->Acceleration, acceleration / 2);
    EXPECT_DOUBLE_EQ(Bike->Grip, grip / 3);

    // Any number other than 400 would do: a second hit would set the count back to 400 and show up
    // here.
    Bike->SlowedFrames = 123;
    spikes->DoMove(0);
    EXPECT_EQ(Bike->SlowedFrames, 123);
    EXPECT_DOUBLE_EQ(Bike->Speed, 4);
    EXPECT_DOUBLE_EQ(Bike->MaxSpeed, maxSpeed / 2);
    EXPECT_DOUBLE_EQ(Bike->Grip, grip / 3);
}

// The slide starts at the bike's speed over a divisor, 6 / 5 = 1.2 for the barrier and 6 / 2 = 3
// for the others, and loses 0.01 a frame. It thus lasts about 120 or 300 frames, well within the
// 600 that are run.
TEST_F(THazards, AKnockedHazardSlidesSpinsAndComesToRest)
{
    struct TCase
    {
        int32_t Kind;
        double Divisor;
        bool Spins;
    };
    const TCase cases[] = {{3, 5, false}, {4, 2, true}, {5, 2, true}, {6, 2, true}, {7, 2, true}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Kind);
        // The previous case left the bike invulnerable, and then this hazard would not be knocked
        // at all.
        Bike->Invulnerable = false;
        Bike->Speed = 6;
        Bike->Direction = -80;
        TBonus* hazard = UnderTheBike(c.Kind);
        hazard->DoMove(0);
        EXPECT_TRUE(hazard->Hit);
        // The slide speed is still whole after the frame of the hit, so the hazard starts to move
        // and slow down in the next DoMove.
        EXPECT_DOUBLE_EQ(hazard->SlideSpeed, 6 / c.Divisor);
        // The barrier gets a spin rate as well, though its angle is expected to stay 0 further
        // down.
        EXPECT_EQ(std::fabs(hazard->SpinRate), 3);
        // The slide leaves in the bike's direction give or take a random part: -80 - 20 = -100 at
        // one end, -80 + 19 = -61 at the other.
        EXPECT_GE(hazard->SlideDirection, -100);
        EXPECT_LE(hazard->SlideDirection, -61);

        // Out of the bike's reach from now on: it only slides.
        Bike->Invulnerable = true;
        const double x = hazard->X;
        const double y = hazard->Y;
        const double direction = hazard->SlideDirection;
        hazard->DoMove(0);
        // The frame moves the hazard by the full speed and takes the 0.01 off afterwards. Negative
        // directions point up the screen, so Y gets smaller.
        EXPECT_NEAR(hazard->X - x, std::cos(direction * M_PI / 180) * 6 / c.Divisor, 1e-3);
        EXPECT_NEAR(hazard->Y - y, std::sin(direction * M_PI / 180) * 6 / c.Divisor, 1e-3);
        EXPECT_NEAR(hazard->SlideSpeed, 6 / c.Divisor - 0.01, 1e-9);

        // The first entry belongs to the first sliding frame, so patterns[k] is what frame k + 1
        // shows.
        std::vector<int> patterns{hazard->PatternIndex};
        for (int frame = 2; frame <= 600; ++frame)
        {
            hazard->DoMove(0);
            if (frame <= 30)
            {
                patterns.push_back(hazard->PatternIndex);
            }
        }
        EXPECT_EQ(hazard->SlideSpeed, 0);
        if (c.Spins)
        {
            // 3 + 2.9 + ... + 0.3 degrees, then the spin stops.
            EXPECT_NEAR(std::fabs(hazard->Angle), 46.2, 0.5);
            // The pattern steps on the fifth frame of the slide, then every fourth, through LastPattern to 0.
            EXPECT_EQ(patterns[3], 0);
            EXPECT_EQ(patterns[4], 1);
            EXPECT_EQ(patterns[8], 2);
            // Thirty frames are enough to reach the last pattern: with six patterns the steps fall
            // on frames 5, 9, 13, 17 and 21, and frame 25 goes back to 0.
            std::set<int> shown(patterns.begin(), patterns.end());
            EXPECT_EQ(*shown.rbegin(), hazard->LastPattern);
        }
        else
        {
            // The barrier breaks once: it does not spin and keeps its last pattern.
            EXPECT_EQ(hazard->Angle, 0);
            EXPECT_EQ(hazard->PatternIndex, 4);
            EXPECT_EQ(patterns[3], 0);
            EXPECT_EQ(patterns[4], 1);
        }
        hazard->Dead();
    }
}

// The damage is drawn anew for each frame of contact. With one point at stake in 200 frames the
// mean is 200 x 9 / 40 = 45, and the limits lie 20 to either side, a little over three standard
// deviations.
TEST_F(THazards, KnocksSometimesCostTheBikeAPointOfHealth)
{
    Bike->Speed = 6;
    TBonus* boxes = UnderTheBike(4);
    for (int frame = 0; frame < 200; ++frame)
    {
        // The hit sends the boxes sliding, so they are put back under the bike before each step;
        // otherwise contact would be lost after some frames.
        boxes->SetX(static_cast<float>(396 - boxes->Width / 2.0));
        boxes->SetY(static_cast<float>(450 - boxes->Height / 2.0));
        boxes->DoMove(0);
        ASSERT_TRUE(boxes->Touching);
    }
    // Random(40) > 30 in nine draws of forty.
    EXPECT_GE(100 - Bike->Health, 25);
    EXPECT_LE(100 - Bike->Health, 65);
}

// Touching is worked out before the bike's state matters, so it is true even here, while every
// effect is held back: no skid, no slowing, no spin, no slide, and the bomb does not go off.
TEST_F(THazards, HazardsReportTouchingButDoNothingToAnInvulnerableBike)
{
    Bike->Invulnerable = true;
    Bike->Speed = 6;
    for (int32_t kind = 0; kind <= 7; ++kind)
    {
        SCOPED_TRACE(kind);
        TBonus* hazard = UnderTheBike(kind);
        // Makes kind 0 the slippery variant whatever picture it drew, so that the direction check
        // below means something.
        hazard->Slippery = kind == 0;
        const double direction = Bike->Direction;
        hazard->DoMove(0);
        EXPECT_TRUE(hazard->Touching);
        EXPECT_FALSE(hazard->IsDead);
        EXPECT_FALSE(hazard->Hit);
        EXPECT_EQ(hazard->SlideSpeed, 0);
        EXPECT_EQ(Bike->Direction, direction);
        EXPECT_FALSE(Bike->Slowed);
        EXPECT_FALSE(Bike->Spinning);
        EXPECT_FALSE(Bike->Skidding);
        hazard->Dead();
    }
    EXPECT_EQ(Named("explose"), nullptr);
}

// A kind outside the table still yields an icon with its name and Z, but without a picture, so
// code that reads Image from an icon must expect null.
TEST_F(THazards, BonusIconsShowTheirKindAndLoopOverEightPatterns)
{
    const std::map<int32_t, std::string> images = {{0, "money"},   {1, "shotgun"}, {2, "rifle"},
                                                   {5, "repair"},  {6, "life"},    {7, "oil"},
                                                   {9, "bazooka"}, {11, "shield"}};
    for (int32_t kind = -1; kind <= 12; ++kind)
    {
        SCOPED_TRACE(kind);
        auto* icon = new TBonusImage(&Engine, 200, 300, kind);
        EXPECT_EQ(icon->Name, "bonusimage");
        EXPECT_EQ(icon->Z, 51);
        const auto image = images.find(kind);
        if (image == images.end())
        {
            EXPECT_EQ(icon->Image, nullptr);
            continue;
        }
        ASSERT_NE(icon->Image, nullptr);
        EXPECT_EQ(icon->Image->Name, image->second);
        EXPECT_DOUBLE_EQ(CentreX(*icon), 200);
        EXPECT_DOUBLE_EQ(CentreY(*icon), 300);
    }

    auto* icon = new TBonusImage(&Engine, 0, 0, 0);
    std::vector<int> changes;
    std::vector<int> patterns;
    // Runs up to the ninth change, 10 + 8 x 9 = 82, which takes the icon past the wrap on frame 73
    // and one step into the second round.
    for (int frame = 1; frame <= 82; ++frame)
    {
        const int before = icon->PatternIndex;
        icon->DoMove(0);
        if (icon->PatternIndex != before)
        {
            changes.push_back(frame);
            patterns.push_back(icon->PatternIndex);
        }
    }
    // The first step on the tenth frame, then every ninth; after pattern 7 comes 0.
    EXPECT_EQ(changes, (std::vector<int>{10, 19, 28, 37, 46, 55, 64, 73, 82}));
    EXPECT_EQ(patterns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

// Starting values are chosen so that the change can be read off: score 1000 gains 100, health 50
// gains 30, two lives become three and 20 seconds become 30. The weapons differ in time too, 800
// frames for the shotgun and 1000 for the rifle and the bazooka.
TEST_F(THazards, EachBonusGivesTheBikeItsEffect)
{
    struct TCase
    {
        int32_t Kind;
        std::function<void()> Check;
    };
    const TCase cases[] = {
        {kBonusMoney, [&] { EXPECT_EQ(Progress.Score, 1100); }},
        {kBonusShotgun,
         [&]
         {
             EXPECT_EQ(Bike->Weapon, kShotgun);
             EXPECT_EQ(Bike->WeaponFrames, 800);
         }},
        {kBonusRifle,
         [&]
         {
             EXPECT_EQ(Bike->Weapon, kRifle);
             EXPECT_EQ(Bike->WeaponFrames, 1000);
         }},
        {kBonusRepair, [&] { EXPECT_EQ(Bike->Health, 80); }},
        {kBonusLife, [&] { EXPECT_EQ(Progress.Lives, 3); }},
        {kBonusTime, [&] { EXPECT_EQ(Clock.ClockSeconds, 30); }},
        {kBonusBazooka,
         [&]
         {
             EXPECT_EQ(Bike->Weapon, kBazooka);
             EXPECT_EQ(Bike->WeaponFrames, 1000);
         }},
        {kBonusShield,
         [&]
         {
             EXPECT_TRUE(Bike->ShieldOn);
             EXPECT_EQ(Bike->ShieldFrames, 700);
         }},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Kind);
        // ApplyBonus writes to the globals and the bike directly, so without this reset the result
        // of one case would be the start of the next.
        Progress = {1, 2, 1000};
        Clock = {};
        Clock.ClockMinutes = 1;
        Clock.ClockSeconds = 20;
        Bike->Health = 50;
        // Starts from the plain gun with no frames left, so that both the weapon and its time must
        // come from the bonus.
        Bike->EquipWeapon(kGun);
        Bike->WeaponFrames = 0;
        Bike->ShieldOn = false;
        Bike->ShieldFrames = 0;
        ApplyBonus(c.Kind);
        c.Check();
    }

    // Kinds without a bonus change nothing.
    for (int32_t kind : {-1, 3, 4, 8, 10, 12, 100})
    {
        SCOPED_TRACE(kind);
        Progress = {1, 2, 1000};
        Clock.ClockSeconds = 20;
        Bike->Health = 50;
        Bike->ShieldOn = false;
        Bike->EquipWeapon(kGun);
        ApplyBonus(kind);
        EXPECT_EQ(Progress.Score, 1000);
        EXPECT_EQ(Progress.Lives, 2);
        EXPECT_EQ(Bike->Health, 50);
        EXPECT_EQ(Bike->Weapon, kGun);
        EXPECT_FALSE(Bike->ShieldOn);
        EXPECT_EQ(Clock.ClockSeconds, 20);
    }
}

// The seconds carry at 60: 0:49 stays in its minute as 0:59, 0:50 reaches exactly 60 and becomes
// 1:00, and 2:59 gives 69, which becomes 3:09. The hundredths are left alone.
TEST_F(THazards, ExtraTimeAddsTenSecondsCarryingIntoTheMinute)
{
    struct TCase
    {
        int32_t Minutes, Seconds, MinutesAfter, SecondsAfter;
    };
    const TCase cases[] = {{0, 49, 0, 59}, {0, 55, 1, 5}, {0, 50, 1, 0}, {1, 0, 1, 10}, {2, 59, 3, 9}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Minutes << ":" << c.Seconds);
        Clock.ClockMinutes = c.Minutes;
        Clock.ClockSeconds = c.Seconds;
        Clock.ClockHundredths = 42;
        // Kind 7 is the one that adds time, although its icon and its sound are both called oil.
        ApplyBonus(7);
        EXPECT_EQ(Clock.ClockMinutes, c.MinutesAfter);
        EXPECT_EQ(Clock.ClockSeconds, c.SecondsAfter);
        EXPECT_EQ(Clock.ClockHundredths, 42);
    }
}

// The chance counts in thousandths: 100 gives about 200 groups in 2000 calls, 0 gives none and
// 1000 gives one for every call.
TEST_F(THazards, GroupsComeOnlyAsOftenAsTheLevelSays)
{
    struct TCase
    {
        int32_t PieceChance;
        int Low, High;
    };
    const TCase cases[] = {{0, 0, 0}, {100, 150, 250}, {1000, 2000, 2000}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.PieceChance);
        Difficulty.BonusPieceChance = c.PieceChance;
        // With a range of 1 a group is a single hazard, so counting hazards counts groups. A wider
        // range would bring in groups of three or more and break the limits.
        Difficulty.BonusGroupRange = 1;
        KillAll();
        for (int i = 0; i < 2000; ++i)
        {
            PlaceBonusGroup(400, 300);
        }
        const int groups = static_cast<int>(Hazards().size());
        EXPECT_GE(groups, c.Low);
        EXPECT_LE(groups, c.High);
    }
}

// Names the layout of each group from the offsets of its hazards, then compares the names seen
// with the full list of sixteen. If kind and layout are drawn evenly, the rarest layout has one
// chance in 24, about twelve groups out of 300.
TEST_F(THazards, GroupsTakeTheirLayouts)
{
    Difficulty.BonusPieceChance = 1000;
    Difficulty.BonusGroupRange = 8;
    constexpr double kX = 400;
    constexpr double kY = 300;
    std::set<std::string> layouts;
    for (int i = 0; i < 300; ++i)
    {
        // Clears the last group, so that Hazards returns the new one alone.
        KillAll();
        PlaceBonusGroup(kX, kY);
        const std::vector<TBonus*> group = Hazards();
        ASSERT_FALSE(group.empty());
        const int32_t kind = group.front()->Kind;
        std::vector<std::pair<double, double>> at;
        for (TBonus* hazard : group)
        {
            ASSERT_EQ(hazard->Kind, kind);
            at.emplace_back(CentreX(*hazard) - kX, CentreY(*hazard) - kY);
        }
        // The engine lists sprites of one Z newest first.
        std::reverse(at.begin(), at.end());
        // Compares in the order of placement, not of position: the row of cones starts at -15,
        // then goes to -30, 0, 15 and 30. A changed order fails even if the cones stand in the
        // same places.
        const auto exactly = [&](std::vector<std::pair<double, double>> expected)
        {
            if (expected.size() != at.size())
            {
                return false;
            }
            for (size_t k = 0; k < at.size(); ++k)
            {
                if (std::fabs(at[k].first - expected[k].first) > 1e-3 ||
                    std::fabs(at[k].second - expected[k].second) > 1e-3)
                {
                    return false;
                }
            }
            return true;
        };
        // Offsets from the group's point, and the range [low, low + span) of the drawn coordinate.
        const auto drawn = [&](const double(&fixed)[3], bool drawnInX, const double(&low)[3], double span)
        {
            if (at.size() != 3)
            {
                return false;
            }
            for (size_t k = 0; k < 3; ++k)
            {
                const double fixedValue = drawnInX ? at[k].second : at[k].first;
                const double drawnValue = drawnInX ? at[k].first : at[k].second;
                if (std::fabs(fixedValue - fixed[k]) > 1e-3 || drawnValue < low[k] ||
                    drawnValue > low[k] + span - 1 || drawnValue != std::floor(drawnValue))
                {
                    return false;
                }
            }
            return true;
        };
        std::string layout;
        if (kind == 0 || kind == 1 || kind == 2 || kind == 3)
        {
            layout = exactly({{0, 0}}) ? "single " + std::to_string(kind) : "";
        }
        else if (kind == 5)
        {
            layout = exactly({{12, -12}, {36, -36}, {-12, 12}, {-36, 36}})          ? "cones /"
                     : exactly({{12, 12}, {36, 36}, {-12, -12}, {-36, -36}})        ? "cones \\"
                     : exactly({{-15, 20}, {-30, 20}, {0, 20}, {15, 20}, {30, 20}}) ? "cones row"
                                                                                    : "";
        }
        else
        {
            // In a row and a zigzag X is fixed and Y drawn, and the zigzag's middle hazard lies
            // higher, at -40 to -21. In a column Y is fixed at 0, -40 and -80, and X is drawn.
            layout = drawn({0, 40, 80}, false, {-20, -20, -20}, 40)    ? "row"
                     : drawn({0, 20, 40}, false, {-10, -40, -10}, 20)  ? "zigzag"
                     : drawn({0, -40, -80}, true, {-10, -10, -10}, 20) ? "column"
                                                                       : "";
            layout = layout.empty() ? "" : layout + " " + std::to_string(kind);
        }
        // An empty name means that no known layout matched; the message then gives the kind and
        // the size of the group.
        ASSERT_FALSE(layout.empty()) << "kind " << kind << " in a group of " << at.size();
        layouts.insert(layout);
    }
    EXPECT_EQ(layouts,
              (std::set<std::string>{"single 0", "single 1", "single 2", "single 3", "cones /", "cones \\",
                                     "cones row", "row 4", "zigzag 4", "column 4", "row 6", "zigzag 6",
                                     "column 6", "row 7", "zigzag 7", "column 7"}));
}

// The piece passes one point to the group: 150 above its own Y of 1000, and on one of four lanes
// at 60 or 170 to either side of its X. Forty pieces make it very unlikely that a lane is left
// out.
TEST_F(THazards, ARoadPiecePlacesItsGroupOnADrivingLaneInItsMiddle)
{
    InitLaneTable();
    InitPieceWidths();
    Difficulty.BonusPieceChance = 1000;
    Difficulty.BonusGroupRange = 1;
    std::set<double> offsets;
    for (int i = 0; i < 40; ++i)
    {
        KillAll();
        new TRoadPart(&Engine, 400, 1000, 1, true);
        const std::vector<TBonus*> hazards = Hazards();
        ASSERT_EQ(hazards.size(), 1u);
        EXPECT_DOUBLE_EQ(CentreY(*hazards[0]), 850);
        offsets.insert(CentreX(*hazards[0]) - 400);
    }
    EXPECT_EQ(offsets, (std::set<double>{-170, -60, 60, 170}));

    // The last argument decides whether a piece carries a group; with false even a chance of 1000
    // places nothing.
    KillAll();
    new TRoadPart(&Engine, 400, 1000, 1, false);
    EXPECT_TRUE(Hazards().empty());
}

TEST_F(THazards, OnlyThePiecesBetweenTheStartAndTheLastTwelveCarryGroups)
{
    KillAll();
    Difficulty.BonusPieceChance = 1000;
    Difficulty.BonusGroupRange = 1;
    BuildRace(Engine);
    EXPECT_TRUE(Hazards().empty()) << "the lead-in and pieces 0..5";

    TPlayer& bike = *Race.Player;
    struct TCase
    {
        int32_t FromEnd;
        bool Carries;
    };
    // Both borders are covered: index 6 is the first to carry a group and PieceCount - 12 the
    // last. The case of 0 shows that the road still grows at PieceCount, without a group.
    const TCase cases[] = {{Track.PieceCount - 6, true}, {12, true}, {11, false}, {5, false}, {0, false}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.FromEnd);
        Track.PieceIndex = Track.PieceCount - c.FromEnd;
        // Brings the last road part to Y = -300, where ExtendRoad adds another piece. The check on
        // PieceIndex makes sure it did, since otherwise a missing group would prove nothing.
        ShiftWorld(0, -300 - Race.LastRoadPart->Y);
        // Hazards of earlier cases are still there, so the test looks for growth and not for a
        // fixed number.
        const size_t before = Hazards().size();
        bike.ExtendRoad();
        ASSERT_EQ(Track.PieceIndex, Track.PieceCount - c.FromEnd + 1);
        EXPECT_EQ(Hazards().size() > before, c.Carries);
    }
}

// The move takes effect at once, without a DoMove of the hazard.
TEST_F(THazards, ShiftingTheWorldMovesTheHazards)
{
    TBonus* cone = AwayFromTheBike(5);
    ShiftWorld(30, -40);
    EXPECT_DOUBLE_EQ(CentreX(*cone), 130);
    EXPECT_DOUBLE_EQ(CentreY(*cone), 60);
}

namespace
{
// The hazards with the form's sound component, to hear what they play.
struct THazardSounds : TRaceForm
{
    // The form comes first, as it provides the sound component, and the race state is reset before
    // its fields are filled in. The fixed seed makes the random draws the same in each run.
    void SetUp() override
    {
        Form.FormCreate();
        TRaceWorld::ResetRaceState();
        Race.Engine = &Engine;
        Race.Phase = rpRacing;
        Randomize(3);
        Bike = new TPlayer(&Engine, 396, 460, "player", -90);
        // Hazards and ApplyBonus are not handed a bike, so they depend on this pointer.
        Race.Player = Bike;
        Bike->UpdateCorners();
    }

    // A sound that has not been played has no entry in the counts, which reads as 0 here.
    int Plays(const std::string& name) const
    {
        const auto& counts = Form.Sound3D->PlayCounts();
        const auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }

    // The total shows that nothing else was played along with the expected sound.
    int AllPlays() const
    {
        int total = 0;
        for (const auto& [name, count] : Form.Sound3D->PlayCounts())
        {
            total += count;
        }
        return total;
    }

    TPlayer* Bike = nullptr;
};
} // namespace

// The weapon sound serves three kinds, so its count is compared with the one just before the call.
// Kinds without a bonus must leave the total as it was.
TEST_F(THazardSounds, EachBonusPlaysItsSound)
{
    const std::map<int32_t, std::string> sounds = {{0, "coin"}, {1, "weapon"}, {2, "weapon"}, {5, "repair"},
                                                   {6, "life"}, {7, "oil"},    {9, "weapon"}, {11, "shield"}};
    for (int32_t kind = -1; kind <= 12; ++kind)
    {
        SCOPED_TRACE(kind);
        const int total = AllPlays();
        const auto sound = sounds.find(kind);
        const int before = sound == sounds.end() ? 0 : Plays(sound->second);
        ApplyBonus(kind);
        if (sound == sounds.end())
        {
            EXPECT_EQ(AllPlays(), total);
        }
        else
        {
            EXPECT_EQ(Plays(sound->second), before + 1);
            EXPECT_EQ(AllPlays(), total + 1);
        }
    }
}

TEST_F(THazardSounds, EachHazardSoundsOnceWhileTheBikeStaysOnIt)
{
    struct TCase
    {
        int32_t Kind;
        const char* Sound;
    };
    const TCase cases[] = {{0, "skid"},      {1, "exp"},   {2, "sweep"},      {3, "woodbreak"},
                           {4, "woodbreak"}, {5, nullptr}, {6, "metalbreak"}, {7, "metalbreak"}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Kind);
        // Restores what earlier cases took away: the bomb costs health, and spikes would do
        // nothing to a bike that is already slowed.
        Bike->Speed = 6;
        Bike->Health = 100;
        Bike->Slowed = false;
        auto* hazard = new TBonus(&Engine, 396, 450, c.Kind);
        hazard->Slippery = c.Kind == 0;
        const int total = AllPlays();
        const int before = c.Sound != nullptr ? Plays(c.Sound) : 0;
        // The bomb dies in its first frame and ends the loop there; the others get four frames of
        // contact.
        for (int frame = 0; frame < 4 && !hazard->IsDead; ++frame)
        {
            // Keep it under the bike while it slides, and hit it at another speed each frame.
            hazard->SetX(static_cast<float>(396 - hazard->Width / 2.0));
            hazard->SetY(static_cast<float>(450 - hazard->Height / 2.0));
            // Speeds of 6, 5, 4 and 3 give slides of 3, 2.5, 2 and 1.5, or 1.2 down to 0.6 for the
            // barrier. An old slide running on would have lost only 0.01 a frame, so a new one is
            // easy to tell.
            Bike->Speed = 6 - frame;
            hazard->DoMove(0);
            ASSERT_TRUE(hazard->Touching);
            if (c.Kind >= 3)
            {
                // A hazard hit while it slides gets a new slide, without its sound.
                EXPECT_DOUBLE_EQ(hazard->SlideSpeed, Bike->Speed / (c.Kind == 3 ? 5.0 : 2.0));
            }
        }
        EXPECT_EQ(AllPlays(), total + (c.Sound != nullptr ? 1 : 0));
        if (c.Sound != nullptr)
        {
            EXPECT_EQ(Plays(c.Sound), before + 1);
        }
        hazard->Dead();
        // Takes the dead hazard out of the engine before the next case; the pointer is not used
        // after this.
        Engine.ClearDead();
    }
}
