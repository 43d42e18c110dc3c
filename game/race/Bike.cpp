/*
 * Runs the player's motorbike for one frame at a time: its steering, speed, weapons, shield,
 * health and knocks with other cars. DoMove is the hub. It takes the controls, publishes the
 * bike's motion as ShiftX and ShiftY, applies thrust and turning, rebuilds the corners and then
 * looks for contacts, so the order of its steps matters. Hits end in Damage, or in a throw of the
 * rider. The same frame step also lays new road ahead, follows the route and counts the weapon and
 * the shield down to their end.
 */
#include "game/race/Bike.h"

#include "engine/TavixImageList.h"
#include "game/GameRandom.h"
#include "game/race/Effects.h"
#include "game/race/EnemyCar.h"
#include "game/race/RaceState.h"
#include "game/race/Road.h"
#include "game/race/Shots.h"

#include <algorithm>
#include <cmath>

namespace
{
// The bubble's blink in the shield's last second: this many frames on, as many off.
constexpr int32_t kShieldBlinkFrames = 8;
// The lean pattern of a bike riding straight; the patterns below and above it lean to either side.
constexpr int32_t kUpright = 3;

bool Held(TRaceAction action)
{
    return Race.Controls.IsHeld(action);
}

bool TakeRelease(TRaceAction action)
{
    return Race.Controls.TakeRelease(action);
}

// The middle of the picture, used for distances. It is not the point the smoke and the muzzle are
// measured from, which lies at 0.3 of the height.
double CentreX(const TSprite& sprite)
{
    return sprite.X + sprite.Width / 2.0;
}

double CentreY(const TSprite& sprite)
{
    return sprite.Y + sprite.Height / 2.0;
}
} // namespace

TPlayer::TPlayer(TTavixSprite* engine, double centerX, double centerY, const std::string& name, double angle)
    : TCar(engine, centerX, centerY, -1, name, angle, 0)
{
    SetName("player");

    NextRoutePoint = 1;
    CanFinish = true;
    WrongWayDistance = 0;
    Spinning = false;
    SpinDecay = 0.06;
    Slowed = false;
    SlowedFrames = 0;

    WeaponPose = false;
    SmokeCounter = 0;
    // For the bike the left skid-mark angle is where the exhaust points.
    SkidMarkAngleLeft = -90;
    SkidMarkAngleRight = -95;

    // The picture is wider and longer than the bike itself.
    const double w = Width;
    const double h = Height;
    // The quad runs top left, bottom left, bottom right, top right. Each entry holds a start
    // position, its index and its distance from the pivot at half the width and 0.3 of the height.
    Corners[0] = {X + 15.0, Y + 7.0, 0, std::sqrt(std::pow(w / 2 - 30, 2) + std::pow(0.3 * h - 14, 2))};
    Corners[1] = {X + 15.0, Y + 78.0, 1, std::sqrt(std::pow(w / 2 - 30, 2) + std::pow(0.7 * h - 14, 2))};
    Corners[2] = {X + 45.0, Y + 78.0, 2, Corners[1].Radius};
    Corners[3] = {X + 45.0, Y + 7.0, 3, std::sqrt(std::pow(w / 2 - 30, 2) + std::pow(0.3 * h - 15, 2))};
    const double a = ArcTanDeg(0.5 * (w - 30) / (0.3 * (h - 14)));
    // Directions from the pivot to the four corners in the same order, with 270 straight up and 90
    // straight down. The upper two lie the same angle a to either side of 270.
    CornerAngles = {270 - a, 100, 80, 270 + a};

    Speed = 0;
    Weapon = kGun;
    MuzzleAngle = kWeapons[kGun].MuzzleAngle;
    FireInterval = kWeapons[kGun].FireInterval;
    FireCounter = 0;
    ShieldOn = false;
    WeaponFrames = 0;
    ShieldFrames = 0;

    Shadow = new TCarTen(engine, centerX, centerY);
}

