#pragma once

#include "game/Config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// What a game root keeps in its Config.cfg (the settings, the high-score table and the profiles),
// as a test writes it before a run and reads it back after.
struct TStoredConfig
{
    TGameOptions Options;
    THighScoreTable Scores;
    TPlayerProfiles Profiles{};
    // The table as a first start has it.
    TStoredConfig() { ResetHighScores(Scores); }
};

// One profile, the current player's, named name, with its defaults (level 1, the coach on).
TStoredConfig OneProfile(const std::string& name);

// No profile, and a table whose every score is 0: any game that ends enters it at the top.
TStoredConfig ZeroTable();

// Writes config as root's Config.cfg; fails with the reason when it cannot be written.
::testing::AssertionResult WriteStoredConfig(const std::filesystem::path& root, TStoredConfig config);

// What root's Config.cfg holds (the first start's values where it has none); read, when given,
// says what reading it found.
TStoredConfig ReadStoredConfig(const std::filesystem::path& root, TConfigReadResult* read = nullptr);
