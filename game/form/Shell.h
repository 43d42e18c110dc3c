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
    std::string CurrentPlayerName;
    std::string AddText;
    // The race's keys as the player chose them (the Controls page).
    TKeyBindings KeyBindings = DefaultKeyBindings();
    bool RaceImagesPending = true;
    TCursor* Cursor = nullptr;
};

extern TShellState Shell;
