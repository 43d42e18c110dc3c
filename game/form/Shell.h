#pragma once

#include "game/KeyBindings.h"
#include "game/form/ScreenIds.h"

#include <array>
#include <cstdint>
#include <string>

class TCursor;

// The shell's globals: which screen runs, the key tables and the player's options.
struct TShellState
{
    ScreenId CurrentScreen = scrLogo;
    int32_t FrameCounter = 0;
    // Indexed by virtual-key code. KeyHeld is 1 from key-down until key-up; KeyReleased is
    // set by a key-up and cleared by whoever acts on it, so a press shorter than a frame
    // still reaches the menus.
    std::array<uint8_t, 256> KeyHeld{};
    std::array<uint8_t, 256> KeyReleased{};
    bool FullScreenOption = false;
    bool FullScreenActive = false;
    bool MusicOn = true;
    int32_t SoundVolumeLevel = 0;
    // The player's volumes in percent. MusicVolume is the music's level while MusicOn: the
    // switch and the slider agree, a slider at 0 reads as off.
    int32_t MusicVolume = 100;
    int32_t EffectsVolume = 100;
    // M in a race silences everything until it is pressed again; never saved.
    bool Muted = false;
    // The window's size as the player left it; 0 when none is remembered (it opens at the largest
    // whole multiple of the drawing area that fits the desktop).
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    std::string CurrentPlayerName;
    std::string AddText;
    // The race's keys as the player chose them (the Controls page).
    TKeyBindings KeyBindings = DefaultKeyBindings();
    bool RaceImagesPending = true;
    TCursor* Cursor = nullptr;
};

extern TShellState Shell;
