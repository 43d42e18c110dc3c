#pragma once

#include "game/race/Ghost.h"
#include "game/replay/ReplayFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The day's best runs on today's road of this machine's players: a small table of its own beside
// the classic one. Each run is its replay, with the path its ghost rides, under Replays/; the
// table is read from the files, so runs of another day are simply not today's.
inline constexpr int32_t kTodaysRunCount = 5;

struct TTodaysRun
{
    TReplay Replay;
    std::optional<TGhostPath> Ghost;
};

// The runs of the day in the folder, best first.
std::vector<TTodaysRun> ReadTodaysRuns(const std::string& folder, int32_t day);
// Keeps a finished game on the day's road when it reaches the day's table (a run of another
// day's files makes room): the place it took (1 for the best), or 0 when it did not.
int32_t KeepTodaysRun(const std::string& folder, int32_t day, const TReplay& replay, const TGhostPath& ghost);
// The ghost of a player's best run of the day, when the player has one.
std::optional<TGhostPath> BestGhostOf(const std::string& folder, int32_t day, const std::string& name);
