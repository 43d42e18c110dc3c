/*
 * Short-lived and attached sprites of a race: bursts, flashes, smoke, a shadow, flames and lights.
 * A constructor sets picture, depth, tint and start transparency, then centres the sprite; after
 * that DoMove advances it once per frame. Bursts, flashes and smoke count frames, step through
 * patterns or fade, and end themselves with Dead. The shadow, flame and police lights run on until
 * their owner ends them. Smoke, tyre smoke and the shadow read Race.Player, which must point to
 * the bike before they move.
 */
#include "game/race/Effects.h"

#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"

#include <array>

namespace
{
// Every frame-stepped effect counts the same way: the counter starts at 1, a step is due when it
// is a multiple of `every`, the step puts it back to `resetTo`, and each frame adds 1. With a
// reset to 1 the first step comes on frame `every` and later ones every `every` - 1 frames.
bool StepDue(int32_t& counter, int32_t every, int32_t resetTo)
{
    // The test comes before the addition, so a counter starting at 1 with a period of 3 is due on
    // its third call. The period must not be 0, as it is the divisor.
    const bool due = counter % every == 0;
    if (due)
    {
        // After a reset to 0 the addition below leaves 1, the starting value, so steps stay a full
        // period apart.
        counter = resetTo;
    }
    counter += 1;
    return due;
}

// Works from the unscaled size at the time of the call, so the constructors set the image first.
void CentreOn(TSprite& sprite, double x, double y)
{
    sprite.SetX(static_cast<float>(x - sprite.Width / 2.0));
    sprite.SetY(static_cast<float>(y - sprite.Height / 2.0));
}

void SetGrey(TSprite& sprite, int32_t grey)
{
    sprite.SetRed(grey);
    sprite.SetGreen(grey);
    sprite.SetBlue(grey);
}

// Smoke takes only a share of the scroll, so it trails behind what made it; the jitter makes it
// waver (and drift, when the range is lopsided).
void DriftWithWorld(TSprite& sprite, double share, int32_t jitterRange)
{
    const TPlayer& bike = *Race.Player;
    // Only the scroll is scaled by the share; the push is added whole.
    sprite.SetX(static_cast<float>(sprite.X + share * bike.ShiftX + bike.PushX));
    // The offset of 1.5 balances a range of 4, where draws of 0 to 3 average 1.5. A range of 6
    // averages 2.5, which leaves a drift of 1 pixel to the right per frame.
    sprite.SetX(static_cast<float>(sprite.X + Random(jitterRange) - 1.5));
    sprite.SetY(static_cast<float>(sprite.Y + share * bike.ShiftY + bike.PushY));
}

// Transparency is tested before it is lowered, so a fade of up to 31 cannot take it below 0. From
// 200 with a fade of 25, seven steps reach 25 and the eighth ends the puff.
void GrowAndFade(TSprite& sprite, int32_t fade)
{
    sprite.ScaleX += 0.04f;
    sprite.ScaleY += 0.04f;
    if (sprite.Alpha <= 30)
    {
        sprite.Dead();
    }
    else
    {
        sprite.SetAlpha(sprite.Alpha - fade);
    }
}

constexpr std::array<const char*, 3> kExploseImages{"explose1", "explose2", "explose3"};
constexpr std::array<const char*, 4> kFireImages{"fire1", "fire2", "fire3", "fire4"};
} // namespace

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
    SetGrey(*this, 20);
    CentreOn(*this, x, y);
}

void TCarTen::DoMove(float)
{
    // The shadow always shows the bike's current picture; the bike sets the rest.
    SetImage(Race.Player->Image);
}

TExplose::TExplose(TTavixSprite* engine, double x, double y, int32_t kind) : TSprite(engine)
{
    // A kind outside the table sets no image, but the sprite still counts to its end.
    if (kind >= 0 && kind < static_cast<int32_t>(kExploseImages.size()))
    {
        SetRaceImage(*this, kExploseImages[static_cast<size_t>(kind)]);
    }
    SetName("explose");
    SetZ(500);
    SetAlpha(230);
    Angle = static_cast<float>(Random(360));
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    CentreOn(*this, x, y);
}

void TExplose::DoMove(float)
{
    if (!StepDue(Counter, 3, 1))
    {
        return;
    }
    // The last pattern is shown for its full time before the sprite ends. Starting from pattern 0,
    // steps fall on frames 3, 5, 7 and so on; pattern 9 appears on frame 19 and the end comes on
    // frame 21.
    if (PatternIndex == LastPattern)
    {
        Dead();
    }
    else
    {
        SetPatternIndex(PatternIndex + 1);
    }
}

