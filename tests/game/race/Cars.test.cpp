/*
 * Checks the driving model shared by the cars and the bike, and the geometry behind contact. The
 * tests set a car's fields by hand, call one step such as SteerLeft, FollowHeading or SpinStep,
 * and compare the result with worked numbers, so that each rule is seen apart from the rest of a
 * frame. Heading is where the vehicle points and Direction where it travels; much of the behaviour
 * lies in how the second trails the first. The quad tests compare PointInQuad and QuadsOverlap
 * with slower reference versions over dense grids of points and positions.
 */
#include "game/race/Cars.h"

#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct TCars : TRaceWorld
{
    // The car's centre goes to 400, 300 and it faces up the screen at -90 unless told otherwise.
    // Kind 0 is the default because its row has round numbers: top speed 7, acceleration 0.09,
    // turn rate 0.5.
    TCar* MakeCar(int kind = 0, double angle = -90)
    {
        return new TCar(&Engine, 400, 300, kind, "enemy", angle, 0);
    }
};

// The order is top left, bottom left, bottom right, top right, the same as in the Corners of an
// unrotated car.
TQuadCorners Square(double left, double top, double size)
{
    return {{{left, top}, {left, top + size}, {left + size, top + size}, {left + size, top}}};
}
} // namespace

// Kind -1 is the bike, whose row differs from the cars in most values and which starts on pattern
// 3 instead of 0, leaving room to lean either way. The comparisons are exact because the values
// are stored as they stand in the table.
TEST_F(TCars, EachKindLoadsItsRowOfTheCarTypes)
{
    struct TRow
    {
        int Kind;
        double MaxSpeed, Acceleration, TurnRate, Grip;
        int Health;
    };
    const TRow rows[] = {
        {-1, 9.0, 0.03, 0.5, 0.7, 100}, {0, 7.0, 0.09, 0.5, 0.85, 10},   {1, 7.0, 0.09, 0.38, 0.9, 10},
        {2, 7.0, 0.09, 0.42, 0.82, 20}, {3, 7.0, 0.09, 0.65, 0.8, 25},   {4, 7.0, 0.09, 0.45, 0.84, 30},
        {5, 7.0, 0.09, 0.45, 0.84, 20}, {6, 10.0, 0.09, 0.45, 0.84, 25},
    };
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(row.Kind);
        TCar* car = MakeCar(row.Kind);
        EXPECT_EQ(car->MaxSpeed, row.MaxSpeed);
        EXPECT_EQ(car->Acceleration, row.Acceleration);
        EXPECT_EQ(car->TurnRate, row.TurnRate);
        EXPECT_EQ(car->Grip, row.Grip);
        EXPECT_EQ(car->Health, row.Health);
        EXPECT_EQ(car->InitialHealth, row.Health);
        EXPECT_EQ(car->MaxReverseSpeed, -2.0);
        EXPECT_EQ(car->SkidTurnFactor, 0.5);
        EXPECT_EQ(car->PatternIndex, row.Kind == -1 ? 3 : 0);
    }
}

TEST_F(TCars, CreateCentresTheCarAndHidesItsCompanions)
{
    TCar* car = MakeCar(2, 30);
    EXPECT_FLOAT_EQ(car->X + car->Width / 2.0f, 400);
    EXPECT_FLOAT_EQ(car->Y + car->Height / 2.0f, 300);
    EXPECT_EQ(car->Heading, 30);
    EXPECT_EQ(car->Direction, 30);
    // The picture faces down the screen when it is not turned, so Angle is Heading - 90: a heading
    // of 30 gives -60.
    EXPECT_FLOAT_EQ(car->Angle, -60);
    EXPECT_EQ(car->Z, 50);
    EXPECT_EQ(car->Name, "enemy");
    EXPECT_FLOAT_EQ(car->RotationCenterY, 0.3f);
    ASSERT_NE(car->FrontProbe, nullptr);
    EXPECT_FALSE(car->FrontProbe->Visible);
    // A probe's angle is added to the picture's Angle. For the front probe that gives -60 + 90 =
    // 30, the heading itself, and the rear probe points the opposite way.
    EXPECT_EQ(car->FrontProbe->ProbeAngle, 90);
    EXPECT_EQ(car->RearProbe->ProbeAngle, -90);
    EXPECT_FALSE(car->HeadingMarker->Visible);
    EXPECT_EQ(car->HeadingMarker->PatternIndex, 0);
    EXPECT_EQ(car->DirectionMarker->PatternIndex, 1);
    EXPECT_EQ(car->HeadingMarker->Z, 510);
    EXPECT_TRUE(car->CanFinish);
}

