/*
 * Lays hazards on the road, moves them and plays out what happens when the bike hits one; it also
 * holds the look and effect of each bonus that can be collected. PlaceBonusGroup draws whether and
 * what to lay and creates TBonus sprites, singly or through PlaceGroup. Each of them then
 * animates, slides, tests its quad against the bike's and follows the bike's shift and push every
 * frame. Collected bonuses go through ApplyBonus, which shares one table with TBonusImage and
 * ShowBonusLabel. The layout draws from RoadRandom, while events during the ride draw from Random.
 */
#include "game/race/Bonus.h"

#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/DailyRoad.h"
#include "game/race/Effects.h"
#include "game/race/RaceFeedback.h"
#include "game/race/RaceState.h"

#include <array>
#include <cmath>

namespace
{
// Used both for the loss of health and for the test whether the bike survives to spin; the two
// must stay equal.
constexpr int32_t kBombDamage = 40;
constexpr int32_t kSlowedFrames = 400;

struct TBonusLook
{
    int32_t Kind;
    const char* Image;
    const char* Sound;
    // The word floating up where the bonus was taken, its colour, and the HUD figure it changes.
    const char* Label;
    uint32_t LabelColor;
    // -1 stands for a bonus that changes no such figure.
    int32_t Pulse;
};

constexpr uint32_t kGainColor = 0xFFFFD84A;
constexpr uint32_t kWeaponColor = 0xFFFFB040;
constexpr uint32_t kCareColor = 0xFF7CF0FF;

constexpr std::array<TBonusLook, 8> kBonusLooks{{
    {kBonusMoney, "money", "coin", "+100", kGainColor, kPulseScore},
    {kBonusShotgun, "shotgun", "weapon", "SHOTGUN", kWeaponColor, kPulseWeapon},
    {kBonusRifle, "rifle", "weapon", "RIFLE", kWeaponColor, kPulseWeapon},
    {kBonusRepair, "repair", "repair", "REPAIR", kCareColor, -1},
    {kBonusLife, "life", "life", "+1 LIFE", kGainColor, kPulseLives},
    {kBonusTime, "oil", "oil", "+10 s", kCareColor, kPulseTime},
    {kBonusBazooka, "bazooka", "weapon", "BAZOOKA", kWeaponColor, kPulseWeapon},
    {kBonusShield, "shield", "shield", "SHIELD", kCareColor, -1},
}};

// Searches by Kind, so the order of the table does not matter. An unknown kind gives null, which
// each caller checks.
const TBonusLook* FindBonusLook(int32_t kind)
{
    for (const TBonusLook& look : kBonusLooks)
    {
        if (look.Kind == kind)
        {
            return &look;
        }
    }
    return nullptr;
}

// One hazard of a group: its offset from the group's point, and the range of the one random
// term added to X or to Y (0 for none).
struct TGroupPlace
{
    double DX;
    double DY;
    int32_t RandomX;
    int32_t RandomY;
};

// Four cones on a diagonal, 24 pixels apart on both axes and centred on the group's point. The
// next table mirrors it.
constexpr std::array<TGroupPlace, 4> kConesFallingRight{
    {{12, -12, 0, 0}, {36, -36, 0, 0}, {-12, 12, 0, 0}, {-36, 36, 0, 0}}};
constexpr std::array<TGroupPlace, 4> kConesFallingLeft{
    {{12, 12, 0, 0}, {36, 36, 0, 0}, {-12, -12, 0, 0}, {-36, -36, 0, 0}}};
constexpr std::array<TGroupPlace, 5> kConesInARow{
    {{-15, 20, 0, 0}, {-30, 20, 0, 0}, {0, 20, 0, 0}, {15, 20, 0, 0}, {30, 20, 0, 0}}};
// The fixed -20 centres the random term: a draw of 0 puts the hazard 20 above the point, a draw of
// 30 puts it 10 below. The groups after this one do the same with their own ranges.
constexpr std::array<TGroupPlace, 3> kThreeInARow{{{0, -20, 0, 40}, {40, -20, 0, 40}, {80, -20, 0, 40}}};
constexpr std::array<TGroupPlace, 3> kThreeZigzag{{{0, -10, 0, 20}, {20, -40, 0, 20}, {40, -10, 0, 20}}};
constexpr std::array<TGroupPlace, 3> kThreeInAColumn{{{-10, 0, 20, 0}, {-10, -40, 20, 0}, {-10, -80, 20, 0}}};

template <size_t N>
void PlaceGroup(const std::array<TGroupPlace, N>& places, double x, double y, int32_t kind)
{
    // A range of 0 makes no draw at all. Adding, dropping or reordering draws here would shift the
    // later results of RoadRandom and so change the rest of the layout.
    for (const TGroupPlace& place : places)
    {
        // Each random term is drawn just before its hazard, which may draw its own picture.
        const double px = x + place.DX + (place.RandomX > 0 ? RoadRandom(place.RandomX) : 0);
        const double py = y + place.DY + (place.RandomY > 0 ? RoadRandom(place.RandomY) : 0);
        new TBonus(Race.Engine, static_cast<float>(px), static_cast<float>(py), kind);
    }
}
} // namespace

