#pragma once

#include "game/GameOptions.h"
#include "game/form/ScreenIds.h"

#include <array>
#include <cstdint>
#include <string>

class TCursor;

// The running screen, read as a ScreenId. Only SetCurrentScreen changes it, so the race world's
// phase always follows it.
class TCurrentScreen
{
public:
    operator ScreenId() const { return Id; }

private:
    friend void SetCurrentScreen(ScreenId id);
    ScreenId Id = scrLogo;
};

// The shell's globals: which screen runs, the key tables and the player's options.
struct TShellState : TGameOptions
{
    TCurrentScreen CurrentScreen;
    int32_t FrameCounter = 0;
    // Indexed by virtual-key code. KeyHeld is 1 from key-down until key-up; KeyReleased is
    // set by a key-up and cleared by whoever acts on it, so a press shorter than a frame
    // still reaches the menus.
    std::array<uint8_t, 256> KeyHeld{};
    std::array<uint8_t, 256> KeyReleased{};
    // M in a race silences everything until it is pressed again; never saved.
    bool Muted = false;
    bool RaceImagesPending = true;
    TCursor* Cursor = nullptr;
};

extern TShellState Shell;

// The current screen changes only here, so the race world's phase always follows it.
void SetCurrentScreen(ScreenId id);