void TPlayer::DoMove(float)
{
    SteeredThisFrame = false;

    if (Invulnerable)
    {
        // The bike and its shadow toggle every tenth frame. With 200 frames the last toggle falls
        // on counter 200, where the else branch below overrides it, so the blinking ends with both
        // visible.
        if (InvulnerableCounter % 10 == 0)
        {
            Visible = !Visible;
            Shadow->Visible = Visible;
        }
        if (InvulnerableCounter < InvulnerableFrames)
        {
            InvulnerableCounter += 1;
        }
        else
        {
            Invulnerable = false;
            Visible = true;
            Shadow->Visible = true;
        }
    }

    if (ControlsEnabled)
    {
        if (!Spinning)
        {
            HandleControls();
        }
        if (!SteeredThisFrame)
        {
            ReturnLeanUpright();
        }
    }
    else
    {
        CoastWithoutControls();
    }

    // Off the road the bike accelerates, brakes and handbrakes at a fifth.
    TractionFactor = FrontProbe->OnRoad ? 1.0 : 0.2;

    // The shift uses the speed as the controls left it, before this frame's thrust.
    ShiftX = -CosDeg(Direction) * Speed;
    ShiftY = -SinDeg(Direction) * Speed;

    ApplyThrustAndDrag(TractionFactor);

    // With Grip at 1 both turning values equal TurnRate. At 0.5 the first is 0.6 of it and the
    // second 0.5, so poor grip slows the second more.
    FollowHeading(10, TurnRate * Grip + TurnRate * (1 - Grip) * 0.2, TurnRate * Grip);
    SpinStep();
    SlowedStep();
    PlaceMarkers();
    UpdateCorners();

    // The push is kept before it is cleared. Clearing it ahead of CheckContacts lets Bump add up
    // the pushes of several cars touching in the same frame, without remains of the last one.
    LastPushX = PushX;
    LastPushY = PushY;
    PushX = 0;
    PushY = 0;

    // The push it may set moves the world sprites after the bike in this frame and before it in
    // the next.
    CheckContacts();

    // A second decay outside SpinStep: the bike's spins fade twice as fast as a car's.
    if (SpinRate > 0)
    {
        SpinRate -= SpinDecay;
    }
    else if (SpinRate < 0)
    {
        SpinRate += SpinDecay;
    }

    ExtendRoad();

    // Cleared once the traction has been taken from it. Unless something sets the flag again
    // before the next DoMove, the bike counts as off the road and gets the factor 0.2.
    FrontProbe->OnRoad = false;
    RearProbe->OnRoad = false;

    Shadow->SetX(X + 4);
    Shadow->SetY(Y + 4);
    Shadow->Angle = Angle;
    Shadow->SetPatternIndex(PatternIndex);

    // s is positive while the bike travels down the screen, against the track.
    const double s = CosDeg(Angle) * Speed;
    // The sum never rises above 0 here, as a step that would take it past is dropped whole. From
    // -5 a step s of -3 gives -2; another -3 would give 1, so it stays at -2.
    if (WrongWayDistance - s <= 0)
    {
        WrongWayDistance -= s;
    }
    WrongWayStep = s;

    FollowRoute();

    Exhaust();

    CountDownWeaponAndShield();
}

// Moves one pattern towards upright each time the counter reaches a multiple of 6, so a lean of
// three patterns takes three such steps. DoMove calls it when no steering happened in this frame.
void TPlayer::ReturnLeanUpright()
{
    if (LeanCounter % 6 == 0)
    {
        if (PatternIndex > kUpright)
        {
            SetPatternIndex(PatternIndex - 1);
        }
        else if (PatternIndex < kUpright)
        {
            SetPatternIndex(PatternIndex + 1);
        }
        LeanCounter = 0;
    }
    LeanCounter += 1;
}

// Takes 0.1 off the speed in either direction and stops inside that band, so the bike does not
// jitter around zero: 0.25 goes to 0.15, then 0.05, and is left there.
void TPlayer::CoastWithoutControls()
{
    Thrust = 0;
    if (Speed > 0.1)
    {
        Speed -= 0.1;
    }
    else if (Speed < -0.1)
    {
        Speed += 0.1;
    }
}