// The two steering commands are not mirror images.
TEST_F(TCars, SteeringAsymmetriesBySpeed)
{
    struct TCase
    {
        double Speed;
        bool Right;
        double HeadingChange;
    };
    // Left needs a speed above 0.2 and does nothing from 0 to 0.2, while right works from the
    // slightest forward speed. At a standstill right turns the heading the way it does in reverse,
    // by -0.5, and left leaves it alone.
    const TCase cases[] = {
        {0, false, 0},    {0.2, false, 0},  {0.3, false, -0.5}, {-1, false, 0.5},    {0, true, -0.5},
        {0.2, true, 0.5}, {0.3, true, 0.5}, {-1, true, -0.5},   {0.21, false, -0.5}, {0.0001, true, 0.5},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.Right ? "right" : "left") << " at " << c.Speed);
        TCar* car = MakeCar(0, -90);
        car->Speed = c.Speed;
        c.Right ? car->SteerRight() : car->SteerLeft();
        EXPECT_DOUBLE_EQ(car->Heading, -90 + c.HeadingChange);
        EXPECT_DOUBLE_EQ(car->Direction, -90) << "a small difference is left to FollowHeading";
        EXPECT_FALSE(car->Skidding);
    }
}

// Steering first turns the heading, then looks at how far Direction is from it. Up to 25 degrees
// Direction stays; beyond that it turns along at half the rate and the car skids; at about 80
// degrees it turns at the full rate without a skid.
TEST_F(TCars, DirectionFollowsAtHalfRateWithASkidThenAtFullRate)
{
    struct TCase
    {
        double Speed;
        bool Right;
        double Direction; // heading starts at 0
        double ExpectedDirection;
        bool Skids;
    };
    // In the second case the heading goes from 0 to 0.5, the gap is 30.5, and Direction gains half
    // of 0.5: -30 becomes -29.75. Direction turns the same way as the heading, so in reverse,
    // where left adds to the heading, 30 becomes 30.25.
    const TCase cases[] = {
        {1, true, -10, -10, false},     {1, true, -30, -29.75, true},  {1, true, -80, -79.5, false},
        {1, false, 30, 29.75, true},    {1, false, 80, 79.5, false},   {-1, false, 30, 30.25, true},
        {-1, false, 80, 80.5, false},   {-1, true, -30, -30.25, true}, {0, true, -80, -80.5, false},
        {1, true, -24.5, -24.5, false}, // exactly 25 after the turn: not yet a skid
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.Right ? "right" : "left") << " speed " << c.Speed << " dir " << c.Direction);
        TCar* car = MakeCar(0, 0);
        car->Speed = c.Speed;
        car->Direction = c.Direction;
        c.Right ? car->SteerRight() : car->SteerLeft();
        EXPECT_DOUBLE_EQ(car->Direction, c.ExpectedDirection);
        EXPECT_EQ(car->Skidding, c.Skids);
    }
}

