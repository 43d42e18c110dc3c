/*
 * Shows a start word whose whole life is driven by a frame counter that DoMove advances.
 */
#include "game/race/Words.h"

#include "game/race/RaceState.h"

TWords::TWords(TTavixSprite* engine, float x, float y, int32_t kind) : TSprite(engine), Kind(kind)
{
    SetRaceImage(*this, "r_s_g");
    SetPatternIndex(kind);
    SetName("bonusimage");
    Angle = 0;
    SetAlpha(100);
    ScaleX = 0.5f;
    ScaleY = 0.5f;
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(851);
    SetX(x - Width / 2.0f);
    SetY(y - Height / 2.0f);
}

void TWords::DoMove(float)
{
    // Counter starts at 1, so growth covers 2 to 49: scale reaches about 0.98 and alpha 244. It
    // holds from 50 to 60.
    Counter += 1;
    if (Counter > 0 && Counter < 50)
    {
        if (ScaleX < 1)
        {
            ScaleX += 0.01f;
        }
        if (ScaleY < 1)
        {
            ScaleY += 0.01f;
        }
        if (Alpha < 255)
        {
            SetAlpha(Alpha + 3);
        }
    }
    if (Counter > 60 && Counter < 100)
    {
        if (ScaleX > 0.2f)
        {
            ScaleX -= 0.02f;
        }
        if (ScaleY > 0.2f)
        {
            ScaleY -= 0.02f;
        }
        // Stopping at 10 keeps alpha positive: from 244 it falls to 4 and stays there.
        if (Alpha > 10)
        {
            SetAlpha(Alpha - 8);
        }
    }
    if (Counter == 100)
    {
        Dead();
    }
}
