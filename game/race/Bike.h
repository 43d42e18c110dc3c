#pragma once

#include "game/race/Cars.h"
#include "game/race/RaceState.h"

class TBar;
class TFuelBar;

// How long the shield lasts once picked up.
constexpr int32_t kShieldFrames = 700;
// In its last second the shield's bubble blinks.
constexpr int32_t kShieldWarningFrames = 90;

// The player's motorbike. It never moves on the screen: it publishes the opposite of its motion
// as ShiftX, ShiftY, and every world sprite adds that (and the collision push) to itself.
class TPlayer final : public TCar
{
public:
    TPlayer(TTavixSprite* engine, double centerX, double centerY, const std::string& name, double angle);

    void DoMove(float moveCount) override;
    // The bike, and while the shield is on, its bubble around the rider.
    void DoDraw() override;
    void HandleControls();
    void Fire();
    // Health the bike loses; cause says what throws the rider off when it is the last of it.
    void Damage(int32_t amount, int32_t cause = fcHealth);
    void Heal(int32_t amount);
    void EquipWeapon(int32_t weapon);
    void MakeInvulnerable();
    // Bumps every opponent whose quad the bike's overlaps in this frame.
    void CheckContacts();
    // The bike's response to a touch of another car's quad.
    void Bump(const TCar& other);
    void ExtendRoad();
    // Where the shots of the current weapon leave the barrel, for the current lean pattern.
    TCarCorner MuzzlePoint() const;

    double PushX = 0;
    double PushY = 0;
    double LastPushX = 0;
    double LastPushY = 0;
    double ShiftX = 0;
    double ShiftY = 0;
    bool ControlsEnabled = false;
    int32_t NextRoutePoint = 1;
    TBar* HealthBar = nullptr;
    TFuelBar* FuelBar = nullptr;
    bool Invulnerable = false;
    int32_t InvulnerableFrames = 0;
    int32_t InvulnerableCounter = 0;
    double WrongWayDistance = 0;
    double WrongWayStep = 0;
    bool SteeredThisFrame = false;
    bool WeaponPose = false;
    int32_t FallCounter = 0;
    int32_t SmokeCounter = 0;
    int32_t FireCounter = 0;
    int32_t FireInterval = 0;
    double MuzzleAngle = 0;
    int32_t Weapon = kGun;
    bool ShieldOn = false;
    int32_t WeaponFrames = 0;
    int32_t ShieldFrames = 0;

private:
    void ReturnLeanUpright();
    void CoastWithoutControls();
    void FollowRoute();
    void Exhaust();
    void CountDownWeaponAndShield();
};
