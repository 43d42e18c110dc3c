#pragma once

#include "game/replay/ReplayFile.h"

#include <cstdint>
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
};

// Re-runs a replay headless: the real form and race world on a virtual clock, no window, no
// sound, the pictures' shapes from gameRoot's Data/. It passes only when the re-run ends in the
// very step the replay ended in, on the same score, level, kills and state. Runs in a private
// working directory, so no settings file is read or written and no page is opened.
TReplayCheck CheckReplay(const TReplay& replay, const std::string& gameRoot);
