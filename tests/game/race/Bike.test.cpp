/*
 * Checks how the player's bike rides, steers, shoots, takes damage and collides, by running it one
 * move at a time and comparing the resulting numbers. The tests write input straight into the
 * shared Race.Controls, then call either DoMove for a whole frame or a single step of it such as
 * HandleControls, Fire, Damage or Bump. Results are read back from the bike and from Race, which
 * holds the crash flag, the cause of a fall and the opponents. Because that state outlives a
 * single call, table-driven tests reset the fields they depend on before each case. Headings are
 * in degrees with -90 pointing up the screen, and Y grows downwards.
 */
#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"

#include "game/form/Form.h"

#include "tests/game/race/RaceForm.h"
#include "tests/game/race/RaceImages.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
struct TBike : TRaceWorld
{
    TPlayer* Bike = nullptr;

    void SetUp() override
    {
        TRaceWorld::SetUp();
        Bike = StartBike();
    }

    static void Hold(TRaceAction action) { Race.Controls.Held[action] = true; }
    // A release clears the held flag and also raises a separate released flag, which stays up
    // until HandleControls consumes it.
    static void Release(TRaceAction action)
    {
        Race.Controls.Held[action] = false;
        Race.Controls.Released[action] = true;
    }
};
} // namespace

// A counter value of 1 marks the frame of a shot, so collecting those frames gives the firing
// rhythm. Fire is held from the start, which shows that the first shot comes on the first frame
// with controls enabled and not earlier.
TEST_F(TBike, AFreshBikeWaitsForItsControlsThenRidesAndFiresItsGunOncePerInterval)
{
    Hold(raAccelerate);
    Hold(raFire);
    for (int frame = 0; frame < 10; ++frame)
        Bike->DoMove(0);
    EXPECT_EQ(Bike->Speed, 0) << "the countdown holds the bike";
    EXPECT_EQ(Bike->FireCounter, 0) << "nor does it fire";

    Bike->ControlsEnabled = true;
    std::vector<int> shots;
    for (int frame = 1; frame <= 130; ++frame)
    {
        Bike->DoMove(0);
        if (Bike->FireCounter == 1)
            shots.push_back(frame);
    }
    EXPECT_GT(Bike->Speed, 0);
    // The gun it starts with: a shot at once, then one every 60 frames.
    EXPECT_EQ(Bike->Weapon, kGun);
    EXPECT_EQ(shots, (std::vector<int>{1, 61, 121}));
}

// Records the picture after every frame, 30 with the key held and 30 after letting go, then
// reduces the list to the frames where it changes. Index 30 is the first frame without steering,
// so the first step back at 35 is the sixth released frame.
TEST_F(TBike, ABikeLeansIntoATurnAPictureInSixFramesAndComesBackUpright)
{
    Bike->ControlsEnabled = true;
    Bike->Speed = 1;
    const int32_t upright = Bike->PatternIndex;
    std::vector<int32_t> leans;
    Hold(raSteerLeft);
    for (int frame = 0; frame < 30; ++frame)
    {
        Bike->DoMove(0);
        // DoMove changes the speed, so it is set back to 1 each frame. Steering does nothing at
        // 0.3 or below, and a slowing bike would spoil the rhythm being measured.
        Bike->Speed = 1;
        leans.push_back(Bike->PatternIndex);
    }
    Race.Controls = {};
    for (int frame = 0; frame < 30; ++frame)
    {
        Bike->DoMove(0);
        Bike->Speed = 1;
        leans.push_back(Bike->PatternIndex);
    }
    // Where the picture changes: frame and picture.
    std::vector<std::pair<int, int32_t>> changes;
    for (size_t i = 0; i < leans.size(); ++i)
        if (i == 0 || leans[i] != leans[i - 1])
            changes.emplace_back(static_cast<int>(i), leans[i]);
    // From upright one picture further at once and every six frames, to the last one; let go, one
    // back every six frames, and upright it stays.
    const std::vector<std::pair<int, int32_t>> expected{{0, upright + 1},  {6, upright + 2},
                                                        {12, upright + 3}, {35, upright + 2},
                                                        {41, upright + 1}, {47, upright}};
    EXPECT_EQ(changes, expected);
}

