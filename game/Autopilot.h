#pragma once

#include "game/race/RaceState.h"

#include "platform/Messages.h"

#include <array>
#include <functional>
#include <vector>

class TApplication;

// What the autopilot sees of the bike: the centre of its picture and how it moves.
struct TAutopilotBike
{
    double X = 0;
    double Y = 0;
    double Heading = -90;
    double Speed = 0;
};

// The arrow keys the autopilot wants held in the next frame.
struct TAutopilotKeys
{
    bool Up = false;
    bool Down = false;
    bool Left = false;
    bool Right = false;
};

// Something on the road ahead the bike should not touch: a car or a hazard, as the box it
// covers on the screen.
struct TAutopilotObstacle
{
    double X = 0;
    double Y = 0;
    double HalfWidth = 0;
    double HalfHeight = 0;
    // A car moves and can be followed; a hazard lies still and can only be passed.
    bool Car = false;
    // How fast it moves up the road, in pixels per frame (a car's; 0 for hazards).
    double SpeedUp = 0;
};

// What the autopilot remembers from one frame to the next: the lane offset it last chose, so it
// does not flick between two equally good ways round an obstacle.
struct TAutopilotMemory
{
    double Offset = 0;
};

struct TAutopilotTuning
{
    // How far up the road the steering aims.
    double LookAhead = 350;
    // Heading errors within this many degrees are left alone, so the bike does not weave.
    double SteerDeadBand = 0.5;
    // Beyond this heading error the throttle is released so the bike turns in less road.
    double EaseOffError = 20;
    // ... but never below this speed, so it keeps moving.
    double EaseOffMinSpeed = 4;
    // Beyond this heading error the bike creeps at this speed while it turns.
    double TurnRoundError = 60;
    double TurnRoundSpeed = 1;
    // Obstacles this far up the road and a little beside the bike are looked at.
    double WatchAhead = 450;
    double WatchBehind = 30;
    // The sideways room the bike needs beside an obstacle's box: its own half width and a margin.
    double Clearance = 22;
    // Offsets from the lane tried round an obstacle, in steps, at most this many each way.
    double OffsetStep = 30;
    int OffsetSteps = 5;
    // The bike's side of the road keeps this far from the edge ...
    double EdgeMargin = 45;
    // ... and within this distance of the road's centre, where its progress along the route counts.
    double MaxFromCentre = 198;
    // Where a central barrier divides the road, the bike keeps at least this far from the centre
    // (or as far as its lane, when that is nearer).
    double BarrierMargin = 100;
    // A car still in the way this close ahead: ease off, and brake when closer still.
    double FollowDistance = 220;
    double BrakeDistance = 110;
    // A knock at more than 3 pixels per frame of closing speed throws the rider: in line with a
    // car ahead the bike closes on it no faster than this, and brakes above the second figure.
    double FollowClosing = 1.5;
    double BrakeClosing = 2.5;
};

// The X of the autopilot's lane on one side of the road at the height Y of the screen: the inner
// lane (0 right, 2 left), the outer one (1, 3) on the pieces that open or close a very wide road,
// interpolated between the route points above and below Y. Outside the route the nearest end
// point's lane is taken.
double AutopilotLaneX(const TRoute& route, const TLaneTable& lanes, double y, bool leftSide);

// Holds Up and steers for the lane of the side of the road the bike is on, a look-ahead
// distance up the road. Between route points the lane is interpolated, so the bike is already
// clear of the barrier's ends in the transition pieces; keeping its side, it never crosses the
// central barrier of a very wide road.
//
// With obstacles, it tries offsets from that lane within its side of the road and takes the one
// whose straight path to the aim passes them with the most room, preferring the lane and the
// offset it took last (memory, may be null). A car that blocks every path close ahead makes it
// ease off, then brake.
TAutopilotKeys DecideAutopilotKeys(const TAutopilotBike& bike, const TRoute& route, const TLaneTable& lanes,
                                   const TAutopilotTuning& tuning = {});
TAutopilotKeys DecideAutopilotKeys(const TAutopilotBike& bike, const TRoute& route, const TLaneTable& lanes,
                                   const std::vector<TAutopilotObstacle>& obstacles, TAutopilotMemory* memory,
                                   const TAutopilotTuning& tuning = {});

// The bike of the running race as the autopilot sees it; false when there is none or its
// controls are off.
bool ReadAutopilotBike(TAutopilotBike& bike);

// The opponents and the hazards of the running race that the bike should keep clear of; a closed
// manhole is harmless and left out.
std::vector<TAutopilotObstacle> ReadAutopilotObstacles();

// The game's own rider, who rides the attract mode's demo and the harness's --autopilot: before
// each frame it compares what it wants held with the game's key table and posts the missing
// KeyDown and KeyUp messages, the way a player's keys arrive.
class TAutopilot final
{
public:
    // With holdFire the fire key is held whenever the bike has its controls, as the arrows are.
    // The keys are posted to the application's queue, like the window's, unless deliver is given.
    explicit TAutopilot(TApplication& application, bool holdFire = false,
                        std::function<void(const TMessage&)> deliver = nullptr)
        : Application(application), HoldFire(holdFire), Deliver(std::move(deliver))
    {
    }

    // Decides and posts for the next frame; reads the race and changes nothing in it.
    void Step();
    // True for the keys the autopilot holds while it rides (the arrows, and fire when it holds
    // it): the script's own are then ignored.
    bool Owns(int key) const;

private:
    TApplication& Application;
    bool HoldFire = false;
    std::function<void(const TMessage&)> Deliver;
    bool Riding = false;
    TAutopilotMemory Memory;
};
