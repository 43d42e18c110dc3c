#pragma once

#include "game/race/Cars.h"

#include <array>
#include <cstdint>
#include <string>

class TPlamya;
class TBonusImage;
class TPoliceLight;

// The car kinds: the row of the kind table and, one higher, of the vehicle table.
constexpr int32_t kCar1 = 0;
constexpr int32_t kCar2 = 1;
constexpr int32_t kCar3 = 2;
constexpr int32_t kCar4 = 3;
constexpr int32_t kCar5 = 4;
constexpr int32_t kTruck = 5;
constexpr int32_t kPolice = 6;
constexpr int32_t kEnemyKindCount = 7;
// How long a car the bike's shot hit flashes.
constexpr int32_t kHitFlashFrames = 8;

// The paint that arms a car; a truck in it passes the firing test with an empty volley.
constexpr int32_t kArmedPattern = 4;

// The six ways an opponent drives; police cars always side-swipe.
constexpr int32_t bhCruiser = 0;
constexpr int32_t bhLaneChanger = 1;
constexpr int32_t bhDodger = 2;
constexpr int32_t bhBlocker = 3;
constexpr int32_t bhWeaver = 4;
constexpr int32_t bhSideSwiper = 5;
constexpr int32_t kBehaviourCount = 6;

// What a behaviour asks of the steering in a frame (`SteerCommand`).
constexpr int32_t kSteerNone = -1;
constexpr int32_t kSteerRight = 0;
constexpr int32_t kSteerLeft = 1;

// The kind and paint an opponent is built with.
struct TEnemyChoice
{
    int32_t Kind = 0;
    int32_t Pattern = 0;
};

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
    // The car, lit white for a moment after a shot of the bike hit it.
    void DoDraw() override;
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
    int32_t SteerCommand = kSteerNone;
    int32_t Lane = 0;
    int32_t Line = 0;
    int32_t Behaviour = bhCruiser;
    bool SameLane = false;
    int32_t WobbleCounter = 0;
    int32_t FireTimer = 0;
    int32_t FireInterval = 0;
    int32_t Points = 0;
    // Frames left of the white flash of the last hit; drawn only, never read by the rules.
    int32_t HitFlash = 0;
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
    // Sound only, never read by the rules: this car's approach keeps the siren going (RaceSounds).
    bool SirenApproach = false;
    std::array<TPoliceLight*, 2> PoliceLights{};
    double LightRadius = 0;
    double LightAngle = 0;

private:
    void PlacePoliceLights();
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
