#include "game/race/EnemyCar.h"

#include "game/GameRandom.h"
#include "game/form/Shell.h"
#include "game/race/Bike.h"
#include "game/race/Bonus.h"
#include "game/race/Effects.h"
#include "game/race/EnemyLines.h"
#include "game/race/RaceState.h"
#include "game/race/Shots.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace
{
constexpr int32_t kTruck = 5;
constexpr int32_t kPolice = 6;
constexpr int32_t kArmedPattern = 4;
constexpr int32_t kCruiserBehaviours = 6;
constexpr int32_t kSideSwiper = 5;

// What each kind is worth and how it is armed. FireBase + Random(FireSpread) frames between
// volleys; a spread of 0 means the kind never draws one.
struct TEnemyKindRow
{
    int32_t Points;
    int32_t ArmedPoints;
    int32_t FireBase;
    int32_t FireSpread;
    std::array<TGunMount, 4> Guns;
};

constexpr std::array<TEnemyKindRow, 7> kEnemyKinds{{
    {50, 70, 50, 100, {{{26, -94}, {}, {}, {}}}},
    {80, 100, 50, 80, {{{16, -90}, {59, 92}, {}, {}}}},
    {100, 140, 10, 30, {{{15, -125}, {15, -55}, {30, 40}, {30, -220}}}},
    {120, 150, 50, 10, {{{13, -90}, {59, 89}, {}, {}}}},
    {150, 180, 50, 50, {{{18, -90}, {59, 89}, {}, {}}}},
    {180, 200, 0, 0, {{{}, {}, {}, {}}}},
    {60, 60, 0, 0, {{{6, 0}, {0, 0}, {}, {}}}},
}};

// The police car's paints: where its lights sit and how often it fires. Other paints leave all
// three at 0, so such a car never fires.
struct TPolicePaint
{
    double LightRadius;
    double LightAngle;
    int32_t FireBase;
    int32_t FireSpread;
};

constexpr std::array<TPolicePaint, 2> kPolicePaints{{{38, 22, 50, 80}, {47, 13, 80, 80}}};

// The gun that alternates its aim on every volley of the kind 0 and 1 cars.
constexpr double kAimA = -90;
constexpr double kAimB = -82;

// The look-ahead box around sensor 2.
constexpr double kLookAhead = 40;
// A car moves on to the next route point once it is this close to it vertically.
constexpr double kReachRoutePoint = 200;

constexpr int32_t kSirenEvery = 60;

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

int32_t EnemyCategory(int32_t r)
{
    const TDifficulty& d = Difficulty;
    if (r >= 1 && r <= d.EnemyKindLimit1)
    {
        return kCategoryTruck;
    }
    if (r > d.EnemyKindLimit1 + 1 && r < d.EnemyKindLimit2)
    {
        return kCategoryCar;
    }
    if (r >= d.EnemyKindLimit2 + 1 && r < d.EnemyKindLimit3)
    {
        return kCategoryArmedCar;
    }
    if (r >= d.EnemyKindLimit3 + 1 && r <= 1000)
    {
        return kCategoryPolice;
    }
    return kCategoryNone;
}

TEnemyChoice ChooseEnemyKind(int32_t spawnerKind)
{
    const TDifficulty& d = Difficulty;
    TEnemyChoice choice{spawnerKind, 0};
    switch (EnemyCategory(Random(d.PoliceRange != 0 ? 1000 : d.EnemyKindLimit3)))
    {
    case kCategoryTruck:
        choice.Pattern = Random(d.EnemyStyleRange0);
        choice.Kind = kTruck;
        break;
    case kCategoryCar:
        choice.Kind = Random(d.EnemyTypeRange1);
        choice.Pattern = Random(d.EnemyStyleRange1);
        break;
    case kCategoryArmedCar:
        choice.Kind = Random(d.EnemyTypeRange2);
        choice.Pattern = kArmedPattern;
        break;
    case kCategoryPolice:
        choice.Pattern = Random(d.PoliceRange);
        choice.Kind = kPolice;
        break;
    default:
        break;
    }
    return choice;
}

int32_t ChooseCarriedBonus()
{
    bool common = true;
    if (Difficulty.BonusLevel != 0)
    {
        const int32_t r = Random(1000);
        common = r >= 1 && r <= Difficulty.BonusRareChance;
    }
    if (common)
    {
        const int32_t r = Random(1000);
        if (r <= 250)
        {
            return 0;
        }
        if (r <= 470)
        {
            return 5;
        }
        if (r <= 710)
        {
            return 7;
        }
        if (r <= 990)
        {
            return 11;
        }
        return 6;
    }
    const int32_t r = Random(200);
    switch (Difficulty.BonusLevel)
    {
    case 1:
        return 1;
    case 2:
        return r <= 100 ? 1 : 2;
    default:
        return r <= 60 ? 1 : r <= 120 ? 2 : 9;
    }
}

TEnemyCar::TEnemyCar(TTavixSprite* engine, double centerX, double centerY, int32_t kind, const std::string&,
                     int32_t slot, double angle, int32_t targetRoutePoint, int32_t line, int32_t pieceKind)
    : TEnemyCar(engine, centerX, centerY, ChooseEnemyKind(kind), slot, angle, targetRoutePoint, line,
                pieceKind)
{
}

TEnemyCar::TEnemyCar(TTavixSprite* engine, double centerX, double centerY, TEnemyChoice choice, int32_t slot,
                     double angle, int32_t targetRoutePoint, int32_t line, int32_t pieceKind)
    : TCar(engine, centerX, centerY, choice.Kind, "enemycar", angle, choice.Pattern)
{
    const TEnemyKindRow& row = kEnemyKinds.at(static_cast<size_t>(Kind));
    Points = PatternIndex < kArmedPattern ? row.Points : row.ArmedPoints;

    Race.OpponentCount += 1;
    TargetRoutePoint = targetRoutePoint;
    Slot = slot;

    TargetMarker = new TArrow(engine, X + Width / 2.0 - 35, Y + Height / 2.0 - 5, 2);

    InitSensors();
    Active = true;
    LaneChangeInterval = 300 + Random(400);
    LaneChangeCounter = 1;
    Spinning = false;
    SpinDecay = 0.06;

    Flame = new TPlamya(engine, X + Width / 2.0, Y + Height / 2.0);

    Speed = 3.0;
    Destroyed = false;

    Lane = Random(4);
    SetX(static_cast<float>(X + LaneOffset(Lane, pieceKind)));

    Line = line;
    Behaviour = Kind == kPolice ? kSideSwiper : Random(kCruiserBehaviours);
    SameLane = false;
    WobbleCounter = 0;

    if (Kind == kTruck)
    {
        const int32_t bonus = ChooseCarriedBonus();
        BonusImage = new TBonusImage(engine, static_cast<float>(X + Width / 2.0 - 21),
                                     static_cast<float>(Y + Height / 2.0 - 21), bonus);
        CarriesBonus = true;
    }

    WreckCounter = 0;
    if (Kind != kTruck)
    {
        FireTimer = 1;
    }
    if (Kind == kPolice)
    {
        const TCarCorner r = RotationPoint();
        PoliceLights[0] = new TPoliceLight(engine, r.X, r.Y, 0);
        PoliceLights[1] = new TPoliceLight(engine, r.X, r.Y, 1);
        if (PatternIndex >= 0 && PatternIndex < static_cast<int32_t>(kPolicePaints.size()))
        {
            const TPolicePaint& paint = kPolicePaints[static_cast<size_t>(PatternIndex)];
            LightRadius = paint.LightRadius;
            LightAngle = paint.LightAngle;
            FireInterval = paint.FireBase + Random(paint.FireSpread);
        }
    }
    else if (row.FireSpread > 0)
    {
        FireInterval = row.FireBase + Random(row.FireSpread);
    }
    GunA = row.Guns[0];
    GunB = row.Guns[1];
    GunC = row.Guns[2];
    GunD = row.Guns[3];
    if (Kind == 2)
    {
        AltFire = true;
        VolleyCounter = 0;
    }

    SirenCounter = 50;
}

TCarCorner TEnemyCar::GunPoint(const TGunMount& gun) const
{
    const double t = Angle + gun.Angle;
    return {X + 0.5 * Width + gun.Distance * CosDeg(t), Y + 0.3 * Height + gun.Distance * SinDeg(t), 0, 0};
}

TCarCorner TEnemyCar::RotationPoint() const
{
    return {X + RotationCenterX * static_cast<double>(Width),
            Y + RotationCenterY * static_cast<double>(Height), 0, 0};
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

void TEnemyCar::DoMove(float)
{
    // 1. The opponent's traction does not depend on the road.
    FrontProbe->OnRoad = true;
    RearProbe->OnRoad = true;
    // 2.
    if (Kind == kPolice)
    {
        PlacePoliceLights();
        SoundSiren();
    }
    // 3. Far below the screen and pointing down: turn it round towards the next point.
    if (Y > 4000 && Heading > 70 && Heading < 120)
    {
        Heading = -90;
        Direction = -90;
        TargetRoutePoint += 1;
    }
    // 4.
    const TPlayer& bike = Bike();
    SetX(static_cast<float>(X + bike.ShiftX));
    SetY(static_cast<float>(Y + bike.ShiftY));
    SetX(static_cast<float>(X + bike.PushX));
    SetY(static_cast<float>(Y + bike.PushY));
    // 5.
    if (Active)
    {
        CheckAvoidance();
    }
    else
    {
        BurnWreck();
    }
    // 6.
    RunBehaviour();
    Drive();
    // 7. Only the armed paint and police cars fire; a truck in the armed paint fires empty volleys.
    if ((PatternIndex == kArmedPattern || Kind == kPolice) && Active && Y > 0 && Y < 600)
    {
        if (FireTimer == FireInterval)
        {
            Fire();
            FireTimer = 0;
        }
        FireTimer += 1;
    }
    // 8. Opponents slow down once the race is over for the bike.
    TractionFactor = Shell.CurrentScreen == scrRace ? 1.0 : 0.5;
    // 9.
    SetX(static_cast<float>(X + CosDeg(Direction) * Speed));
    SetY(static_cast<float>(Y + SinDeg(Direction) * Speed));
    // 10.
    ApplyThrustAndDrag(1.2 * TractionFactor);
    // 11.
    LeaveSkidMarks();
    // 12.
    FollowHeading(5, TurnRate * Grip, 1.1);
    SpinStep();
    // 13.
    PlaceMarkers();
    UpdateCorners();
    UpdateSensors();
    // 14.
    CheckContacts();
    // 15.
    FrontProbe->OnRoad = false;
    RearProbe->OnRoad = false;
    // 16.
    PlaceCompanions();
    // 17.
    DamageSmoke();
    // 18.
    if (Y > 1100 || Y < -2200)
    {
        Remove();
    }
}

void TEnemyCar::PlacePoliceLights()
{
    const double baseX = X + 0.15 * Width;
    const double baseY = Y + RotationCenterY * static_cast<double>(Height);
    PoliceLights[0]->SetX(static_cast<float>(baseX + LightRadius * CosDeg(Heading + LightAngle)));
    PoliceLights[0]->SetY(static_cast<float>(baseY + LightRadius * SinDeg(Heading + LightAngle)));
    PoliceLights[1]->SetX(static_cast<float>(baseX + LightRadius * CosDeg(Heading - LightAngle)));
    PoliceLights[1]->SetY(static_cast<float>(baseY + LightRadius * SinDeg(Heading - LightAngle)));
}

void TEnemyCar::SoundSiren()
{
    // The lower bound is the slot number, not a size: the game has always compared it so.
    if (Y > Slot - 50 && Y < 600 && !Destroyed)
    {
        if (SirenCounter == kSirenEvery)
        {
            PlayRaceSound("siren");
            SirenCounter = 0;
        }
        else
        {
            SirenCounter += 1;
        }
    }
}

void TEnemyCar::BurnWreck()
{
    if (WreckCounter == 15 || WreckCounter == 20)
    {
        const TCarCorner r = RotationPoint();
        const int32_t dx = Random(40);
        const int32_t dy = Random(40);
        new TExplose(Engine, r.X - 20 + dx, r.Y - 60 + dy, 1);
    }
    if (WreckCounter < 30)
    {
        WreckCounter += 1;
    }
}

void TEnemyCar::LeaveSkidMarks()
{
    if (!Skidding || Speed <= 2)
    {
        return;
    }
    if (SkidMarkCounter % 5 == 0)
    {
        const double cx = X + Width / 2.0;
        const double cy = Y + Height / 2.0;
        new TDim(Engine, cx + SkidMarkRadius * CosDeg(SkidMarkAngleLeft + Angle),
                 cy + SkidMarkRadius * SinDeg(SkidMarkAngleLeft + Angle));
        new TDim(Engine, cx + SkidMarkRadius * CosDeg(SkidMarkAngleRight + Angle),
                 cy + SkidMarkRadius * SinDeg(SkidMarkAngleRight + Angle));
        SkidMarkCounter = 0;
    }
    SkidMarkCounter += 1;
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

void TEnemyCar::PlaceCompanions()
{
    const TCarCorner r = RotationPoint();
    Flame->SetX(static_cast<float>(r.X - 32));
    Flame->SetY(static_cast<float>(r.Y - 32));
    if (CarriesBonus)
    {
        BonusImage->SetX(static_cast<float>(r.X - 26));
        BonusImage->SetY(static_cast<float>(r.Y - 21));
    }
}

void TEnemyCar::DamageSmoke()
{
    if (Shell.CurrentScreen == scrTimesUp || Health >= InitialHealth / 2)
    {
        return;
    }
    if (SmokeCounter % 3 == 0)
    {
        new TFireSmoke(Engine, X + 0.5 * Width, Y + 0.3 * Height);
        SmokeCounter = 0;
    }
    SmokeCounter += 1;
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
    SteerCommand = -1;
    const int32_t pk = TargetPieceKind();
    const TCarCorner bikeCentre = QuadCentre(Bike().Corners);
    const int32_t bikeLane = BikeLane();
    switch (Behaviour)
    {
    case 1:
        if (LaneChangeCounter == LaneChangeInterval)
        {
            Lane = pk == 2 ? SwapWithinPair(Lane) : Random(4);
            LaneChangeCounter = 0;
        }
        LaneChangeCounter += 1;
        break;
    case 2:
        if (pk >= 1 && bikeLane == Lane)
        {
            Lane = SwapWithinPair(Lane);
        }
        if (pk <= 0 && SamePair(bikeLane, Lane))
        {
            Lane = OtherPair(Lane);
        }
        break;
    case 3:
        if (pk != 2 || bikeLane == SwapWithinPair(Lane))
        {
            Lane = bikeLane;
        }
        break;
    case 4:
        SameLane = bikeLane == Lane;
        if (SameLane)
        {
            if (std::fabs(X - LaneX(Lane)) < 30)
            {
                if (WobbleCounter >= 1 && WobbleCounter <= 20)
                {
                    SteerCommand = 1;
                }
                else if (WobbleCounter >= 21 && WobbleCounter <= 59)
                {
                    SteerCommand = 0;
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
    case 5:
        if (bikeCentre.Y > Y && bikeCentre.Y < Y + Height && std::fabs(X - LaneX(Lane)) < 50 &&
            std::fabs(X - bikeCentre.X) < 200)
        {
            if (X > bikeCentre.X)
            {
                SteerCommand = 1;
            }
            else if (X < bikeCentre.X)
            {
                SteerCommand = 0;
            }
        }
        break;
    default:
        break;
    }
}

void TEnemyCar::Drive()
{
    bool accelerate = false;
    bool brake = false;
    bool left = false;
    bool right = false;

    // 1.
    TargetMarker->SetX(static_cast<float>(X + Width / 2.0));
    TargetMarker->SetY(static_cast<float>(Y + Height / 2.0 - 5));
    // 2.
    const double tx = LaneX(Lane);
    const double ty = RoutePoint(TargetRoutePoint).Y;
    const double qx = X + Width / 2.0;
    const double qy = Y + Height / 2.0;
    const double length = std::hypot(qx - tx, qy - ty);
    const double nx = length == 0 ? 1 : (qx - tx) / length;
    const double ny = length == 0 ? 1 : (qy - ty) / length;
    // 3. A target within a pixel of the car's centre line gives no steering at all.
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
            right = true;
        }
        else if (k < -0.01)
        {
            left = true;
        }
    }
    // 4.
    if (std::fabs(ty - qy) < kReachRoutePoint)
    {
        TargetRoutePoint = TargetRoutePoint >= Route.RoutePointCount ? 1 : TargetRoutePoint + 1;
    }
    // 5.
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
    // 6.
    const int32_t hm = Mod360(HeadingMarker->Angle);
    const int32_t tm = Mod360(TargetMarker->Angle);
    const int32_t d1 = std::abs(tm - hm);
    const int32_t d2 = std::abs(tm + 360 - hm);
    const int32_t d3 = std::abs(tm - 360 - hm);
    if (d1 > 90 && d2 > 90 && d3 > 90)
    {
        // The target is behind.
        if (Speed > 2)
        {
            brake = true;
        }
        else
        {
            accelerate = true;
        }
    }
    else
    {
        accelerate = true;
        if (d1 > 10 && d2 > 10 && d3 > 10 && Speed > 6 - 2 * CosDeg(d1))
        {
            accelerate = false;
            brake = true;
        }
    }
    // 7. Only inside the road band does the car dodge what is ahead.
    const TRoutePoint& target = RoutePoint(TargetRoutePoint);
    const int32_t pk = target.PieceKind;
    if (target.X + LaneOffset(5, pk) < qx && qx < target.X + LaneOffset(4, pk))
    {
        if (AvoidRight)
        {
            right = true;
            left = false;
        }
        if (AvoidLeft)
        {
            left = true;
            right = false;
        }
    }
    // 8.
    const double line = Race.EnemyLines->Lines[static_cast<size_t>(Line)];
    if (line + 20 < Y)
    {
        accelerate = true;
        brake = false;
    }
    else if (line - 20 > Y)
    {
        if (Speed > 2)
        {
            brake = true;
            accelerate = false;
        }
    }
    else
    {
        accelerate = false;
        brake = false;
        if (Active)
        {
            Speed = Race.EnemyLines->LineSpeed;
        }
    }
    // 9.
    AvoidRight = false;
    AvoidLeft = false;
    // 10.
    if (Y > 0 && Y < 800)
    {
        if (SteerCommand == 0)
        {
            right = true;
            left = false;
        }
        else if (SteerCommand == 1)
        {
            left = true;
            right = false;
        }
    }
    // 11. A wreck rolls to a stop.
    if (!Active)
    {
        left = false;
        right = false;
        accelerate = false;
        brake = false;
        if (Speed > 0.1)
        {
            brake = true;
        }
        else if (Speed < -0.1)
        {
            accelerate = true;
        }
        else
        {
            Speed = 0;
        }
    }
    // 12.
    if (accelerate)
    {
        Accelerate();
    }
    if (brake)
    {
        Brake();
    }
    if (left)
    {
        SteerLeft();
    }
    if (right)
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

void TEnemyCar::Bump(const TCar& other)
{
    const double vsx = Speed * CosDeg(Direction);
    const double vsy = Speed * SinDeg(Direction);
    const double vox = other.Speed * CosDeg(other.Direction);
    const double voy = other.Speed * SinDeg(other.Direction);

    const double dx = (X + Width / 2.0) - (other.X + other.Width / 2.0);
    const double dy = (Y + Height / 2.0) - (other.Y + other.Height / 2.0);
    const double distance = std::hypot(dx, dy);
    const double nx = distance == 0 ? 1 : dx / distance;
    const double ny = distance == 0 ? 1 : dy / distance;

    const double ux = Speed == 0 ? 0 : vsx / Speed;
    const double uy = Speed == 0 ? 0 : vsy / Speed;

    SetX(static_cast<float>(X + (std::fabs(ux / 2) + 0.5) * 3 * nx));
    SetY(static_cast<float>(Y + (std::fabs(uy / 2) + 0.5) * 3 * ny));

    const double k = vsx * voy - vsy * vox;
    if (k > 0)
    {
        Direction += 1.5;
        Heading += 1.5;
    }
    else if (k < 0)
    {
        Direction -= 1.5;
        Heading -= 1.5;
    }
}

void TEnemyCar::SpawnShot(const TGunMount& gun, int32_t shotKind, double angle) const
{
    const TCarCorner p = GunPoint(gun);
    new TEnemyPula(Engine, p.X, p.Y, shotKind, angle);
}

void TEnemyCar::SpawnFlash(const TGunMount& gun, int32_t flashKind, double angle) const
{
    const TCarCorner p = GunPoint(gun);
    new TFire(Engine, p.X, p.Y, flashKind, angle);
}

void TEnemyCar::Fire()
{
    const double h = Heading;
    switch (Kind)
    {
    case 0:
    case 1:
        SpawnShot(GunA, Kind == 0 ? 0 : 1, h + 180);
        SpawnFlash(GunA, 1, h + 270);
        PlayRaceSound("gun");
        // The rear gun swings between two aims from one volley to the next.
        GunA.Angle = GunA.Angle == kAimA ? kAimB : kAimA;
        if (Kind == 1)
        {
            SpawnShot(GunB, 0, h);
            SpawnFlash(GunB, 1, h + 90);
        }
        break;
    case 2:
        if (AltFire)
        {
            SpawnShot(GunA, 1, h + 180);
            SpawnFlash(GunA, 2, h + 270);
            PlayRaceSound("gun");
            AltFire = false;
        }
        else
        {
            SpawnShot(GunB, 1, h + 180);
            SpawnFlash(GunB, 2, h + 270);
            PlayRaceSound("gun");
            if (VolleyCounter == 3)
            {
                SpawnShot(GunC, 0, h - 90);
                SpawnFlash(GunC, 2, h);
                PlayRaceSound("gun");
                SpawnShot(GunD, 0, h + 90);
                SpawnFlash(GunD, 2, h + 180);
                VolleyCounter = 0;
            }
            else
            {
                VolleyCounter += 1;
            }
            AltFire = true;
        }
        break;
    case 3:
        for (double a : {180.0, 200.0, 160.0})
        {
            SpawnShot(GunA, 1, h + a);
        }
        SpawnFlash(GunA, 2, h + 270);
        PlayRaceSound("gun");
        for (double a : {0.0, 20.0, -20.0})
        {
            SpawnShot(GunB, 1, h + a);
        }
        SpawnFlash(GunB, 2, h + 90);
        break;
    case 4:
        for (double a : {0.0, 20.0, -20.0})
        {
            SpawnShot(GunB, 1, h + a);
        }
        SpawnFlash(GunB, 2, h + 90);
        PlayRaceSound("bazooka");
        SpawnShot(GunA, 2, h + 180);
        SpawnFlash(GunA, 3, h + 270);
        break;
    case kPolice:
    {
        PlayRaceSound("gun");
        const TCarCorner r = RotationPoint();
        const TPlayer& bike = Bike();
        const double bx = bike.X + bike.RotationCenterX * static_cast<double>(bike.Width);
        const double by = bike.Y + bike.RotationCenterY * static_cast<double>(bike.Height);
        const double a = std::atan2(by - r.Y, bx - r.X) * 180.0 / std::numbers::pi;
        const double b = a - 4 + Random(8);
        new TEnemyPula(Engine, r.X, r.Y, PatternIndex == 0 ? 1 : 2, b);
        SpawnFlash(GunA, 3, b + 270);
        break;
    }
    default:
        // The truck carries no guns.
        break;
    }
}

void TEnemyCar::Damage(int32_t amount)
{
    if (amount <= 0)
    {
        return;
    }
    if (Health - amount >= 0)
    {
        const double half = InitialHealth / 2;
        const bool wasAbove = Health > half;
        Health -= amount;
        if (wasAbove && Health < half)
        {
            const TCarCorner r = RotationPoint();
            new TExplose(Engine, r.X, r.Y, 1);
        }
    }
    else if (!Destroyed)
    {
        // Exactly 0 hit points still drives; only a hit beyond them wrecks the car.
        Wreck();
    }
}

void TEnemyCar::Wreck()
{
    // 1.
    PlayRaceSound("carcrush");
    // 2. The bonus goes straight to the bike, except once the race-over screen shows.
    if (CarriesBonus)
    {
        BonusImage->Visible = false;
        if (Shell.CurrentScreen != scrRaceOver)
        {
            ApplyBonus(BonusImage->Kind);
        }
    }
    // 3. A dark wreck.
    SetRed(100);
    SetGreen(100);
    SetBlue(100);
    // 4.
    Flame->Visible = true;
    if (Kind == kPolice)
    {
        PoliceLights[0]->Visible = false;
        PoliceLights[1]->Visible = false;
    }
    // 5.
    Active = false;
    // 6.
    if (!Bike().IsDead)
    {
        const TCarCorner r = RotationPoint();
        new TExplose(Engine, r.X, r.Y, 1);
    }
    // 7.
    Progress.Score += Points;
    Destroyed = true;
}

void TEnemyCar::Remove()
{
    Race.OpponentAlive[static_cast<size_t>(Slot)] = 0;
    if (Race.EnemyLines != nullptr)
    {
        Race.EnemyLines->LineOccupancy[static_cast<size_t>(Line)] = 0;
    }
    if (CarriesBonus)
    {
        BonusImage->Dead();
    }
    TargetMarker->Dead();
    HeadingMarker->Dead();
    DirectionMarker->Dead();
    FrontProbe->Dead();
    RearProbe->Dead();
    Flame->Dead();
    if (Kind == kPolice)
    {
        PoliceLights[0]->Dead();
        PoliceLights[1]->Dead();
    }
    Dead();
    Race.OpponentCount -= 1;
}
