#pragma once

#include "game/race/GameConstants.h"
#include "game/race/RaceControls.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TSprite;
class TTavixSprite;
class TPlayer;
class TEnemyCar;
class TEnemyLines;
class TRoadPart;
class TTavixImageList;

constexpr int kOpponentSlots = 20;

// What threw the rider off (or put the bike back, for a wrong way), so the fall can say why.
constexpr int32_t fcNone = 0;
constexpr int32_t fcWall = 1;
constexpr int32_t fcBarrier = 2;
constexpr int32_t fcCar = 3;
constexpr int32_t fcTruck = 4;
constexpr int32_t fcPolice = 5;
constexpr int32_t fcShot = 6;
constexpr int32_t fcBomb = 7;
constexpr int32_t fcHealth = 8;
constexpr int32_t fcWrongWay = 9;
constexpr int32_t kFallCauseCount = 10;

// The words a fall shows and its name in the harness's state line; fcNone has neither.
struct TFallCauseLook
{
    const char* Text;
    const char* Name;
};
constexpr std::array<TFallCauseLook, kFallCauseCount> kFallCauses{{
    {"", ""},
    {"Hit the wall", "wall"},
    {"Hit the barrier", "barrier"},
    {"Knocked down by a car", "car"},
    {"Knocked down by a truck", "truck"},
    {"Knocked down by the police", "police"},
    {"Shot down", "shot"},
    {"Blown up by a bomb", "bomb"},
    {"Out of health", "health"},
    {"Wrong way", "wrong_way"},
}};

// Progress through one game, from the start button to game over.
struct TGameProgress
{
    int32_t Level = 1;
    int32_t Lives = 3;
    int32_t Score = 0;
    // The level the game started at: above 1 for a practice game, which enters no table.
    int32_t StartLevel = 1;
};

// The objects and flags of the race being run; valid between the race screen's enter and leave.
struct TRaceObjects
{
    // The engine the race world lives in; set when the race is built.
    TTavixSprite* Engine = nullptr;
    TPlayer* Player = nullptr;
    // A slot holds a car only while its OpponentAlive entry is set.
    std::array<TEnemyCar*, kOpponentSlots> Opponents{};
    std::array<uint8_t, kOpponentSlots> OpponentAlive{};
    int32_t OpponentCount = 0;
    TEnemyLines* EnemyLines = nullptr;
    TRoadPart* LastRoadPart = nullptr;
    bool RaceFinished = false;
    bool PlayerCrashed = false;
    // The cause of the fall PlayerCrashed asks for: the first one that threw the rider off.
    int32_t FallCause = fcNone;
    int32_t Kills = 0;
    int32_t RaceOverStage = 0;
    int32_t RaceOverCounter = 0;
    int32_t SpawnInterval = 200;
    int32_t SpawnCounter = 0;
    TRacePhase Phase = rpStopped;
    TRaceControls Controls;
};

// The race clock counts down the time left.
struct TRaceClock
{
    int32_t ClockMinutes = 0;
    int32_t ClockSeconds = 0;
    int32_t ClockHundredths = 0;
    // The hundredths count as if they were thousandths: the two sums are only compared with
    // each other and with constants, never shown.
    int32_t TimeLimitUnits = 0;
    int32_t ClockUnits = 0;
};

// The level's difficulty. The member defaults are the values a new game starts with.
struct TDifficulty
{
    int32_t TrackLength = 50;
    int32_t SegmentMin = 5;
    int32_t SegmentMax = 10;
    int32_t TimeLimitSeconds = 20;
    int32_t TimeLimitMinutes = 1;
    int32_t TimeLimitHundredths = 0;
    int32_t MaxEnemies = 3;
    int32_t EnemyTypeRange1 = 2;
    int32_t EnemyTypeRange2 = 1;
    int32_t PoliceRange = 0;
    int32_t EnemyStyleRange1 = 3;
    int32_t EnemyStyleRange0 = 2;
    int32_t EnemyKindLimit2 = 750;
    int32_t EnemyKindLimit1 = 440;
    int32_t EnemyKindLimit3 = 900;
    int32_t Theme = 0;
    int32_t BonusLevel = 0;
    int32_t BonusRareChance = 500;
    int32_t BonusGroupRange = 3;
    int32_t BonusPieceChance = 100;
};

// The longest track the level rules make is 250 + 21 pieces, with 8 route points beyond it.
constexpr int kMaxPieces = 300;

// The plan the road is built from, regenerated for every race.
struct TTrackPlan
{
    std::array<uint8_t, kMaxPieces> PieceKinds{};
    int32_t PieceCount = 0;
    int32_t PieceIndex = 0;
    // Construction cursor: centre X and bottom edge Y of the next piece.
    double RoadX = 0;
    double RoadY = 0;
};

// One point of the road's centre line, in the middle of its piece.
struct TRoutePoint
{
    double X = 0;
    double Y = 0;
    int32_t Index = 0;
    int32_t PieceKind = 0;
};

struct TRoute
{
    // Indexed from 1; point k belongs to piece k - 1. Entry 0 is never used.
    std::array<TRoutePoint, kMaxPieces + 1> RoutePoints{};
    int32_t RoutePointCount = 0;
};

// The tables filled before each race is built.
struct TRaceTables
{
    TLaneTable LaneTable{};
    TPieceWidths PieceWidths{};
};

extern TGameProgress Progress;
extern TRaceObjects Race;
extern TRaceClock Clock;
extern TDifficulty Difficulty;
extern TTrackPlan Track;
extern TRoute Route;
extern TRaceTables RaceTables;
// Stops the race clock when the bike crosses the finish line. The form, which owns the clock, sets
// it; the race world runs without it in its own tests.
extern std::function<void()> StopRaceClock;
// Plays a race sound by name (once: only when it is not heard already). The form sets it; without
// a form the race world is silent.
extern std::function<void(const std::string& name, bool once)> PlayRaceSoundHook;
// Where race sprites find their pictures: the form's race image list once it is loaded.
extern TTavixImageList* RaceImageList;

// A new game: level 1, three lives, no score, every difficulty parameter at its start value.
void SetGameStartValues();
// The per-level rules, applied in order once Level has been raised to newLevel (2 or more).
void ApplyLevelRules(TDifficulty& difficulty, int32_t newLevel);
// A new game that starts at a level (a practice game above 1): the start values, then the
// rules of every level up to it, as a game that rode there would have them; lives and score as
// at level 1.
void SetGameStartValues(int32_t startLevel);

void InitLaneTable();
void InitPieceWidths();
// Moves the route and every world sprite, opponents and wrecks with all they carry; the bike,
// the HUD and the effects stay.
void ShiftWorld(double dx, double dy);
// Moves the route points by the bike's shift and push of this frame.
void ScrollRoutePoints();
// The route point among 1..RoutePointCount - 1 nearest in Y; the first wins a tie.
int32_t NearestRoutePointByY(double y);

// Throws the rider off for the given cause. The first cause of a fall stays: a rider already
// thrown off keeps the reason of the fall under way.
void ThrowRiderOff(int32_t cause);
// The rider is back on the road (or the race new): no fall is under way.
void ClearFall();

// Plays an effect of the form's sound component by name; nothing when no form runs.
void PlayRaceSound(const std::string& name);
// Starts the sound only when it is not heard already, so a contact or hit that repeats every frame
// does not pile up copies of it.
void PlayRaceSoundOnce(const std::string& name);

// Gives a sprite its race picture by name and takes over the picture's tile size. False when
// the picture is missing (or no list is loaded); the sprite then keeps the size it has.
bool SetRaceImage(TSprite& sprite, const std::string& name);