// The bike starts on pattern 3. Calls 1 to 6 show pattern 4, calls 7 to 12 show 5, and from call
// 13 on it stays at 6, the furthest lean to the left. Other kinds keep their pattern while
// steering.
TEST_F(TCars, TheBikeLeansOnePatternEverySixSteeringFrames)
{
    TCar* bike = MakeCar(-1);
    bike->Speed = 1;
    std::vector<int> patterns;
    for (int i = 0; i < 20; ++i)
    {
        bike->SteerLeft();
        patterns.push_back(bike->PatternIndex);
    }
    EXPECT_EQ(patterns[0], 4);
    EXPECT_EQ(patterns[5], 4);
    EXPECT_EQ(patterns[6], 5);
    EXPECT_EQ(patterns[12], 6);
    EXPECT_EQ(patterns[19], 6);
    bike->SteerRight();
    EXPECT_EQ(bike->PatternIndex, 6) << "the counter goes on from where the left lean stopped";

    TCar* car = MakeCar(0);
    car->Speed = 1;
    car->SteerLeft();
    EXPECT_EQ(car->PatternIndex, 0);
}

TEST_F(TCars, AccelerateAndBrakeSetThrustAndClampTheSpeed)
{
    TCar* car = MakeCar(0);
    car->Accelerate();
    EXPECT_EQ(car->Thrust, 0.09);

    // 0.5 is a value the car would not set itself, so it shows whether Accelerate wrote to Thrust.
    // Above the top speed of 7 it only pulls the speed back.
    car->Thrust = 0.5;
    car->Speed = 7.4;
    car->Accelerate();
    EXPECT_EQ(car->Thrust, 0.5) << "at or above MaxSpeed the thrust stays";
    EXPECT_EQ(car->Speed, 7.0);

    car->Brake();
    EXPECT_EQ(car->Thrust, -0.03);
    // The same rule at the other end: below the reverse limit of -2, Brake corrects the speed and
    // leaves Thrust at the 0 set here.
    car->Thrust = 0;
    car->Speed = -2.5;
    car->Brake();
    EXPECT_EQ(car->Thrust, 0);
    EXPECT_EQ(car->Speed, -2.0);
}

// The new speed is (speed + thrust x factor) x 0.997, and a skid multiplies it by a further 0.992.
// With 5, 0.09 and 0.2 that is 5.018 x 0.997, about 5.003. The step also brings Angle in line with
// the heading, 10 - 90 = -80.
TEST_F(TCars, ThrustAndDrag)
{
    struct TCase
    {
        double Speed, Thrust, Factor;
        bool Skidding;
        double Expected;
    };
    const TCase cases[] = {
        {0, 0.09, 1.0, false, 0.09 * 0.997},  {5, 0, 1.0, false, 5 * 0.997},
        {5, 0, 1.0, true, 5 * 0.997 * 0.992}, {5, 0.09, 0.2, false, (5 + 0.018) * 0.997},
        {-1, 0, 1.0, false, -0.997},          {-1, 0, 1.0, true, 0}, // a skid while reversing stops the car
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Speed << " " << c.Thrust << " " << c.Skidding);
        TCar* car = MakeCar(0, 10);
        car->Speed = c.Speed;
        car->Thrust = c.Thrust;
        car->Skidding = c.Skidding;
        car->ApplyThrustAndDrag(c.Factor);
        EXPECT_NEAR(car->Speed, c.Expected, 1e-12);
        EXPECT_FLOAT_EQ(car->Angle, -80);
    }
}

TEST_F(TCars, FollowHeadingStepsAndEndsTheSkid)
{
    TCar* car = MakeCar(0, 0);
    car->Direction = 20;
    // The arguments are a limit for the gap, the step beyond it and the step within it. With the
    // heading at 0, a gap of 20 is over 10 and closes by 3, and a gap of 5 closes by 1.
    car->FollowHeading(10, 3, 1);
    EXPECT_EQ(car->Direction, 17);
    car->Direction = -5;
    car->FollowHeading(10, 3, 1);
    EXPECT_EQ(car->Direction, -4);
    car->Direction = 0.5;
    car->FollowHeading(10, 3, 1);
    EXPECT_EQ(car->Direction, -0.5) << "the step is not clamped";

    // While skidding, the call ends the skid and leaves Direction alone; following resumes with
    // the next call.
    car->Skidding = true;
    car->Direction = 20;
    car->FollowHeading(10, 3, 1);
    EXPECT_EQ(car->Direction, 20);
    EXPECT_FALSE(car->Skidding);

    car->Spinning = true;
    car->Skidding = true;
    car->FollowHeading(10, 3, 1);
    EXPECT_TRUE(car->Skidding) << "skipped entirely while spinning";
}

