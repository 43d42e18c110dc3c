#pragma once

#include <string>

// Why a folder cannot serve the re-runs of replays, empty when it can: the re-run reads the
// pictures' collision shapes from the game's two image archives under Data/, so the folder must
// hold both, readable and whole. Checked once at start, so a server with a wrong --root refuses
// to start instead of refusing every score.
std::string GameDataProblem(const std::string& root);
