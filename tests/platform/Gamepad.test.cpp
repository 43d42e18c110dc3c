/*
 * Drives TGamepadInput with a virtual SDL pad and checks the key messages it sends. A test changes
 * the pad, calls Pump to carry SDL's events through Translate, and reads the outcome with Keys,
 * which also empties the list. The same button gives different keys in the race and in the menus,
 * as the rig's Race flag says at the time of the press. A key stays down until its last holder
 * lets go, and is released as the key that was pressed.
 */
#include "platform/Gamepad.h"
#include "platform/VirtualKeys.h"
#include "platform/VirtualPad.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Input is declared last, so it is built after the pad and the message list and destroyed before
// them. Its callbacks hold the rig's address, so a rig must not be copied or moved.
struct TPadRig
{
    TPadRig() : Input([this](const TMessage& m) { Messages.push_back(m); })
    {
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(Pad.Attach(error)) << error;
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
        // Messages of other kinds are dropped as well, so a test that wants them must look before
        // calling Keys.
        Messages.clear();
        return keys;
    }
    bool Race = true;
    TVirtualPad Pad;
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
        // Drops what earlier steps left, so that the checks below see this case's messages alone.
        rig.Keys();
        if (c.Button >= 0)
            rig.Pad.SetButton(c.Button, true);
        else
            rig.Pad.SetAxis(c.Axis, c.Value);
        rig.Pump();
        // The whole list is compared, so a repeated press or a second key fails too.
        EXPECT_EQ(rig.Keys(), std::vector<int>{c.Key});
        if (c.Button >= 0)
            rig.Pad.SetButton(c.Button, false);
        else
            rig.Pad.SetAxis(c.Axis, TVirtualPad::RestingValue(c.Axis));
        rig.Pump();
        EXPECT_EQ(rig.Keys(), std::vector<int>{-c.Key});
    }
}

TEST(Gamepad, AKeyHeldTwiceGoesUpAtTheLastAndAsItWentDown)
{
    TPadRig rig;
    // The D-pad and the stick both hold Left: one press, one release at the last of them.
    rig.Pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // Left now has two holders. Letting go of the D-pad leaves the stick, so no release is sent
    // yet.
    rig.Pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    rig.Pump();
    rig.Pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), std::vector<int>{VK_LEFT});
    // Between the two thresholds the stick keeps holding.
    rig.Pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -12000);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), std::vector<int>{});
    rig.Pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), std::vector<int>{-VK_LEFT});

    // A held in the race and let go in a menu releases the race's key, not Enter.
    rig.Pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    rig.Pump();
    rig.Race = false;
    rig.Pad.SetButton(SDL_CONTROLLER_BUTTON_A, false);
    rig.Pump();
    EXPECT_EQ(rig.Keys(), (std::vector<int>{VK_UP, -VK_UP}));
}

TEST(Gamepad, UnpluggingReleasesTheHeldKeysThenTellsAndRumbleReachesTheMotor)
{
    TPadRig rig;
    rig.Input.Rumble(0.5, 150);
    // Half of the motor's full 0xFFFF is 32767.5, cut down to 32767, or 0x7FFF.
    EXPECT_EQ(rig.Pad.Rumbles(), std::vector<uint16_t>{0x7FFF});

    rig.Pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    rig.Pump();
    rig.Pad.Detach();
    rig.Pump();
    // Stops the test here if messages are lacking, since back() on an empty list is undefined.
    ASSERT_GE(rig.Messages.size(), 2u);
    // Being last, it shows that the key's release came before the news of the removal. It is read
    // before Keys empties the list.
    EXPECT_EQ(rig.Messages.back().Kind, TMessageKind::PadRemoved);
    EXPECT_EQ(rig.Keys(), (std::vector<int>{VK_UP, -VK_UP}));
    EXPECT_EQ(rig.Input.OpenPads(), 0);
}
