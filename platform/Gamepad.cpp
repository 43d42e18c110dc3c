/*
 * Turns controller events into key messages and keeps track of which input holds which key.
 * Translate finds the open pad by its instance id and gives Press or Release a source number: a
 * button, or one direction of an axis. Press notes in the pad the key it chose, and Release lifts
 * exactly that one. KeyDown and KeyUp count the holders of a key over the whole set of pads, so a
 * key shared by several inputs goes down once and up once. Rumble goes the other way, from the
 * game to the same open pads.
 */
#include "platform/Gamepad.h"

#include "platform/VirtualKeys.h"

#include <algorithm>
#include <utility>

namespace
{
// A stick or trigger holds its key from about half way and lets go only well below that, so
// a thumb resting near the threshold does not chatter.
constexpr int kAxisPress = 16000;
// Between the two levels nothing changes: a stick at 17000 presses, keeps its key at 12000 and
// lets go at 9999.
constexpr int kAxisRelease = 10000;

constexpr int kHornKey = 'H';
constexpr int kPauseKey = 'P';
} // namespace

TGamepadInput::TGamepadInput(std::function<void(const TMessage&)> post) : Post(std::move(post)) {}

TGamepadInput::~TGamepadInput()
{
    // The controllers are closed before the subsystem that owns them is shut down. No key-up
    // messages are sent here.
    for (auto& [id, pad] : Pads)
        SDL_GameControllerClose(pad.Controller);
    if (Started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void TGamepadInput::Start()
{
    // SDL counts the starts of a subsystem, so one successful start must match the one quit in the
    // destructor. After a failure Started stays false and a later call tries again.
    if (!Started)
        Started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// Gives 0 for an input without a key, such as the right stick, or a trigger outside a race. Axis
// sources come in pairs after the buttons: LEFTX (axis 0) has kFirstAxisSource + 0 and + 1, LEFTY
// (axis 1) has + 2 and + 3. SDL's Y axis grows downwards, so its negative half means up.
int TGamepadInput::KeyFor(int source, bool race) const
{
    auto axis = [](SDL_GameControllerAxis a, bool positive)
    { return kFirstAxisSource + 2 * static_cast<int>(a) + (positive ? 1 : 0); };
    // The left stick and the D-pad are the arrow keys everywhere.
    if (source == SDL_CONTROLLER_BUTTON_DPAD_LEFT || source == axis(SDL_CONTROLLER_AXIS_LEFTX, false))
        return VK_LEFT;
    if (source == SDL_CONTROLLER_BUTTON_DPAD_RIGHT || source == axis(SDL_CONTROLLER_AXIS_LEFTX, true))
        return VK_RIGHT;
    if (source == SDL_CONTROLLER_BUTTON_DPAD_UP || source == axis(SDL_CONTROLLER_AXIS_LEFTY, false))
        return VK_UP;
    if (source == SDL_CONTROLLER_BUTTON_DPAD_DOWN || source == axis(SDL_CONTROLLER_AXIS_LEFTY, true))
        return VK_DOWN;
    if (race)
    {
        // These double the arrow keys found above, so two inputs of one pad can hold the same key;
        // KeyCount sorts that out.
        if (source == SDL_CONTROLLER_BUTTON_A || source == axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true))
            return VK_UP;
        if (source == SDL_CONTROLLER_BUTTON_B || source == axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, true))
            return VK_DOWN;
        switch (source)
        {
        case SDL_CONTROLLER_BUTTON_X:
            return VK_CONTROL;
        case SDL_CONTROLLER_BUTTON_Y:
            return kHornKey;
        case SDL_CONTROLLER_BUTTON_START:
            return kPauseKey;
        case SDL_CONTROLLER_BUTTON_BACK:
            return VK_ESCAPE;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return VK_SPACE;
        default:
            return 0;
        }
    }
    switch (source)
    {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_START:
        return VK_RETURN;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
        return VK_ESCAPE;
    default:
        return 0;
    }
}

// The key indexes KeyCount, so it must lie in 0..255. With D-pad up and A both held in a race,
// VK_UP counts 0, 1, 2 and only the first step posts; letting go counts 2, 1, 0 and only the last
// step posts the key-up.
void TGamepadInput::KeyDown(int key)
{
    if (KeyCount[static_cast<size_t>(key)]++ > 0)
        return;
    Post({TMessageKind::KeyDown, key, 0, 0});
    if (KeyProducesChar(key))
        Post({TMessageKind::Char, key, 0, 0});
}

// Called only from Release for a key that Press counted, so the count is at least 1 on entry.
void TGamepadInput::KeyUp(int key)
{
    if (--KeyCount[static_cast<size_t>(key)] > 0)
        return;
    Post({TMessageKind::KeyUp, key, 0, 0});
}

void TGamepadInput::Press(TPad& pad, int source)
{
    int& holding = pad.Holding[static_cast<size_t>(source)];
    // A stick held over sends many motion events; only the first may count. An input that got no
    // key stays at 0 and is asked again at its next event, so a trigger already pulled when the
    // race starts begins to work once it moves.
    if (holding != 0)
        return;
    const bool race = RaceControls && RaceControls();
    holding = KeyFor(source, race);
    // The player's key is stored in place of the default one, so Release lifts the right key even
    // if the choice changes meanwhile.
    if (race && holding != 0 && PlayersKey)
        holding = PlayersKey(holding);
    if (holding != 0)
        KeyDown(holding);
}

void TGamepadInput::Release(TPad& pad, int source)
{
    // The key that went down goes up, even when the race ended in between.
    int& holding = pad.Holding[static_cast<size_t>(source)];
    // Common, not an error: each axis event near the centre releases both directions, and Close
    // tries the whole list of sources.
    if (holding == 0)
        return;
    KeyUp(holding);
    holding = 0;
}

void TGamepadInput::Close(SDL_JoystickID id)
{
    auto it = Pads.find(id);
    if (it == Pads.end())
        return;
    // KeyCount outlives the pad: a key not released here would stay counted, and its key-up would
    // never be sent.
    for (int source = 0; source < kSourceCount; ++source)
        Release(it->second, source);
    SDL_GameControllerClose(it->second.Controller);
    Pads.erase(it);
}

// True means the event was a controller event, even when it was dropped because its pad is not
// open.
bool TGamepadInput::Translate(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_CONTROLLERDEVICEADDED:
    {
        // On arrival "which" is a device index; in the later events it is the instance id, which
        // is therefore the key of Pads.
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (!controller)
            return true;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (Pads.count(id) != 0)
            SDL_GameControllerClose(controller); // already open: SDL opens it once and counts
        else
            Pads[id].Controller = controller;
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        if (Pads.count(event.cdevice.which) != 0)
        {
            Close(event.cdevice.which);
            Post({TMessageKind::PadRemoved, 0, 0, 0});
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    {
        auto it = Pads.find(event.cbutton.which);
        if (it == Pads.end() || event.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX)
            return true;
        if (event.type == SDL_CONTROLLERBUTTONDOWN)
            Press(it->second, event.cbutton.button);
        else
            Release(it->second, event.cbutton.button);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION:
    {
        auto it = Pads.find(event.caxis.which);
        if (it == Pads.end() || event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX)
            return true;
        // Held as int so that -32768 can be negated.
        const int value = event.caxis.value;
        const int negative = kFirstAxisSource + 2 * event.caxis.axis;
        const int positive = negative + 1;
        // Both directions are judged at each event. At -20000 the negative source sees 20000 and
        // presses, the positive one sees -20000 and releases, so a stick thrown across lets go of
        // the opposite key.
        for (const auto& [source, amount] : {std::pair{negative, -value}, std::pair{positive, value}})
        {
            if (amount >= kAxisPress)
                Press(it->second, source);
            else if (amount < kAxisRelease)
                Release(it->second, source);
        }
        return true;
    }
    default:
        return false;
    }
}

void TGamepadInput::Rumble(double strength, uint32_t milliseconds)
{
    // Strength 0.5 gives 32767 for both motors; values outside 0..1 are clamped first, since the
    // cast needs a number that fits 16 bits.
    const auto level = static_cast<Uint16>(std::clamp(strength, 0.0, 1.0) * 0xFFFF);
    // A pad without a motor refuses; that is no fault.
    for (auto& [id, pad] : Pads)
        SDL_GameControllerRumble(pad.Controller, level, level, milliseconds);
}