// One call of HandleControls per case, so each expected value is the effect of a single frame:
// 0.03 of thrust or half a degree of heading. Accelerating wins over braking and right wins over
// left. The handbrake pushes against the motion, so its thrust changes sign in reverse, and at a
// speed of 0.01 it gives none.
TEST_F(TBike, HeldKeysDriveWithTheirPrecedence)
{
    struct TCase
    {
        const char* Name;
        std::vector<TRaceAction> Keys;
        double Speed;
        double Thrust;
        double Heading;
    };
    // The steering limit is exclusive: exactly 0.3 in either direction does not turn the bike. At
    // -0.5 it does, but the other way round, so steering left raises the heading from -90 to
    // -89.5.
    const TCase cases[] = {
        {"up", {raAccelerate}, 1, 0.03, -90},
        {"down", {raBrake}, 1, -0.03, -90},
        {"up and down: only up", {raAccelerate, raBrake}, 1, 0.03, -90},
        {"right", {raSteerRight}, 1, 0, -89.5},
        {"left", {raSteerLeft}, 1, 0, -90.5},
        {"right and left: only right", {raSteerRight, raSteerLeft}, 1, 0, -89.5},
        {"no steering at 0.3", {raSteerRight}, 0.3, 0, -90},
        {"no steering at -0.3", {raSteerLeft}, -0.3, 0, -90},
        {"left reversing", {raSteerLeft}, -0.5, 0, -89.5},
        {"handbrake", {raHandbrake}, 1, -0.011, -90},
        {"handbrake reversing", {raHandbrake}, -1, 0.011, -90},
        {"handbrake creeping", {raHandbrake}, 0.01, 0, -90},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // All cases share one bike, so whatever the previous case left in the controls, heading
        // and thrust must be cleared or it would add to this result.
        Race.Controls = {};
        Bike->Heading = -90;
        Bike->Direction = -90;
        Bike->Thrust = 0;
        Bike->Skidding = false;
        Bike->SteeredThisFrame = false;
        Bike->Speed = c.Speed;
        for (TRaceAction key : c.Keys)
        {
            Hold(key);
        }
        Bike->HandleControls();
        EXPECT_DOUBLE_EQ(Bike->Thrust, c.Thrust);
        EXPECT_DOUBLE_EQ(Bike->Heading, c.Heading);
        // A turn is flagged exactly when the heading is expected to move, so the table needs no
        // column for it.
        EXPECT_EQ(Bike->SteeredThisFrame, c.Heading != -90);
    }
}

// Letting go of the accelerator ends the thrust at once. HandleControls clears the released flags
// it has acted on but leaves held keys alone, since those must still count in the next frame.
TEST_F(TBike, ReleasedKeysAreConsumed)
{
    Bike->Thrust = 0.03;
    Release(raAccelerate);
    Release(raSteerLeft);
    Hold(raSteerRight);
    Bike->HandleControls();
    EXPECT_EQ(Bike->Thrust, 0);
    EXPECT_FALSE(Race.Controls.Released[raAccelerate]);
    EXPECT_FALSE(Race.Controls.Released[raSteerLeft]);
    EXPECT_TRUE(Race.Controls.Held[raSteerRight]);

    Hold(raFire);
    Bike->HandleControls();
    EXPECT_TRUE(Bike->WeaponPose);
    Release(raFire);
    Bike->HandleControls();
    EXPECT_FALSE(Bike->WeaponPose);
}

