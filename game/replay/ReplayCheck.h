#pragma once

#include "game/race/Ghost.h"
#include "game/replay/ReplayFile.h"

#include <cstdint>
#include <optional>
#include <string>

// What re-running a replay with the game's own logic gave.
struct TReplayCheck
{
    bool Ok = false;
    std::string Reason;
    int32_t Score = 0;
    int32_t Level = 0;
    int32_t Kills = 0;
    uint32_t Frames = 0;
    // The checksum of the game state the re-run ended on.
    uint32_t Digest = 0;
    std::string Name;
    // The path of a game on today's road that verified, when it was asked for.
    std::optional<TGhostPath> Ghost;
};

// Re-runs a replay headless: the real form and race world on a virtual clock, no window, no
// sound, the pictures' shapes from gameRoot's Data/. It passes only when the re-run ends in the
// very step the replay ended in, on the same score, level, kills and state. Runs in a private
// working directory, so no settings file is read or written and no page is opened. With
// recordGhost, a game on today's road that verifies comes with the path its ghost rides,
// recorded step by step as the game itself records it.
TReplayCheck CheckReplay(const TReplay& replay, const std::string& gameRoot, bool recordGhost = false);
