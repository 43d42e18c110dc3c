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

// A puff of exhaust or rocket smoke. It moves with a part of the world's scroll, so it trails
// behind, grows and fades.
class TSmoke final : public TSprite
{
public:
    TSmoke(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    int32_t Counter = 0;
};
