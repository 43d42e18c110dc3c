/*
 * Ends the race when the bike touches a hidden rectangle lying across the road. TFinishLine
 * scrolls itself with the bike's shift and push, then carries its banner along, rebuilds its
 * corners and tests them against the bike's. The banner has no movement of its own and depends on
 * the line for its position. A touch changes shared state: it takes the controls from the bike,
 * marks the race finished and stops the clock.
 */
#include "game/race/FinishLine.h"

#include "game/race/Bike.h"
#include "game/race/RaceState.h"
#include "game/race/Track.h"

#include <cmath>

namespace
{
// The banner's centre stays this far left of and above the finish line's centre.
constexpr double kBannerLeft = 105;
constexpr double kBannerUp = 130;
} // namespace

TFLineImage::TFLineImage(TTavixSprite* engine, float x, float y) : TSprite(engine)
{
    SetRaceImage(*this, "zapravka");
    SetName("inplace");
    SetPatternIndex(0);
    SetX(static_cast<float>(x - Width / 2.0 - 504));
    SetY(static_cast<float>(y - Height / 2.0 - 200));
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(29);
}

void TFLineImage::DoMove(float) {}

TFinishLine::TFinishLine(TTavixSprite* engine, double x, double y, double startAngle) : TSprite(engine)
{
    SetRaceImage(*this, "fline");
    SetName("fline");
    StartAngle = startAngle;
    SetPatternIndex(0);
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y - Height / 2.0));
    SetZ(60);
    Angle = static_cast<float>(StartAngle);
    // The line itself is never drawn; the banner shows where it is.
    Visible = false;

    Corners[0] = {X, Y, 0, 0};
    Corners[1] = {X, static_cast<double>(Y) + Height, 0, 0};
    Corners[2] = {static_cast<double>(X) + Width, static_cast<double>(Y) + Height, 0, 0};
    Corners[3] = {static_cast<double>(X) + Width, Y, 0, 0};
    // The angle from the centre to the bottom right corner, as Y grows downwards: 300 wide by 40
    // high gives about 7.6 degrees. The other three corners mirror it, and UpdateQuad adds the
    // sprite's Angle to each.
    const double a = ArcTanDeg(static_cast<double>(Height) / Width);
    CornerAngles = {180 - a, a - 180, -a, a};

    Banner = new TFLineImage(engine, static_cast<float>(x), static_cast<float>(y - kBannerUp));
}

void TFinishLine::DoMove(float)
{
    TPlayer& bike = *Race.Player;
    SetX(static_cast<float>(X + bike.ShiftX));
    SetY(static_cast<float>(Y + bike.ShiftY));
    SetX(static_cast<float>(X + bike.PushX));
    SetY(static_cast<float>(Y + bike.PushY));

    PlaceBanner();
    // The corners must be rebuilt after the move and before the overlap test, or the bike would be
    // tested against last frame's position.
    UpdateQuad();

    // CanFinish makes the finish count once; the line stays and does nothing more.
    if (bike.CanFinish && QuadsOverlap(bike.Corners, Corners))
    {
        bike.CanFinish = false;
        bike.ControlsEnabled = false;
        Race.RaceFinished = true;
        if (StopRaceClock)
        {
            // The callback is optional; with none set, the race still ends.
            StopRaceClock();
        }
        Race.RaceOverCounter = 0;
    }
}

void TFinishLine::PlaceBanner()
{
    // X is a left edge, so half the banner's width comes off as well: a line centred at 400, 300
    // puts the banner's centre at 295, 170.
    Banner->SetX(static_cast<float>(X + Width / 2.0 - Banner->Width / 2.0 - kBannerLeft));
    Banner->SetY(static_cast<float>(Y + Height / 2.0 - Banner->Height / 2.0 - kBannerUp));
}

void TFinishLine::UpdateQuad()
{
    // Half the diagonal, the distance from the centre to each corner, which stays the same at any
    // Angle.
    const double r = std::sqrt(std::pow(Width / 2.0, 2) + std::pow(Height / 2.0, 2));
    const double centreX = X + Width / 2.0;
    const double centreY = Y + Height / 2.0;
    for (size_t k = 0; k < Corners.size(); ++k)
    {
        Corners[k].X = centreX + r * CosDeg(Angle + CornerAngles[k]);
        Corners[k].Y = centreY + r * SinDeg(Angle + CornerAngles[k]);
    }
}

void CreateFinishLine(TTavixSprite& engine)
{
    const TFinishLinePlace centre = FinishLineCentre();
    new TFinishLine(&engine, centre.X, centre.Y, 0);
}