// A step turns the heading by the current rate, takes 0.06 off its size and cuts the speed to nine
// tenths. The spin ends once the rate is below 1, whichever way it turns, and the rotation centre
// then returns from 0.5 to 0.3.
TEST_F(TCars, ASpinDecaysBySpinDecayAndEndsBelowOne)
{
    for (double start : {14.0, -12.0})
    {
        SCOPED_TRACE(start);
        TCar* car = MakeCar(0, -90);
        car->SpinDecay = 0.06;
        car->Spinning = true;
        car->SpinRate = start;
        car->Speed = 4;
        car->RotationCenterY = 0.5f;
        int steps = 0;
        double expectedHeading = -90;
        // The limit on the steps keeps a spin that does not end from hanging the test.
        while (car->Spinning && steps < 1000)
        {
            // Added before the step, because the step turns by the rate it finds and lowers it
            // afterwards.
            expectedHeading += car->SpinRate;
            car->SpinStep();
            ++steps;
        }
        // From 14 it takes 13 / 0.06 = 216.7, so 217 steps, which leave a rate of 0.98; from -12
        // it takes 184, which leave 0.96 in size.
        const int expectedSteps = static_cast<int>(std::floor((std::fabs(start) - 1) / 0.06)) + 1;
        EXPECT_EQ(steps, expectedSteps);
        EXPECT_NEAR(car->Heading, expectedHeading, 1e-9);
        EXPECT_EQ(car->Direction, car->Heading);
        EXPECT_LT(std::fabs(car->SpinRate), 1);
        EXPECT_GT(std::fabs(car->SpinRate), 0.9);
        EXPECT_NEAR(car->Speed, 4 * std::pow(0.9, steps), 1e-9);
        EXPECT_FLOAT_EQ(car->RotationCenterY, 0.3f);
        car->SpinStep();
        EXPECT_NEAR(car->Heading, expectedHeading, 1e-9) << "no step after the spin";
    }
}

// The fields are set to what spikes do to kind 0: 7.0 and 0.09 halved, 0.85 cut to a third. They
// stay that way for 399 steps, and the step that brings the count to 0 gives all three back.
TEST_F(TCars, ASlowDownEndsAfterItsFramesAndRestoresTheHandling)
{
    TCar* car = MakeCar(0);
    car->Slowed = true;
    car->SlowedFrames = 400;
    car->MaxSpeed = 3.5;
    car->Acceleration = 0.045;
    car->Grip = 0.85 / 3;
    for (int i = 0; i < 399; ++i)
    {
        car->SlowedStep();
    }
    EXPECT_TRUE(car->Slowed);
    EXPECT_EQ(car->SlowedFrames, 1);
    car->SlowedStep();
    EXPECT_FALSE(car->Slowed);
    EXPECT_EQ(car->MaxSpeed, 7.0);
    EXPECT_EQ(car->Acceleration, 0.09);
    EXPECT_DOUBLE_EQ(car->Grip, 0.85);
}

