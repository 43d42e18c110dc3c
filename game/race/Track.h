#pragma once

#include <cstdint>

class TTavixSprite;
struct TEnemyChoice;

// Builds a complete race in the engine: the HUD, the bike, the track plan, the first road pieces,
// the route, the finish line and the formation lines.
void BuildRace(TTavixSprite& engine);
// Once per race frame: every SpawnInterval frames, an opponent is placed while there is room for
// one and the race has started.
void SpawnTick();
// Puts a new opponent on the first free formation line above the screen, in the first free slot.
void SpawnOpponent();
constexpr int32_t kCategoryNone = -1;
constexpr int32_t kCategoryTruck = 0;
constexpr int32_t kCategoryCar = 1;
constexpr int32_t kCategoryArmedCar = 2;
constexpr int32_t kCategoryPolice = 3;

// The category of a kind draw r under the level's limits. The limits leave gaps that belong to
// no category.
int32_t EnemyCategory(int32_t r);
// Draws the kind of a new opponent from the level's limits, then the draws of its category.
// A draw that falls in no category keeps the spawner's kind in the plain paint, pattern 0.
TEnemyChoice ChooseEnemyKind(int32_t spawnerKind);
// The bonus a new truck carries: a common draw, or at higher levels now and then a weapon.
int32_t ChooseCarriedBonus();
// The first stretch of every race, from the start to the first piece that carries bonuses and
// hazards, is clear: its first section widens without a barrier nose and lasts at least this
// many pieces, so no narrowing comes within 3,000 pixels of the start (more than 3 seconds at
// full speed).
constexpr int32_t kFirstStretchPieces = 7;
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
