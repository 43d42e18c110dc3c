#include "game/Autopilot.h"

#include "engine/TavixImageList.h"
#include "game/KeyBindings.h"
#include "game/form/Shell.h"
#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"
#include "platform/Application.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// A value given per route point, interpolated at the height y between the points above and below
// it; outside the route the nearest end point's value.
template <typename TPointValue> double InterpolateAt(const TRoute& route, double y, TPointValue value)
{
    const int32_t count = route.RoutePointCount;
    const auto& points = route.RoutePoints;
    // Route points run up the screen: Y falls as the index grows.
    if (count < 1 || y >= points[1].Y)
        return count < 1 ? 0 : value(points[1]);
    for (int32_t k = 1; k < count; ++k)
    {
        const TRoutePoint& below = points[static_cast<size_t>(k)];
        const TRoutePoint& above = points[static_cast<size_t>(k + 1)];
        if (y >= above.Y)
        {
            const double t = (below.Y - y) / (below.Y - above.Y);
            return value(below) + t * (value(above) - value(below));
        }
    }
    return value(points[static_cast<size_t>(count)]);
}

double LaneXAt(const TRoute& route, const TLaneTable& lanes, double y, bool leftSide)
{
    return InterpolateAt(route, y,
                         [&](const TRoutePoint& point) { return PointLaneX(point, lanes, leftSide); });
}

// The distance from the centre line to the road's edge on one side at the height y.
double EdgeDistanceAt(const TRoute& route, const TLaneTable& lanes, double y, bool leftSide)
{
    return InterpolateAt(route, y,
                         [&](const TRoutePoint& point)
                         {
                             const auto kind = static_cast<size_t>(point.PieceKind);
                             return std::fabs(static_cast<double>(lanes[leftSide ? 5 : 4][kind]));
                         });
}

// True when a piece with a central barrier (the very wide road or the pieces that open and close
// it) lies under a route point between the heights a and b (a below b), or on either side of them.
bool BarrierBetween(const TRoute& route, double a, double b)
{
    const int32_t count = route.RoutePointCount;
    for (int32_t k = 1; k <= count; ++k)
    {
        const TRoutePoint& point = route.RoutePoints[static_cast<size_t>(k)];
        const bool within = point.Y <= a + 300 && point.Y >= b - 300;
        if (within && (point.PieceKind == 2 || point.PieceKind == 5 || point.PieceKind == 6))
            return true;
    }
    return false;
}

// The road's centre line at height y: the two sides' lanes lie symmetric about it.
double CentreXAt(const TRoute& route, const TLaneTable& lanes, double y)
{
    return (LaneXAt(route, lanes, y, false) + LaneXAt(route, lanes, y, true)) / 2;
}

// The key tables hold each action at its default key; the key posted is the one the player's
// bindings give that action, as a player riding the same way would press it.
TMessage PlayersKey(const TApplication& application, TMessageKind kind, int defaultKey)
{
    return {kind, PlayersKeyFor(Shell.KeyBindings, defaultKey), application.MouseX, application.MouseY};
}
} // namespace

double AutopilotLaneX(const TRoute& route, const TLaneTable& lanes, double y, bool leftSide)
{
    return LaneXAt(route, lanes, y, leftSide);
}