void TPlayer::FollowRoute()
{
    // The route ends eight points beyond the road; a bike that rides on into the void has no
    // further point to head for.
    if (NextRoutePoint < 1 || NextRoutePoint > Route.RoutePointCount)
    {
        return;
    }
    const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(NextRoutePoint)];
    // A box, not a circle: a point 150 across and 190 along counts as reached, though it is 242
    // away. At most one point is passed per frame.
    if (std::fabs(point.X - CentreX(*this)) < 200 && std::fabs(point.Y - CentreY(*this)) < 200)
    {
        NextRoutePoint += 1;
    }
}

void TPlayer::Exhaust()
{
    if (Race.Phase == rpTimeUp || Race.Phase == rpFalling)
    {
        return;
    }
    if (SmokeCounter % 3 == 0)
    {
        // 20 pixels behind the rotation centre, where the exhaust points.
        const double u = SkidMarkAngleLeft + Angle;
        new TSmoke(Engine, X + 0.5 * Width + 20 * CosDeg(u), Y + 0.3 * Height + 20 * SinDeg(u));
        SmokeCounter = 0;
    }
    SmokeCounter += 1;
}

void TPlayer::CountDownWeaponAndShield()
{
    // Expiry acts at 1, before the decrement, so it happens once. A counter at 0 is idle and
    // leaves the weapon alone; the shield below works the same way.
    if (WeaponFrames == 1)
    {
        Weapon = kGun;
        MuzzleAngle = kWeapons[kGun].MuzzleAngle;
        FireInterval = kWeapons[kGun].FireInterval;
        FireCounter = 0;
    }
    if (WeaponFrames > 0)
    {
        WeaponFrames -= 1;
    }
    if (ShieldFrames == 1)
    {
        ShieldOn = false;
    }
    if (ShieldFrames > 0)
    {
        ShieldFrames -= 1;
    }
}

// Acts on held keys first and on releases after. Accelerating wins over braking and right wins
// over left. Steering needs a speed above 0.3 either way, so a standing bike cannot turn on the
// spot.
void TPlayer::HandleControls()
{
    if (Held(raAccelerate))
    {
        Accelerate();
    }
    if (Held(raBrake) && !Held(raAccelerate))
    {
        Brake();
    }
    bool steeredRight = false;
    if (Held(raSteerRight) && (Speed > 0.3 || Speed < -0.3))
    {
        SteerRight();
        SteeredThisFrame = true;
        steeredRight = true;
    }
    if (Held(raSteerLeft) && !steeredRight && (Speed > 0.3 || Speed < -0.3))
    {
        SteerLeft();
        SteeredThisFrame = true;
    }
    if (Held(raFire))
    {
        Fire();
    }
    if (Held(raHandbrake))
    {
        Skidding = true;
        // The handbrake comes after the accelerator and the brake, so its thrust replaces theirs.
        // It works against the motion, and below HandbrakeDecel it sets nothing, which keeps it
        // from driving the bike the other way.
        if (Speed > HandbrakeDecel)
        {
            Thrust = -HandbrakeDecel;
        }
        else if (Speed < -HandbrakeDecel)
        {
            Thrust = HandbrakeDecel;
        }
    }

    if (TakeRelease(raFire))
    {
        SetRaceImage(*this, "biker1");
        WeaponPose = false;
    }
    if (TakeRelease(raAccelerate))
    {
        Thrust = 0;
    }
    if (TakeRelease(raBrake))
    {
        Thrust = 0;
    }
    // The results are not needed, but the releases are still taken here so that none is left
    // waiting for a later frame.
    TakeRelease(raSteerRight);
    TakeRelease(raSteerLeft);
    TakeRelease(raHandbrake);
}

