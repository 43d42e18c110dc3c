/*
 * Checks the opponent cars of the race: what each kind starts with, how it takes damage, steers,
 * picks a lane, fires and leaves the road. The cases run on a shared world of bike, formation
 * lines and a straight route. Place puts a car in a slot with its centre at a chosen point, and
 * the test then calls one routine directly, such as Damage, Drive, Fire or RunBehaviour, or a
 * whole frame through DoMove. Results are read from the car and from the global Race, Progress,
 * Route and Lines state, so cases that share a test reset whatever an earlier case would otherwise
 * leave behind.
 */
#include "game/race/EnemyCar.h"

#include "game/race/Bonus.h"
#include "game/race/Effects.h"
#include "game/race/Shots.h"
#include "game/race/Track.h"
#include "tests/game/race/EnemyCarWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <set>

namespace
{
using TEnemyCarTest = TEnemyCarWorld;
} // namespace

// The fire interval is tested as a closed range rather than a value, so both ends listed in a case
// are allowed. A range of 0 to 0 stands for a car that has no interval at all, as with the truck
// and the third police paint.
TEST_F(TEnemyCarTest, CreateTakesPointsHitPointsAndGunsFromTheKindAndPaint)
{
    struct TCase
    {
        TEnemyChoice Choice;
        int32_t Points;
        int32_t Health;
        int32_t FireMin, FireMax;
    };
    const TCase cases[] = {
        {{kCar1, 0}, 50, 10, 50, 149},
        {{kCar1, kArmedPattern}, 70, 10, 50, 149},
        {{kCar3, kArmedPattern}, 140, 20, 10, 39},
        {{kCar5, 1}, 150, 30, 50, 99},
        {{kTruck, 2}, 180, 20, 0, 0},
        {{kPolice, 0}, 60, 25, 50, 129},
        {{kPolice, 1}, 60, 25, 80, 159},
        {{kPolice, 2}, 60, 25, 0, 0},
        {{kCar4, kArmedPattern}, 150, 25, 50, 59},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.Choice.Kind << " pattern " << c.Choice.Pattern);
        // Cars of earlier cases are not removed here, so the count is read afresh in each pass.
        // Place itself never touches OpponentCount, which means the rise by one has to come from
        // the constructor.
        const int32_t countBefore = Race.OpponentCount;
        TEnemyCar* car = Place(3, c.Choice);
        EXPECT_EQ(Race.OpponentCount, countBefore + 1);
        EXPECT_EQ(car->Name, "enemycar");
        EXPECT_EQ(car->Points, c.Points);
        EXPECT_EQ(car->Health, c.Health);
        EXPECT_GE(car->FireInterval, c.FireMin);
        EXPECT_LE(car->FireInterval, c.FireMax);
        // The timer depends on the kind and not on the interval: a police car of pattern 2 has
        // interval 0 and still starts at 1, while the truck starts at 0.
        EXPECT_EQ(car->FireTimer, c.Choice.Kind == kTruck ? 0 : 1);
        EXPECT_EQ(car->Speed, 3.0);
        EXPECT_EQ(car->SpinDecay, 0.06);
        if (c.Choice.Kind == kPolice)
        {
            EXPECT_EQ(car->Behaviour, bhSideSwiper) << "police cars side-swipe";
        }
        EXPECT_EQ(car->CarriesBonus, c.Choice.Kind == kTruck);
        EXPECT_EQ(car->BonusImage != nullptr, c.Choice.Kind == kTruck);
        EXPECT_EQ(car->PoliceLights[0] != nullptr, c.Choice.Kind == kPolice);
        EXPECT_FALSE(car->Flame->Visible);
        EXPECT_FALSE(car->SirenApproach);
    }
}

