#pragma once

#include "engine/TavixSprite.h"

#include <cstdint>

// One of the three start words (ready, steady, go): it grows and fades in, holds, then shrinks
// and fades out, and is gone in its 99th frame.
class TWords final : public TSprite
{
public:
    // Centred on (x, y); kind 0 ready, 1 steady, 2 go.
    TWords(TTavixSprite* engine, float x, float y, int32_t kind);
    void DoMove(float moveCount) override;

    int32_t Kind = 0;
    int32_t Counter = 1;
};