void TPlayer::Fire()
{
    if (!WeaponPose)
    {
        SetRaceImage(*this, kWeapons.at(static_cast<size_t>(Weapon)).FiringPicture);
        WeaponPose = true;
    }
    // 0 means ready. A shot sets 1 and each further call adds 1, so with an interval of 10 the
    // tenth call after a shot fires again. The counter moves only while fire is held, so tapping
    // the key does not shorten the wait.
    if (FireCounter > 0)
    {
        FireCounter += 1;
        if (FireCounter > FireInterval)
        {
            FireCounter = 0;
        }
    }
    if (FireCounter != 0)
    {
        return;
    }
    const TWeapon& weapon = kWeapons.at(static_cast<size_t>(Weapon));
    const TCarCorner muzzle = MuzzlePoint();
    PlayRaceSound(weapon.Sound);
    new TFire(Engine, muzzle.X, muzzle.Y, Weapon, Heading + 90);
    for (int32_t k = 0; k < weapon.ShotCount; ++k)
    {
        double angle = Heading + weapon.ShotAngles[static_cast<size_t>(k)];
        if (Weapon == kRifle)
        {
            // The draw is in tenths of a degree: 15 turns the shot by 1.5. Each shot of the salvo
            // gets its own.
            angle += Random(kRifleSpreadDraw) / 10.0;
        }
        new TPlayerPula(Engine, muzzle.X, muzzle.Y, weapon.ShotKind, angle);
    }
    FireCounter = 1;
}

void TPlayer::DoDraw()
{
    TCar::DoDraw();
    if (!ShieldOn || !Visible || Image == nullptr || RaceImageList == nullptr)
    {
        return;
    }
    // Whole eights of the remaining frames decide the blink. 90 / 8 is 11, odd, so the bubble goes
    // out at once, returns from 87 to 80, and is showing in the last frames, 7 to 1.
    if (ShieldFrames <= kShieldWarningFrames && (ShieldFrames / kShieldBlinkFrames) % 2 == 1)
    {
        return;
    }
    TImageListItem* bubble = RaceImageList->Find("shieldbubble");
    if (bubble == nullptr)
    {
        return;
    }
    // The bubble turns with the bike about the bike's own pivot, its middle on the rider's body,
    // which lies this far behind the pivot.
    constexpr double kBodyBehindPivot = 15;
    const double pivotX = X + RotationCenterX * Width;
    const double pivotY = Y + RotationCenterY * Height;
    const double w = bubble->TileWidth;
    const double h = bubble->TileHeight;
    // For a bubble 60 high this gives 0.25, so its top lies 15 above the pivot and its middle 15
    // below.
    const float centreY = static_cast<float>(0.5 - kBodyBehindPivot / h);
    bubble->Draw({.X = static_cast<int32_t>(std::lround(pivotX - 0.5 * w)),
                  .Y = static_cast<int32_t>(std::lround(pivotY - centreY * h)),
                  .Angle = Angle,
                  .RotationCenterX = 0.5f,
                  .RotationCenterY = centreY});
}

TCarCorner TPlayer::MuzzlePoint() const
{
    // The offset is polar, a distance D and an angle A for the weapon and lean. Adding the bike's
    // Angle makes the muzzle turn with it.
    const TMuzzleOffset offset = MuzzleOffset(Weapon, PatternIndex);
    const double t = MuzzleAngle + Angle + offset.A;
    return {X + 0.5 * Width + offset.D * CosDeg(t), Y + 0.3 * Height + offset.D * SinDeg(t), 0, 0};
}

void TPlayer::Damage(int32_t amount, int32_t cause)
{
    if (ShieldOn)
    {
        amount = 0;
    }
    if (amount <= 0 || Invulnerable || Race.Phase != rpRacing || Race.RaceFinished)
    {
        return;
    }
    // Losing exactly the last of the health counts as a fall: 41 less 40 leaves 1, while 40 less
    // 40 throws the rider off.
    if (Health - amount > 0)
    {
        Health -= amount;
    }
    else
    {
        ThrowRiderOff(cause);
    }
}

void TPlayer::Heal(int32_t amount)
{
    if (amount <= 0 || Invulnerable || Race.Phase != rpRacing || Race.RaceFinished)
    {
        return;
    }
    Health = std::min(100, Health + amount);
}