// Forty cars are made so that all four lanes turn up. If the lanes are drawn evenly, the chance of
// missing one is about 4 times 0.75 to the power 40, or 4 in 100,000.
TEST_F(TEnemyCarTest, SpawnerOpponentsMoveIntoTheirDrawnLane)
{
    InitLaneTable();
    std::map<int32_t, int> lanes;
    for (int i = 0; i < 40; ++i)
    {
        auto* car = new TEnemyCar(&Engine, 400, -300, 0, "enemy", 0, -90, 7, 1, 1);
        lanes[car->Lane] += 1;
        // X is the left edge, so half the width is added before comparing the centre with 400 plus
        // the lane's offset. The small tolerance absorbs the rounding of a float position.
        EXPECT_NEAR(car->X + car->Width / 2.0, 400 + kLaneTable[static_cast<size_t>(car->Lane)][1], 1e-3);
        EXPECT_EQ(car->Line, 1);
        EXPECT_EQ(car->TargetRoutePoint, 7);
        EXPECT_GE(car->LaneChangeInterval, 300);
        EXPECT_LT(car->LaneChangeInterval, 700);
    }
    EXPECT_EQ(lanes.size(), 4u);
}

// Health may reach zero without ending the car; only a hit that takes it below zero does. Traced
// from 10: hits of 0 and -5 change nothing, 4 leaves 6, 2 leaves 4 and sets off the first
// explosion because 4 is under half of 10, 4 more leaves 0 with the car still driving, and the
// last 1 wrecks it. Score and kills must stay at zero until that final hit.
TEST_F(TEnemyCarTest, DamageAtExactlyTheRemainingHitPointsLeavesTheCarDriving)
{
    TEnemyCar* car = Place(0, {kCar1, 0});
    car->Damage(0);
    car->Damage(-5);
    EXPECT_EQ(car->Health, 10);

    car->Damage(4);
    EXPECT_EQ(car->Health, 6);
    EXPECT_EQ(CountOf<TExplose>(), 0);
    car->Damage(2);
    EXPECT_EQ(car->Health, 4);
    EXPECT_EQ(CountOf<TExplose>(), 1) << "falling below half its hit points";

    car->Damage(4);
    EXPECT_EQ(car->Health, 0);
    EXPECT_TRUE(car->Active);
    EXPECT_FALSE(car->Destroyed);
    EXPECT_EQ(Progress.Score, 0);
    EXPECT_EQ(Race.Kills, 0);

    car->Damage(1);
    EXPECT_FALSE(car->Active);
    EXPECT_TRUE(car->Destroyed);
    EXPECT_TRUE(car->Flame->Visible);
    EXPECT_EQ(car->Red, 100);
    EXPECT_EQ(Progress.Score, 50);
    EXPECT_EQ(Race.Kills, 1);
    EXPECT_EQ(CountOf<TExplose>(), 2);

    car->Damage(5);
    EXPECT_EQ(Progress.Score, 50) << "a wreck is scored once";
    EXPECT_EQ(Race.Kills, 1);
}

TEST_F(TEnemyCarTest, AWreckedTruckHandsOverItsBonusExceptOnTheRaceOverScreen)
{
    struct TCase
    {
        TRacePhase Phase;
        int32_t Score;
    };
    // The truck is worth 180 points, its money bonus 100.
    const TCase cases[] = {
        {rpRacing, 280},
        {rpFalling, 280},
        {rpTimeUp, 280},
        {rpFinished, 180},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.Phase));
        // Score and phase are global and carry over between cases, so the score is cleared before
        // each truck; otherwise the totals would add up instead of reading 280 or 180.
        Progress.Score = 0;
        Race.Phase = c.Phase;
        TEnemyCar* truck = Place(0, {kTruck, 0});
        // The kind of bonus is forced to money so that its worth is known. Where it is handed
        // over, the score is 180 + 100 = 280. On the finished screen only the 180 counts, yet the
        // bonus picture must disappear there too.
        truck->BonusImage->Kind = kBonusMoney;
        // One more than the remaining health is needed, since damage equal to it would leave the
        // truck driving.
        truck->Damage(truck->Health + 1);
        EXPECT_TRUE(truck->Destroyed);
        EXPECT_FALSE(truck->BonusImage->Visible);
        EXPECT_EQ(Progress.Score, c.Score);
    }
}

