#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// A game controller SDL makes in software, with every button and axis SDL names, numbered as
// SDL numbers them: the game finds it exactly as it finds a pad plugged into the machine. The
// harness's scripts and the tests plug it in and work it; its motor keeps the rumbles it is
// ordered.
class TVirtualPad final
{
public:
    TVirtualPad() = default;
    TVirtualPad(const TVirtualPad&) = delete;
    TVirtualPad& operator=(const TVirtualPad&) = delete;
    ~TVirtualPad() { Detach(); }

    // Plugs the pad in (opening the controller subsystem for it); false with SDL's reason.
    bool Attach(std::string& error);
    // Unplugs it, as a player pulls the cable; nothing when it is not plugged in.
    void Detach();
    bool Attached() const { return Joystick != nullptr; }
    void SetButton(int button, bool down);
    void SetAxis(int axis, int value);
    // Where an axis rests untouched: a stick in the middle, a trigger at the bottom of its range.
    static int16_t RestingValue(int axis);
    // The low motor's strength of every rumble ordered since the pad was made, oldest first.
    const std::vector<uint16_t>& Rumbles() const { return RumbleLog; }

private:
    SDL_Joystick* Joystick = nullptr;
    std::vector<uint16_t> RumbleLog;
};
