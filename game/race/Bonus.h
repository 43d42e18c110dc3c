#pragma once

#include "engine/TavixSprite.h"
#include "game/race/Cars.h"

#include <cstdint>

// A road hazard (the name is the game's own): a puddle, manhole, bomb, spikes, barrier, boxes,
// cone or can lying on the road. It acts on the bike in every frame of contact.
// The hazard kinds.
constexpr int32_t kPuddle = 0;
constexpr int32_t kBomb = 1;
constexpr int32_t kSpikes = 2;
constexpr int32_t kBarrier = 3;
constexpr int32_t kBoxes = 4;
constexpr int32_t kCone = 5;
constexpr int32_t kCan1 = 6;
constexpr int32_t kCan2 = 7;

// The bonus kinds a truck can carry; the numbers between them carry nothing.
constexpr int32_t kBonusMoney = 0;
constexpr int32_t kBonusShotgun = 1;
constexpr int32_t kBonusRifle = 2;
constexpr int32_t kBonusRepair = 5;
constexpr int32_t kBonusLife = 6;
constexpr int32_t kBonusTime = 7;
constexpr int32_t kBonusBazooka = 9;
constexpr int32_t kBonusShield = 11;

class TBonus final : public TSprite
{
public:
    // Centred on (x, y); kind 0..7.
    TBonus(TTavixSprite* engine, float x, float y, int32_t kind);
    void DoMove(float moveCount) override;
    // What touching the hazard does to the bike.
    void BikeTouch();

    // Hides the sprite's three-corner box: the contact quad is a square around the centre.
    TQuadCorners Corners{};
    bool Touching = false;
    int32_t Kind = 0;
    bool Slippery = false;
    int32_t LastPattern = 0;
    bool Hit = false;
    int32_t AnimCounter = 1;
    double SlideSpeed = 0;
    double SlideDirection = 0;
    double SpinRate = 0;

private:
    void Animate();
    void Slide();
    void UpdateCorners();
    // Sends the hazard off in about the bike's direction at a share of its speed.
    void Knock(double divisor);
};

// The bonus a truck carries, shown as a small animated icon on it; the truck moves it.
class TBonusImage final : public TSprite
{
public:
    // Centred on (x, y); a kind without a picture shows nothing.
    TBonusImage(TTavixSprite* engine, float x, float y, int32_t kind);
    void DoMove(float moveCount) override;

    int32_t Kind = 0;
    int32_t AnimCounter = 1;
};

// Gives the bike the bonus of a wrecked truck; a kind without a bonus does nothing.
void ApplyBonus(int32_t kind);
// The word of a bonus floating up from (x, y) on the screen, where the player took it.
void ShowBonusLabel(int32_t kind, double x, double y);
// Perhaps scatters a group of hazards around (x, y), as the level's chances say.
void PlaceBonusGroup(double x, double y);