// The car is centred at y 200 and only the target's y varies. Targets at 390 and 10 are 190 pixels
// away and are passed on; the one at -10 is 210 away and is kept. The reach therefore lies between
// those distances and works both above and below the car. After point 40, the last of the route,
// comes point 1, because route points are counted from 1.
TEST_F(TEnemyCarTest, TheTargetRoutePointMovesOnNearItAndWrapsAtTheEnd)
{
    struct TCase
    {
        int32_t Target;
        double TargetY;
        int32_t Next;
    };
    const TCase cases[] = {
        {39, 390, 40},
        {40, 390, 1},
        {40, 10, 1},
        {40, -10, 40},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Target);
        TEnemyCar* car = Place(0, {kCar1, 0}, 400, 200, c.Target);
        Route.RoutePoints[static_cast<size_t>(c.Target)].Y = c.TargetY;
        car->Drive();
        EXPECT_EQ(car->TargetRoutePoint, c.Next);
    }
}

TEST_F(TEnemyCarTest, OnlyTheArmedPaintAndPoliceCarsFireWhileOnTheScreen)
{
    struct TCase
    {
        const char* Name;
        TEnemyChoice Choice;
        double Y;
        bool Fires;
    };
    const TCase cases[] = {
        {"police car, pattern 0", {kPolice, 0}, 200, true},
        {"police car, pattern 1", {kPolice, 1}, 200, true},
        {"police car, pattern 2", {kPolice, 2}, 200, false},
        {"armed car", {kCar1, kArmedPattern}, 200, true},
        {"unarmed car", {kCar1, 3}, 200, false},
        {"armed car above the screen", {kCar1, kArmedPattern}, -100, false},
        {"armed car below the screen", {kCar1, kArmedPattern}, 700, false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Shots left over from one case would be counted in the next, so the world is emptied and
        // the bike and lines are then set up anew before a car is placed.
        KillAll();
        PlaceBikeAndLines();
        TEnemyCar* car = Place(0, c.Choice, 400, c.Y);
        car->Speed = 0;
        // Keeping station on its line at line speed 0, the car stays where it is.
        Lines->Lines[0] = car->Y;
        // Two hundred frames outlast the longest interval tested at creation, 159, so a car that
        // is able to fire gets at least one chance to do so.
        for (int frame = 0; frame < 200; ++frame)
        {
            car->DoMove(0);
        }
        // Y is the top edge while the case gives the centre, hence the half height. A car that
        // drifted could cross the edge of the screen and make the shot count meaningless, so its
        // place is confirmed first.
        EXPECT_NEAR(car->Y, c.Y - car->Height / 2.0, 1.0);
        EXPECT_EQ(CountOf<TEnemyPula>() > 0, c.Fires);
    }
}

// Fire is called directly, which leaves the interval and the screen check out of the count. For
// kCar3, eight volleys give each rear gun four; the eighth is the fourth of the second gun and
// brings two side shots, so 8 + 2 = 10. Shots and flashes are counted apart because they can
// differ: one volley of kCar4 is six shots from two flashes.
TEST_F(TEnemyCarTest, EveryKindFiresItsOwnVolley)
{
    struct TCase
    {
        int32_t Kind;
        int32_t Volleys;
        int32_t Shots;
        int32_t Flashes;
    };
    // Kind 2 alternates two rear guns and adds two side shots on every fourth volley of the second.
    const TCase cases[] = {
        {kCar1, 1, 1, 1}, {kCar2, 1, 2, 2}, {kCar3, 1, 1, 1},  {kCar3, 8, 10, 10},
        {kCar4, 1, 6, 2}, {kCar5, 1, 4, 2}, {kTruck, 1, 0, 0}, {kPolice, 1, 1, 1},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << ", " << c.Volleys << " volleys");
        KillAll();
        Bike = StartBike();
        TEnemyCar* car = Place(0, {c.Kind, c.Kind == kPolice ? 0 : kArmedPattern});
        for (int i = 0; i < c.Volleys; ++i)
        {
            car->Fire();
        }
        EXPECT_EQ(CountOf<TEnemyPula>(), c.Shots);
        EXPECT_EQ(CountOf<TFire>(), c.Flashes);
    }
}

