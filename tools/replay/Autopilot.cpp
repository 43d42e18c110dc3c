#include "tools/replay/Autopilot.h"

#include "game/form/Shell.h"
#include "game/race/Bike.h"
#include "platform/Application.h"
#include "platform/VirtualKeys.h"

#include <array>
#include <cmath>

namespace
{
// The lane ridden on each piece kind, right of the centre; the left side mirrors it (lane + 2).
// The inner lane keeps the bike within the 200 pixels of the route points that its progress along
// the route counts. Pieces that open or close a very wide road take the outer lane: the end of the
// central barrier lies on their far edge, and where such a road is only these two pieces long the
// barrier's two ends meet across the boundary, astride the inner lane.
constexpr std::array<int, kPieceKindCount> kRightLanes{0, 0, 0, 0, 0, 1, 1};

double PointLaneX(const TRoutePoint& point, const TLaneTable& lanes, bool leftSide)
{
    const auto kind = static_cast<size_t>(point.PieceKind);
    const int lane = kRightLanes.at(kind) + (leftSide ? 2 : 0);
    return point.X + lanes[static_cast<size_t>(lane)][kind];
}

double RadToDeg(double radians)
{
    return radians * 180.0 / M_PI;
}

// The heading difference brought into -180..180: headings are never wrapped by the game.
double WrapDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees > 180)
        degrees -= 360;
    else if (degrees < -180)
        degrees += 360;
    return degrees;
}

double LaneXAt(const TRoute& route, const TLaneTable& lanes, double y, bool leftSide)
{
    const int32_t count = route.RoutePointCount;
    const auto& points = route.RoutePoints;
    // Route points run up the screen: Y falls as the index grows.
    if (count < 1 || y >= points[1].Y)
        return count < 1 ? 0 : PointLaneX(points[1], lanes, leftSide);
    for (int32_t k = 1; k < count; ++k)
    {
        const TRoutePoint& below = points[static_cast<size_t>(k)];
        const TRoutePoint& above = points[static_cast<size_t>(k + 1)];
        if (y >= above.Y)
        {
            const double t = (below.Y - y) / (below.Y - above.Y);
            return PointLaneX(below, lanes, leftSide) +
                   t * (PointLaneX(above, lanes, leftSide) - PointLaneX(below, lanes, leftSide));
        }
    }
    return PointLaneX(points[static_cast<size_t>(count)], lanes, leftSide);
}

// The road's centre line at height y: the two sides' lanes lie symmetric about it.
double CentreXAt(const TRoute& route, const TLaneTable& lanes, double y)
{
    return (LaneXAt(route, lanes, y, false) + LaneXAt(route, lanes, y, true)) / 2;
}

void PostKey(TApplication& application, TMessageKind kind, int key)
{
    application.PostMessage({kind, key, application.MouseX, application.MouseY});
}
} // namespace

double AutopilotLaneX(const TRoute& route, const TLaneTable& lanes, double y, bool leftSide)
{
    return LaneXAt(route, lanes, y, leftSide);
}

TAutopilotKeys DecideAutopilotKeys(const TAutopilotBike& bike, const TRoute& route, const TLaneTable& lanes,
                                   const TAutopilotTuning& tuning)
{
    TAutopilotKeys keys;
    keys.Up = true;
    if (route.RoutePointCount < 1)
        return keys;

    const bool leftSide = bike.X < CentreXAt(route, lanes, bike.Y);
    const double aimY = bike.Y - tuning.LookAhead;
    const double aimX = AutopilotLaneX(route, lanes, aimY, leftSide);
    const double wanted = RadToDeg(std::atan2(aimY - bike.Y, aimX - bike.X));
    // Positive: the aim lies clockwise of the heading, which steering right turns towards.
    const double error = WrapDegrees(wanted - bike.Heading);
    keys.Right = error > tuning.SteerDeadBand;
    keys.Left = error < -tuning.SteerDeadBand;
    if (std::fabs(error) > tuning.EaseOffError && bike.Speed > tuning.EaseOffMinSpeed)
        keys.Up = false;
    return keys;
}

bool ReadAutopilotBike(TAutopilotBike& bike)
{
    const TPlayer* player = Race.Player;
    if (player == nullptr || !player->ControlsEnabled)
        return false;
    bike.X = player->X + player->Width / 2.0;
    bike.Y = player->Y + player->Height / 2.0;
    bike.Heading = player->Heading;
    bike.Speed = player->Speed;
    return true;
}

void TAutopilot::Step()
{
    TAutopilotBike bike;
    Riding = ReadAutopilotBike(bike);
    // Without controls the keys stay as they are: the race-over screen clears the tables, and
    // after a fall the held throttle simply goes on.
    if (!Riding)
        return;
    const TAutopilotKeys keys = DecideAutopilotKeys(bike, Route, RaceTables.LaneTable);
    const std::pair<int, bool> wanted[] = {
        {VK_UP, keys.Up}, {VK_DOWN, keys.Down}, {VK_LEFT, keys.Left}, {VK_RIGHT, keys.Right}};
    for (const auto& [key, held] : wanted)
    {
        const bool isHeld = Shell.KeyHeld[static_cast<size_t>(key)] != 0;
        if (held && !isHeld)
            PostKey(Application, TMessageKind::KeyDown, key);
        else if (!held && isHeld)
            PostKey(Application, TMessageKind::KeyUp, key);
    }
}

bool TAutopilot::Owns(int key) const
{
    return Riding && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT);
}
