#include "platform/Gamepad.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An SDL virtual controller with every button and axis, fed by the test, whose rumble motor
// counts its orders.
struct TTestPad
{
    TTestPad()
    {
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "test pad";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16)
        {
            static_cast<TTestPad*>(self)->Rumbles.push_back(low);
            return 0;
        };
        Index = SDL_JoystickAttachVirtualEx(&desc);
        Joystick = SDL_JoystickOpen(Index);
        EXPECT_NE(Joystick, nullptr) << SDL_GetError();
        // SDL spreads a virtual trigger's whole range over the trigger's travel: at rest it is
        // at the bottom, before SDL first reads it.
        for (const int trigger : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
            SDL_JoystickSetVirtualAxis(Joystick, trigger, Rest(trigger));
    }
    static Sint16 Rest(int axis)
    {
        const bool trigger =
            axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        return trigger ? -32768 : 0;
    }
    ~TTestPad()
    {
        if (Joystick)
            Unplug();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void Unplug()
    {
        SDL_JoystickDetachVirtual(Index);
        SDL_JoystickClose(Joystick);
        Joystick = nullptr;
    }
    int Index = -1;
    SDL_Joystick* Joystick = nullptr;
    std::vector<Uint16> Rumbles;
};

struct TPadRig
{
    TPadRig() : Input([this](const TMessage& m) { Messages.push_back(m); })
    {
        Input.RaceControls = [this] { return Race; };
        Input.Start();
        Pump();
    }
    // What the message loop does: SDL reads the pad, the events go through the translation.
    void Pump()
    {
        SDL_JoystickUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            Input.Translate(event);
    }
    // The key messages since the last call, as "+VK" for a press and "-VK" for a release.
    std::vector<int> Keys()
    {
        std::vector<int> keys;
        for (const TMessage& m : Messages)
            if (m.Kind == TMessageKind::KeyDown || m.Kind == TMessageKind::KeyUp)
                keys.push_back(m.Kind == TMessageKind::KeyDown ? m.Key : -m.Key);
        Messages.clear();
        return keys;
    }
    bool Race = true;
    TTestPad Pad;
    std::vector<TMessage> Messages;
    TGamepadInput Input;
};
} // namespace

TEST(Gamepad, ButtonsAndAxesSendTheKeysOfTheRaceOrOfTheMenus)
{
    struct TCase
    {
        bool Race;
        int Button; // or -1 for an axis
        int Axis;
        int Value;
        int Key;
    };
    const TCase cases[] = {
        {true, SDL_CONTROLLER_BUTTON_A, 0, 0, VK_UP},
        {true, SDL_CONTROLLER_BUTTON_B, 0, 0, VK_DOWN},
        {true, SDL_CONTROLLER_BUTTON_X, 0, 0, VK_CONTROL},
        {true, SDL_CONTROLLER_BUTTON_Y, 0, 0, 'H'},
        {true, SDL_CONTROLLER_BUTTON_START, 0, 0, 'P'},
        {true, SDL_CONTROLLER_BUTTON_BACK, 0, 0, VK_ESCAPE},
        {true, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 0, VK_LEFT},
        {true, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, 0, VK_RIGHT},
        {true, -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, VK_LEFT},
        {true, -1, SDL_CONTROLLER_AXIS_LEFTX, 20000, VK_RIGHT},
        {true, -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, VK_UP},
        {true, -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 8000, VK_DOWN},
        {false, SDL_CONTROLLER_BUTTON_A, 0, 0, VK_RETURN},
        {false, SDL_CONTROLLER_BUTTON_B, 0, 0, VK_ESCAPE},
        {false, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, 0, VK_UP},
        {false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, 0, VK_DOWN},
        {false, -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, VK_DOWN},
    };
    TPadRig rig;
    ASSERT_EQ(rig.Input.OpenPads(), 1);
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "race " << c.Race << " button " << c.Button << " axis " << c.Axis);
        rig.Race = c.Race;
        rig.Keys();
        if (c.Button >= 0)
            SDL_JoystickSetVirtualButton(rig.Pad.Joystick, c.Button, 1);
        else
            SDL_JoystickSetVirtualAxis(rig.Pad.Joystick, c.Axis, static_cast<Sint16>(c.Value));
        rig.Pump();
        EXPECT_EQ(rig.Keys(), std::vector<int>{c.Key});
        if (c.Button >= 0)
            SDL_JoystickSetVirtualButton(rig.Pad.Joystick, c.Button, 0);
        else
            SDL_JoystickSetVirtualAxis(rig.Pad.Joystick, c.Axis, TTestPad::Rest(c.Axis));
        rig.Pump();
        EXPECT_EQ(rig.Keys(), std::vector<int>{-c.Key});
    }
}

TEST(Gamepad, AKeyHeldTwiceGoesUpAtTheLastAndAsItWentDown)
{
    TPadRig rig;
    // The D-pad and the stick both hold Left: one press, one release at the last of them.
    SDL_JoystickSetVirtualButton(rig.Pad.Joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(rig.Pad.Joystick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    rig.Pump();
    SDL_JoystickSetVirtualButton(rig.Pad.Joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), std::vector<int>{VK_LEFT});
    // Between the two thresholds the stick keeps holding.
    SDL_JoystickSetVirtualAxis(rig.Pad.Joystick, SDL_CONTROLLER_AXIS_LEFTX, -12000);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), std::vector<int>{});
    SDL_JoystickSetVirtualAxis(rig.Pad.Joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), std::vector<int>{-VK_LEFT});

    // A held in the race and let go in a menu releases the race's key, not Enter.
    SDL_JoystickSetVirtualButton(rig.Pad.Joystick, SDL_CONTROLLER_BUTTON_A, 1);
    rig.Pump();
    rig.Race = false;
    SDL_JoystickSetVirtualButton(rig.Pad.Joystick, SDL_CONTROLLER_BUTTON_A, 0);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), (std::vector<int>{VK_UP, -VK_UP}));
}

TEST(Gamepad, UnpluggingReleasesTheHeldKeysThenTellsAndRumbleReachesTheMotor)
{
    TPadRig rig;
    rig.Input.Rumble(0.5, 150);
    EXPECT_EQ(rig.Pad.Rumbles, std::vector<Uint16>{0x7FFF});

    SDL_JoystickSetVirtualButton(rig.Pad.Joystick, SDL_CONTROLLER_BUTTON_A, 1);
    rig.Pump();
    rig.Pad.Unplug();
    rig.Pump();
    ASSERT_GE(rig.Messages.size(), 2u);
    EXPECT_EQ(rig.Messages.back().Kind, TMessageKind::PadRemoved);
    EXPECT_EQ(rig.Keys(), (std::vector<int>{VK_UP, -VK_UP}));
    EXPECT_EQ(rig.Input.OpenPads(), 0);
}