TFire::TFire(TTavixSprite* engine, double x, double y, int32_t kind, double angle) : TSprite(engine)
{
    if (kind >= 0 && kind < static_cast<int32_t>(kFireImages.size()))
    {
        SetRaceImage(*this, kFireImages[static_cast<size_t>(kind)]);
    }
    SetName("fire");
    SetZ(500);
    SetAlpha(230);
    Angle = static_cast<float>(angle);
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    CentreOn(*this, x, y);
}

void TFire::DoMove(float)
{
    if (!StepDue(Counter, 5, 1))
    {
        return;
    }
    if (PatternIndex == 2)
    {
        Dead();
    }
    else
    {
        SetPatternIndex(PatternIndex + 1);
    }
}

TSmoke::TSmoke(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "smoke");
    SetName("smoke");
    SetZ(49);
    SetAlpha(200);
    ScaleX = 0.4f;
    ScaleY = 0.4f;
    SetGrey(*this, Random(100) + 150);
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    CentreOn(*this, x, y);
}

void TSmoke::DoMove(float)
{
    DriftWithWorld(*this, 0.3, 4);
    if (StepDue(Counter, 3, 0))
    {
        GrowAndFade(*this, 25);
    }
}

TFireSmoke::TFireSmoke(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "firesmoke");
    SetName("firesmoke");
    SetZ(52);
    SetAlpha(200);
    ScaleX = 0.5f;
    ScaleY = 0.5f;
    SetGrey(*this, Random(70) + 180);
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    CentreOn(*this, x, y);
}

void TFireSmoke::DoMove(float)
{
    DriftWithWorld(*this, 0.3, 6);
    if (StepDue(Counter, 3, 0))
    {
        // The smaller fade takes twelve steps from 200 to 20 and ends on the thirteenth, frame 39,
        // against frame 24 for exhaust smoke.
        GrowAndFade(*this, 15);
    }
}

TDim::TDim(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "dim");
    SetName("arrow");
    SetZ(49);
    RotationCenterX = 0;
    RotationCenterY = 0.5f;
    SetAlpha(200);
    ScaleX = 0.5f;
    ScaleY = 0.5f;
    CentreOn(*this, x, y);
}

void TDim::DoMove(float)
{
    const TPlayer& bike = *Race.Player;
    // Follows more of the scroll than the other smoke and has no jitter, so the puffs of a pair
    // keep their spacing.
    SetX(static_cast<float>(X + 0.7 * bike.ShiftX + bike.PushX));
    SetY(static_cast<float>(Y + 0.7 * bike.ShiftY + bike.PushY));
    if (!StepDue(Counter, 3, 0))
    {
        return;
    }
    if (PatternIndex == 4)
    {
        Dead();
    }
    else
    {
        SetPatternIndex(PatternIndex + 1);
        SetAlpha(Alpha - 15);
    }
}

TPlamya::TPlamya(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "plamya1");
    SetName("plamya");
    SetZ(55);
    RotationCenterX = 0;
    RotationCenterY = 0.5f;
    SetAlpha(230);
    Visible = false;
    CentreOn(*this, x, y);
}

void TPlamya::DoMove(float)
{
    if (StepDue(Counter, 3, 0))
    {
        // Pattern 8 is the last one shown before the wrap to 0, so the loop has nine patterns and
        // lasts 27 frames.
        SetPatternIndex(PatternIndex > 7 ? 0 : PatternIndex + 1);
    }
}

TPoliceLight::TPoliceLight(TTavixSprite* engine, double x, double y, int32_t kind) : TSprite(engine)
{
    SetRaceImage(*this, "policelights");
    SetName("policelights");
    SetZ(55);
    SetPatternIndex(kind);
    // Both kinds begin by brightening, as FadeStep starts at 1. 200 reaches 240 after 4 frames and
    // 60 after 18, so kind 0 runs 14 frames ahead.
    SetAlpha(kind == 0 ? 200 : 60);
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    CentreOn(*this, x, y);
}

void TPoliceLight::DoMove(float)
{
    // The sign of FadeStep is the direction of the fade. Turning round takes a frame without a
    // change in transparency, so a full cycle between 40 and 240 is 20 frames each way plus two
    // turns, 42 in all.
    if (FadeStep <= 0)
    {
        if (Alpha <= 40)
        {
            FadeStep = 1;
        }
        else
        {
            SetAlpha(Alpha - 10);
        }
    }
    else if (Alpha >= 240)
    {
        FadeStep = -1;
    }
    else
    {
        SetAlpha(Alpha + 10);
    }
}
