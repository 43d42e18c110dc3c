#pragma once

#include "engine/TavixSprite.h"

#include <cstdint>

class TTavixImageList;

// A light of the menus that waits, fades in, fades out and waits again.
class TLight final : public TSprite
{
public:
    // Kind 0 shows "light1", kind 1 "light2".
    TLight(TTavixSprite* engine, TTavixImageList* images, double x, double y, int32_t kind);
    void DoMove(float moveCount) override;

    int32_t Counter = 1;
    int32_t Delay = 0;
    int32_t FadeStep = 1;
};

// The pulsing bar over the selected row of the player list.
class TChooseLine final : public TSprite
{
public:
    TChooseLine(TTavixSprite* engine, TTavixImageList* images, double x, double y);
    void DoMove(float moveCount) override;

    int32_t AlphaStep = 5;
};
