#pragma once

#include "game/race/Cars.h"

#include <array>
#include <cstdint>
#include <string>

class TPlamya;
class TBonusImage;
class TPoliceLight;

// The kind and paint an opponent is built with.
struct TEnemyChoice
{
    int32_t Kind = 0;
    int32_t Pattern = 0;
};

constexpr int32_t kCategoryNone = -1;
constexpr int32_t kCategoryTruck = 0;
constexpr int32_t kCategoryCar = 1;
constexpr int32_t kCategoryArmedCar = 2;
constexpr int32_t kCategoryPolice = 3;

// The category of a kind draw r under the level's limits. The limits leave gaps that belong to
// no category.
int32_t EnemyCategory(int32_t r);
// Draws the kind of a new opponent from the level's limits, then the draws of its category.
// A draw that falls in no category keeps the spawner's kind in the plain paint, pattern 0.
TEnemyChoice ChooseEnemyKind(int32_t spawnerKind);
// The bonus a new truck carries: a common draw, or at higher levels now and then a weapon.
int32_t ChooseCarriedBonus();

// A point placed around an opponent by distance and angle from its rotation point.
struct TSensor
{
    double X = 0;
    double Y = 0;
    double Distance = 0;
    double Angle = 0;
    int32_t Index = 0;
};

// Where a gun sits on a car, by distance and angle from the car's gun origin.
struct TGunMount
{
    double Distance = 0;
    double Angle = 0;
};

// Every vehicle on the road but the bike: trucks with a bonus on board, five kinds of cars and
// police cars. It keeps station on its formation line, follows the route in its lane, behaves
// in one of six ways, dodges what is ahead, pushes off what it touches, fires when armed, and
// burns once its hit points are gone.
class TEnemyCar final : public TCar
{
public:
    // Draws kind and paint itself, as the spawner's opponents do.
    TEnemyCar(TTavixSprite* engine, double centerX, double centerY, int32_t kind, const std::string& name,
              int32_t slot, double angle, int32_t targetRoutePoint, int32_t line, int32_t pieceKind);
    // With kind and paint already chosen.
    TEnemyCar(TTavixSprite* engine, double centerX, double centerY, TEnemyChoice choice, int32_t slot,
              double angle, int32_t targetRoutePoint, int32_t line, int32_t pieceKind);

    void DoMove(float moveCount) override;
    // A hit of the bike's shots.
    void Damage(int32_t amount);
    // Frees the slot and the formation line and ends the car with all its companion sprites.
    void Remove();

    void InitSensors();
    void UpdateSensors();
    void RunBehaviour();
    void Drive();
    void CheckAvoidance();
    void Fire();
    // Moves this car away from another vehicle it touches; the other one is not changed.
    void Bump(const TCar& other);
    void Wreck();

    // The point of a gun mount, and the rotation point where police shots, explosions, the flame
    // and the carried bonus are placed.
    TCarCorner GunPoint(const TGunMount& gun) const;
    TCarCorner RotationPoint() const;
    // The lane of the bike: the lane of its next route point nearest to the bike's quad centre.
    static int32_t BikeLane();

    int32_t Slot = 0;
    int32_t TargetRoutePoint = 0;
    TArrow* TargetMarker = nullptr;
    bool PlayerContact = false;
    std::array<TSensor, 5> Sensors{};
    bool AvoidRight = false;
    bool AvoidLeft = false;
    bool Active = false;
    int32_t LaneChangeInterval = 0;
    int32_t LaneChangeCounter = 0;
    TPlamya* Flame = nullptr;
    bool Destroyed = false;
    int32_t SteerCommand = -1;
    int32_t Lane = 0;
    int32_t Line = 0;
    int32_t Behaviour = 0;
    bool SameLane = false;
    int32_t WobbleCounter = 0;
    int32_t FireTimer = 0;
    int32_t FireInterval = 0;
    int32_t Points = 0;
    int32_t WreckCounter = 0;
    TGunMount GunA;
    TGunMount GunB;
    TGunMount GunC;
    TGunMount GunD;
    bool AltFire = false;
    int32_t VolleyCounter = 0;
    bool CarriesBonus = false;
    TBonusImage* BonusImage = nullptr;
    int32_t SmokeCounter = 0;
    int32_t SirenCounter = 0;
    std::array<TPoliceLight*, 2> PoliceLights{};
    double LightRadius = 0;
    double LightAngle = 0;

private:
    void PlacePoliceLights();
    void SoundSiren();
    void BurnWreck();
    void CheckContacts();
    void PlaceCompanions();
    void DamageSmoke();
    void LeaveSkidMarks();
    void SideStep(const TQuadCorners& other);
    // X of lane k at the target route point.
    double LaneX(int32_t lane) const;
    int32_t TargetPieceKind() const;
    void SpawnShot(const TGunMount& gun, int32_t shotKind, double angle) const;
    void SpawnFlash(const TGunMount& gun, int32_t flashKind, double angle) const;
};

// The lane of the same pair: 0 and 1, 2 and 3 swap.
int32_t SwapWithinPair(int32_t lane);
// The matching lane of the other pair: 0 and 2, 1 and 3 swap.
int32_t OtherPair(int32_t lane);
