#pragma once

#include "engine/TavixSprite.h"

#include <cstdint>

// The bike's shadow: a dark, translucent copy of the bike's picture that the bike places each
// frame a few pixels off itself.
class TCarTen final : public TSprite
{
public:
    // Centred on (x, y).
    TCarTen(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;
};

// An explosion: ten patterns played once where it was made on the screen (no world shift).
class TExplose final : public TSprite
{
public:
    // Centred on (x, y); kind 0 small, 1 big, 2 the bazooka's.
    TExplose(TTavixSprite* engine, double x, double y, int32_t kind);
    void DoMove(float moveCount) override;

    int32_t LastPattern = 9;
    int32_t Counter = 1;
};

// A muzzle flash: three patterns of four frames each, gone on the thirteenth.
class TFire final : public TSprite
{
public:
    // Centred on (x, y); kind = the weapon whose flash it is (kGun..kBazooka); the
    // opponents' guns borrow the flash of the bike's weapon of their calibre.
    TFire(TTavixSprite* engine, double x, double y, int32_t kind, double angle);
    void DoMove(float moveCount) override;

    int32_t Counter = 1;
};

// A puff of exhaust or rocket smoke. It moves with a part of the world's scroll, so it trails
// behind, grows and fades.
class TSmoke final : public TSprite
{
public:
    // Centred on (x, y).
    TSmoke(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    int32_t Counter = 1;
};

// The smoke of a burning wreck: like exhaust smoke, but it drifts to the right and lasts longer.
class TFireSmoke final : public TSprite
{
public:
    // Centred on (x, y).
    TFireSmoke(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    int32_t Counter = 1;
};

// Tyre smoke left in pairs by a skidding opponent.
class TDim final : public TSprite
{
public:
    // Centred on (x, y).
    TDim(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    int32_t Counter = 1;
};

// The flame of a badly damaged car; the car places it and shows or hides it.
class TPlamya final : public TSprite
{
public:
    // Centred on (x, y); hidden until its car shows it.
    TPlamya(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    int32_t Counter = 1;
};

// One of the two flashing lights of a police car; the car places it.
class TPoliceLight final : public TSprite
{
public:
    // Centred on (x, y); kinds 0 and 1 start at opposite ends of the fade, so a pair alternates.
    TPoliceLight(TTavixSprite* engine, double x, double y, int32_t kind);
    void DoMove(float moveCount) override;

    int32_t FadeStep = 1;
};
