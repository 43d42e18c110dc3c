#include "game/race/Hud.h"

#include "engine/TavixImageList.h"
#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"
#include "game/race/RaceState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int32_t kLampWarningUnits = 10000;
constexpr int32_t kLampBlinkFrames = 15;
constexpr double kNeedleDegreesPerMax = 197;
constexpr double kNeedleStopRatio = 1.36;
// The needle's angle at standstill. Top speed adds 197 and gives -298; the stop at 1.36 times top
// speed adds 267.92 and gives -227.08.
constexpr double kNeedleRest = -495;

// What RestoreBarImages needs of a bar, kept beyond the bar sprite's life.
struct TBarImage
{
    const char* ImageName;
    int32_t FullWidth;
    bool Made;
};

std::array<TBarImage, 2> BarImages{{{"healthbar", 0, false}, {"fuelbar", 0, false}}};

// The screen area the two panels cover, and how see-through they turn over what passes under.
constexpr float kPanelLeft = 451, kPanelTop = 471, kPanelRight = 800, kPanelBottom = 600;
constexpr int32_t kSeeThroughAlpha = 110;
constexpr int32_t kPanelFadeStep = 24;

bool UnderThePanel(const TSprite& sprite)
{
    return sprite.X < kPanelRight && sprite.X + sprite.Width > kPanelLeft && sprite.Y < kPanelBottom &&
           sprite.Y + sprite.Height > kPanelTop;
}

bool SomethingUnderThePanel(const TTavixSprite& engine)
{
    for (size_t i = 0; i < kOpponentSlots; ++i)
    {
        if (Race.OpponentAlive[i] != 0 && UnderThePanel(*Race.Opponents[i]))
        {
            return true;
        }
    }
    for (const TSprite* sprite : engine.SpriteList())
    {
        // The position first: most sprites are nowhere near the panel.
        if (sprite->Y + sprite->Height > kPanelTop && !sprite->IsDead && sprite->Visible &&
            sprite->Name == "enemypula" && UnderThePanel(*sprite))
        {
            return true;
        }
    }
    return false;
}

// The bars' common start: the image's tile width is set to the sprite's, and the last column
// is the one the bar never gives up.
double MakeBar(TSprite& bar, TBarImage& kept, double x, double y)
{
    if (SetRaceImage(bar, kept.ImageName))
    {
        bar.Image->SetTileWidth(bar.Width);
        kept.FullWidth = bar.Width;
        kept.Made = true;
    }
    bar.SetName(kept.ImageName);
    bar.SetX(static_cast<float>(x));
    bar.SetY(static_cast<float>(y));
    bar.SetZ(479);
    return bar.Width - 1;
}

// Halves go to the even neighbour under the default rounding mode.
int32_t RoundEven(double value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}

int32_t UnitsOnClock()
{
    // One second is 1000 units, and ClockHundredths is added as it stands: 1 minute, 5 seconds and
    // 20 there make 65020. The lamp's limit of 10000 is therefore ten seconds.
    return Clock.ClockHundredths + Clock.ClockSeconds * 1000 + Clock.ClockMinutes * 60000;
}
} // namespace

TPanel::TPanel(TTavixSprite* engine, double x, double y, int32_t kind) : TSprite(engine)
{
    Kind = kind;
    const char* imageName = kind == 0 ? "speeder" : "speeder_under";
    SetAlpha(255);
    // The bars have Z 479, which puts them between the two panels at 478 and 480.
    SetZ(kind == 0 ? 480 : 478);
    SetRaceImage(*this, imageName);
    SetName(imageName);
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
    Visible = true;
}

void TPanel::DoMove(float)
{
    // The panel turns see-through while a car drives or a shot flies under it, so what comes
    // from behind is seen, and clears again once it has passed.
    const int32_t target = SomethingUnderThePanel(*Engine) ? kSeeThroughAlpha : 255;
    if (Alpha < target)
    {
        SetAlpha(std::min(target, Alpha + kPanelFadeStep));
    }
    else if (Alpha > target)
    {
        SetAlpha(std::max(target, Alpha - kPanelFadeStep));
    }
}

TBar::TBar(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    MaxWidth = MakeBar(*this, BarImages[0], x, y);
}

void TBar::DoMove(float)
{
    if (Image != nullptr)
    {
        // MaxWidth is one less than the full width, and the 1 added here makes up for it. For a
        // picture 101 wide, Health 100 gives 101, 50 gives 51 and 0 still leaves 1.
        Image->SetTileWidth(RoundEven(Race.Player->Health / 100.0 * MaxWidth + 1));
    }
}

