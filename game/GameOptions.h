#pragma once

#include "game/KeyBindings.h"

#include <cstdint>
#include <string>

// The player's options and the current player, as Config.cfg keeps them.
struct TGameOptions
{
    bool FullScreenOption = false;
    bool FullScreenActive = false;
    bool MusicOn = true;
    int32_t SoundVolumeLevel = 0;
    // The player's volumes in percent. MusicVolume is the music's level while MusicOn: the
    // switch and the slider agree, a slider at 0 reads as off.
    int32_t MusicVolume = 100;
    int32_t EffectsVolume = 100;
    // The window's size as the player left it; 0 when none is remembered (it opens at the largest
    // whole multiple of the drawing area that fits the desktop).
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    std::string CurrentPlayerName;
    std::string AddText;
    // The race's keys as the player chose them (the Controls page).
    TKeyBindings KeyBindings = DefaultKeyBindings();
};
