#pragma once

#include "platform/Messages.h"

#include <SDL.h>

#include <array>
#include <functional>
#include <map>

// Turns every game controller SDL knows into the key messages the keyboard sends, so the
// game, its key tables and whatever records its input see ordinary keys. The same button
// means a race key while a race is on and a menu key elsewhere.
class TGamepadInput
{
public:
    // Where the messages go (the message queue of the application).
    explicit TGamepadInput(std::function<void(const TMessage&)> post);
    ~TGamepadInput();
    TGamepadInput(const TGamepadInput&) = delete;
    TGamepadInput& operator=(const TGamepadInput&) = delete;

    // Asked at every press: true while the pad drives the race rather than the menus.
    std::function<bool()> RaceControls;
    // The key the player chose for the race key the pad would send (the default one), so the
    // pad keeps driving the race whatever keys the keyboard has; unset, the pad sends its own.
    std::function<int(int key)> PlayersKey;

    // Opens the controller subsystem; without it (no joystick support) pads are simply absent.
    void Start();
    // Takes the controller events; false for any other event.
    bool Translate(const SDL_Event& event);
    // A short rumble on every open pad that has a motor; Strength 0..1.
    void Rumble(double strength, uint32_t milliseconds);
    int OpenPads() const { return static_cast<int>(Pads.size()); }

private:
    // Every input that can hold a key: the buttons, then each direction of the axes.
    enum : int
    {
        kFirstAxisSource = SDL_CONTROLLER_BUTTON_MAX,
        kSourceCount = kFirstAxisSource + 2 * SDL_CONTROLLER_AXIS_MAX,
    };
    struct TPad
    {
        SDL_GameController* Controller = nullptr;
        // The key each held input sent down, 0 when it holds none.
        std::array<int, kSourceCount> Holding{};
    };

    int KeyFor(int source, bool race) const;
    void Press(TPad& pad, int source);
    void Release(TPad& pad, int source);
    void KeyDown(int key);
    void KeyUp(int key);
    void Close(SDL_JoystickID id);

    std::function<void(const TMessage&)> Post;
    bool Started = false;
    std::map<SDL_JoystickID, TPad> Pads;
    // How many held inputs, over all pads, hold each key: it goes up at the first, down at the last.
    std::array<int, 256> KeyCount{};
};