TBonus::TBonus(TTavixSprite* engine, float x, float y, int32_t kind) : TSprite(engine), Kind(kind)
{
    const char* image = "";
    switch (kind)
    {
    case kPuddle:
    {
        // One draw settles both picture and effect: below 34 and from 34 to 70 are two slippery
        // pictures, above 70 is one the bike crosses without harm.
        const int32_t r = RoadRandom(100);
        image = r < 34 ? "luga" : r <= 70 ? "kolodec2" : "kolodec1";
        Slippery = r <= 70;
        break;
    }
    case kBomb:
        image = "bomb";
        break;
    case kSpikes:
        image = "shipi";
        break;
    case kBarrier:
        image = "barier";
        LastPattern = 4;
        break;
    case kBoxes:
        image = RoadRandom(10) < 6 ? "boxes2" : "boxes";
        LastPattern = 4;
        break;
    case kCone:
        image = "mark";
        LastPattern = 5;
        break;
    case kCan1:
        image = "can1";
        LastPattern = 5;
        break;
    default:
        image = "can2";
        LastPattern = 5;
        break;
    }
    SetRaceImage(*this, image);
    SetName("bonus");
    SetPatternIndex(0);
    Angle = 0;
    if (kind == kBomb)
    {
        Angle = static_cast<float>(RoadRandom(40) - 20);
    }
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(31);
    // The given point is the middle of the hazard. Width and Height are read only now that the
    // picture is set.
    SetX(x - Width / 2.0f);
    SetY(y - Height / 2.0f);
    // Bottom left, top left, top right, bottom right: the same order as the angles in
    // UpdateCorners, which replaces these values on the first move.
    Corners[0].X = X;
    Corners[0].Y = Y + Height;
    Corners[1].X = X;
    Corners[1].Y = Y;
    Corners[2].X = X + Width;
    Corners[2].Y = Y;
    Corners[3].X = X + Width;
    Corners[3].Y = Y + Height;
    RoadGenerator.Note(kLaidHazard, *this);
}

// The quad is rebuilt before the overlap test, and the world shift comes last. BikeTouch runs in
// every frame of an overlap, not once per hit, so each effect that must happen once needs its own
// guard there.
void TBonus::DoMove(float)
{
    Animate();
    Slide();
    UpdateCorners();
    TPlayer& bike = *Race.Player;
    Touching = QuadsOverlap(bike.Corners, Corners);
    if (Touching && !bike.Invulnerable)
    {
        BikeTouch();
    }
    SetX(static_cast<float>(X + bike.ShiftX));
    SetY(static_cast<float>(Y + bike.ShiftY));
    SetX(static_cast<float>(X + bike.PushX));
    SetY(static_cast<float>(Y + bike.PushY));
    if (Y > 2000)
    {
        Dead();
    }
}

void TBonus::Animate()
{
    if (Kind == kBarrier)
    {
        // The barrier breaks once and stays broken.
        if (Hit)
        {
            // The counter is reset to 1 and then raised to 2 in the same frame, so the next
            // pattern comes four frames later, not five.
            if (AnimCounter % 5 == 0)
            {
                if (PatternIndex < LastPattern)
                {
                    SetPatternIndex(PatternIndex + 1);
                }
                AnimCounter = 1;
            }
            AnimCounter += 1;
        }
        // Leaving here also means that the SpinRate set by Knock does not turn a barrier.
        return;
    }
    if (SlideSpeed > 0)
    {
        if (AnimCounter % 5 == 0)
        {
            // Unlike the barrier, these hazards run through their patterns in a loop for as long
            // as they slide.
            SetPatternIndex(PatternIndex < LastPattern ? PatternIndex + 1 : 0);
            AnimCounter = 1;
        }
        AnimCounter += 1;
    }
    // A knock starts the spin at 3 either way and 0.1 goes each frame. Stopping at 0.2 keeps the
    // rate from swinging back and forth around zero.
    if (std::fabs(SpinRate) > 0.2)
    {
        Angle = static_cast<float>(Angle + SpinRate);
        SpinRate += SpinRate > 0 ? -0.1 : 0.1;
    }
}