void TPlayer::EquipWeapon(int32_t weapon)
{
    // An index outside the table throws here, before any field has changed. Taking the same weapon
    // again restarts its time, and the zeroed FireCounter lets it fire at once.
    const TWeapon& entry = kWeapons.at(static_cast<size_t>(weapon));
    MuzzleAngle = entry.MuzzleAngle;
    FireInterval = entry.FireInterval;
    WeaponFrames = entry.WeaponFrames;
    FireCounter = 0;
    Weapon = weapon;
}

void TPlayer::MakeInvulnerable()
{
    InvulnerableFrames = 200;
    InvulnerableCounter = 0;
    Invulnerable = true;
}

void TPlayer::CheckContacts()
{
    // Without opponents the contacts of the last frame stay as they were.
    if (Race.OpponentCount == 0)
    {
        return;
    }
    // Contacts are settled for every slot before the first Bump. An invulnerable bike still has
    // them recorded but is not bumped. A car is looked at only if its slot is marked alive.
    std::fill(Contacts.begin(), Contacts.begin() + kOpponentSlots, uint8_t{0});
    for (size_t j = 0; j < kOpponentSlots; ++j)
    {
        if (Race.OpponentAlive[j] == 0)
        {
            continue;
        }
        const TCar& car = *Race.Opponents[j];
        if (std::hypot(CentreX(*this) - CentreX(car), CentreY(*this) - CentreY(car)) >= 200)
        {
            continue;
        }
        Contacts[j] = QuadsOverlap(Corners, car.Corners) ? 1 : 0;
    }
    for (size_t j = 0; j < kOpponentSlots; ++j)
    {
        if (Contacts[j] != 0 && !Invulnerable)
        {
            Bump(*Race.Opponents[j]);
        }
    }
}

void TPlayer::Bump(const TCar& other)
{
    const TBump bump = MeasureBump(other);
    // The bike is pushed by the way the other car goes, the opponents by their own way.
    const double ux = other.Speed == 0 ? 0 : bump.OtherVx / other.Speed;
    const double uy = other.Speed == 0 ? 0 : bump.OtherVy / other.Speed;

    PushX -= bump.PushX(ux);
    PushY -= bump.PushY(uy);

    Speed *= 0.99;

    TurnFromBump(bump.Cross());

    // The speed of one relative to the other, from the values measured before the slowdown above.
    // Cars moving alike have a closing speed of 0, so rubbing along merely pushes, turns and slows
    // the bike.
    const double closing = std::hypot(bump.OtherVx - bump.Vx, bump.OtherVy - bump.Vy);
    // A hard knock throws the rider off.
    const int32_t cause = other.Kind == kPolice ? fcPolice : other.Kind == kTruck ? fcTruck : fcCar;
    if (!Race.RaceFinished && closing > 3)
    {
        ThrowRiderOff(cause);
    }
    if (closing > 4 && closing < 10)
    {
        Damage(static_cast<int32_t>(std::nearbyint(closing / 5)), cause);
    }
}

void TPlayer::ExtendRoad()
{
    if (Race.Phase != rpRacing && Race.Phase != rpFalling)
    {
        return;
    }
    TRoadPart* last = Race.LastRoadPart;
    // One piece at most is laid per frame, once the last has come down to -300 or lower. The index
    // may equal PieceCount, so that entry is laid too.
    if (last == nullptr || last->Y < -300 || Track.PieceIndex > Track.PieceCount)
    {
        return;
    }
    // The end of the road stays free of bonuses: with a PieceCount of 100, pieces up to 88 may
    // carry them.
    const bool withBonuses = Track.PieceIndex < Track.PieceCount - 11;
    Race.LastRoadPart = new TRoadPart(Engine, static_cast<float>(last->X + last->Right), last->Y,
                                      Track.PieceKinds[static_cast<size_t>(Track.PieceIndex)], withBonuses);
    Track.PieceIndex += 1;
}
