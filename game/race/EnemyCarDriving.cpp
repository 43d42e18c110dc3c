#include "game/race/EnemyCar.h"

#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/EnemyLines.h"
#include "game/race/RaceState.h"

#include <cmath>
#include <cstddef>

// The opponent's driver: where it looks, which lane its behaviour picks, how it steers and
// throttles towards its target, and how it gives way to what it sees or touches.

namespace
{
// The look-ahead box around sensor 2.
constexpr double kLookAhead = 40;
// A car moves on to the next route point once it is this close to it vertically.
constexpr double kReachRoutePoint = 200;

// What Drive does with the pedals and the handlebar in a frame: one command each.
enum class TPedal
{
    Coast,
    Accelerate,
    Brake,
};

enum class TSteering
{
    Straight,
    Left,
    Right,
};

double Round(double value)
{
    return std::nearbyint(value);
}

// Integer remainder that keeps the sign of the dividend.
int32_t Mod360(double value)
{
    return static_cast<int32_t>(Round(value)) % 360;
}

TCarCorner QuadCentre(const TQuadCorners& quad)
{
    TCarCorner c;
    for (const TCarCorner& corner : quad)
    {
        c.X += corner.X / 4;
        c.Y += corner.Y / 4;
    }
    return c;
}

bool SamePair(int32_t a, int32_t b)
{
    return (a < 2) == (b < 2);
}

TPlayer& Bike()
{
    return *Race.Player;
}

const TRoutePoint& RoutePoint(int32_t index)
{
    return Route.RoutePoints[static_cast<size_t>(index)];
}

double LaneOffset(int32_t lane, int32_t pieceKind)
{
    return RaceTables.LaneTable[static_cast<size_t>(lane)][static_cast<size_t>(pieceKind)];
}
} // namespace

int32_t SwapWithinPair(int32_t lane)
{
    return lane ^ 1;
}

int32_t OtherPair(int32_t lane)
{
    return (lane + 2) % 4;
}

void TEnemyCar::InitSensors()
{
    const double h = Height;
    const double q = 1 - static_cast<double>(RotationCenterY);
    Sensors[0] = {0, 0, q * h + 40, 75, 0};
    Sensors[1] = {0, 0, q * h + 40, 105, 1};
    Sensors[2] = {0, 0, q * h + 70, 90, 1};
    Sensors[3] = {0, 0, q * h + 70, 90, 1};
    Sensors[4] = {0, 0, q * h, 0, 1};
}

void TEnemyCar::UpdateSensors()
{
    for (TSensor& sensor : Sensors)
    {
        const double t = Angle + sensor.Angle;
        sensor.X = X + 0.5 * Width + sensor.Distance * CosDeg(t);
        sensor.Y = Y + RotationCenterY * static_cast<double>(Height) + sensor.Distance * SinDeg(t);
    }
}

int32_t TEnemyCar::TargetPieceKind() const
{
    return RoutePoint(TargetRoutePoint).PieceKind;
}

double TEnemyCar::LaneX(int32_t lane) const
{
    return RoutePoint(TargetRoutePoint).X + LaneOffset(lane, TargetPieceKind());
}

