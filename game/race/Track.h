#pragma once

#include <cstdint>

class TTavixSprite;

// Builds a complete race in the engine: the HUD, the bike, the track plan, the first road pieces,
// the route, the finish line and the formation lines.
void BuildRace(TTavixSprite& engine);
// Once per race frame: every SpawnInterval frames, an opponent is placed while there is room for
// one and the race has started.
void SpawnTick();
// Puts a new opponent on the first free formation line above the screen, in the first free slot.
void SpawnOpponent();
// The track plan of the level: narrow and wide sections, each opened by a transition piece.
void GeneratePieces();
// Closes the generated track and adds the twenty narrow pieces of the run-out.
void FinishPieces();
// One route point in the middle of every piece, then eight more straight up.
void BuildRoutePoints();

struct TFinishLinePlace
{
    double X = 0;
    double Y = 0;
};

// Centre of the finish line: across the road at the bottom edge of piece PieceCount - 7, with
// RoadX, RoadY as BuildRace leaves them before the first pieces are laid.
TFinishLinePlace FinishLineCentre();
