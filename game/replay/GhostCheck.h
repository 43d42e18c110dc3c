#pragma once

#include "game/race/Ghost.h"

#include <cstdint>
#include <optional>
#include <string>

// A ghost from another run's replay (the day's leader's, or a file the player gives): the replay
// is checked as the score server checks it, re-run to its very end with the game's own logic,
// and its ghost rides the path that re-run took. The re-run cannot share the process with a
// game that runs (the game's state is one), so it runs in a process of its own: the game's own
// program with --check-ghost.
struct TGhostCheck
{
    std::optional<TGhostPath> Ghost;
    // Why there is none, for the player.
    std::string Reason;
};

// How long the re-run may take, in processor and in wall time: a two-hour game re-runs in well
// under a minute even in a sanitized build.
inline constexpr int kGhostCheckSeconds = 120;

// Checks replayBytes for a ghost on the road of day (days since 1970-01-01): a replay of another
// day, of a classic game, a damaged one or one that does not re-run to its recorded end is
// refused with its reason. executable is the game's program.
TGhostCheck CheckGhostReplay(const std::string& executable, const std::string& replayBytes, int32_t day);

// The child's side: re-runs the replay read from standard input (game data in gameRoot) and
// writes "OK\n" and the ghost file, or "ERROR reason\n", to standard output. The exit code.
int RunGhostCheck(const std::string& gameRoot);

// The game's own program, as the kernel names it.
std::string OwnExecutable();
