/*
 * Checks how shots from the bike and its opponents age, move, hit and score, and how the bike's
 * weapons release them. Most tests put a shot at a chosen point and call its DoMove directly, so
 * one call is one frame and no other sprite moves in between. The weapon test goes through
 * Bike->Fire instead and inspects the shots before they have moved. Hits show in shared state:
 * Race.Kills, Progress.Score, Race.PlayerCrashed and the health of cars and bike. A dead shot can
 * still be examined until Engine.ClearDead runs.
 */
#include "game/race/Shots.h"

#include "game/race/Effects.h"
#include "tests/game/race/EnemyCarWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using TShots = TEnemyCarWorld;

// Picks the bike's shots out of the engine's sprite list by dynamic type. The pointers are
// borrowed from the engine, so they must not be used after the dead sprites are cleared.
std::vector<TPlayerPula*> PlayerShots(const TTavixSprite& engine)
{
    std::vector<TPlayerPula*> shots;
    for (TSprite* sprite : engine.SpriteList())
    {
        if (auto* shot = dynamic_cast<TPlayerPula*>(sprite))
        {
            shots.push_back(shot);
        }
    }
    return shots;
}
} // namespace

TEST_F(TShots, AShotgunPelletFadesFromItsTwentiethFrameAndDiesInItsTwentyEighth)
{
    auto* pellet = new TPlayerPula(&Engine, 400, 400, kShotgun, -90);
    std::vector<int32_t> alphas;
    for (int frame = 1; frame <= 28; ++frame)
    {
        pellet->DoMove(0);
        alphas.push_back(pellet->Alpha);
        EXPECT_EQ(pellet->IsDead, frame == 28) << frame;
    }
    // Index 18 is frame 19, the last at full opacity. From frame 20 on each frame takes 30 off:
    // 225 there, 225 - 7 * 30 = 15 in frame 27, and the next step would fall below zero.
    EXPECT_EQ(alphas[18], 255);
    EXPECT_EQ(alphas[19], 225);
    EXPECT_EQ(alphas[26], 15);
    EXPECT_EQ(pellet->Y, 900) << "a dead shot is parked out of reach";
}

TEST_F(TShots, TheBazookaShotAcceleratesWithoutLimitAndTrailsSmoke)
{
    auto* rocket = new TPlayerPula(&Engine, 0, 300, kBazooka, 0);
    for (int frame = 0; frame < 100; ++frame)
    {
        rocket->DoMove(0);
    }
    // 4 + 100 * 0.05 = 9. The distance checked below has the first step at 4, so the shot moves
    // before it speeds up. One smoke puff every third frame gives 33 in 100.
    EXPECT_NEAR(rocket->Speed, 9, 1e-9);
    EXPECT_FALSE(rocket->IsDead);
    EXPECT_EQ(CountOf<TSmoke>(), 33);
    // 4 pixels a frame growing by 0.05: 400 + 0.05 * 4950 pixels to the right.
    EXPECT_NEAR(rocket->X + rocket->Width / 2.0, 647.5, 0.01);
}

TEST_F(TShots, ShotsDieOnlyBeyondFiftyPixelsOutsideThePlayField)
{
    struct TCase
    {
        double X;
        double Y;
        bool Dies;
    };
    const TCase cases[] = {
        {-50, 300, false}, {-51, 300, true}, {850, 300, false}, {851, 300, true},
        {400, -50, false}, {400, -51, true}, {400, 700, false}, {400, 701, true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.X << ", " << c.Y);
        auto* shot = new TPlayerPula(&Engine, 0, 0, kGun, 0);
        auto* enemyShot = new TEnemyPula(&Engine, 0, 0, kEnemyLightShot, 0);
        // The position is set directly because the constructor centres the sprite on its point,
        // while the limits apply to X and Y themselves. With the speed at zero, DoMove tests
        // exactly these values.
        for (TSprite* s : std::vector<TSprite*>{shot, enemyShot})
        {
            s->SetX(static_cast<float>(c.X));
            s->SetY(static_cast<float>(c.Y));
        }
        shot->Speed = 0;
        enemyShot->Speed = 0;
        shot->DoMove(0);
        enemyShot->DoMove(0);
        EXPECT_EQ(shot->IsDead, c.Dies);
        EXPECT_EQ(enemyShot->IsDead, c.Dies);
        Engine.ClearDead();
    }
}