TEST_F(TCars, CornersAndProbesTurnWithTheCar)
{
    TCar* car = MakeCar(0, -90);
    // A fixed size makes the numbers predictable: the rotation point lies at half the width, 20,
    // and at 0.3 of the height, 24. The corners have to be updated afterwards, as they were worked
    // out for the picture's own size.
    car->SetWidth(40);
    car->SetHeight(80);
    car->UpdateCorners();
    const double px = car->X + 20;
    const double py = car->Y + 24;
    // Facing up the screen, the front probe is 40 pixels above the rotation point.
    EXPECT_NEAR(car->FrontProbe->X, px, 1e-3);
    EXPECT_NEAR(car->FrontProbe->Y, py - 40, 1e-3);
    EXPECT_NEAR(car->RearProbe->X, px, 1e-3);
    const TQuadCorners up = car->Corners;

    // Heading and Angle are both changed by hand, keeping Angle at Heading - 90. Half a turn sends
    // each corner to the point opposite the rotation point, hence the minus signs below.
    car->Heading = 90;
    car->Angle = 0;
    car->UpdateCorners();
    EXPECT_NEAR(car->FrontProbe->Y, py + 40, 1e-3);
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(car->Corners[k].X - px, -(up[k].X - px), 1e-4);
        EXPECT_NEAR(car->Corners[k].Y - py, -(up[k].Y - py), 1e-4);
        // Radius is a corner's distance from the rotation point, which no turn may change.
        EXPECT_NEAR(std::hypot(car->Corners[k].X - px, car->Corners[k].Y - py), car->Corners[k].Radius, 1e-4);
    }
    // Unrotated, the rear corners lie above the rotation point and the front ones below it.
    EXPECT_LT(car->Corners[0].Y, py);
    EXPECT_GT(car->Corners[1].Y, py);
    EXPECT_LT(car->Corners[0].X, px);
    EXPECT_GT(car->Corners[3].X, px);

    car->PlaceMarkers();
    EXPECT_FLOAT_EQ(car->HeadingMarker->X, car->X + 20);
    EXPECT_FLOAT_EQ(car->DirectionMarker->Y, car->Y + 35);
    // The marker is turned by the heading itself, 90, while the car's picture stands at 0.
    EXPECT_FLOAT_EQ(car->HeadingMarker->Angle, 90);
}

// A rule to know before relying on contact: two quads that cross like a plus sign do not count,
// since neither has a corner inside the other. Touching at one corner does count, because
// PointInQuad accepts a point on a vertex. The order of the two quads makes no difference.
TEST(QuadTests, OverlapNeedsACornerInsideTheOtherQuad)
{
    struct TCase
    {
        const char* Name;
        TQuadCorners A;
        TQuadCorners B;
        bool Overlap;
    };
    const TQuadCorners tall{{{40, 0}, {40, 100}, {60, 100}, {60, 0}}};
    const TQuadCorners wide{{{0, 40}, {0, 60}, {100, 60}, {100, 40}}};
    const TCase cases[] = {
        {"crossing like a plus sign", tall, wide, false},
        {"one corner inside", Square(0, 0, 10), Square(8, 8, 10), true},
        {"contained", Square(0, 0, 100), Square(40, 40, 10), true},
        {"container second", Square(40, 40, 10), Square(0, 0, 100), true},
        {"apart", Square(0, 0, 10), Square(20, 0, 10), false},
        {"sharing a corner", Square(0, 0, 10), Square(10, 10, 10), true},
        {"a diamond over a square's corner", Square(0, 0, 10),
         TQuadCorners{{{12, 4}, {8, 8}, {12, 12}, {16, 8}}}, true},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(QuadsOverlap(c.A, c.B), c.Overlap);
        EXPECT_EQ(QuadsOverlap(c.B, c.A), c.Overlap);
    }
}

