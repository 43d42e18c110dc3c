#include "game/race/Shots.h"

#include "engine/TavixImageList.h"
#include "game/race/Bike.h"
#include "game/race/Effects.h"
#include "game/race/EnemyCar.h"
#include "game/race/RaceState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace
{
// One kind of shot: its picture, its speed and acceleration in pixels per frame, its damage.
struct TShotKind
{
    const char* Image;
    double Speed;
    double SpeedGain;
    int32_t Damage;
};

constexpr std::array<TShotKind, 4> kPlayerShots{{
    {"pula1", 5, 0, 5},
    {"pula1_2", 9, 0, 3},
    {"pula1_2", 7, 0, 3},
    {"pula1_3", 4, 0.05, 20},
}};

constexpr std::array<TShotKind, 3> kEnemyShots{{
    {"pula2", 5, 0, 8},
    {"pula2_2", 6, 0, 12},
    {"pula2_3", 2, 0.05, 25},
}};

// Shots die beyond these bounds; the lower one lies further out than the others.
constexpr double kFieldLeft = -50;
constexpr double kFieldRight = 850;
constexpr double kFieldTop = -50;
constexpr double kFieldBottom = 700;
// Where a dead shot waits to be freed, out of reach of every hit test.
constexpr float kParkedY = 900;

TQuadCorners ShotSquare(const TSprite& shot)
{
    const double x = shot.X;
    const double y = shot.Y;
    return {{{x, y, 0, 0}, {x + 3, y, 0, 0}, {x + 3, y + 3, 0, 0}, {x, y + 3, 0, 0}}};
}

bool OutsideField(const TSprite& shot)
{
    return shot.Y < kFieldTop || shot.Y > kFieldBottom || shot.X < kFieldLeft || shot.X > kFieldRight;
}

void StepAndFly(TSprite& shot, double direction, double speed)
{
    shot.SetX(static_cast<float>(shot.X + CosDeg(direction) * speed));
    shot.SetY(static_cast<float>(shot.Y + SinDeg(direction) * speed));
}

// The smoke trail of rockets, every third frame just behind the nose.
void TrailSmoke(TSprite& shot, int32_t& counter)
{
    if (counter % 3 == 0)
    {
        new TSmoke(shot.Engine, shot.X + shot.Width + 4 * CosDeg(shot.Angle - 90),
                   shot.Y + 0.5 * shot.Height + 4 * SinDeg(shot.Angle - 90));
        counter = 0;
    }
    counter += 1;
}
// Rockets speed up and trail smoke; a shot beyond the field dies, and a dead one is parked.
void EndShotFrame(TSprite& shot, const TShotKind& kind, double& speed, int32_t& smokeCounter)
{
    if (kind.SpeedGain > 0)
    {
        speed += kind.SpeedGain;
        TrailSmoke(shot, smokeCounter);
    }
    if (OutsideField(shot))
    {
        shot.Dead();
    }
    if (shot.IsDead)
    {
        shot.SetY(kParkedY);
    }
}

// Points the shot along its direction and centres it on (x, y).
void PlaceShot(TSprite& shot, const char* image, double x, double y, double direction)
{
    SetRaceImage(shot, image);
    shot.Angle = static_cast<float>(direction - 90);
    shot.RotationCenterX = 0.5f;
    shot.RotationCenterY = 0.5f;
    shot.SetX(static_cast<float>(x - shot.Width / 2.0));
    shot.SetY(static_cast<float>(y - shot.Height / 2.0));
}
} // namespace

TPlayerPula::TPlayerPula(TTavixSprite* engine, double x, double y, int32_t kind, double direction)
    : TSprite(engine)
{
    const TShotKind& shot = kPlayerShots.at(static_cast<size_t>(kind));
    Kind = kind;
    Damage = shot.Damage;
    Speed = shot.Speed;
    Direction = direction;
    SetName("playerpula");
    SetZ(500);
    SetAlpha(255);
    PlaceShot(*this, shot.Image, x, y, direction);
}