// Calls Fire directly, once per frame, without the controls. For the gun the counter reads 1 at
// frames 1, 61 and 121; for the rifle at 1, 21 and 41.
TEST_F(TBike, HoldingTheTriggerFiresOncePerInterval)
{
    for (int32_t weapon : {kGun, kRifle})
    {
        SCOPED_TRACE(weapon);
        // The gun's counter is still running when the rifle's turn comes, yet the rifle must shoot
        // on frame 1, so equipping has to start the counter over.
        Bike->EquipWeapon(weapon);
        std::vector<int> shots;
        for (int frame = 1; frame <= 130; ++frame)
        {
            Bike->Fire();
            if (Bike->FireCounter == 1)
            {
                shots.push_back(frame);
            }
        }
        const int interval = weapon == kGun ? 60 : 20;
        ASSERT_GE(shots.size(), 3u);
        EXPECT_EQ(shots[0], 1);
        EXPECT_EQ(shots[1], 1 + interval);
        EXPECT_EQ(shots[2], 1 + 2 * interval);
    }
}

// A hit that would bring health to zero or below sets the crash flag and leaves the health as it
// was: 40 damage on 40 health still reads 40. A shield stops damage but not healing, while
// invulnerability, a phase other than racing and a finished race stop both. Healing is capped at
// 100, so 85 plus 30 gives 100.
TEST_F(TBike, DamageAndHealRules)
{
    struct TCase
    {
        const char* Name;
        bool Heal;
        int Amount;
        int Health;
        bool Shield;
        bool Invulnerable;
        TRacePhase Phase;
        bool Finished;
        int ExpectedHealth;
        bool Crashed;
    };
    const TCase cases[] = {
        {"damage", false, 30, 100, false, false, rpRacing, false, 70, false},
        {"damage to exactly zero", false, 40, 40, false, false, rpRacing, false, 40, true},
        {"damage below zero", false, 50, 40, false, false, rpRacing, false, 40, true},
        {"shield", false, 50, 40, true, false, rpRacing, false, 40, false},
        {"invulnerable", false, 50, 40, false, true, rpRacing, false, 40, false},
        {"crash screen", false, 10, 40, false, false, rpFalling, false, 40, false},
        {"after the finish", false, 10, 40, false, false, rpRacing, true, 40, false},
        {"no amount", false, 0, 40, false, false, rpRacing, false, 40, false},
        {"heal", true, 30, 85, false, false, rpRacing, false, 100, false},
        {"heal some", true, 10, 50, false, false, rpRacing, false, 60, false},
        {"heal with shield", true, 10, 50, true, false, rpRacing, false, 60, false},
        {"heal invulnerable", true, 10, 50, false, true, rpRacing, false, 50, false},
        {"heal paused", true, 10, 50, false, false, rpStopped, false, 50, false},
        {"heal after the finish", true, 10, 50, false, false, rpRacing, true, 50, false},
        {"heal negative", true, -10, 50, false, false, rpRacing, false, 50, false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Bike->Health = c.Health;
        Bike->ShieldOn = c.Shield;
        Bike->Invulnerable = c.Invulnerable;
        Race.Phase = c.Phase;
        Race.RaceFinished = c.Finished;
        // Crashing cases leave this flag set, so it is lowered before each one.
        Race.PlayerCrashed = false;
        c.Heal ? Bike->Heal(c.Amount) : Bike->Damage(c.Amount);
        EXPECT_EQ(Bike->Health, c.ExpectedHealth);
        EXPECT_EQ(Race.PlayerCrashed, c.Crashed);
    }
}

// The bike stands still, so the car's own speed is the closing speed. At 3 the rider stays on and
// from 4 up he falls. The health left does not follow the speed evenly: untouched at 4, 99 at 5,
// 98 at 8 and untouched again at 10.
TEST_F(TBike, BumpThresholdsByClosingSpeed)
{
    struct TCase
    {
        double Closing;
        bool Crashed;
        int Health;
    };
    const TCase cases[] = {{3, false, 100}, {5, true, 99}, {8, true, 98}, {10, true, 100}, {4, true, 100}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Closing);
        Bike->Health = 100;
        // Speed and push are zeroed so that the bump of the previous case adds nothing to this
        // closing speed or push.
        Bike->Speed = 0;
        Bike->PushX = 0;
        Bike->PushY = 0;
        Race.PlayerCrashed = false;
        // A car straight above the bike drives down into it.
        TCar car(&Engine, 396, 360, 0, "enemy", 90, 0);
        car.Speed = c.Closing;
        Bike->Bump(car);
        EXPECT_EQ(Race.PlayerCrashed, c.Crashed);
        EXPECT_EQ(Bike->Health, c.Health);
        EXPECT_NEAR(Bike->PushX, 0, 1e-9);
        EXPECT_NEAR(Bike->PushY, -3, 1e-9) << "the world moves up: the bike separates downwards";
        EXPECT_EQ(Bike->Heading, -90);
    }
}