TEST(QuadTests, OverlapAgreesWithTheCornerByCornerTestWhereverTheQuadsStand)
{
    // Quads far apart are answered from their boxes alone; the answer must be the one the corners
    // give, near and far, for turned, reversed and slanted quads, as a run depends on it.
    const auto byCorners = [](const TQuadCorners& a, const TQuadCorners& b)
    {
        for (const TCarCorner& p : b)
            if (PointInQuad(p, a[0], a[1], a[2], a[3]))
                return true;
        for (const TCarCorner& p : a)
            if (PointInQuad(p, b[0], b[1], b[2], b[3]))
                return true;
        return false;
    };
    const auto moved = [](TQuadCorners q, double dx, double dy)
    {
        for (TCarCorner& c : q)
            c.X += dx, c.Y += dy;
        return q;
    };
    const TQuadCorners wall{{{0, 0}, {0, 120}, {30, 120}, {30, 0}}};
    const TQuadCorners slanted{{{0, 0}, {40, 100}, {60, 100}, {20, 0}}};
    const TQuadCorners bike{{{-8.25, -20.5}, {-9.75, 19.5}, {8.5, 20.25}, {9.5, -19.75}}};
    // These corners run across the middle, so the outline crosses itself and the quad is not
    // convex.
    const TQuadCorners crossed{{{0, 0}, {16, 16}, {16, 0}, {0, 16}}};
    int overlaps = 0;
    int checked = 0;
    // Slides each mover across each fixed quad in uneven steps, from about 100 pixels clear on one
    // side to as far on the other, some 140,000 positions in all. That covers both the answers
    // from the boxes and those from the corners.
    for (const TQuadCorners* fixed : {&wall, &slanted})
        for (const TQuadCorners* mover : {&bike, &crossed})
            for (double dx = -140; dx <= 170; dx += 1.37)
                for (double dy = -200; dy <= 260; dy += 2.93)
                {
                    const TQuadCorners other = moved(*mover, dx, dy);
                    const bool expected = byCorners(*fixed, other);
                    overlaps += expected ? 1 : 0;
                    ++checked;
                    if (QuadsOverlap(*fixed, other) != expected || QuadsOverlap(other, *fixed) != expected)
                    {
                        ADD_FAILURE()
                            << "moved by (" << dx << ", " << dy << "): the corners say " << expected;
                        // Stops at the first difference, which would otherwise be followed by a
                        // flood of the same kind.
                        return;
                    }
                }
    // Both answers must have come up, or the agreement would say nothing about one of them.
    EXPECT_GT(overlaps, 0);
    EXPECT_LT(overlaps, checked);
}

// The last point is a vertex, where the angles cannot be formed, and it counts as inside.
TEST(QuadTests, PointInQuad)
{
    const TQuadCorners q = Square(0, 0, 10);
    EXPECT_TRUE(PointInQuad({5, 5}, q[0], q[1], q[2], q[3]));
    EXPECT_TRUE(PointInQuad({0.5, 9.5}, q[0], q[1], q[2], q[3]));
    EXPECT_FALSE(PointInQuad({10.5, 5}, q[0], q[1], q[2], q[3]));
    EXPECT_FALSE(PointInQuad({-3, -3}, q[0], q[1], q[2], q[3]));
    EXPECT_TRUE(PointInQuad({10, 10}, q[0], q[1], q[2], q[3]));
}

