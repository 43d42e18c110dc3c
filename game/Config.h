#pragma once

#include "game/HighScores.h"
#include "game/Profiles.h"
#include "game/form/Shell.h"

#include <istream>
#include <string>

inline constexpr const char* kConfigFileName = "Config.cfg";

// Where the values that Config.cfg stores live: the options in the shell state, the table
// and the profiles.
struct TConfigValues
{
    TShellState& Options;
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
};

// Writes every line to a temporary file first and renames it over the old one, so a crash or
// a full disk never leaves a half-written file. False with the reason when the write failed;
// the old file is then untouched. As the game always has, the padding of AddText and
// CurrentPlayerName is undone on the variables themselves, which strips any "%" they ended with.
bool SaveConfig(const std::string& path, const TConfigValues& values, std::string& error);

// Reads the file when it exists. Reading stops at the first number that is not one; the values
// read before it stay in force. A damaged file is copied to path + ".bad".
TConfigReadResult LoadConfig(const std::string& path, const TConfigValues& values);

// The reading itself, on any stream (the fuzz target feeds it arbitrary bytes).
TConfigReadResult ReadConfig(std::istream& in, const TConfigValues& values);

// The message shown for a damaged file.
std::string ConfigDamageMessage(const TConfigReadResult& result);
