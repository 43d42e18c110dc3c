#include "game/race/EnemyCar.h"

#include "engine/TavixImageList.h"
#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/Bonus.h"
#include "game/race/Effects.h"
#include "game/race/EnemyLines.h"
#include "game/race/RaceFeedback.h"
#include "game/race/RaceState.h"
#include "game/race/Track.h"

#include <cstddef>
#include <string>

// The opponent's life: how it is built, its frame, its companions, damage, wreck and removal.
// Its driver lives in EnemyCarDriving.cpp, its guns in EnemyCarGuns.cpp.

namespace
{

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

constexpr std::array<TEnemyKindRow, kEnemyKindCount> kEnemyKinds{{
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

// A kill's points float up from the wreck in white; a bonus it carried, in its own colour, above.
constexpr uint32_t kPointsColor = 0xFFFFFFFF;
constexpr double kBonusLabelAbove = 22;

TPlayer& Bike()
{
    return *Race.Player;
}
} // namespace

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
    SetX(static_cast<float>(X +
                            RaceTables.LaneTable[static_cast<size_t>(Lane)][static_cast<size_t>(pieceKind)]));

    Line = line;
    Behaviour = Kind == kPolice ? bhSideSwiper : Random(kBehaviourCount);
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
    if (Kind == kCar3)
    {
        AltFire = true;
        VolleyCounter = 0;
    }
}

TCarCorner TEnemyCar::RotationPoint() const
{
    return {X + RotationCenterX * static_cast<double>(Width),
            Y + RotationCenterY * static_cast<double>(Height), 0, 0};
}

void TEnemyCar::DoDraw()
{
    TCar::DoDraw();
    if (HitFlash <= 0 || !Visible || Image == nullptr)
    {
        return;
    }
    // The car's own picture once more, added in white, so the flash has the car's shape.
    const auto alpha = static_cast<uint8_t>(200 * HitFlash / kHitFlashFrames);
    Image->Draw({.X = RoundCoord(static_cast<double>(X) + DrawOffsetX - Engine->ScrollX),
                 .Y = RoundCoord(static_cast<double>(Y) + DrawOffsetY - Engine->ScrollY),
                 .Pattern = PatternIndex,
                 .Angle = Angle,
                 .RotationCenterX = RotationCenterX,
                 .RotationCenterY = RotationCenterY,
                 .ScaleX = ScaleX,
                 .ScaleY = ScaleY,
                 .Colors = AllCorners(ARGB(255, 255, 255, alpha)),
                 .BlendMode = BlendMode,
                 .Additive = false});
}

void TEnemyCar::DoMove(float)
{
    if (HitFlash > 0)
    {
        HitFlash -= 1;
    }
    // 1. The opponent's traction does not depend on the road.
    FrontProbe->OnRoad = true;
    RearProbe->OnRoad = true;
    // 2. A police car's lights (its siren is the form's, after the step).
    if (Kind == kPolice)
    {
        PlacePoliceLights();
    }
    // 3. Far below the screen and pointing down: turn it round towards the next point.
    if (Y > 4000 && Heading > 70 && Heading < 120)
    {
        Heading = -90;
        Direction = -90;
        TargetRoutePoint += 1;
    }
    // 4. The world shift and push, like every world sprite.
    const TPlayer& bike = Bike();
    SetX(static_cast<float>(X + bike.ShiftX));
    SetY(static_cast<float>(Y + bike.ShiftY));
    SetX(static_cast<float>(X + bike.PushX));
    SetY(static_cast<float>(Y + bike.PushY));
    // 5. A driving car looks ahead; a wreck burns.
    if (Active)
    {
        CheckAvoidance();
    }
    else
    {
        BurnWreck();
    }
    // 6. The behaviour picks lane and steering, the driver follows them.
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
    TractionFactor = Race.Phase == rpRacing ? 1.0 : 0.5;
    // 9. Its own motion.
    SetX(static_cast<float>(X + CosDeg(Direction) * Speed));
    SetY(static_cast<float>(Y + SinDeg(Direction) * Speed));
    // 10. Thrust and drag.
    ApplyThrustAndDrag(1.2 * TractionFactor);
    // 11. Skid marks.
    LeaveSkidMarks();
    // 12. Heading follows direction; a spin decays.
    FollowHeading(5, TurnRate * Grip, 1.1);
    SpinStep();
    // 13. Markers, corners and sensors at the new place.
    PlaceMarkers();
    UpdateCorners();
    UpdateSensors();
    // 14. Pushes off the cars and the bike it touches.
    CheckContacts();
    // 15. The probes forget the road again until the next frame.
    FrontProbe->OnRoad = false;
    RearProbe->OnRoad = false;
    // 16. The flame and the carried bonus ride on the car.
    PlaceCompanions();
    // 17. Smoke while below half its hit points.
    DamageSmoke();
    // 18. Far above or below the screen it leaves the race.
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
    if (Race.Phase == rpTimeUp || Health >= InitialHealth / 2)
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
    // 1. The crash.
    PlayRaceSound("carcrush");
    // 2. The bonus goes straight to the bike, except once the race-over screen shows.
    if (CarriesBonus)
    {
        BonusImage->Visible = false;
        if (Race.Phase != rpFinished)
        {
            ApplyBonus(BonusImage->Kind);
            const TCarCorner r = RotationPoint();
            // Over the points, which float up from the wreck's middle.
            ShowBonusLabel(BonusImage->Kind, r.X, r.Y - kBonusLabelAbove);
        }
    }
    // 3. A dark wreck.
    SetRed(100);
    SetGreen(100);
    SetBlue(100);
    // 4. It burns; a police car's lights go out.
    Flame->Visible = true;
    if (Kind == kPolice)
    {
        PoliceLights[0]->Visible = false;
        PoliceLights[1]->Visible = false;
    }
    // 5. It drives no more.
    Active = false;
    // 6. An explosion, unless the bike has fallen.
    if (!Bike().IsDead)
    {
        const TCarCorner r = RotationPoint();
        new TExplose(Engine, r.X, r.Y, 1);
    }
    // 7. The kill and its points count together, once: a car left at exactly 0 hit points
    // drives on and is no kill.
    Progress.Score += Points;
    Race.Kills += 1;
    Destroyed = true;
    const TCarCorner r = RotationPoint();
    ShowLabel(r.X, r.Y, std::string("+").append(std::to_string(Points)), kPointsColor);
    PulseFigure(kPulseScore);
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
