#pragma once

#include "engine/TavixSprite.h"
#include "game/race/GameConstants.h"

#include <cstdint>

// The opponents' shots, lightest first.
constexpr int32_t kEnemyLightShot = 0;
constexpr int32_t kEnemyHeavyShot = 1;
constexpr int32_t kEnemyRocket = 2;

// A shot of the bike's weapons. It flies in screen space from the fixed bike and hits every
// opponent its small square touches.
class TPlayerPula final : public TSprite
{
public:
    // Centred on (x, y); direction in degrees. Kind: the weapon that fired it (kGun..kBazooka).
    TPlayerPula(TTavixSprite* engine, double x, double y, int32_t kind, double direction);
    void DoMove(float moveCount) override;
    // A bullet or pellet draws a fading trail behind it and a bright core over it; the rocket
    // has its smoke.
    void DoDraw() override;

    int32_t Kind = kGun;
    int32_t Damage = 0;
    double Speed = 0;
    double Direction = 0;
    int32_t Age = 0;
    int32_t Life = 20;
    bool Fading = false;
    int32_t SmokeCounter = 1;
};

// A shot of the opponents. It follows the world's sideways shift and hits the bike.
class TEnemyPula final : public TSprite
{
public:
    // Centred on (x, y); direction in degrees. Kind: kEnemyLightShot, kEnemyHeavyShot or kEnemyRocket.
    TEnemyPula(TTavixSprite* engine, double x, double y, int32_t kind, double direction);
    void DoMove(float moveCount) override;

    int32_t Damage = 0;
    double Speed = 0;
    double Direction = 0;
    int32_t SmokeCounter = 1;
    int32_t Kind = kEnemyLightShot;
};
