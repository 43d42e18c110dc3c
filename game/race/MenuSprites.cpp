/*
 * Animates two menu sprites by changing their alpha a little on each DoMove call. A light counts
 * calls until its random delay has passed, fades up and down, then counts again. The selection bar
 * pulses without a pause and follows the selected player's row.
 */
#include "game/race/MenuSprites.h"

#include "engine/TavixImageList.h"
#include "game/GameRandom.h"
#include "game/Profiles.h"

TLight::TLight(TTavixSprite* engine, TTavixImageList* images, double x, double y, int32_t kind)
    : TSprite(engine)
{
    Delay = Random(200) + 200;
    SetImage(images ? images->Find(kind == 0 ? "light1" : "light2") : nullptr);
    SetName("light");
    SetPatternIndex(0);
    RotationCenterX = 0;
    RotationCenterY = 0.5f;
    SetAlpha(0);
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
    SetZ(149);
    Visible = true;
}

void TLight::DoMove(float)
{
    if (Delay < Counter)
    {
        if (FadeStep == 1)
        {
            if (Alpha > 254)
                FadeStep = -1;
            else
                SetAlpha(Alpha + 1);
        }
        else if (Alpha <= 0)
        {
            FadeStep = 1;
            // The increment below makes this 1, the initial value, so with a Delay of 200 each
            // wait lasts 200 calls.
            Counter = 0;
        }
        else
            SetAlpha(Alpha - 1);
    }
    ++Counter;
}

TChooseLine::TChooseLine(TTavixSprite* engine, TTavixImageList* images, double x, double y) : TSprite(engine)
{
    TImageListItem* image = images ? images->Find("chooseline") : nullptr;
    SetImage(image);
    SetName("chooseline");
    SetPatternIndex(0);
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
    SetZ(610);
    if (image)
    {
        SetWidth(image->PictureWidth);
        SetHeight(image->PictureHeight);
    }
    // Starts inside the pulse; steps of 5 overshoot its limits by at most 4, so alpha stays within
    // 96 to 254.
    SetAlpha(Random(100) + 100);
}

void TChooseLine::DoMove(float)
{
    // Row 2 sits at 222 + 26 = 248; the constructor's y holds only until the first move.
    SetY(static_cast<float>(222 + 13 * PlayerProfiles.SelectedPlayer));
    // A frame that turns the direction round leaves the alpha as it is.
    if (AlphaStep <= 0)
    {
        if (Alpha <= 100)
            AlphaStep = 5;
        else
            SetAlpha(Alpha + AlphaStep);
    }
    else if (Alpha >= 250)
        AlphaStep = -5;
    else
        SetAlpha(Alpha + AlphaStep);
}
