#pragma once

#include "platform/PrivateGameRoot.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Runs build/game/dravelo-replay as its own process, the way end-to-end tests use it.
struct TReplayRun
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
    // The most memory the process held at once, in kilobytes.
    long PeakRssKb = 0;
    // The state lines printed on standard output, one JSON object each.
    std::vector<std::string> StateLines() const;
};

// Runs the harness with the given arguments; Script, when not empty, is written to a
// temporary file and passed with --script. Root defaults to the build's game root.
TReplayRun RunReplayProcess(std::vector<std::string> args, const std::string& script = "");

// A fresh, empty working folder of its own under the system's temporary folder.
std::string MakeTempDir(const std::string& tag);

// A file's bytes as they are; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

// The text of a top-level field of a one-line JSON object as written ("10", "\"scrLogo\"",
// "null", "[...]"); empty when the object has no such field. A line that is not valid JSON
// fails the running test.
std::string JsonField(const std::string& line, const std::string& name);

// Reads one line (without its newline) from fd, giving up after limit: false on time-out, end
// of input or error.
bool ReadLineWithin(int fd, std::chrono::milliseconds limit, std::string& line);

// A game root of its own, linking the build's data, so that the Config.cfg a run writes is
// seen only by the test that made it. Removed with the object.
struct TFreshRoot
{
    explicit TFreshRoot(const std::string& tag);
    TPrivateGameRoot Root;
    const std::string Dir;
};

// The state lines of a run by frame number.
std::map<int, std::string> StatesByFrame(const TReplayRun& run);

// Script lines that ask for a state line at frame from and every `every` frames after, up to to.
std::string StatesScript(int from, int to, int every);

// A script's lines in the order of their frames, lines of one frame as they came: the harness
// takes no line whose frame goes back.
std::string InFrameOrder(const std::string& script);
