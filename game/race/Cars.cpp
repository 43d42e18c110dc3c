#include "game/race/Cars.h"

#include "game/race/Effects.h"
#include "game/race/RaceState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

double DegToRad(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double CosDeg(double degrees)
{
    return std::cos(DegToRad(degrees));
}

double SinDeg(double degrees)
{
    return std::sin(DegToRad(degrees));
}

// Has no quadrant information; the callers in this file pass ratios of lengths, so they get 0 to
// 90 degrees.
double ArcTanDeg(double value)
{
    return std::atan(value) * 180.0 / std::numbers::pi;
}

namespace
{
struct TCarLook
{
    const char* Image;
    int32_t Health;
};

// By Kind + 1: the bike, "car1".."car5", the truck, the police car.
constexpr std::array<TCarLook, 8> kCarLooks{{
    {"biker1", 100},
    {"car1", 10},
    {"car2", 10},
    {"car3", 20},
    {"car4", 25},
    {"car5", 30},
    {"trucks", 20},
    {"policecar", 25},
}};

// The middle of the lean patterns 0 to 6 that the steering methods step through.
constexpr int32_t kBikeUprightPattern = 3;

// The angle between the rays from p to a and from p to b, in degrees.
double AngleAt(const TCarCorner& p, const TCarCorner& a, const TCarCorner& b)
{
    const double ax = a.X - p.X;
    const double ay = a.Y - p.Y;
    const double bx = b.X - p.X;
    const double by = b.Y - p.Y;
    const double la = std::hypot(ax, ay);
    const double lb = std::hypot(bx, by);
    // Rounding can push the quotient just past 1 or -1, where acos gives NaN. Neither ray may have
    // zero length, which is why InQuad deals with vertices first.
    const double dot = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
    return std::acos(dot) * 180.0 / std::numbers::pi;
}

// Exact equality is enough, since only a ray of length zero has to be kept away from AngleAt.
bool OnVertex(const TCarCorner& p, const TCarCorner& v)
{
    return p.X == v.X && p.Y == v.Y;
}

using TQuadRefs = std::array<const TCarCorner*, 4>;

// How wide a cone around an axis may hold every vertex, seen from a point, for the quad test to be
// sure the point is outside: |across| < slope x along. With slope 0.9 any two vertices are less
// than 84 degrees apart, so the four angles add up to less than 336, whatever the quad. Round a
// convex quad given in order, the angles seen from a point outside add up to twice the largest
// one; slope 40 keeps that below 177.2 degrees, and the sum below 355.
constexpr double kAnyQuadSlope = 0.9;
constexpr double kConvexQuadSlope = 40;

// The axis (dx, dy) must have length 1. For p at the origin, axis (1, 0) and slope 0.9, a vertex
// at (10, 5) passes because 5 < 9, and one at (10, 9.5) fails. A NaN fails too and leaves the
// decision to the angle test.
bool AllInCone(const TCarCorner& p, const TQuadRefs& quad, double dx, double dy, double slope)
{
    for (const TCarCorner* v : quad)
    {
        const double along = (v->X - p.X) * dx + (v->Y - p.Y) * dy;
        const double across = std::fabs((v->X - p.X) * dy - (v->Y - p.Y) * dx);
        if (!(along > 0 && across < slope * along))
        {
            return false;
        }
    }
    return true;
}

// The cone the quad allows: the wide one when its corners turn the same way all round.
double ConeSlope(const TQuadRefs& quad)
{
    int positive = 0;
    int negative = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        const TCarCorner& a = *quad[i];
        const TCarCorner& b = *quad[(i + 1) % 4];
        const TCarCorner& c = *quad[(i + 2) % 4];
        // The cross product of two successive edges; its sign tells which way the corner turns. A
        // straight or doubled corner gives 0, counts for neither side and so leads to the narrow
        // cone.
        const double turn = (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
        positive += turn > 0 ? 1 : 0;
        negative += turn < 0 ? 1 : 0;
    }
    return positive == 4 || negative == 4 ? kConvexQuadSlope : kAnyQuadSlope;
}

// The angle test, skipped for a point clearly away from the quad, as most corners tested against
// most cars are: the answer is the same, without the arccosines.
bool InQuad(const TCarCorner& p, const TQuadRefs& quad, double slope)
{
    // Angles at a vertex are undefined; a corner that touches another quad's corner touches it.
    for (const TCarCorner* v : quad)
    {
        if (OnVertex(p, *v))
        {
            return true;
        }
    }
    if (AllInCone(p, quad, 1, 0, slope) || AllInCone(p, quad, -1, 0, slope) ||
        AllInCone(p, quad, 0, 1, slope) || AllInCone(p, quad, 0, -1, slope))
    {
        return false;
    }
    const TCarCorner& v1 = *quad[0];
    const TCarCorner& v2 = *quad[1];
    const TCarCorner& v3 = *quad[2];
    const TCarCorner& v4 = *quad[3];
    // From the centre of a square this is 4 x 90 = 360. The limit of 355 absorbs rounding and also
    // counts a point just off an edge as touching.
    const double sum = AngleAt(p, v1, v2) + AngleAt(p, v2, v3) + AngleAt(p, v3, v4) + AngleAt(p, v4, v1);
    return sum >= 355.0;
}

// Holds pointers into the quad, which must outlive the result.
TQuadRefs Refs(const TQuadCorners& quad)
{
    return {&quad[0], &quad[1], &quad[2], &quad[3]};
}

// Doesn't stop at zero: a value smaller than the step crosses it, and 0 itself moves up by a step.
// The caller needs its own stopping test.
double TowardsZero(double value, double step)
{
    return value > 0 ? value - step : value + step;
}

double Towards(double value, double target, double step)
{
    if (value > target)
    {
        return value - step;
    }
    if (value < target)
    {
        return value + step;
    }
    return value;
}
} // namespace

bool PointInQuad(const TCarCorner& p, const TCarCorner& v1, const TCarCorner& v2, const TCarCorner& v3,
                 const TCarCorner& v4)
{
    const TQuadRefs quad{&v1, &v2, &v3, &v4};
    return InQuad(p, quad, ConeSlope(quad));
}

namespace
{
struct TCornerBox
{
    double MinX, MinY, MaxX, MaxY;
};

TCornerBox BoxOf(const TQuadCorners& quad)
{
    TCornerBox box{quad[0].X, quad[0].Y, quad[0].X, quad[0].Y};
    for (const TCarCorner& c : quad)
    {
        box.MinX = std::min(box.MinX, c.X);
        box.MinY = std::min(box.MinY, c.Y);
        box.MaxX = std::max(box.MaxX, c.X);
        box.MaxY = std::max(box.MaxY, c.Y);
    }
    return box;
}

// Whether the quads lie so far apart along an axis that the cone test of InQuad, along that axis,
// answers "outside" for every corner of either in the other: the gap between their boxes beyond
// the narrowest cone's slope times what the two span across it. Rounding is monotonic, so what
// holds for the boxes' edges holds for each corner's own differences, and the answer is exactly
// the one the corner-by-corner test gives (most pairs a step tests are walls far from the bike).
bool FarApart(const TCornerBox& a, const TCornerBox& b)
{
    const double acrossX = std::max(a.MaxY, b.MaxY) - std::min(a.MinY, b.MinY);
    const double acrossY = std::max(a.MaxX, b.MaxX) - std::min(a.MinX, b.MinX);
    const auto clear = [](double gap, double across) { return gap > 0 && across < kAnyQuadSlope * gap; };
    return clear(a.MinX - b.MaxX, acrossX) || clear(b.MinX - a.MaxX, acrossX) ||
           clear(a.MinY - b.MaxY, acrossY) || clear(b.MinY - a.MaxY, acrossY);
}
} // namespace

bool QuadsOverlap(const TQuadCorners& a, const TQuadCorners& b)
{
    if (FarApart(BoxOf(a), BoxOf(b)))
    {
        return false;
    }
    const TQuadRefs quadA = Refs(a);
    const TQuadRefs quadB = Refs(b);
    const double slopeA = ConeSlope(quadA);
    for (const TCarCorner& corner : b)
    {
        if (InQuad(corner, quadA, slopeA))
        {
            return true;
        }
    }
    const double slopeB = ConeSlope(quadB);
    for (const TCarCorner& corner : a)
    {
        if (InQuad(corner, quadB, slopeB))
        {
            return true;
        }
    }
    return false;
}

TGroundPoint::TGroundPoint(TTavixSprite* engine, double centerX, double centerY, double probeAngle)
    : TSprite(engine), ProbeAngle(probeAngle)
{
    SetRaceImage(*this, "groundpoint");
    SetPatternIndex(0);
    SetName("groundpoint");
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(52);
    Visible = false;
    SetX(static_cast<float>(centerX - Width / 2.0));
    SetY(static_cast<float>(centerY - Height / 2.0));
}

// Does nothing because the owning car places its probes in UpdateCorners.
void TGroundPoint::DoMove(float) {}

TArrow::TArrow(TTavixSprite* engine, double x, double y, int32_t patternIndex) : TSprite(engine)
{
    SetRaceImage(*this, "arrows");
    SetName("arrow");
    SetPatternIndex(patternIndex);
    RotationCenterX = 0;
    RotationCenterY = 0.5f;
    SetZ(510);
    Visible = false;
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
}

TCar::TCar(TTavixSprite* engine, double centerX, double centerY, int32_t kind, const std::string& name,
           double angle, int32_t patternIndex)
    : TSprite(engine)
{
    Kind = kind;
    Health = 100;
    SetPatternIndex(patternIndex);

    // Kind runs from -1 to 6; at() throws for anything else.
    const TCarLook& look = kCarLooks.at(static_cast<size_t>(Kind + 1));
    SetRaceImage(*this, look.Image);
    Health = look.Health;
    if (Kind == -1)
    {
        // The bike ignores the patternIndex argument and starts upright.
        SetPatternIndex(kBikeUprightPattern);
    }

    InitialHealth = Health;

    const double w = Width;
    const double h = Height;
    // With w = 40 and h = 100 the root is about 36.1, so the radius is about 19; d below is then
    // about 24.8 degrees.
    SkidMarkRadius = std::sqrt(std::pow(0.3 * h, 2) + std::pow(0.5 * w, 2)) * 2 / 3 - 5;
    const double d = ArcTanDeg(0.185 * h / w);
    SkidMarkAngleLeft = 360 - d;
    SkidMarkAngleRight = 180 + d;

    SetName(name);
    SkidMarkCounter = 0;

    SetX(static_cast<float>(centerX - w / 2));
    SetY(static_cast<float>(centerY - h / 2));

    SpinRate = 0;
    SpinDecay = 1.0;
    RotationCenterX = 0.5f;
    RotationCenterY = 0.3f;

    // Valid only for an unrotated picture. UpdateCorners later rebuilds the positions from Radius
    // and CornerAngles, so the order here, in the radii and in the angles must agree.
    Corners[0] = {X + 2.0, Y + 2.0, 0, 0};
    Corners[1] = {X + 2.0, Y + h - 2, 1, 0};
    Corners[2] = {X + w - 2, Y + h - 2, 2, 0};
    Corners[3] = {X + w - 2, Y + 2.0, 3, 0};
    // The pivot lies 30 percent down the picture, so the rear corners are nearer to it than the
    // front ones. For 40 by 100 the radii are about 31.9 and 69.1.
    const double rearRadius = std::sqrt(std::pow(w / 2 - 3, 2) + std::pow(0.3 * h - 3, 2));
    const double frontRadius = std::sqrt(std::pow(w / 2 - 3, 2) + std::pow(0.7 * h - 3, 2));
    Corners[0].Radius = rearRadius;
    Corners[3].Radius = rearRadius;
    Corners[1].Radius = frontRadius;
    Corners[2].Radius = frontRadius;
    const double a = ArcTanDeg(0.5 * w / (0.3 * h));
    const double b = ArcTanDeg(0.5 * w / (0.7 * h));
    // Measured from the pivot with Y growing downwards. For 40 by 100, a is about 33.7 and b about
    // 15.9, which gives 236.3, 105.9, 74.1 and 303.7.
    CornerAngles = {270 - a, 90 + b, 90 - b, 270 + a};

    SetZ(50);
    LoadCarType();
    Skidding = false;

    HeadingMarker = new TArrow(engine, X + w / 2 - 35, Y + h / 2 - 5, 0);
    DirectionMarker = new TArrow(engine, X + w / 2 - 35, Y + h / 2 - 5, 1);

    // The second bound keeps a race with more opponents than slots from writing past the array.
    for (int32_t i = 0; i < Race.OpponentCount && i < static_cast<int32_t>(Contacts.size()); ++i)
    {
        Contacts[static_cast<size_t>(i)] = 0;
    }

    Heading = angle;
    Direction = angle;
    // The unrotated picture faces down the screen, so a Heading of 90 needs an Angle of 0.
    Angle = static_cast<float>(angle - 90);

    FrontProbe = new TGroundPoint(engine, centerX, centerY - 10, 90);
    RearProbe = new TGroundPoint(engine, centerX, centerY + 10, -90);

    CanFinish = true;
}

// Overwrites the values that spikes reduce. If it is called while Slowed is set, SlowedStep will
// later multiply the fresh values.
void TCar::LoadCarType()
{
    const TCarType& type = CarTypes.at(static_cast<size_t>(Kind + 1));
    MaxSpeed = type.MaxSpeed;
    Acceleration = type.Acceleration;
    TurnRate = type.TurnRate;
    Grip = type.Grip;
    SkidTurnFactor = 0.5;
    HandbrakeDecel = 0.011;
    BrakeDecel = 0.03;
    Thrust = 0;
    Drag = 0.003;
    SkidDrag = 0.008;
    MaxReverseSpeed = -2.0;
}

// Sets Thrust only. Speed may pass MaxSpeed by one frame's thrust, or when MaxSpeed is halved, and
// is cut back on the next call.
void TCar::Accelerate()
{
    if (Speed < MaxSpeed)
    {
        Thrust = Acceleration;
    }
    if (Speed > MaxSpeed)
    {
        Speed = MaxSpeed;
    }
}

// Also serves as reverse: Thrust stays negative through a standstill until MaxReverseSpeed is
// reached.
void TCar::Brake()
{
    if (Speed > MaxReverseSpeed)
    {
        Thrust = -BrakeDecel;
    }
    if (Speed < MaxReverseSpeed)
    {
        Speed = MaxReverseSpeed;
    }
}

// Steering left and right are not mirror images: left needs a forward speed above 0.2, right
// works at any speed above 0 and turns the other way at a standstill. The game relies on it.
void TCar::SteerLeft()
{
    if (Kind == -1)
    {
        if (PatternIndex < 6)
        {
            // The counter goes back to 0 and then to 1, so holding the steering changes the lean
            // every sixth call. Left and right share the counter.
            if (LeanCounter % 6 == 0)
            {
                SetPatternIndex(PatternIndex + 1);
                LeanCounter = 0;
            }
            LeanCounter += 1;
        }
    }
    if (Speed < 0)
    {
        Heading += TurnRate;
        const double e = Direction - Heading;
        if (e > 70)
        {
            Direction += TurnRate;
        }
        else if (e > 25)
        {
            Direction += TurnRate * SkidTurnFactor;
            Skidding = true;
        }
    }
    else if (Speed <= 0.2)
    {
        return;
    }
    else
    {
        Heading -= TurnRate;
        // Up to 25 degrees of slip, Direction is left to FollowHeading. Between 25 and 70 it turns
        // at half rate and the car skids: with TurnRate 2, Heading 60 and Direction 90, Heading
        // becomes 58, the slip 32 and Direction 89.
        const double e = Direction - Heading;
        if (e > 70)
        {
            Direction -= TurnRate;
        }
        else if (e > 25)
        {
            Direction -= TurnRate * SkidTurnFactor;
            Skidding = true;
        }
    }
}

void TCar::SteerRight()
{
    if (Kind == -1)
    {
        if (PatternIndex > 0)
        {
            if (LeanCounter % 6 == 0)
            {
                SetPatternIndex(PatternIndex - 1);
                LeanCounter = 0;
            }
            LeanCounter += 1;
        }
    }
    if (Speed > 0)
    {
        Heading += TurnRate;
        // The slip is taken the other way round, since Heading now runs ahead by growing. Above 70
        // Direction turns at the full rate, so steering can't widen the gap further, and no skid
        // is set.
        const double e = Heading - Direction;
        if (e > 70)
        {
            Direction += TurnRate;
        }
        else if (e > 25)
        {
            Direction += TurnRate * SkidTurnFactor;
            Skidding = true;
        }
    }
    else
    {
        Heading -= TurnRate;
        const double e = Heading - Direction;
        if (e > 70)
        {
            Direction -= TurnRate;
        }
        else if (e > 25)
        {
            Direction -= TurnRate * SkidTurnFactor;
            Skidding = true;
        }
    }
}

void TCar::ApplyThrustAndDrag(double thrustFactor)
{
    Speed += Thrust * thrustFactor;
    if (Speed > 0)
    {
        // Drag sets a natural top speed of about 332 times the thrust: 0.02 at factor 1 levels off
        // near 6.6 unless MaxSpeed is lower.
        Speed -= Speed * Drag;
        if (Skidding)
        {
            Speed -= Speed * SkidDrag;
        }
    }
    if (Speed < 0)
    {
        Speed -= Speed * Drag;
        // A skid while reversing stops the car.
        if (Skidding)
        {
            Speed = 0;
        }
    }
    // TurnFromBump and SpinStep change Heading without touching Angle; their turn reaches the
    // picture through this line.
    Angle = static_cast<float>(Heading - 90);
}

// The angles are compared as plain numbers with no wrap at 360, so code that sets one must keep
// the other within the same turn. While the car spins, Skidding isn't cleared either.
void TCar::FollowHeading(double threshold, double bigStep, double smallStep)
{
    if (Spinning)
    {
        return;
    }
    if (!Skidding)
    {
        // Not clamped: the direction may overshoot and settle by alternating.
        const double step = std::fabs(Direction - Heading) > threshold ? bigStep : smallStep;
        Direction = Towards(Direction, Heading, step);
    }
    // A skid lasts only for the frame in which a steering command or the handbrake set it.
    Skidding = false;
}

TCar::TBump TCar::MeasureBump(const TCar& other) const
{
    TBump bump;
    bump.Vx = Speed * CosDeg(Direction);
    bump.Vy = Speed * SinDeg(Direction);
    bump.OtherVx = other.Speed * CosDeg(other.Direction);
    bump.OtherVy = other.Speed * SinDeg(other.Direction);
    const double dx = (X + Width / 2.0) - (other.X + other.Width / 2.0);
    const double dy = (Y + Height / 2.0) - (other.Y + other.Height / 2.0);
    const double distance = std::hypot(dx, dy);
    bump.Nx = distance == 0 ? 1 : dx / distance;
    bump.Ny = distance == 0 ? 1 : dy / distance;
    return bump;
}

double TCar::TBump::PushX(double ux) const
{
    return (std::fabs(ux / 2) + 0.5) * 3 * Nx;
}

double TCar::TBump::PushY(double uy) const
{
    return (std::fabs(uy / 2) + 0.5) * 3 * Ny;
}

// Turns both angles by the same amount, so a bump alone adds no slip and starts no skid. A cross
// of 0 changes nothing.
void TCar::TurnFromBump(double cross)
{
    if (cross > 0)
    {
        Direction += 1.5;
        Heading += 1.5;
    }
    else if (cross < 0)
    {
        Direction -= 1.5;
        Heading -= 1.5;
    }
}

// With SpinRate 10 and SpinDecay 1 the car turns 10 + 9 + ... + 1 = 55 degrees in ten steps and
// keeps about 35 percent of its speed.
void TCar::SpinStep()
{
    if (!Spinning)
    {
        return;
    }
    Heading += SpinRate;
    Speed *= 0.9;
    SpinRate = TowardsZero(SpinRate, SpinDecay);
    if (std::fabs(SpinRate) < 1)
    {
        Spinning = false;
        RotationCenterX = 0.5f;
        RotationCenterY = 0.3f;
        if (Shadow != nullptr)
        {
            Shadow->RotationCenterX = 0.5f;
            Shadow->RotationCenterY = 0.3f;
        }
        // FollowHeading was idle during the spin, so without this the whole turn would be left
        // over as slip.
        Direction = Heading;
    }
}

// The factors are the inverse of those the spikes apply in TBonus::BikeTouch; change them
// together.
void TCar::SlowedStep()
{
    if (!Slowed)
    {
        return;
    }
    if (SlowedFrames < 2)
    {
        MaxSpeed *= 2;
        Acceleration *= 2;
        Grip *= 3;
        Slowed = false;
        SlowedFrames = 0;
    }
    else
    {
        SlowedFrames -= 1;
    }
}

void TCar::PlaceMarkers()
{
    for (TArrow* marker : {HeadingMarker, DirectionMarker})
    {
        marker->SetX(static_cast<float>(X + Width / 2.0));
        marker->SetY(static_cast<float>(Y + Height / 2.0 - 5));
    }
    // The arrows take the angles directly, without the 90 degrees subtracted for the car's
    // picture.
    HeadingMarker->Angle = static_cast<float>(Heading);
    DirectionMarker->Angle = static_cast<float>(Direction);
}

void TCar::UpdateCorners()
{
    // The pivot follows RotationCenterY, so the quad turns about the same height as the picture.
    // At Angle 0, corner 1 of a 40 by 100 car lands about (1, 96.5) from the top left.
    const double px = X + Width / 2.0;
    const double py = Y + Height * static_cast<double>(RotationCenterY);
    for (size_t k = 0; k < Corners.size(); ++k)
    {
        Corners[k].X = px + Corners[k].Radius * CosDeg(Angle + CornerAngles[k]);
        Corners[k].Y = py + Corners[k].Radius * SinDeg(Angle + CornerAngles[k]);
    }
    // The front probe's ProbeAngle of 90 cancels the offset in Angle, which puts it 40 units ahead
    // along Heading. The rear probe sits on the pivot itself.
    FrontProbe->SetX(static_cast<float>(px + 40 * CosDeg(Angle + FrontProbe->ProbeAngle)));
    FrontProbe->SetY(static_cast<float>(py + 40 * SinDeg(Angle + FrontProbe->ProbeAngle)));
    RearProbe->SetX(static_cast<float>(px));
    RearProbe->SetY(static_cast<float>(py));
}

void TCar::DoCollision(TSprite&, int32_t, int32_t) {}