// The first knock decides the cause of a fall. The later police car comes at 8, fast enough to
// throw the rider by itself, yet the recorded cause must stay.
TEST_F(TBike, AKnockSaysWhichKindOfCarThrewTheRiderOff)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {kCar1, fcCar}, {kCar3, fcCar}, {kCar5, fcCar}, {kTruck, fcTruck}, {kPolice, fcPolice}};
    for (const auto& [kind, cause] : cases)
    {
        SCOPED_TRACE(kind);
        ClearFall();
        TCar car(&Engine, 396, 360, kind, "enemy", 90, 0);
        car.Speed = 5;
        Bike->Bump(car);
        EXPECT_TRUE(Race.PlayerCrashed);
        EXPECT_EQ(Race.FallCause, cause);
        // A second car in the same fall does not change what threw the rider off.
        TCar police(&Engine, 396, 360, kPolice, "enemy", 90, 0);
        police.Speed = 8;
        Bike->Bump(police);
        EXPECT_EQ(Race.FallCause, cause);
    }
    // The last of the health lost to anything but a knock, a shot or a bomb.
    ClearFall();
    Bike->Health = 1;
    Bike->Damage(1);
    EXPECT_EQ(Race.FallCause, fcHealth);
}

// The car comes from the right while the bike rides up, so the bike turns 1.5 degrees to the left,
// away from it, and loses a hundredth of its speed: 2 becomes 1.98. The velocities are at right
// angles, which gives sqrt(2 * 2 + 1 * 1), about 2.24, too slow for a fall.
TEST_F(TBike, ABumpFromTheSideTurnsTheBike)
{
    Bike->Speed = 2;
    TCar car(&Engine, 450, 460, 0, "enemy", 180, 0);
    car.Speed = 1;
    Bike->Bump(car);
    EXPECT_DOUBLE_EQ(Bike->Heading, -91.5);
    EXPECT_DOUBLE_EQ(Bike->Direction, -91.5);
    EXPECT_DOUBLE_EQ(Bike->Speed, 1.98);
    EXPECT_NEAR(Bike->PushX, 3, 1e-9);
    EXPECT_FALSE(Race.PlayerCrashed) << "closing speed sqrt(5)";
}

// The bike keeps its place and the world moves past it, so riding up at 2 shifts the world down by
// 2. The shift uses the speed from before this frame's thrust and drag.
TEST_F(TBike, TheWorldShiftIsMinusTheVelocityAndOffRoadThrustIsAFifth)
{
    Bike->ControlsEnabled = true;
    Hold(raAccelerate);
    Bike->Speed = 2;
    Bike->FrontProbe->OnRoad = true;
    Bike->DoMove(0);
    EXPECT_NEAR(Bike->ShiftX, 0, 1e-9);
    EXPECT_NEAR(Bike->ShiftY, 2, 1e-9);
    EXPECT_NEAR(Bike->Speed, (2 + 0.03) * 0.997, 1e-12);
    EXPECT_FALSE(Bike->FrontProbe->OnRoad) << "cleared for the road parts of the next frame";

    // The first move cleared OnRoad and nothing sets it again here, so this one counts as off the
    // road: 0.03 * 0.2 = 0.006 of thrust.
    Bike->Speed = 2;
    Bike->DoMove(0);
    EXPECT_EQ(Bike->TractionFactor, 0.2);
    EXPECT_NEAR(Bike->Speed, (2 + 0.006) * 0.997, 1e-12);
}