namespace
{
// The X of a straight path from the bike to the aim at the height y; level with the bike beyond
// its ends.
double PathXAt(const TAutopilotBike& bike, double aimX, double aimY, double y)
{
    if (y <= aimY)
        return aimX;
    if (y >= bike.Y)
        return bike.X;
    return bike.X + (aimX - bike.X) * (bike.Y - y) / (bike.Y - aimY);
}

// The sideways room between the path and the obstacle's box, less the bike's clearance, over the
// box's height: negative when the bike would touch it.
double PathGap(const TAutopilotBike& bike, double aimX, double aimY, const TAutopilotObstacle& obstacle,
               const TAutopilotTuning& tuning)
{
    double gap = std::numeric_limits<double>::infinity();
    for (double y : {obstacle.Y - obstacle.HalfHeight, obstacle.Y, obstacle.Y + obstacle.HalfHeight})
        gap = std::min(gap, std::fabs(PathXAt(bike, aimX, aimY, y) - obstacle.X));
    return gap - obstacle.HalfWidth - tuning.Clearance;
}

bool Watched(const TAutopilotBike& bike, const TAutopilotObstacle& obstacle, const TAutopilotTuning& tuning)
{
    return obstacle.Y + obstacle.HalfHeight > bike.Y - tuning.WatchAhead &&
           obstacle.Y - obstacle.HalfHeight < bike.Y + tuning.WatchBehind;
}

// How bad a path is: touching an obstacle costs far more than anything else, more the nearer it
// is and the deeper the path runs into it; passing close costs a little.
double PathDanger(const TAutopilotBike& bike, double aimX, double aimY,
                  const std::vector<TAutopilotObstacle>& obstacles, const TAutopilotTuning& tuning)
{
    double danger = 0;
    for (const TAutopilotObstacle& obstacle : obstacles)
    {
        if (!Watched(bike, obstacle, tuning))
            continue;
        const double gap = PathGap(bike, aimX, aimY, obstacle, tuning);
        if (gap < 0)
        {
            const double nearness = 1 - std::clamp((bike.Y - obstacle.Y) / tuning.WatchAhead, 0.0, 1.0);
            // When every way touches, the one that touches least is the best hope.
            danger += 1000 * (1 + nearness) - 10 * gap;
        }
        else if (gap < 25)
            danger += (25 - gap) * 0.04;
    }
    return danger;
}

// The aim's X on the chosen path round the obstacles; the lane's own X when nothing is in the way.
double ChooseAimX(const TAutopilotBike& bike, const TRoute& route, const TLaneTable& lanes, double aimY,
                  bool leftSide, const std::vector<TAutopilotObstacle>& obstacles, TAutopilotMemory* memory,
                  const TAutopilotTuning& tuning)
{
    const double laneX = AutopilotLaneX(route, lanes, aimY, leftSide);
    const double centre = CentreXAt(route, lanes, aimY);
    const bool anyWatched =
        std::any_of(obstacles.begin(), obstacles.end(),
                    [&](const TAutopilotObstacle& o) { return Watched(bike, o, tuning); });
    if (!anyWatched)
    {
        if (memory != nullptr)
            memory->Offset = laneX - centre;
        return laneX;
    }

    // Near a central barrier the way round keeps its distance from the barrier; elsewhere the
    // whole road between the margins is open.
    const double side = leftSide ? -1 : 1;
    const double laneFromCentre = side * (laneX - centre);
    const double nearLimit =
        BarrierBetween(route, bike.Y, aimY) ? std::min(laneFromCentre, tuning.BarrierMargin) : -1e9;
    const double ownEdge =
        std::min(EdgeDistanceAt(route, lanes, aimY, leftSide) - tuning.EdgeMargin, tuning.MaxFromCentre);
    const double otherEdge =
        std::min(EdgeDistanceAt(route, lanes, aimY, !leftSide) - tuning.EdgeMargin, tuning.MaxFromCentre);

    double bestX = laneX;
    double bestCost = std::numeric_limits<double>::infinity();
    // The ways round lie on a grid fixed to the road's centre, so that they stay put while the
    // lane itself moves across the transition pieces.
    const double laneStep = std::round(laneFromCentre / tuning.OffsetStep);
    for (int step = -tuning.OffsetSteps; step <= tuning.OffsetSteps; ++step)
    {
        const double fromCentre = step == 0 ? laneFromCentre : (laneStep + step) * tuning.OffsetStep;
        const double x = centre + side * fromCentre;
        if (step != 0 && (fromCentre < nearLimit || fromCentre > ownEdge || -fromCentre > otherEdge))
            continue;
        double cost =
            PathDanger(bike, x, aimY, obstacles, tuning) + 0.5 * std::fabs(x - laneX) / tuning.OffsetStep;
        if (memory != nullptr && std::fabs((x - centre) - memory->Offset) > tuning.OffsetStep / 2)
            cost += 0.3;
        if (cost < bestCost)
        {
            bestCost = cost;
            bestX = x;
        }
    }
    if (memory != nullptr)
        memory->Offset = bestX - centre;
    return bestX;
}
} // namespace

TAutopilotKeys DecideAutopilotKeys(const TAutopilotBike& bike, const TRoute& route, const TLaneTable& lanes,
                                   const TAutopilotTuning& tuning)
{
    return DecideAutopilotKeys(bike, route, lanes, {}, nullptr, tuning);
}