// The angle of -94 set at creation is not one of the two aims. The first shot moves the gun to
// -90, the second to -82 and the third back to -90, so the angle is read after each call.
TEST_F(TEnemyCarTest, TheRearGunOfTheSmallCarSwingsBetweenTwoAims)
{
    TEnemyCar* car = Place(0, {kCar1, kArmedPattern});
    EXPECT_EQ(car->GunA.Angle, -94);
    std::vector<double> aims;
    for (int i = 0; i < 3; ++i)
    {
        car->Fire();
        aims.push_back(car->GunA.Angle);
    }
    EXPECT_EQ(aims, (std::vector<double>{-90, -82, -90}));
}

// The expected aim runs from the car's rotation point to a spot halfway across the bike and 30
// percent down it. Since y grows downwards, 90 degrees points straight down the screen and -90
// straight up. The shot may stray from that aim by 4 degrees one way and 3 the other, so an exact
// comparison would not hold.
TEST_F(TEnemyCarTest, APoliceCarAimsAtTheBike)
{
    TEnemyCar* car = Place(0, {kPolice, 1}, 400, 200);
    car->Fire();
    ASSERT_EQ(CountOf<TEnemyPula>(), 1);
    auto* shot = static_cast<TEnemyPula*>(Named("enemypula"));
    const TCarCorner r = car->RotationPoint();
    const double bikeX = Bike->X + 0.5 * Bike->Width;
    const double bikeY = Bike->Y + 0.3 * Bike->Height;
    const double aim = std::atan2(bikeY - r.Y, bikeX - r.X) * 180 / 3.141592653589793;
    EXPECT_GE(shot->Direction, aim - 4);
    EXPECT_LE(shot->Direction, aim + 3);
    EXPECT_EQ(shot->Kind, kEnemyRocket) << "the second paint fires rockets";
}