void TBonus::Slide()
{
    if (SlideSpeed <= 0)
    {
        return;
    }
    SetX(static_cast<float>(X + CosDeg(SlideDirection) * SlideSpeed));
    SetY(static_cast<float>(Y + SinDeg(SlideDirection) * SlideSpeed));
    // Ends on an exact 0, because BikeTouch compares with 0 to tell a hazard at rest. A slide
    // begun at 0.5 lasts about 48 frames.
    SlideSpeed = SlideSpeed <= 0.03 ? 0 : SlideSpeed - 0.01;
}

void TBonus::UpdateCorners()
{
    // A square around the centre that ignores the hazard's own angle.
    const double cx = X + Width / 2.0;
    const double cy = Y + Height / 2.0;
    // Half the diagonal, so a picture of 30 by 40 gives 25 and a square about 35 on a side.
    const double r = std::hypot(Width, Height) / 2.0;
    constexpr std::array<double, 4> kAngles{135, -135, -45, 45};
    for (size_t i = 0; i < Corners.size(); ++i)
    {
        Corners[i].X = cx + r * CosDeg(kAngles[i]);
        Corners[i].Y = cy + r * SinDeg(kAngles[i]);
    }
}

void TBonus::BikeTouch()
{
    TPlayer& bike = *Race.Player;
    switch (Kind)
    {
    case kPuddle:
        if (Slippery)
        {
            PlayRaceSoundOnce("skid");
            bike.Skidding = true;
            // Swerves by a fresh random amount in every frame spent on the puddle, so a longer
            // crossing throws the bike about more.
            bike.Direction = bike.Direction - 10 + Random(20);
        }
        break;
    case kBomb:
        new TExplose(Engine, 396, 450, 1);
        PlayRaceSound("exp");
        // Tested before Damage lowers the health: 60 would be down to 20 afterwards and fail the
        // test. At 40 or less there is no spin, since the damage is enough to end the ride.
        if (bike.Health > kBombDamage)
        {
            // A spinning bike turns about its middle, and the shadow must get the same centre to
            // stay aligned with it.
            bike.RotationCenterX = 0.5f;
            bike.RotationCenterY = 0.5f;
            if (bike.Shadow != nullptr)
            {
                bike.Shadow->RotationCenterX = 0.5f;
                bike.Shadow->RotationCenterY = 0.5f;
            }
            bike.SpinRate = Random(10) < 6 ? -(10 + Random(5)) : 10 + Random(5);
            bike.Spinning = true;
        }
        Dead();
        bike.Damage(kBombDamage, fcBomb);
        break;
    case kSpikes:
        // Without this guard every frame on the spikes would halve the values again: a speed of 8
        // would be 1 after three frames.
        if (!bike.Slowed)
        {
            bike.Slowed = true;
            bike.SlowedFrames = kSlowedFrames;
            bike.Speed /= 2;
            bike.MaxSpeed /= 2;
            bike.Acceleration /= 2;
            bike.Grip /= 3;
            PlayRaceSound("sweep");
        }
        break;
    case kBarrier:
        // The sound is decided before Knock gives the barrier a speed, so it plays for an intact
        // barrier at rest and not on each frame of contact.
        if (PatternIndex == 0 && SlideSpeed == 0)
        {
            PlayRaceSound("woodbreak");
        }
        Hit = true;
        Knock(5);
        break;
    default:
        Hit = true;
        // Again tested before Knock sets the speed. Cones are knocked over without a sound.
        if (SlideSpeed == 0)
        {
            if (Kind == kBoxes)
            {
                PlayRaceSound("woodbreak");
            }
            else if (Kind != kCone)
            {
                PlayRaceSound("metalbreak");
            }
        }
        Knock(2);
        break;
    }
}

// A larger divisor means a heavier hazard: at a speed of 10 a barrier slides off at 2, the others
// at 5. It runs on each frame of contact, renewing the slide and drawing again for the one point
// of damage.
void TBonus::Knock(double divisor)
{
    TPlayer& bike = *Race.Player;
    SlideSpeed = bike.Speed / divisor;
    SpinRate = Random(10) < 6 ? -3 : 3;
    SlideDirection = bike.Direction - 20 + Random(40);
    if (Random(40) > 30)
    {
        bike.Damage(1);
    }
}