TFuelBar::TFuelBar(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    MaxWidth = MakeBar(*this, BarImages[1], x, y);
}

void TFuelBar::DoMove(float)
{
    // Stored before the early return, so ClockUnits stays current even when there is no time
    // limit. The return itself keeps the division below from dividing by zero.
    Clock.ClockUnits = UnitsOnClock();
    if (Clock.TimeLimitUnits == 0)
    {
        return;
    }
    const int32_t w = RoundEven(static_cast<double>(Clock.ClockUnits) / Clock.TimeLimitUnits * MaxWidth + 1);
    // The full picture stays until the gauge first drops; extra time can raise the gauge again
    // only below the full width.
    if (w < MaxWidth && Image != nullptr)
    {
        Image->SetTileWidth(w);
    }
}

TFuelLamp::TFuelLamp(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "fuellamp");
    SetName("fuellamp");
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y - Height / 2.0));
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(510);
    Visible = false;
    BlinkCounter = 1;
}

void TFuelLamp::DoMove(float)
{
    if (UnitsOnClock() > kLampWarningUnits)
    {
        Visible = false;
        return;
    }
    // The counter starts at 1, so the first toggle comes on the 15th low frame. A toggle sets it
    // to 1 and the line below makes it 2 in the same frame, so later toggles come 14 frames apart.
    // It is not reset while the lamp is off, so a new warning carries on from the old count.
    if (BlinkCounter % kLampBlinkFrames == 0)
    {
        Visible = !Visible;
        BlinkCounter = 1;
    }
    BlinkCounter += 1;
}

TSpeedArrow::TSpeedArrow(TTavixSprite* engine, double x, double y, double maxForward, double maxReverse)
    : TSprite(engine)
{
    SetRaceImage(*this, "speedarrow");
    SetName("speedarrow");
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y - 0.9 * Width));
    // The needle turns about a point 80 percent down its picture.
    RotationCenterX = 0.5f;
    RotationCenterY = 0.8f;
    ScaleX = 1;
    ScaleY = 1;
    SetZ(510);
    Visible = true;
    MaxForward = maxForward;
    MaxReverse = maxReverse;
    Needle = 0;
    Angle = -315;
}

void TSpeedArrow::DoMove(float)
{
    const double s = Race.Player->Speed;
    double r = 0;
    if (s >= 0)
    {
        if (MaxForward != 0)
        {
            r = s / MaxForward;
        }
    }
    else if (MaxReverse != 0)
    {
        // MaxReverse is expected to be negative; negating it makes the ratio positive, as the cap
        // below limits only the upper end.
        r = std::fabs(s) / -MaxReverse;
    }
    Needle = r < kNeedleStopRatio ? kNeedleDegreesPerMax * r : kNeedleDegreesPerMax * kNeedleStopRatio;
    // Reversing turns the needle the same way as riding forward.
    Angle = static_cast<float>(Needle + kNeedleRest);
}

TRadarArrow::TRadarArrow(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "backlight");
    SetName("backlight");
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y - Height / 2.0));
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(510);
    Visible = true;
}

void TRadarArrow::DoMove(float)
{
    Visible = Race.Player->Speed < 0;
}

TPanelWeapones::TPanelWeapones(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "panelweapones");
    SetName("panelweapones");
    // Reads the bike at once, so Race.Player must be set before this panel is created.
    SetPatternIndex(Race.Player->Weapon);
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
    SetZ(510);
}

void TPanelWeapones::DoMove(float)
{
    SetPatternIndex(Race.Player->Weapon);
}

TPanelShield::TPanelShield(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "panelshield");
    SetName("panelshield");
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
    SetZ(505);
}

void TPanelShield::DoMove(float)
{
    Visible = Race.Player->ShieldOn;
}

void RestoreBarImages()
{
    if (RaceImageList == nullptr)
    {
        return;
    }
    for (const TBarImage& kept : BarImages)
    {
        // A bar that never got its image still has FullWidth 0, and restoring that would shrink
        // the picture to nothing.
        if (!kept.Made)
        {
            continue;
        }
        if (TImageListItem* item = RaceImageList->Find(kept.ImageName))
        {
            item->SetTileWidth(kept.FullWidth);
        }
    }
}