TEST_F(TEnemyCarTest, ALoneOpponentNeitherAvoidsNorBumpsCarsButStillTheBike)
{
    struct TCase
    {
        const char* Name;
        int32_t OpponentCount;
        bool BikeAhead;
        uint8_t Contact;
        bool Avoids;
    };
    const TCase cases[] = {
        {"three opponents", 3, false, 1, true},
        {"a count of one", 1, false, 0, false},
        {"a count of one, the bike ahead", 1, true, 0, true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        KillAll();
        PlaceBikeAndLines();
        if (c.BikeAhead)
        {
            Bike->SetX(380 - 30);
            Bike->SetY(60 - 45);
            // The collision corners do not follow from SetX and SetY alone, so they are recomputed
            // before the car looks for obstacles.
            Bike->UpdateCorners();
        }
        TEnemyCar* car = Place(0, {kCar1, 0}, 400, 200);
        Place(1, {kCar1, 0}, 410, 230); // overlapping its rear
        Place(2, {kCar1, 0}, 420, 40);  // in its look-ahead box, to the right
        // The count is overwritten after all three cars have been placed, so it no longer matches
        // the road. That separates the two conditions: with a count of one, the neighbours still
        // overlap and stand ahead, yet they must be ignored.
        Race.OpponentCount = c.OpponentCount;

        car->CheckAvoidance();
        EXPECT_EQ(car->AvoidLeft || car->AvoidRight, c.Avoids);
        if (!c.BikeAhead)
        {
            EXPECT_EQ(car->AvoidLeft, c.Avoids) << "the car ahead lies to the right";
        }

        // Contacts are cleared after the avoidance check so that any mark found afterwards was
        // made by this one DoMove.
        car->Contacts.fill(0);
        car->DoMove(0);
        EXPECT_EQ(car->Contacts[1], c.Contact);
    }
}

// Steering stops when the target is within one pixel of either centre line, even if it lies
// squarely to the side: (50, 1) gives no turn while (50, -2) gives 0.5. The last case is a
// different limit. A target at (2, -500) is only about 0.23 degrees off the heading, less than one
// turn of 0.5, and leaves the heading alone, whereas (2, -50) is about 2.3 degrees off and turns
// the car.
TEST_F(TEnemyCarTest, ATargetWithinAPixelOfTheCarsCentreLinesGivesNoSteering)
{
    struct TCase
    {
        double Dx;
        double Dy;
        double HeadingChange;
    };
    // The car of kind 0 turns by 0.5 a frame.
    const TCase cases[] = {
        {0, -50, 0}, {1, -50, 0}, {-1, -50, 0},  {2, -50, 0.5}, {-2, -50, -0.5},
        {50, 1, 0},  {50, -1, 0}, {50, -2, 0.5}, {2, -500, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Dx << ", " << c.Dy);
        TEnemyCar* car = Place(0, {kCar1, 0}, 400, 300);
        Route.RoutePoints[3].X = 400 + c.Dx;
        Route.RoutePoints[3].Y = 300 + c.Dy;
        car->Drive();
        EXPECT_NEAR(car->Heading, -90 + c.HeadingChange, 1e-9);
        car->Remove();
    }
}

// The lanes form two pairs, 0 and 1 right of the middle, 2 and 3 left of it. The bike at 396 is 56
// from lane 2 and 64 from lane 0, which puts it in lane 2. A dodger sharing that lane moves to its
// pair's other lane, 3, but on a narrow road it leaves the pair altogether, from 3 to 1. A blocker
// takes the bike's lane, except on the widest road, where it does so only from within the same
// pair.
TEST_F(TEnemyCarTest, BehavioursPickTheirLaneFromTheBikes)
{
    InitLaneTable();
    // Lanes at route piece kind 1 lie at 460, 570, 340 and 230; the bike rides at x 396, in lane 2.
    for (auto& point : Route.RoutePoints)
    {
        point.PieceKind = 1;
    }
    ASSERT_EQ(TEnemyCar::BikeLane(), 2);
    struct TCase
    {
        const char* Name;
        int32_t Behaviour;
        int32_t PieceKind;
        int32_t Lane;
        int32_t NewLane;
    };
    const TCase cases[] = {
        {"cruiser", bhCruiser, 1, 0, 0},
        {"dodger in the bike's lane", bhDodger, 1, 2, 3},
        {"dodger beside it", bhDodger, 1, 3, 3},
        {"dodger on a narrow road, same pair", bhDodger, 0, 3, 1},
        {"blocker", bhBlocker, 1, 0, 2},
        {"blocker on the widest road, other pair", bhBlocker, 2, 0, 0},
        {"blocker on the widest road, same pair", bhBlocker, 2, 3, 2},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TEnemyCar* car = Place(0, {kCar1, 0});
        // Point 3 is the target Place gives by default, so this sets the kind of road at the point
        // the car is driving towards.
        Route.RoutePoints[3].PieceKind = c.PieceKind;
        car->Behaviour = c.Behaviour;
        car->Lane = c.Lane;
        car->RunBehaviour();
        EXPECT_EQ(car->Lane, c.NewLane);
        EXPECT_EQ(car->SteerCommand, kSteerNone);
        car->Remove();
    }
}

TEST_F(TEnemyCarTest, RemoveFreesSlotAndLineAndEndsEveryCompanion)
{
    for (int32_t kind : {kTruck, kPolice})
    {
        SCOPED_TRACE(kind);
        auto* car = new TEnemyCar(&Engine, 400, -300, TEnemyChoice{kind, 0}, 4, -90, 3, 2, 0);
        Race.Opponents[4] = car;
        Race.OpponentAlive[4] = 1;
        Lines->LineOccupancy[2] = 1;
        const int32_t count = Race.OpponentCount;
        // The pointers are gathered before Remove and their marks are read before ClearDead, while
        // the sprites can still be examined.
        std::vector<TSprite*> companions{car,
                                         car->TargetMarker,
                                         car->HeadingMarker,
                                         car->DirectionMarker,
                                         car->FrontProbe,
                                         car->RearProbe,
                                         car->Flame};
        if (kind == kTruck)
        {
            companions.push_back(car->BonusImage);
        }
        else
        {
            companions.push_back(car->PoliceLights[0]);
            companions.push_back(car->PoliceLights[1]);
        }
        car->Remove();
        EXPECT_EQ(Race.OpponentAlive[4], 0);
        EXPECT_EQ(Lines->LineOccupancy[2], 0);
        EXPECT_EQ(Race.OpponentCount, count - 1);
        for (TSprite* sprite : companions)
        {
            EXPECT_TRUE(sprite->IsDead) << sprite->Name;
        }
        Engine.ClearDead();
    }
}

TEST_F(TEnemyCarTest, ShiftWorldTakesOpponentsAndWrecksWithAllTheyCarry)
{
    TEnemyCar* police = Place(0, {6, 0}, 300, 200);
    TEnemyCar* truck = Place(1, {5, 0}, 500, 200);
    TEnemyCar* wreck = Place(2, {0, 0}, 400, 80);
    wreck->Damage(wreck->Health + 1);
    ASSERT_TRUE(wreck->Destroyed);
    ASSERT_TRUE(wreck->Flame->Visible);
    ASSERT_NE(truck->BonusImage, nullptr);

    // This set holds everything that has to move. Companions a kind does not have are null and are
    // left out, such as the bonus of a police car.
    std::set<TSprite*> carried{Lines};
    for (TEnemyCar* car : {police, truck, wreck})
    {
        for (TSprite* sprite : std::initializer_list<TSprite*>{
                 car, car->TargetMarker, car->HeadingMarker, car->DirectionMarker, car->FrontProbe,
                 car->RearProbe, car->Flame, car->BonusImage, car->PoliceLights[0], car->PoliceLights[1]})
        {
            if (sprite != nullptr)
            {
                carried.insert(sprite);
            }
        }
    }
    // The position of every sprite is recorded, not just of the carried ones, so the test catches
    // a companion left behind as well as a sprite that moved without belonging to the set.
    std::map<TSprite*, std::pair<float, float>> before;
    for (TSprite* sprite : Engine.SpriteList())
    {
        before[sprite] = {sprite->X, sprite->Y};
    }
    const double cornerX = police->Corners[2].X;
    const double cornerY = police->Corners[2].Y;

    ShiftWorld(12.5, -30);
    for (TSprite* sprite : Engine.SpriteList())
    {
        const bool moves = carried.count(sprite) != 0;
        EXPECT_FLOAT_EQ(sprite->X, before[sprite].first + (moves ? 12.5f : 0.0f)) << sprite->Name;
        EXPECT_FLOAT_EQ(sprite->Y, before[sprite].second + (moves ? -30.0f : 0.0f)) << sprite->Name;
    }
    // Among what stayed: the bike and the explosions of the wreck.
    EXPECT_GT(CountOf<TExplose>(), 0);
    // The collision quad goes with the car before the car's next move recomputes it.
    EXPECT_DOUBLE_EQ(police->Corners[2].X, cornerX + 12.5);
    EXPECT_DOUBLE_EQ(police->Corners[2].Y, cornerY - 30);
}

// The limits are uneven: a car goes somewhere between 1000 and 1200 down, but not until between
// 2100 and 2300 up, which leaves room for cars waiting far ahead of the bike.
TEST_F(TEnemyCarTest, ACarFarBelowOrAboveTheScreenRemovesItself)
{
    struct TCase
    {
        double Y;
        bool Removed;
    };
    const TCase cases[] = {{1000, false}, {1200, true}, {-2100, false}, {-2300, true}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Y);
        TEnemyCar* car = Place(0, {kCar1, 0}, 400, c.Y);
        Lines->Lines[0] = car->Y;
        car->DoMove(0);
        // The car is read after it may have removed itself, which works because removal during a
        // move only marks it; ClearDead follows once the checks are done.
        EXPECT_EQ(car->IsDead, c.Removed);
        EXPECT_EQ(Race.OpponentAlive[0] == 0, c.Removed);
        Engine.ClearDead();
    }
}
