#pragma once

#include <string>

// dravelo-scored --check FILE [--claim SCORE] [--root DIR]: re-runs one replay as the server does
// and prints the result as one JSON line; 0 when it verifies (and equals the claim), 1 otherwise.
int RunReplayCheck(int argc, char** argv);

// Where the game's Data/ is: beside the program in a build, the game's installed data folder
// otherwise.
std::string DefaultGameRoot();
