#pragma once

#include "platform/CommandLine.h"
#include "tools/replay/ReplayScript.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TReplayOptions
{
    std::string Root = ".";
    std::optional<uint64_t> Seed;
    std::optional<int64_t> Frames;
    std::string ScriptPath;
    std::string ShotsDir = ".";
    bool Autopilot = false;
    // Frames kept to the game's own pace, 1/90 s of wall time each, so an audio driver (SDL's disk
    // writer) hears the game as a player does rather than squeezed into however fast it runs.
    bool RealTime = false;
    // Where the replay of the last game that ended in the run is written.
    std::string SaveReplayPath;
    // A replay to play (from the main menu) instead of a script.
    std::string ReplayPath;
    // A replay to watch in the viewer, as `dravelo --replay FILE` does; the script drives the viewer.
    std::string WatchPath;
    // The day (days since 1970-01-01) the game takes for today: "Today's road" rides that day's road.
    std::optional<int32_t> Daily;
    // A ghost file (a path the game recorded on today's road) to ride with on its day's road.
    std::string GhostPath;
    // Where the path of the last game on today's road in the run (ended, or under way) is written.
    std::string SaveGhostPath;
    // Where the replay of --replay is written as a WebM video instead of being played.
    std::string ExportPath;
};

// The harness's command line, filling options.
TCommandLine ReplayCommandLine(TReplayOptions& options);
// Reads the harness's arguments (without the program's name) into options.
TCommandLineResult ParseReplayArguments(const std::vector<std::string>& args, TReplayOptions& options);

// Runs the game headless on the virtual clock: 1/90 s per frame, the scripted events
// delivered before the frame they name. Returns the process exit code.
int RunReplay(const TReplayOptions& options, const std::vector<TReplayEvent>& events);