TEST_F(TShots, AShotThroughTwoCarsHitsBothAndCountsTwoKills)
{
    TEnemyCar* first = Place(0, {0, 0}, 400, 200);
    TEnemyCar* second = Place(1, {0, 0}, 410, 210);
    // Bike shots look for cars only while this count is above zero, so it must be set for the hits
    // to register.
    Race.OpponentCount = 2;
    // One gun hit takes 5, which brings 3 below zero and wrecks the car.
    first->Health = 3;
    second->Health = 3;
    auto* shot = new TPlayerPula(&Engine, 405, 205, kGun, -90);
    shot->DoMove(0);
    EXPECT_TRUE(shot->IsDead);
    EXPECT_EQ(Race.Kills, 2);
    EXPECT_TRUE(first->Destroyed);
    EXPECT_TRUE(second->Destroyed);
    EXPECT_EQ(Progress.Score, 100);
    EXPECT_EQ(CountOf<TExplose>(), 4) << "one per hit and one per wreck";
}

TEST_F(TShots, ACarIsKilledOnceHoweverManyShotsItTakes)
{
    struct TCase
    {
        int32_t Kind;
        int Shots;
        int32_t Kills;
    };
    // A car of 10 hit points (worth 50): the gun (5) leaves it at 0, still driving and no kill,
    // and wrecks it with the third shot; the shotgun (3) wrecks it with the fourth and goes on
    // hitting the burning wreck.
    const TCase cases[] = {{kGun, 2, 0},     {kGun, 3, 1},     {kGun, 5, 1},
                           {kShotgun, 3, 0}, {kShotgun, 4, 1}, {kShotgun, 8, 1}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << ", " << c.Shots << " shots");
        // Kills and score add up across shots, so each case starts them from zero.
        Race.Kills = 0;
        Progress.Score = 0;
        TEnemyCar* car = Place(0, {0, 0}, 400, 200);
        Race.OpponentCount = 1;
        // A hit uses up the shot, so every round needs a new one, placed right on the car.
        for (int i = 0; i < c.Shots; ++i)
        {
            (new TPlayerPula(&Engine, 400, 200, c.Kind, -90))->DoMove(0);
        }
        EXPECT_EQ(Race.Kills, c.Kills);
        EXPECT_EQ(Progress.Score, 50 * c.Kills) << "a kill and its points go together";
        car->Remove();
        Engine.ClearDead();
    }
}

TEST_F(TShots, WithoutOpponentsABikeShotHitsNothing)
{
    TEnemyCar* car = Place(0, {0, 0}, 400, 200);
    Race.OpponentCount = 0;
    auto* shot = new TPlayerPula(&Engine, 400, 200, kGun, -90);
    shot->DoMove(0);
    EXPECT_FALSE(shot->IsDead);
    EXPECT_EQ(car->Health, 10);
}

