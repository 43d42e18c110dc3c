#include "platform/VirtualPad.h"

bool TVirtualPad::Attach(std::string& error)
{
    if (Joystick)
        return true;
    // The harness's window never holds the keyboard focus, and SDL drops the presses of a pad
    // whose window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        error = SDL_GetError();
        return false;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Dravelo virtual pad";
    desc.userdata = this;
    desc.Rumble = [](void* self, Uint16 low, Uint16)
    {
        static_cast<TVirtualPad*>(self)->RumbleLog.push_back(low);
        return 0;
    };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0)
        Joystick = SDL_JoystickOpen(index);
    if (!Joystick)
    {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return false;
    }
    // SDL spreads a virtual trigger's whole range over the trigger's travel: its rest is set
    // before SDL first reads it, or the trigger would start half pressed.
    for (const int trigger : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
        SDL_JoystickSetVirtualAxis(Joystick, trigger, RestingValue(trigger));
    return true;
}

void TVirtualPad::Detach()
{
    if (!Joystick)
        return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(Joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
        {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    SDL_JoystickClose(Joystick);
    Joystick = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void TVirtualPad::SetButton(int button, bool down)
{
    if (Joystick)
        SDL_JoystickSetVirtualButton(Joystick, button, down ? 1 : 0);
}

void TVirtualPad::SetAxis(int axis, int value)
{
    if (Joystick)
        SDL_JoystickSetVirtualAxis(Joystick, axis, static_cast<Sint16>(value));
}

int16_t TVirtualPad::RestingValue(int axis)
{
    const bool trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    return trigger ? -32768 : 0;
}
