#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TPlayer;
class TSprite;

// Where a recorded bike was after a step of a level's race: its place measured from the finish
// line, which moves with the world and so makes it a place on the road, its heading and its
// picture's tile.
struct TGhostPoint
{
    float X = 0;
    float Y = 0;
    float Angle = 0;
    int32_t Pattern = 0;

    bool operator==(const TGhostPoint&) const = default;
};

// A run's path on today's road: for each level it rode, the bike's place when the race was built
// (point 0) and after each step of the race (point s after s steps).
struct TGhostPath
{
    int32_t Day = 0;
    std::map<int32_t, std::vector<TGhostPoint>> Levels;

    bool operator==(const TGhostPath&) const = default;
};

// The file: the magic "DRVGHOST", a format version, then the path compressed; a CRC-32 guards it.
std::string EncodeGhostPath(const TGhostPath& path);
// False with the reason for anything that is not a whole, undamaged ghost path.
bool DecodeGhostPath(const std::string& bytes, TGhostPath& path, std::string& error);
bool ReadGhostFile(const std::string& path, TGhostPath& ghost, std::string& error);
bool WriteGhostFile(const std::string& path, const TGhostPath& ghost, std::string& error);

// Where the bike stands now, measured from the finish line.
TGhostPoint GhostPointOf(const TPlayer& bike, const TSprite& finishLine);

// A ghost riding beside the player: the recorded run at the same step of the same level. It
// lives outside the world's sprite lists, draws no random number and touches nothing.
class TGhostRider final
{
public:
    explicit TGhostRider(TGhostPath path);
    // A race of the level begins: the ghost is at its point 0, the bike at its start.
    void StartLevel(int32_t level, const TGhostPoint& bike);
    // A step of the race ran; the bike stands at its place after it.
    void Step(const TGhostPoint& bike);
    int32_t StepsRun() const { return Steps; }
    // The recorded place at this step, or nothing when the run never rode the level. A run that
    // ended earlier in the level stays where it ended.
    std::optional<TGhostPoint> Place() const;
    // The ghost's lead in steps: how many steps earlier than the bike it first got as far up the
    // road as the bike has got (negative: how many later); nothing when the recorded run never
    // got that far.
    std::optional<int32_t> GapSteps() const;
    const TGhostPath& Path() const { return Recorded; }

private:
    TGhostPath Recorded;
    const std::vector<TGhostPoint>* Level = nullptr;
    // For each step, the farthest up the road the run had been by then (the smallest Y).
    std::vector<float> Farthest;
    int32_t Steps = 0;
    // The farthest up the road the bike has got in this race, and the step it first got there.
    float BikeFarthest = 0;
    int32_t BikeReached = 0;
};

// Records the player's path of a game on today's road, step by step.
class TGhostRecorder final
{
public:
    explicit TGhostRecorder(int32_t day) { Path.Day = day; }
    void StartLevel(int32_t level, const TGhostPoint& start);
    void Step(const TGhostPoint& point);
    const TGhostPath& Recorded() const { return Path; }

private:
    TGhostPath Path;
    std::vector<TGhostPoint>* Level = nullptr;
};

// "+1.4 s" or "-0.8 s": a gap in steps of 1/90 s, in seconds to a tenth.
std::string GhostGapText(int32_t steps);