TEST(QuadTests, PointInQuadAgreesWithTheAngleSumEverywhere)
{
    // The definition: on a vertex, or the four angles the edges subtend add up to 355 degrees or
    // more (so a point a hair outside an edge counts too). The quick answers for points away from
    // the quad must never differ from it, for any shape or corner order.
    const auto bySum = [](const TCarCorner& p, const TQuadCorners& q)
    {
        double sum = 0;
        for (size_t i = 0; i < 4; ++i)
        {
            const TCarCorner& a = q[i];
            const TCarCorner& b = q[(i + 1) % 4];
            // This has to come before the division: on a vertex one of the lengths is 0 and the
            // quotient would not be a number.
            if ((p.X == a.X && p.Y == a.Y) || (p.X == b.X && p.Y == b.Y))
                return true;
            const double ax = a.X - p.X, ay = a.Y - p.Y, bx = b.X - p.X, by = b.Y - p.Y;
            const double dot = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
            // Rounding can push the quotient just past 1 or -1, for which acos has no result, so
            // it is clamped first. From the middle of a square the four angles are 90 degrees each
            // and add up to 360.
            sum += std::acos(std::clamp(dot, -1.0, 1.0)) * 180.0 / 3.141592653589793;
        }
        return sum >= 355.0;
    };
    // Builds a rectangle about a centre and turns it. Reversed fills in the same corners from last
    // to first, which gives the same area with the opposite sense of rotation.
    const auto turned = [](double cx, double cy, double w, double h, double degrees, bool reversed)
    {
        const double c = std::cos(degrees * 3.141592653589793 / 180),
                     s = std::sin(degrees * 3.141592653589793 / 180);
        TQuadCorners q;
        const double xs[] = {-w / 2, -w / 2, w / 2, w / 2};
        const double ys[] = {-h / 2, h / 2, h / 2, -h / 2};
        for (size_t i = 0; i < 4; ++i)
        {
            const size_t k = reversed ? 3 - i : i;
            q[i] = {cx + xs[k] * c - ys[k] * s, cy + xs[k] * s + ys[k] * c};
        }
        return q;
    };
    struct TCase
    {
        const char* Name;
        TQuadCorners Quad;
    };
    const TCase cases[] = {
        {"a car turned 17 degrees", turned(0, 0, 50, 90, 17, false)},
        {"the same, corners the other way round", turned(0, 0, 50, 90, 17, true)},
        {"a probe square", Square(-2, -2, 4)},
        {"a road band", TQuadCorners{{{-20, -60}, {100, -60}, {60, 0}, {-60, 0}}}},
        {"corners out of order", TQuadCorners{{{0, 0}, {30, 30}, {30, 0}, {0, 30}}}},
        {"a sliver", TQuadCorners{{{0, 0}, {80, 1}, {80, 2}, {0, 1}}}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        double left = c.Quad[0].X, right = left, top = c.Quad[0].Y, bottom = top;
        for (const TCarCorner& v : c.Quad)
        {
            left = std::min(left, v.X), right = std::max(right, v.X);
            top = std::min(top, v.Y), bottom = std::max(bottom, v.Y);
        }
        // The grid reaches beyond the box on all sides by its longer edge, so that points well
        // clear of the quad are tested as well as those near it.
        const double reach = std::max(right - left, bottom - top);
        std::vector<TCarCorner> points;
        for (double x = left - reach; x <= right + reach; x += reach / 97)
            for (double y = top - reach; y <= bottom + reach; y += reach / 89)
                points.push_back({x, y});
        // Hairs away from every edge, on both sides, where the sum is close to 355.
        for (size_t i = 0; i < 4; ++i)
        {
            const TCarCorner& a = c.Quad[i];
            const TCarCorner& b = c.Quad[(i + 1) % 4];
            const double length = std::hypot(b.X - a.X, b.Y - a.Y);
            // A vector of length 1 at right angles to the edge, so off below is a distance in
            // pixels, from a millionth up to 2.
            const double nx = (b.Y - a.Y) / length, ny = (a.X - b.X) / length;
            for (double t : {0.01, 0.3, 0.5, 0.9})
                for (double off : {-2.0, -0.2, -0.01, 1e-6, 0.01, 0.2, 2.0})
                    points.push_back({a.X + t * (b.X - a.X) + off * nx, a.Y + t * (b.Y - a.Y) + off * ny});
        }
        int differences = 0;
        int inside = 0;
        for (const TCarCorner& p : points)
        {
            const bool expected = bySum(p, c.Quad);
            inside += expected ? 1 : 0;
            // Reports the first three differences in full and counts the rest, so that a broken
            // shape gives a readable failure.
            if (PointInQuad(p, c.Quad[0], c.Quad[1], c.Quad[2], c.Quad[3]) != expected && ++differences <= 3)
                ADD_FAILURE() << "at (" << p.X << ", " << p.Y << ") the sum says " << expected;
        }
        EXPECT_EQ(differences, 0);
        EXPECT_GT(inside, 0) << "the grid reaches into the quad";
    }
}