// Without controls any thrust left over is dropped. The first move takes 0.1 off the speed before
// the drag, 0.25 to 0.15; at -0.05 only the drag applies, so the bike does not jump past zero.
TEST_F(TBike, WithoutControlsTheBikeCoastsToAStop)
{
    Bike->Speed = 0.25;
    Bike->Thrust = 0.03;
    Bike->DoMove(0);
    EXPECT_EQ(Bike->Thrust, 0);
    EXPECT_NEAR(Bike->Speed, 0.15 * 0.997, 1e-12);
    Bike->Speed = -0.05;
    Bike->DoMove(0);
    EXPECT_NEAR(Bike->Speed, -0.05 * 0.997, 1e-12);
}

// The step is positive when riding down, but the distance counts the other way and sinks below
// zero.
TEST_F(TBike, RidingDownTheScreenCountsAsWrongWay)
{
    Bike->Heading = 90;
    Bike->Direction = 90;
    Bike->Speed = 2;
    Bike->DoMove(0);
    const double back = Bike->Speed;
    EXPECT_NEAR(Bike->WrongWayStep, back, 1e-6);
    EXPECT_NEAR(Bike->WrongWayDistance, -back, 1e-6);

    Bike->Heading = -90;
    Bike->Direction = -90;
    // Fast enough that adding this step would carry the distance above zero. The whole gain is
    // then dropped, not cut to fit, so the distance stays where it was; the slower move afterwards
    // fits and is added.
    Bike->Speed = 5;
    Bike->DoMove(0);
    EXPECT_NEAR(Bike->WrongWayStep, -Bike->Speed, 1e-6);
    EXPECT_NEAR(Bike->WrongWayDistance, -back, 1e-6) << "riding forward never makes the distance positive";
    Bike->Speed = 0.5;
    Bike->DoMove(0);
    EXPECT_NEAR(Bike->WrongWayDistance, -back + Bike->Speed, 1e-6);
}

// The bike stands at 396, 460 and route points are numbered from 1. Point 1 is 199.5 away and
// counts as reached; point 2 at exactly 200 does not until it is moved to 199. After the last of
// three points the index rests at 4, one past the end.
TEST_F(TBike, TheNextRoutePointAdvancesWhenWithinTheBox)
{
    Route.RoutePointCount = 3;
    Route.RoutePoints[1] = {596 - 0.5, 460, 1, 0};
    Route.RoutePoints[2] = {396, 260, 2, 0};
    Route.RoutePoints[3] = {396, 261, 3, 0};
    Bike->DoMove(0);
    EXPECT_EQ(Bike->NextRoutePoint, 2);
    Bike->DoMove(0);
    EXPECT_EQ(Bike->NextRoutePoint, 2) << "200 away is outside";
    Route.RoutePoints[2].Y = 261;
    Bike->DoMove(0);
    Bike->DoMove(0);
    EXPECT_EQ(Bike->NextRoutePoint, 4);
    Bike->DoMove(0);
    EXPECT_EQ(Bike->NextRoutePoint, 4) << "no point beyond the route";
}

