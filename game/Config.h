#pragma once

#include "game/GameOptions.h"
#include "game/HighScores.h"
#include "game/Profiles.h"

#include <istream>
#include <string>

inline constexpr const char* kConfigFileName = "Config.cfg";

// Where the values that Config.cfg stores live: the options, the table
// and the profiles.
struct TConfigValues
{
    TGameOptions& Options;
    THighScoreTable& Scores;
    TPlayerProfiles& Profiles;
};

// What reading the file found.
struct TConfigReadResult
{
    bool Found = false;
    // The first line asked for full screen: the display must be switched.
    bool FullScreenRequested = false;
    // Something in the file could not have been written by SaveConfig; Problem says what.
    bool Damaged = false;
    std::string Problem;
    // The damaged file was copied to Config.cfg.bad before anything could overwrite it.
    bool BadCopyKept = false;
    // The file is there but could not be read (no permission, a folder, a read error); Problem
    // says why. What it holds is unknown, so nothing may be saved over it.
    bool Unreadable = false;
};

// Writes every line to a temporary file of its own first (path.XXXXXX.tmp) and renames it over the
// old one, then syncs the folder, so a crash, a power cut or a full disk never leaves a
// half-written file, and two games saving at once never share a temporary file. False with the reason when
// the write failed; the old file is then untouched. As the game always has, the padding of AddText and
// CurrentPlayerName is undone on the variables themselves, which strips any "%" they ended with.
bool SaveConfig(const std::string& path, const TConfigValues& values, std::string& error);

// Lines after the profiles hold the settings added since the first version, "name=value" each
// (the race's keys: "keys.fire=17"); a damaged key line puts all keys back to their defaults
// and is reported as any damaged line is.
// Reads the file when it exists, after removing the temporary files of saves that never ended.
// A line that does not decode to what it should hold keeps its value's default and is reported;
// every other line is read. A damaged file is copied to path + ".bad".
TConfigReadResult LoadConfig(const std::string& path, const TConfigValues& values);

// Removes the temporary files of saves killed before their rename, beside the file at path; a
// temporary file younger than a minute may belong to another game saving now and stays.
void RemoveConfigLeftovers(const std::string& path);

// The reading itself, on any stream (the fuzz target feeds it arbitrary bytes).
TConfigReadResult ReadConfig(std::istream& in, const TConfigValues& values);

// The message shown for a damaged or unreadable file.
std::string ConfigDamageMessage(const TConfigReadResult& result);
