#pragma once

#include "engine/TavixSprite.h"
#include "game/race/GameConstants.h"

class TCarTen;

#include <array>
#include <cstdint>
#include <string>

// One corner of a collision quad, in screen pixels. Index and Radius are used by cars only.
struct TCarCorner
{
    double X = 0;
    double Y = 0;
    int32_t Index = 0;
    double Radius = 0;
};

// Four corners in order around the quad.
using TQuadCorners = std::array<TCarCorner, 4>;

// True when the angles the quad's edges subtend at P add up to a full turn (355 degrees or more,
// for rounding). A point on a vertex counts as inside.
bool PointInQuad(const TCarCorner& p, const TCarCorner& v1, const TCarCorner& v2, const TCarCorner& v3,
                 const TCarCorner& v4);
// True when a corner of either quad lies in the other. Two quads that cross like a plus sign,
// with no corner inside the other, do not overlap.
bool QuadsOverlap(const TQuadCorners& a, const TQuadCorners& b);

// A ground probe of a car: road pieces mark it when it lies on their drivable band.
class TGroundPoint final : public TSprite
{
public:
    TGroundPoint(TTavixSprite* engine, double centerX, double centerY, double probeAngle);
    void DoMove(float moveCount) override;

    bool OnRoad = false;
    double ProbeAngle = 0;
};

// A hidden marker that carries a car's heading or direction as its angle; the opponent driver
// reads the heading marker.
class TArrow final : public TSprite
{
public:
    TArrow(TTavixSprite* engine, double x, double y, int32_t patternIndex);
};

// The base of every vehicle of a race: driving state, handling numbers, the driving commands and
// the physics sub-steps that the bike and the opponents run in their own DoMove.
class TCar : public TSprite
{
public:
    TCar(TTavixSprite* engine, double centerX, double centerY, int32_t kind, const std::string& name,
         double angle, int32_t patternIndex);

    void LoadCarType();
    void Accelerate();
    void Brake();
    void SteerLeft();
    void SteerRight();
    void ApplyThrustAndDrag(double thrustFactor);
    void FollowHeading(double threshold, double bigStep, double smallStep);
    void SpinStep();
    // A bump turns the car one step towards the side the other car's motion crosses its own:
    // the sign of the cross product of the two velocities, this car's first.
    void TurnFromBump(double cross);
    // What the bike's and the opponents' bumps both work out: the two velocities and the unit
    // normal from the other car's centre to this one's (straight down and right when they share it).
    struct TBump
    {
        double Vx, Vy;           // this car's velocity
        double OtherVx, OtherVy; // the other car's
        double Nx, Ny;
        // The push along the normal, for a unit of motion (ux, uy).
        double PushX(double ux) const;
        double PushY(double uy) const;
        double Cross() const { return Vx * OtherVy - Vy * OtherVx; }
    };
    TBump MeasureBump(const TCar& other) const;
    void SlowedStep();
    void PlaceMarkers();
    void UpdateCorners();
    // Cars test their quads themselves instead of using the engine's collision callback.
    void DoCollision(TSprite& sprite, int32_t hitX, int32_t hitY) override;

    int32_t Health = 100;
    double TurnRate = 0;
    double Grip = 0;
    double SkidTurnFactor = 0;
    double HandbrakeDecel = 0;
    double Speed = 0;
    double MaxSpeed = 0;
    double MaxReverseSpeed = 0;
    double Acceleration = 0;
    double BrakeDecel = 0;
    double Thrust = 0;
    double Heading = 0;
    double Direction = 0;
    double Drag = 0;
    double SkidDrag = 0;
    bool Skidding = false;
    TArrow* HeadingMarker = nullptr;
    TArrow* DirectionMarker = nullptr;
    int32_t SkidMarkCounter = 0;
    // Hides the sprite's three-corner box: a car's collision quad is its own.
    TQuadCorners Corners{};
    std::array<double, 4> CornerAngles{};
    std::array<uint8_t, 21> Contacts{};
    double SpinRate = 0;
    double SpinDecay = 0;
    TGroundPoint* FrontProbe = nullptr;
    TGroundPoint* RearProbe = nullptr;
    double TractionFactor = 1.0;
    int32_t Kind = 0;
    bool CanFinish = true;
    double SkidMarkRadius = 0;
    double SkidMarkAngleLeft = 0;
    double SkidMarkAngleRight = 0;
    // Only the bike has one.
    TCarTen* Shadow = nullptr;
    bool Spinning = false;
    bool Slowed = false;
    int32_t SlowedFrames = 0;
    int32_t LeanCounter = 0;
    double InitialHealth = 0;
};

// Degrees to radians and the trigonometry the race uses, all in degrees.
double DegToRad(double degrees);
double CosDeg(double degrees);
double SinDeg(double degrees);
double ArcTanDeg(double value);