TEST_F(TBike, WeaponShieldAndInvulnerabilityRunOut)
{
    Bike->EquipWeapon(kBazooka);
    EXPECT_EQ(Bike->MuzzleAngle, 103);
    EXPECT_EQ(Bike->FireInterval, 120);
    EXPECT_EQ(Bike->WeaponFrames, 1000);
    // Shortens the weapon's time from 1000 frames to 2, and the counter gets a value other than
    // zero so that its reset shows. Both weapon and shield must last through the first move and
    // end with the second.
    Bike->WeaponFrames = 2;
    Bike->FireCounter = 7;
    Bike->ShieldOn = true;
    Bike->ShieldFrames = 2;
    Bike->DoMove(0);
    EXPECT_EQ(Bike->Weapon, kBazooka);
    EXPECT_TRUE(Bike->ShieldOn);
    Bike->DoMove(0);
    EXPECT_EQ(Bike->Weapon, kGun);
    EXPECT_EQ(Bike->MuzzleAngle, 105);
    EXPECT_EQ(Bike->FireInterval, 60);
    EXPECT_EQ(Bike->FireCounter, 0);
    EXPECT_EQ(Bike->WeaponFrames, 0);
    EXPECT_FALSE(Bike->ShieldOn);

    // Invulnerability covers 200 frames and ends on the 201st. Meanwhile the bike blinks: hidden
    // for the first ten frames, shown from index 10, hidden again from 20. By that rhythm index
    // 200 would start a hidden stretch, so the last check shows that the end brings the picture
    // back.
    Bike->MakeInvulnerable();
    std::vector<bool> visible;
    for (int frame = 1; frame <= 201; ++frame)
    {
        Bike->DoMove(0);
        visible.push_back(Bike->Visible);
        if (frame == 200)
        {
            EXPECT_TRUE(Bike->Invulnerable);
        }
    }
    EXPECT_FALSE(Bike->Invulnerable);
    EXPECT_FALSE(visible[0]);
    EXPECT_FALSE(visible[9]);
    EXPECT_TRUE(visible[10]);
    EXPECT_FALSE(visible[20]);
    EXPECT_TRUE(visible[200]);
}

// While spinning the rate loses 0.12 a frame, otherwise 0.06. The step is not stopped at zero, so
// -0.03 swings over to 0.03.
TEST_F(TBike, SpinsDecayTwiceAsFastAndTheLeanReturnsUpright)
{
    Bike->Spinning = true;
    Bike->SpinRate = 14;
    Bike->DoMove(0);
    EXPECT_NEAR(Bike->SpinRate, 13.88, 1e-12);
    Bike->Spinning = false;
    Bike->SpinRate = -0.03;
    Bike->DoMove(0);
    EXPECT_NEAR(Bike->SpinRate, 0.03, 1e-12);

    Bike->ControlsEnabled = true;
    Bike->SetPatternIndex(6);
    // With the counter at zero the first step back comes at once, then one every six frames:
    // picture 5 at index 0, 4 at index 6 and 3 at index 12.
    Bike->LeanCounter = 0;
    std::vector<int> patterns;
    for (int i = 0; i < 14; ++i)
    {
        Bike->DoMove(0);
        patterns.push_back(Bike->PatternIndex);
    }
    EXPECT_EQ(patterns[0], 5);
    EXPECT_EQ(patterns[5], 5);
    EXPECT_EQ(patterns[6], 4);
    EXPECT_EQ(patterns[12], 3);
    EXPECT_EQ(patterns[13], 3);
}

// The expected point lies 57 pixels from a pivot at half the bike's width and 0.3 of its height.
// The angle t is in degrees and includes the bike's own angle, so it is converted for cos and sin.
TEST_F(TBike, TheMuzzleFollowsWeaponAndLean)
{
    Bike->EquipWeapon(kShotgun);
    Bike->SetPatternIndex(0);
    const TCarCorner muzzle = Bike->MuzzlePoint();
    const double t = 102 + Bike->Angle + 23;
    EXPECT_NEAR(muzzle.X, Bike->X + 0.5 * Bike->Width + 57 * std::cos(t * M_PI / 180), 1e-9);
    EXPECT_NEAR(muzzle.Y, Bike->Y + 0.3 * Bike->Height + 57 * std::sin(t * M_PI / 180), 1e-9);
}

using TBikeWithForm = TRaceForm;

