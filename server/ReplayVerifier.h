#pragma once

#include "server/ScoreRequests.h"

#include <string>

// Re-runs each replay in a process of its own: `executable --check - --claim SCORE --root ROOT`,
// the replay on its standard input. A replay that crashes or loops the game's logic costs that
// process only; the process bounds its own processor time, and is killed when the server stops
// or when it outlasts wallSeconds.
TReplayVerifier ChildProcessVerifier(std::string executable, std::string gameRoot, int wallSeconds);

// Takes a well-formed replay's own record of its end without re-running it: for measuring the
// front and the stores under load, never for a table players see.
TReplayVerifier RecordedResultVerifier();