TAutopilotKeys DecideAutopilotKeys(const TAutopilotBike& bike, const TRoute& route, const TLaneTable& lanes,
                                   const std::vector<TAutopilotObstacle>& obstacles, TAutopilotMemory* memory,
                                   const TAutopilotTuning& tuning)
{
    TAutopilotKeys keys;
    keys.Up = true;
    if (route.RoutePointCount < 1)
        return keys;

    const bool leftSide = bike.X < CentreXAt(route, lanes, bike.Y);
    const double aimY = bike.Y - tuning.LookAhead;
    const double aimX = ChooseAimX(bike, route, lanes, aimY, leftSide, obstacles, memory, tuning);
    const double wanted = RadToDeg(std::atan2(aimY - bike.Y, aimX - bike.X));
    // Positive: the aim lies clockwise of the heading, which steering right turns towards.
    const double error = WrapDegrees(wanted - bike.Heading);
    keys.Right = error > tuning.SteerDeadBand;
    keys.Left = error < -tuning.SteerDeadBand;
    if (std::fabs(error) > tuning.EaseOffError && bike.Speed > tuning.EaseOffMinSpeed)
        keys.Up = false;
    // Turned far off the road's way (after a spin): creep round, slow enough not to reach a wall
    // before it points up the road again; the bike turns only while it moves.
    if (std::fabs(error) > tuning.TurnRoundError && bike.Speed > tuning.TurnRoundSpeed)
        keys.Up = false;

    // A car that no path gets round, or that the bike is still in line with: close on it gently,
    // and drop back rather than ride into it.
    const double bikeUp = -bike.Speed * std::sin(bike.Heading * M_PI / 180.0);
    for (const TAutopilotObstacle& obstacle : obstacles)
    {
        const double ahead = bike.Y - obstacle.Y;
        if (!obstacle.Car || ahead <= 0 || ahead > tuning.FollowDistance)
            continue;
        const bool inLine = std::fabs(obstacle.X - bike.X) < obstacle.HalfWidth + tuning.Clearance;
        if (!inLine && PathGap(bike, aimX, aimY, obstacle, tuning) >= 0)
            continue;
        const double closing = bikeUp - obstacle.SpeedUp;
        if (closing > tuning.FollowClosing)
            keys.Up = false;
        if (closing > tuning.BrakeClosing && ahead - obstacle.HalfHeight < tuning.BrakeDistance)
            keys.Down = true;
    }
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

std::vector<TAutopilotObstacle> ReadAutopilotObstacles()
{
    std::vector<TAutopilotObstacle> obstacles;
    const TPlayer* player = Race.Player;
    if (player == nullptr)
        return obstacles;
    for (size_t slot = 0; slot < kOpponentSlots; ++slot)
    {
        const auto* car = Race.Opponents[slot];
        if (Race.OpponentAlive[slot] == 0 || car == nullptr)
            continue;
        double left = std::numeric_limits<double>::infinity();
        double right = -left;
        double top = left;
        double bottom = -left;
        for (const TCarCorner& corner : car->Corners)
        {
            left = std::min(left, corner.X);
            right = std::max(right, corner.X);
            top = std::min(top, corner.Y);
            bottom = std::max(bottom, corner.Y);
        }
        obstacles.push_back({(left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2,
                             true, -car->Speed * std::sin(car->Direction * M_PI / 180.0)});
    }
    for (const TSprite* sprite : player->Engine->SpriteList())
    {
        if (sprite->Name != "bonus" || sprite->IsDead || sprite->Image == nullptr ||
            sprite->Image->Name == "kolodec1")
            continue;
        obstacles.push_back({sprite->X + sprite->Width / 2.0, sprite->Y + sprite->Height / 2.0,
                             sprite->Width / 2.0, sprite->Height / 2.0, false});
    }
    return obstacles;
}

void TAutopilot::Step()
{
    TAutopilotBike bike;
    Riding = ReadAutopilotBike(bike);
    // Without controls the keys stay as they are: the race-over screen clears the tables, and
    // after a fall the held throttle simply goes on.
    if (!Riding)
        return;
    const TAutopilotKeys keys =
        DecideAutopilotKeys(bike, Route, RaceTables.LaneTable, ReadAutopilotObstacles(), &Memory);
    const std::pair<int, bool> wanted[] = {{VK_UP, keys.Up},
                                           {VK_DOWN, keys.Down},
                                           {VK_LEFT, keys.Left},
                                           {VK_RIGHT, keys.Right},
                                           {VK_CONTROL, HoldFire}};
    for (const auto& [key, held] : wanted)
    {
        if (key == VK_CONTROL && !HoldFire)
            continue;
        const bool isHeld = Shell.KeyHeld[static_cast<size_t>(key)] != 0;
        if (held == isHeld)
            continue;
        const TMessage message =
            PlayersKey(Application, held ? TMessageKind::KeyDown : TMessageKind::KeyUp, key);
        if (Deliver)
            Deliver(message);
        else
            Application.PostMessage(message);
    }
}

bool TAutopilot::Owns(int key) const
{
    return Riding && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT ||
                      (HoldFire && key == VK_CONTROL));
}