void TPlayerPula::DoMove(float)
{
    // 1. The loop goes on after a hit: a shot through overlapping cars hits them all.
    if (Race.OpponentCount >= 1)
    {
        const TQuadCorners square = ShotSquare(*this);
        for (size_t i = 0; i < kOpponentSlots; ++i)
        {
            if (Race.OpponentAlive[i] == 0)
            {
                continue;
            }
            TEnemyCar& car = *Race.Opponents[i];
            if (!QuadsOverlap(square, car.Corners))
            {
                continue;
            }
            if (Kind == kBazooka)
            {
                new TExplose(Engine, X, Y, 2);
                PlayRaceSound("exp");
            }
            else
            {
                new TExplose(Engine, X, Y, 0);
                PlayRaceSoundOnce("pula");
            }
            Dead();
            car.HitFlash = kHitFlashFrames;
            // The car counts the kill itself, when it is wrecked.
            car.Damage(Damage);
        }
    }
    // 2. Shots fly in screen space: the bike that fired them never moves on the screen.
    StepAndFly(*this, Direction, Speed);
    // 3. Shotgun pellets fade out at the end of their life.
    if (Kind == kShotgun)
    {
        Age += 1;
        if (Age == Life)
        {
            Fading = true;
        }
        if (Fading)
        {
            if (Alpha < 31)
            {
                Dead();
            }
            else
            {
                SetAlpha(Alpha - 30);
            }
        }
    }
    // 4 to 6. Smoke, and the end off the screen.
    EndShotFrame(*this, kPlayerShots.at(static_cast<size_t>(Kind)), Speed, SmokeCounter);
}

void TPlayerPula::DoDraw()
{
    if (Kind == kBazooka || !Visible || IsDead || RaceImageList == nullptr)
    {
        TSprite::DoDraw();
        return;
    }
    const double cx = X + Width / 2.0;
    const double cy = Y + Height / 2.0;
    // The trail reaches back along the flight, as far as the shot flies in three frames, at
    // least the picture's length; it fades with the pellet that fades.
    if (TImageListItem* trail = RaceImageList->Find("shottrail"))
    {
        const double length = std::max<double>(trail->TileHeight, 3 * Speed);
        const auto scaleY = static_cast<float>(length / trail->TileHeight);
        trail->Draw({.X = static_cast<int32_t>(std::lround(cx - trail->TileWidth / 2.0)),
                     .Y = static_cast<int32_t>(std::lround(cy - trail->TileHeight)),
                     .Angle = Angle,
                     .RotationCenterX = 0.5f,
                     .RotationCenterY = 1.0f,
                     .ScaleY = scaleY,
                     .Colors = AllCorners(ARGB(255, 255, 255, static_cast<uint8_t>(Alpha)))});
    }
    TSprite::DoDraw();
    if (TImageListItem* core = RaceImageList->Find("shotcore"))
    {
        core->Draw({.X = static_cast<int32_t>(std::lround(cx - core->TileWidth / 2.0)),
                    .Y = static_cast<int32_t>(std::lround(cy - core->TileHeight / 2.0)),
                    .RotationCenterX = 0.5f,
                    .RotationCenterY = 0.5f,
                    .Colors = AllCorners(ARGB(255, 255, 255, static_cast<uint8_t>(Alpha)))});
    }
}

TEnemyPula::TEnemyPula(TTavixSprite* engine, double x, double y, int32_t kind, double direction)
    : TSprite(engine)
{
    const TShotKind& shot = kEnemyShots.at(static_cast<size_t>(kind));
    Kind = kind;
    Damage = shot.Damage;
    Speed = shot.Speed;
    Direction = direction;
    SetName("enemypula");
    SetZ(49);
    PlaceShot(*this, shot.Image, x, y, direction);
}

void TEnemyPula::DoMove(float)
{
    TPlayer& bike = *Race.Player;
    // 1. Only the sideways shift: the shots were aimed along the road, which scrolls past them.
    SetX(static_cast<float>(X + bike.ShiftX));
    SetX(static_cast<float>(X + bike.PushX));
    // 2. A hit on the bike.
    if (QuadsOverlap(ShotSquare(*this), bike.Corners))
    {
        PlayRaceSoundOnce("pula");
        new TExplose(Engine, X, Y, 0);
        Dead();
        bike.Damage(Damage, fcShot);
    }
    // 3. Fly on.
    StepAndFly(*this, Direction, Speed);
    // 4. Smoke, and the end off the screen.
    EndShotFrame(*this, kEnemyShots.at(static_cast<size_t>(Kind)), Speed, SmokeCounter);
}