TBonusImage::TBonusImage(TTavixSprite* engine, float x, float y, int32_t kind) : TSprite(engine), Kind(kind)
{
    if (const TBonusLook* look = FindBonusLook(kind))
    {
        SetRaceImage(*this, look->Image);
    }
    SetName("bonusimage");
    SetPatternIndex(0);
    Angle = 0;
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(51);
    SetX(x - Width / 2.0f);
    SetY(y - Height / 2.0f);
}

void TBonusImage::DoMove(float)
{
    if (AnimCounter % 10 == 0)
    {
        // Runs through patterns 0 to 7 and starts over. After the first change each pattern stays
        // for nine frames, as the counter resumes at 2.
        SetPatternIndex(PatternIndex > 6 ? 0 : PatternIndex + 1);
        AnimCounter = 1;
    }
    AnimCounter += 1;
}

// Gives the bike or the race what the bonus is worth. A kind that is not in the table does
// nothing, not even a sound.
void ApplyBonus(int32_t kind)
{
    const TBonusLook* look = FindBonusLook(kind);
    if (look == nullptr)
    {
        return;
    }
    PlayRaceSound(look->Sound);
    PulseFigure(look->Pulse);
    TPlayer& bike = *Race.Player;
    switch (kind)
    {
    case kBonusMoney:
        Progress.Score += 100;
        break;
    case kBonusShotgun:
        bike.EquipWeapon(kShotgun);
        break;
    case kBonusRifle:
        bike.EquipWeapon(kRifle);
        break;
    case kBonusRepair:
        // Goes through Heal, so the health stops at 100: 80 becomes 100, not 110.
        bike.Heal(30);
        break;
    case kBonusLife:
        Progress.Lives += 1;
        break;
    case kBonusTime:
        // Ten seconds more; the minute is carried by hand, so 0:55 gives 1:05.
        if (Clock.ClockSeconds < 50)
        {
            Clock.ClockSeconds += 10;
        }
        else
        {
            Clock.ClockMinutes += 1;
            Clock.ClockSeconds -= 50;
        }
        break;
    case kBonusBazooka:
        bike.EquipWeapon(kBazooka);
        break;
    case kBonusShield:
        bike.ShieldOn = true;
        // Set, not added: a second shield restarts the time instead of lengthening it.
        bike.ShieldFrames = kShieldFrames;
        break;
    default:
        break;
    }
}

void ShowBonusLabel(int32_t kind, double x, double y)
{
    if (const TBonusLook* look = FindBonusLook(kind))
    {
        ShowLabel(x, y, look->Label, look->LabelColor);
    }
}

void PlaceBonusGroup(double x, double y)
{
    // The chance is in thousandths: 250 lets about a quarter of the calls lay something.
    if (RoadRandom(1000) >= Difficulty.BonusPieceChance)
    {
        return;
    }
    // The number drawn picks the branch and, in the first and the default one, is itself the kind
    // of hazard. Renumbering the kinds or widening the range therefore changes what is laid.
    const int32_t g = RoadRandom(Difficulty.BonusGroupRange);
    switch (g)
    {
    case 0:
    case 2:
    case 3:
        new TBonus(Race.Engine, static_cast<float>(x), static_cast<float>(y), g);
        break;
    case 5:
        new TBonus(Race.Engine, static_cast<float>(x), static_cast<float>(y), kBomb);
        break;
    case 1:
    {
        const int32_t r = RoadRandom(300);
        if (r <= 100)
        {
            PlaceGroup(kConesFallingRight, x, y, kCone);
        }
        else if (r <= 200)
        {
            PlaceGroup(kConesFallingLeft, x, y, kCone);
        }
        else
        {
            PlaceGroup(kConesInARow, x, y, kCone);
        }
        break;
    }
    default:
    {
        const int32_t r = RoadRandom(300);
        // Splits the draw into three nearly equal parts, one for each arrangement of three hazards
        // of kind g.
        if (r <= 100)
        {
            PlaceGroup(kThreeInARow, x, y, g);
        }
        else if (r <= 200)
        {
            PlaceGroup(kThreeZigzag, x, y, g);
        }
        else
        {
            PlaceGroup(kThreeInAColumn, x, y, g);
        }
        break;
    }
    }
}
