#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How the game program itself ended when a test started it.
struct TGameRun
{
    int ExitCode = -1;
    // Still running at the time limit, and killed.
    bool TimedOut = false;
    std::string Err;
};

// Changes to the test's environment for the started program: a value sets the variable, none
// removes it.
using TEnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs build/game/dravelo in the folder Root with the environment changed as given, and kills
// it when it is still running after Limit.
TGameRun RunGameProcess(const std::string& root, const TEnvironmentChanges& changes,
                        std::chrono::seconds limit);
