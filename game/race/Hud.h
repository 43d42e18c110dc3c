#pragma once

#include "engine/TavixSprite.h"

#include <cstdint>

// The race HUD in the lower right corner. Every element stays put on the screen and reads the
// bike or the race clock each frame; none of them adds the world shift. They need the bike.

// One of the two panel pictures: kind 0 "speeder" lies over the bars, kind 1 "speeder_under"
// under them.
class TPanel final : public TSprite
{
public:
    // x, y is the top-left corner.
    TPanel(TTavixSprite* engine, double x, double y, int32_t kind);
    void DoMove(float moveCount) override;

    int32_t Kind = 0;
};

// The health bar: it narrows its image's tiles to show the bike's health.
class TBar final : public TSprite
{
public:
    // x, y is the top-left corner.
    TBar(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    double MaxWidth = 0;
};

// The time gauge (fuel, in the pictures): the share of the allowance left on the race clock.
class TFuelBar final : public TSprite
{
public:
    // x, y is the top-left corner.
    TFuelBar(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    double MaxWidth = 0;
};

// The warning lamp that blinks during the last ten seconds of the clock.
class TFuelLamp final : public TSprite
{
public:
    // x, y is the centre.
    TFuelLamp(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    int32_t BlinkCounter = 1;
};

// The speedometer needle.
class TSpeedArrow final : public TSprite
{
public:
    // x is the centre of the needle's picture; the width, not the height, sets how far above y
    // it starts.
    TSpeedArrow(TTavixSprite* engine, double x, double y, double maxForward, double maxReverse);
    void DoMove(float moveCount) override;

    double MaxForward = 0;
    double MaxReverse = 0;
    double Needle = 0;
};

// The reversing light.
class TRadarArrow final : public TSprite
{
public:
    // x, y is the centre.
    TRadarArrow(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;
};

// The picture of the bike's current weapon, one tile per weapon.
class TPanelWeapones final : public TSprite
{
public:
    // x, y is the top-left corner.
    TPanelWeapones(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;
};

// The shield indicator, shown while the bike's shield is on.
class TPanelShield final : public TSprite
{
public:
    // x, y is the top-left corner.
    TPanelShield(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;
};

// Gives both bar images back their full tile width. The images belong to the whole race image
// list, so this is needed before the next race creates its bars, and it works after the bar
// sprites are gone.
void RestoreBarImages();
