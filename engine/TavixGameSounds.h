#pragma once

#include "engine/TavixSound3D.h"

#include <array>
#include <cstdint>

// The game's sound component as the form describes it: one stereo path, the effects and the
// tracker modules, with file names relative to the game's working directory.
struct TGameSoundEntry
{
    const char* Name;
    const char* FileName;
    int32_t Volume;
};

inline constexpr std::array<TGameSoundEntry, 27> kGameSounds{{
    {"check", "Sounds/check1.wav", 100},    {"check2", "Sounds/check2.wav", 100},
    {"begin", "Sounds/start.wav", 95},      {"finish", "Sounds/finish.wav", 90},
    {"timesup", "Sounds/timesup.wav", 100}, {"sweep", "Sounds/sweep.wav", 100},
    {"time", "Sounds/time.wav", 100},       {"exp", "Sounds/exp.wav", 100},
    {"coin", "Sounds/coin.wav", 100},       {"skid", "Sounds/skid.wav", 100},
    {"repair", "Sounds/repair.wav", 100},   {"horn", "Sounds/horn.wav", 100},
    {"oil", "Sounds/oil.wav", 100},         {"life", "Sounds/life.wav", 100},
    {"bazooka", "Sounds/bazooka.wav", 100}, {"rifle", "Sounds/rifle.wav", 100},
    {"gun", "Sounds/gun.wav", 100},         {"shotgun", "Sounds/shotgun.wav", 100},
    {"pula", "Sounds/pula.wav", 100},       {"carcrush", "Sounds/carcrush.wav", 100},
    {"death", "Sounds/death.wav", 100},     {"shield", "Sounds/shield.wav", 100},
    {"weapon", "Sounds/weapon.wav", 100},   {"woodbreak", "Sounds/woodbreak.wav", 100},
    {"siren", "Sounds/siren.wav", 100},     {"metalbreak", "Sounds/metalbreak.wav", 100},
    {"engine", "Sounds/engine.wav", 100},
}};

struct TGameModuleEntry
{
    const char* Name;
    const char* FileName;
};

inline constexpr std::array<TGameModuleEntry, 3> kGameModules{{
    {"menumusic", "Sounds/1.xm"},
    {"gamemusic", "Sounds/2.xm"},
    {"losemusic", "Sounds/3.xm"},
}};

// The paths of the sounds that last, each its own so its level is its own: the siren loops on
// "sirenpath" at a level that follows the nearest police car. The engine is the component's voice.
inline constexpr int kSirenPath = 1;

// Fills an empty component with the game's path "path" (and "sirenpath"), its sounds and its modules.
void ConfigureGameSounds(TTavixSound3D& sound3D);
