/*
 * Fires one volley for an opponent. Fire picks the case for the car's Kind, and the shots and
 * muzzle flashes it makes mostly start where GunPoint puts the gun on the turned car. Shot
 * directions come from Heading, not from the mount, except for the police car, which aims at the
 * bike. GunA.Angle, AltFire and VolleyCounter carry over from one call to the next. Fire keeps no
 * interval of its own, so each call is a volley and the caller sets the rate.
 */
#include "game/race/EnemyCar.h"

#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/Effects.h"
#include "game/race/RaceState.h"
#include "game/race/Shots.h"

#include <cmath>
#include <numbers>

// The opponent's guns: where they sit on the car and what each kind fires in one volley.

namespace
{
// The gun that alternates its aim on every volley of the kind 0 and 1 cars.
constexpr double kAimA = -90;
// Changing GunA.Angle moves only the muzzle point, since the shot itself still leaves at Heading +
// 180. Fire tests for exactly kAimA, so a mount that starts at some other angle goes to kAimA
// after its first volley.
constexpr double kAimB = -82;
} // namespace

TCarCorner TEnemyCar::GunPoint(const TGunMount& gun) const
{
    // The mount is polar, around a point halfway across the car and 30 percent down it. With Angle
    // 0, a gun at -90 and distance 50 sits 50 pixels straight above that point.
    const double t = Angle + gun.Angle;
    return {X + 0.5 * Width + gun.Distance * CosDeg(t), Y + 0.3 * Height + gun.Distance * SinDeg(t), 0, 0};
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
    case kCar1:
    case kCar2:
        // In the car cases a flash is turned 90 degrees on from its gun's shot, or from the middle
        // shot of a fan: 180 goes with 270, and 0 with 90.
        SpawnShot(GunA, Kind == kCar1 ? kEnemyLightShot : kEnemyHeavyShot, h + 180);
        SpawnFlash(GunA, kShotgun, h + 270);
        PlayRaceSound("gun");
        // The rear gun swings between two aims from one volley to the next.
        GunA.Angle = GunA.Angle == kAimA ? kAimB : kAimA;
        if (Kind == kCar2)
        {
            SpawnShot(GunB, kEnemyLightShot, h);
            SpawnFlash(GunB, kShotgun, h + 90);
        }
        break;
    case kCar3:
        if (AltFire)
        {
            SpawnShot(GunA, kEnemyHeavyShot, h + 180);
            SpawnFlash(GunA, kRifle, h + 270);
            PlayRaceSound("gun");
            AltFire = false;
        }
        else
        {
            SpawnShot(GunB, kEnemyHeavyShot, h + 180);
            SpawnFlash(GunB, kRifle, h + 270);
            PlayRaceSound("gun");
            // Only GunB volleys count here. Starting from 0, three of them raise the counter to 3
            // and the fourth adds the side guns and resets it, so the side guns fire on every
            // eighth call.
            if (VolleyCounter == 3)
            {
                SpawnShot(GunC, kEnemyLightShot, h - 90);
                SpawnFlash(GunC, kRifle, h);
                PlayRaceSound("gun");
                SpawnShot(GunD, kEnemyLightShot, h + 90);
                SpawnFlash(GunD, kRifle, h + 180);
                VolleyCounter = 0;
            }
            else
            {
                VolleyCounter += 1;
            }
            AltFire = true;
        }
        break;
    case kCar4:
        for (double a : {180.0, 200.0, 160.0})
        {
            SpawnShot(GunA, kEnemyHeavyShot, h + a);
        }
        SpawnFlash(GunA, kRifle, h + 270);
        PlayRaceSound("gun");
        for (double a : {0.0, 20.0, -20.0})
        {
            SpawnShot(GunB, kEnemyHeavyShot, h + a);
        }
        SpawnFlash(GunB, kRifle, h + 90);
        break;
    case kCar5:
        for (double a : {0.0, 20.0, -20.0})
        {
            SpawnShot(GunB, kEnemyHeavyShot, h + a);
        }
        SpawnFlash(GunB, kRifle, h + 90);
        PlayRaceSound("bazooka");
        SpawnShot(GunA, kEnemyRocket, h + 180);
        SpawnFlash(GunA, kBazooka, h + 270);
        break;
    case kPolice:
    {
        PlayRaceSound("gun");
        const TCarCorner r = RotationPoint();
        const TPlayer& bike = *Race.Player;
        const double bx = bike.X + bike.RotationCenterX * static_cast<double>(bike.Width);
        const double by = bike.Y + bike.RotationCenterY * static_cast<double>(bike.Height);
        const double a = std::atan2(by - r.Y, bx - r.X) * 180.0 / std::numbers::pi;
        // The shot leaves the car's rotation point, not a gun, on the bearing to the bike's
        // rotation point. The draw spreads it: 0 gives 4 degrees less than the bearing, 4 gives
        // the bearing itself.
        const double b = a - 4 + Random(8);
        new TEnemyPula(Engine, r.X, r.Y, PatternIndex == 0 ? kEnemyHeavyShot : kEnemyRocket, b);
        SpawnFlash(GunA, kBazooka, b + 270);
        break;
    }
    default:
        // The truck carries no guns.
        break;
    }
}