TEST_F(TShots, AnOpponentShotDamagesTheBikeItHits)
{
    struct TCase
    {
        int32_t Kind;
        int32_t Health;
    };
    // From 100 the three kinds take 8, 12 and 25.
    const TCase cases[] = {{kEnemyLightShot, 92}, {kEnemyHeavyShot, 88}, {kEnemyRocket, 75}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Kind);
        Bike->Health = 100;
        auto* shot = new TEnemyPula(&Engine, 396, 460, c.Kind, 90);
        shot->DoMove(0);
        EXPECT_TRUE(shot->IsDead);
        EXPECT_EQ(shot->Y, 900);
        EXPECT_EQ(Bike->Health, c.Health);
    }
    // The shot that takes the last of the health shoots the rider down.
    Bike->Health = 5;
    // A rider already falling keeps the first cause, so the flag has to be clear for fcShot to be
    // recorded. The light shot then takes 5 to -3.
    Race.PlayerCrashed = false;
    auto* lethal = new TEnemyPula(&Engine, 396, 460, kEnemyLightShot, 90);
    lethal->DoMove(0);
    EXPECT_TRUE(Race.PlayerCrashed);
    EXPECT_EQ(Race.FallCause, fcShot);
    auto* miss = new TEnemyPula(&Engine, 100, 100, kEnemyLightShot, 90);
    miss->DoMove(0);
    EXPECT_FALSE(miss->IsDead);
}

TEST_F(TShots, OpponentShotsFollowOnlyTheWorldsSidewaysShift)
{
    Bike->ShiftX = 2;
    Bike->ShiftY = 7;
    Bike->PushX = 1;
    Bike->PushY = 1;
    auto* shot = new TEnemyPula(&Engine, 100, 100, kEnemyLightShot, 0);
    const float y = shot->Y;
    const float x = shot->X;
    shot->DoMove(0);
    // The 3 is ShiftX plus PushX; the 5 is the light shot's own step, all of it sideways at angle
    // 0. The vertical shift and push, 8 together, must not show in Y.
    EXPECT_FLOAT_EQ(shot->X, x + 3 + 5);
    EXPECT_FLOAT_EQ(shot->Y, y);
}

TEST_F(TShots, EveryWeaponFiresItsShotsAndOneFlashFromTheMuzzle)
{
    // Angles are offsets from the bike's heading of -90, and Spread is the width of the random
    // range above each. A rifle shot may thus leave anywhere from -92.6 to -87.5.
    struct TCase
    {
        int32_t Weapon;
        std::vector<double> Angles;
        double Spread;
    };
    const TCase cases[] = {
        {kGun, {0}, 0},
        {kShotgun, {4, -4, 10, -10}, 0},
        {kRifle, {-2.6}, 5.1},
        {kBazooka, {0}, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Weapon);
        // Shots and flashes are counted over the whole engine, so those of the previous weapon
        // have to go first.
        KillAll();
        Bike = StartBike();
        if (c.Weapon != kGun)
        {
            Bike->EquipWeapon(c.Weapon);
        }
        Bike->Fire();
        const TCarCorner muzzle = Bike->MuzzlePoint();
        std::vector<TPlayerPula*> shots = PlayerShots(Engine);
        ASSERT_EQ(shots.size(), c.Angles.size());
        // Both lists are sorted so that shots and expected angles pair up by index, whatever order
        // the weapon released them in.
        std::sort(shots.begin(), shots.end(), [](auto* a, auto* b) { return a->Direction < b->Direction; });
        std::vector<double> angles = c.Angles;
        std::sort(angles.begin(), angles.end());
        for (size_t i = 0; i < shots.size(); ++i)
        {
            EXPECT_EQ(shots[i]->Kind, c.Weapon);
            EXPECT_GE(shots[i]->Direction, -90 + angles[i] - 1e-9);
            EXPECT_LE(shots[i]->Direction, -90 + angles[i] + c.Spread + 1e-9);
            EXPECT_NEAR(shots[i]->X + shots[i]->Width / 2.0, muzzle.X, 0.01);
            EXPECT_NEAR(shots[i]->Y + shots[i]->Height / 2.0, muzzle.Y, 0.01);
        }
        EXPECT_EQ(CountOf<TFire>(), 1);
        // Held on, the trigger waits for the weapon's interval.
        Bike->Fire();
        EXPECT_EQ(PlayerShots(Engine).size(), c.Angles.size());
    }
}
