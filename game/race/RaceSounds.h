#pragma once

#include "game/race/RaceControls.h"

class TEnemyCar;
class TTavixSound3D;

// What the bike's engine sounds like in a step: the rate its loop plays at (1 is the idle as
// recorded, 2 an octave up) and its level (0..1, under the effects' volume).
struct TEngineNote
{
    double Rate = 1;
    double Level = 0;
};

// The engine rises with the bike's speed (either way) and opens up under the throttle; with the
// rider on the ground it ticks over, and no step running (a pause, a dialog) silences it.
TEngineNote EngineNoteFor(double speed, double maxSpeed, bool throttle, TRacePhase phase);

// Whether a police car's approach goes on after this step. It begins when the car is on the screen
// or coming up close behind, and lasts until the car is wrecked or has left far up the road, so a
// car wavering at an edge does not make a new approach every few frames.
bool PoliceApproachGoesOn(bool underWay, double y, bool destroyed);

// The level of the siren (0..100, the sounds' volume scale) for the nearest police car under way:
// full on the screen, softer the farther below it the car still is.
int PoliceSirenVolume(double nearestY);

// The sounds that last through a race, read from the race after each step: the engine, and the
// siren looped once per police approach while any is under way. They take no random numbers and
// change nothing the race reads; without a race they stop.
void StepRaceSounds(TTavixSound3D& sound);
