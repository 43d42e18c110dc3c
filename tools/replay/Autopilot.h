#pragma once

#include "game/race/RaceState.h"

#include <array>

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
TAutopilotKeys DecideAutopilotKeys(const TAutopilotBike& bike, const TRoute& route, const TLaneTable& lanes,
                                   const TAutopilotTuning& tuning = {});

// The bike of the running race as the autopilot sees it; false when there is none or its
// controls are off.
bool ReadAutopilotBike(TAutopilotBike& bike);

// The harness's rider: before each frame it compares what it wants held with the game's key
// table and posts the missing KeyDown and KeyUp messages, the way a player's keys arrive.
class TAutopilot final
{
public:
    explicit TAutopilot(TApplication& application) : Application(application) {}

    // Decides and posts for the next frame; reads the race and changes nothing in it.
    void Step();
    // True for the arrow keys while the autopilot rides: the script's arrows are then ignored.
    bool Owns(int key) const;

private:
    TApplication& Application;
    bool Riding = false;
};
