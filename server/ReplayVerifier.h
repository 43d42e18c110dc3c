#pragma once

#include "server/ScoreRequests.h"

#include <string>
#include <vector>

struct TReplayCheck;

// The check as one JSON line in UTF-8 (the name from the game's code page): {"ok": true,
// "score": N, "level": L, "kills": K, "frames": F, "digest": D, "name": "..."} or
// {"ok": false, "reason": "..."}. The verifier below reads it back from the re-run's process.
std::string ReplayCheckJson(const TReplayCheck& check);

// What a re-run may cost in processor time: a start-up allowance (the data, the form, in a
// sanitized build too), then so much per step the replay names (about 25 times what a step of
// a race costs in a Release build), and never more than this in all.
inline constexpr double kRerunStartCpuSeconds = 10;
inline constexpr double kRerunCpuSecondsPerStep = 0.0005;
inline constexpr double kRerunMaxCpuSeconds = 120;

// The folders the server makes for its re-runs, under the system's temporary folder.
inline constexpr const char* kRerunFolderPrefix = "dravelo-check-";

// Re-runs each replay in a process of its own: `executable --check - --claim SCORE --root ROOT`,
// the replay on its standard input. A replay that crashes or loops the game's logic costs that
// process only; the process bounds its own processor time, and is killed when it passes its
// allowance (above), when the client leaves or the server stops, when it outlasts wallSeconds,
// and when the server dies. Its working folder lives in one the server removes after it.
TReplayVerifier ChildProcessVerifier(std::string executable, std::string gameRoot, int wallSeconds);

// The re-run folders under tempDir of servers no longer running; RemoveStaleRerunFolders removes
// those under the system's temporary folder (at the server's start).
std::vector<std::string> StaleRerunFolders(const std::string& tempDir);
void RemoveStaleRerunFolders();

// Takes a well-formed replay's own record of its end without re-running it: for measuring the
// front and the stores under load, never for a table players see.
TReplayVerifier RecordedResultVerifier();
