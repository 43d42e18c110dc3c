#include "game/race/Effects.h"

#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"

TCarTen::TCarTen(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "biker1");
    SetName("shadow");
    SetZ(48);
    SetPatternIndex(3);
    Angle = 0;
    RotationCenterX = 0.5f;
    RotationCenterY = 0.3f;
    SetAlpha(130);
    SetRed(20);
    SetGreen(20);
    SetBlue(20);
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y - Height / 2.0));
}

void TCarTen::DoMove(float)
{
    // The shadow always shows the bike's current picture; the bike sets the rest.
    SetImage(Race.Player->Image);
}

TSmoke::TSmoke(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "smoke");
    SetName("smoke");
    SetZ(49);
    SetAlpha(200);
    ScaleX = 0.4f;
    ScaleY = 0.4f;
    const int32_t grey = Random(100) + 150;
    SetRed(grey);
    SetGreen(grey);
    SetBlue(grey);
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
}

void TSmoke::DoMove(float)
{
    // Smoke takes only 30 percent of the scroll, so it trails behind the bike.
    const TPlayer& bike = *Race.Player;
    SetX(static_cast<float>(X + 0.3 * bike.ShiftX + bike.PushX));
    SetX(static_cast<float>(X + Random(4) - 1.5));
    SetY(static_cast<float>(Y + 0.3 * bike.ShiftY + bike.PushY));

    Counter += 1;
    if (Counter == 3)
    {
        Counter = 0;
        ScaleX += 0.04f;
        ScaleY += 0.04f;
        if (Alpha <= 30)
        {
            Dead();
        }
        else
        {
            SetAlpha(Alpha - 25);
        }
    }
}