// Sixty-one calls cover two gun shots, at frames 1 and 61. The shotgun shoots on its first call
// because changing weapons restarts the counter.
TEST_F(TBikeWithForm, EachShotPlaysTheWeaponsSound)
{
    Form.FormCreate();
    Race.Player = new TPlayer(&Engine, 396, 460, "player", -90);
    TPlayer& bike = *Race.Player;
    for (int frame = 1; frame <= 61; ++frame)
    {
        bike.Fire();
    }
    EXPECT_EQ(Form.Sound3D->PlayCounts().at("gun"), 2);
    bike.EquipWeapon(kShotgun);
    bike.Fire();
    EXPECT_EQ(Form.Sound3D->PlayCounts().at("shotgun"), 1);
}

namespace
{
// Places a single opponent in slot 7 while the opponent count is 1, so the bike has to look at the
// slots themselves and cannot stop after the first ones.
struct TBikeContacts : TRaceImages
{
    TPlayer* Bike = nullptr;
    TEnemyCar* Car = nullptr;
    static constexpr size_t kSlot = 7;

    void SetUp() override
    {
        TRaceImages::SetUp();
        AddImage("car1", 46, 84, 5, 1);
        Bike = StartBike();
    }

    // The car has not moved yet, so its corners are updated by hand to match where it was put.
    // With alive false the car object is still in the slot, but the slot is marked as empty.
    void PlaceCar(double dx, bool alive)
    {
        Car = new TEnemyCar(&Engine, 396 + dx, 460, TEnemyChoice{kCar1, 0}, static_cast<int32_t>(kSlot), -90,
                            1, 0, 0);
        Car->Speed = 0;
        Car->UpdateCorners();
        Race.Opponents[kSlot] = Car;
        Race.OpponentAlive[kSlot] = alive ? 1 : 0;
        Race.OpponentCount = 1;
    }
};
} // namespace

// An invulnerable bike still records the contact but is not pushed. The case beside the car
// follows one that pushed by -1.5 and expects 0, so DoMove must start each frame without the old
// push.
TEST_F(TBikeContacts, TheBikeBumpsTheOpponentsItTouches)
{
    struct TCase
    {
        const char* Name;
        double Dx;
        bool Alive;
        bool Invulnerable;
        uint8_t Contact;
        double PushX;
    };
    // A standing car pushes the world by 1.5 pixels away from itself, along the line between the
    // centres.
    const TCase cases[] = {
        {"touching on the right", 20, true, false, 1, 1.5},
        {"touching on the left", -20, true, false, 1, -1.5},
        {"beside without touching", 60, true, false, 0, 0},
        {"touching an empty slot", 20, false, false, 0, 0},
        {"touching while invulnerable", 20, true, true, 1, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Every slot starts as touched, so a 0 afterwards proves that the move cleared it.
        Bike->Contacts.fill(1);
        Bike->Invulnerable = c.Invulnerable;
        // Enough frames left that invulnerability does not run out during the move under test.
        Bike->InvulnerableFrames = 200;
        PlaceCar(c.Dx, c.Alive);
        Bike->DoMove(0);
        EXPECT_EQ(Bike->Contacts[kSlot], c.Contact);
        EXPECT_EQ(Bike->Contacts[0], 0) << "every slot is cleared first";
        EXPECT_NEAR(Bike->PushX, c.PushX, 1e-9);
        EXPECT_NEAR(Bike->PushY, 0, 1e-9);
        EXPECT_FALSE(Race.PlayerCrashed);
        // Takes this car out of the engine before the next case puts its own into the same slot.
        Car->Dead();
        Engine.ClearDead();
    }
}

// A count of 0 skips the whole contact step, the clearing included: the old mark in slot 3 stays,
// and the car touching the bike in slot 7 is neither recorded nor pushes it.
TEST_F(TBikeContacts, WithoutOpponentsTheOldContactsStay)
{
    PlaceCar(20, true);
    Race.OpponentCount = 0;
    Bike->Contacts[3] = 1;
    Bike->DoMove(0);
    EXPECT_EQ(Bike->Contacts[3], 1);
    EXPECT_EQ(Bike->Contacts[kSlot], 0);
    EXPECT_EQ(Bike->PushX, 0);
}
