#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a program a test started ended, and what it wrote.
struct TProgramRun
{
    int ExitCode = -1;
    // Still running at the time limit, and killed.
    bool TimedOut = false;
    // Standard output, and standard error too when the run merged them.
    std::string Out;
    std::string Err;
};

// How the game program itself ended when a test started it.
using TGameRun = TProgramRun;

// Changes to the test's environment for the started program: a value sets the variable, none
// removes it.
using TEnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where a program's standard error goes.
enum class TErrorOutput
{
    Apart,
    WithOutput,
};

// Runs argv (argv[0] looked up on PATH when it names no folder) in folder with the environment
// changed as given, and kills it when it is still running after limit.
TProgramRun RunProgram(std::vector<std::string> argv, const std::string& folder,
                       const TEnvironmentChanges& changes, std::chrono::seconds limit,
                       TErrorOutput error = TErrorOutput::Apart);

// Runs build/game/dravelo in the folder Root with the environment changed as given, and kills
// it when it is still running after Limit.
TGameRun RunGameProcess(const std::string& root, const TEnvironmentChanges& changes,
                        std::chrono::seconds limit);
