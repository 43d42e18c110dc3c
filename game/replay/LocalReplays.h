#pragma once

#include "game/HighScores.h"
#include "game/replay/ReplayFile.h"

#include <cstdint>
#include <string>

// The replays of the local table's entries, one file per place in the user's folder, beside
// Config.cfg (the game root of a build, ~/.config/dravelo once installed).
inline constexpr const char* kReplaysFolder = "Replays";
// Where the game keeps its replays: the Replays folder in the user's folder.
std::string LocalReplaysFolder();

std::string LocalReplayPath(int32_t place);
// A new entry took place (1..10): the replays below it move down one place with their entries,
// the tenth's is dropped, and the new game's replay takes the place (none when replay is null or
// holds no step).
// False, with what the player is told, when the new replay could not be kept or another could not
// move with its entry; the table's other replays have still moved.
bool KeepReplayAtPlace(int32_t place, const TReplay* replay, std::string& error);
// The table was cleared: its replays go with it. False, with what the player is told, when one
// stays behind.
bool DropLocalReplays(std::string& error);
// The replay of an entry: the file of its place, when it holds this entry's name and score. False
// when there is none, without an error (not every entry keeps one, and a file left from another
// table is not this entry's), or with the reason when the place's file cannot be read.
bool ReadLocalReplay(int32_t place, const THighScoreEntry& entry, TReplay& replay, std::string& error);