int32_t TEnemyCar::BikeLane()
{
    const TPlayer& bike = Bike();
    const double mx = QuadCentre(bike.Corners).X;
    const TRoutePoint& next = RoutePoint(bike.NextRoutePoint);
    int32_t best = 0;
    double bestDistance = 0;
    for (int32_t k = 0; k < 4; ++k)
    {
        const double distance = std::fabs(next.X + LaneOffset(k, next.PieceKind) - mx);
        if (k == 0 || distance < bestDistance)
        {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

void TEnemyCar::RunBehaviour()
{
    SteerCommand = kSteerNone;
    const int32_t pk = TargetPieceKind();
    const TCarCorner bikeCentre = QuadCentre(Bike().Corners);
    const int32_t bikeLane = BikeLane();
    switch (Behaviour)
    {
    case bhLaneChanger:
        if (LaneChangeCounter == LaneChangeInterval)
        {
            // On the widest road a jump to the other pair would cross the central barrier.
            Lane = pk == 2 ? SwapWithinPair(Lane) : Random(4);
            LaneChangeCounter = 0;
        }
        LaneChangeCounter += 1;
        break;
    case bhDodger:
        if (pk >= 1 && bikeLane == Lane)
        {
            Lane = SwapWithinPair(Lane);
        }
        if (pk <= 0 && SamePair(bikeLane, Lane))
        {
            Lane = OtherPair(Lane);
        }
        break;
    case bhBlocker:
        if (pk != 2 || bikeLane == SwapWithinPair(Lane))
        {
            Lane = bikeLane;
        }
        break;
    case bhWeaver:
        SameLane = bikeLane == Lane;
        if (SameLane)
        {
            if (std::fabs(X - LaneX(Lane)) < 30)
            {
                if (WobbleCounter >= 1 && WobbleCounter <= 20)
                {
                    SteerCommand = kSteerLeft;
                }
                else if (WobbleCounter >= 21 && WobbleCounter <= 59)
                {
                    SteerCommand = kSteerRight;
                }
                else if (WobbleCounter == 60)
                {
                    WobbleCounter = 0;
                }
                WobbleCounter += 1;
            }
        }
        else
        {
            WobbleCounter = 1;
        }
        break;
    case bhSideSwiper:
        if (bikeCentre.Y > Y && bikeCentre.Y < Y + Height && std::fabs(X - LaneX(Lane)) < 50 &&
            std::fabs(X - bikeCentre.X) < 200)
        {
            if (X > bikeCentre.X)
            {
                SteerCommand = kSteerLeft;
            }
            else if (X < bikeCentre.X)
            {
                SteerCommand = kSteerRight;
            }
        }
        break;
    default:
        // The cruiser keeps its lane.
        break;
    }
}

void TEnemyCar::Drive()
{
    TPedal pedal = TPedal::Coast;
    TSteering steering = TSteering::Straight;

    // 1. The hidden target marker sits on the car.
    TargetMarker->SetX(static_cast<float>(X + Width / 2.0));
    TargetMarker->SetY(static_cast<float>(Y + Height / 2.0 - 5));
    // 2. The target in its lane at the target route point, and the way from it to the car.
    const double tx = LaneX(Lane);
    const double ty = RoutePoint(TargetRoutePoint).Y;
    const double qx = X + Width / 2.0;
    const double qy = Y + Height / 2.0;
    const double length = std::hypot(qx - tx, qy - ty);
    const double nx = length == 0 ? 1 : (qx - tx) / length;
    const double ny = length == 0 ? 1 : (qy - ty) / length;
    // 3. Steer towards the target; one within a pixel of the car's centre lines gives no steering.
    const double rtx = Round(tx);
    const double rty = Round(ty);
    const bool inBand = rtx == Round(qx) || rtx == Round(qx + 1) || rtx == Round(qx - 1) ||
                        rty == Round(qy + 1) || rty == Round(qy - 1) || rty == Round(qy);
    if (!inBand)
    {
        double h = Mod360(Heading);
        if (h < 0)
        {
            h = Heading + 360;
        }
        const double k = nx * SinDeg(h) - CosDeg(h) * ny;
        if (k > 0.01)
        {
            steering = TSteering::Right;
        }
        else if (k < -0.01)
        {
            steering = TSteering::Left;
        }
    }
    // 4. Near the target route point, on to the next one, wrapping at the end of the route.
    if (std::fabs(ty - qy) < kReachRoutePoint)
    {
        TargetRoutePoint = TargetRoutePoint >= Route.RoutePointCount ? 1 : TargetRoutePoint + 1;
    }
    // 5. The target marker points from the car to the target.
    if (tx > qx)
    {
        TargetMarker->Angle = nx == 0 ? 0.0f : static_cast<float>(ArcTanDeg(ny / nx));
    }
    else if (tx < qx)
    {
        if (nx != 0)
        {
            const double a = ArcTanDeg(ny / nx);
            TargetMarker->Angle = static_cast<float>(ty >= qy ? a + 180 : a - 180);
        }
    }
    else
    {
        TargetMarker->Angle = 90;
    }
    // 6. Throttle by how far the target lies off the heading of the previous frame.
    const int32_t hm = Mod360(HeadingMarker->Angle);
    const int32_t tm = Mod360(TargetMarker->Angle);
    const int32_t d1 = std::abs(tm - hm);
    const int32_t d2 = std::abs(tm + 360 - hm);
    const int32_t d3 = std::abs(tm - 360 - hm);
    if (d1 > 90 && d2 > 90 && d3 > 90)
    {
        // The target is behind.
        pedal = Speed > 2 ? TPedal::Brake : TPedal::Accelerate;
    }
    else if (d1 > 10 && d2 > 10 && d3 > 10 && Speed > 6 - 2 * CosDeg(d1))
    {
        pedal = TPedal::Brake;
    }
    else
    {
        pedal = TPedal::Accelerate;
    }
    // 7. Only inside the road band does the car dodge what is ahead; left wins over right.
    const TRoutePoint& target = RoutePoint(TargetRoutePoint);
    const int32_t pk = target.PieceKind;
    if (target.X + LaneOffset(5, pk) < qx && qx < target.X + LaneOffset(4, pk))
    {
        if (AvoidRight)
        {
            steering = TSteering::Right;
        }
        if (AvoidLeft)
        {
            steering = TSteering::Left;
        }
    }
    // 8. Station on the formation line: catch up below it, wait above it, on it take its speed.
    const double line = Race.EnemyLines->Lines[static_cast<size_t>(Line)];
    if (line + 20 < Y)
    {
        pedal = TPedal::Accelerate;
    }
    else if (line - 20 > Y)
    {
        if (Speed > 2)
        {
            pedal = TPedal::Brake;
        }
    }
    else
    {
        pedal = TPedal::Coast;
        if (Active)
        {
            Speed = Race.EnemyLines->LineSpeed;
        }
    }
    // 9. The look-ahead is used once.
    AvoidRight = false;
    AvoidLeft = false;
    // 10. On the screen the behaviour's steering overrides the rest.
    if (Y > 0 && Y < 800)
    {
        if (SteerCommand == kSteerRight)
        {
            steering = TSteering::Right;
        }
        else if (SteerCommand == kSteerLeft)
        {
            steering = TSteering::Left;
        }
    }
    // 11. A wreck rolls to a stop.
    if (!Active)
    {
        steering = TSteering::Straight;
        pedal = TPedal::Coast;
        if (Speed > 0.1)
        {
            pedal = TPedal::Brake;
        }
        else if (Speed < -0.1)
        {
            pedal = TPedal::Accelerate;
        }
        else
        {
            Speed = 0;
        }
    }
    // 12. The commands act on the car.
    if (pedal == TPedal::Accelerate)
    {
        Accelerate();
    }
    else if (pedal == TPedal::Brake)
    {
        Brake();
    }
    if (steering == TSteering::Left)
    {
        SteerLeft();
    }
    else if (steering == TSteering::Right)
    {
        SteerRight();
    }
}

void TEnemyCar::CheckAvoidance()
{
    const TSensor& eye = Sensors[2];
    const TQuadCorners box{{{eye.X - kLookAhead, eye.Y - kLookAhead, 0, 0},
                            {eye.X - kLookAhead, eye.Y + kLookAhead, 1, 0},
                            {eye.X + kLookAhead, eye.Y + kLookAhead, 2, 0},
                            {eye.X + kLookAhead, eye.Y - kLookAhead, 3, 0}}};
    if (Race.OpponentCount != 1)
    {
        for (size_t i = 0; i < kOpponentSlots; ++i)
        {
            if (static_cast<int32_t>(i) != Slot && Race.OpponentAlive[i] != 0 &&
                QuadsOverlap(Race.Opponents[i]->Corners, box))
            {
                SideStep(Race.Opponents[i]->Corners);
            }
        }
    }
    if (QuadsOverlap(Bike().Corners, box))
    {
        SideStep(Bike().Corners);
    }
}

void TEnemyCar::SideStep(const TQuadCorners& other)
{
    const TCarCorner s = QuadCentre(Corners);
    const TCarCorner o = QuadCentre(other);
    const double length = std::hypot(o.X - s.X, o.Y - s.Y);
    const double dx = length == 0 ? 1 : (o.X - s.X) / length;
    const double dy = length == 0 ? 1 : (o.Y - s.Y) / length;
    const double k = CosDeg(Direction) * dy - SinDeg(Direction) * dx;
    if (k > 0)
    {
        // The other one lies to the right of the travel direction.
        AvoidLeft = true;
        AvoidRight = false;
    }
    else if (k < 0)
    {
        AvoidRight = true;
        AvoidLeft = false;
    }
}

void TEnemyCar::CheckContacts()
{
    // A lone opponent has nobody to touch but the bike.
    if (Race.OpponentCount != 1)
    {
        for (size_t i = 0; i < kOpponentSlots; ++i)
        {
            Contacts[i] = 0;
            if (static_cast<int32_t>(i) != Slot && Race.OpponentAlive[i] != 0 &&
                QuadsOverlap(Corners, Race.Opponents[i]->Corners))
            {
                Contacts[i] = 1;
            }
        }
        for (size_t i = 0; i < kOpponentSlots; ++i)
        {
            if (Contacts[i] != 0)
            {
                Bump(*Race.Opponents[i]);
            }
        }
    }
    PlayerContact = QuadsOverlap(Corners, Bike().Corners);
    if (PlayerContact && !Bike().Invulnerable)
    {
        Bump(Bike());
    }
}

void TEnemyCar::Bump(const TCar& other)
{
    const TBump bump = MeasureBump(other);
    const double ux = Speed == 0 ? 0 : bump.Vx / Speed;
    const double uy = Speed == 0 ? 0 : bump.Vy / Speed;

    SetX(static_cast<float>(X + bump.PushX(ux)));
    SetY(static_cast<float>(Y + bump.PushY(uy)));

    TurnFromBump(bump.Cross());
}
