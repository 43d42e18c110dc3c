// The window around the screens: full screen by key and its refusal, the pointer in a race, the
// mute key, all inside a real form on the offscreen display.
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "platform/VirtualKeys.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

namespace
{
struct TWindowFixture : TFormFixture
{
    void Key(TMessageKind kind, int key)
    {
        App.PostMessage({kind, key, App.MouseX, App.MouseY});
        App.ProcessMessages();
    }
    void Go(ScreenId to)
    {
        Form->LeaveScreen(Shell.CurrentScreen);
        Form->EnterScreen(to);
    }
    std::string SwitchPicture() const
    {
        const TImageListItem* image = TFormProbe::OptionsPage(*Form).FullScreenSwitch->States[0].Image;
        return image ? image->Name : "";
    }
};
} // namespace

TEST_F(TWindowFixture, F11AndAltEnterToggleFullScreenWithTheOptionsSwitchInStep)
{
    Go(scrOptions);
    // Alt+Enter: the Enter is the window's, it confirms nothing on the screen.
    Key(TMessageKind::KeyDown, VK_MENU);
    Key(TMessageKind::KeyDown, VK_RETURN);
    Key(TMessageKind::KeyDown, VK_RETURN); // the key's repeat
    EXPECT_TRUE(Form->TavixScreen1->FullScreen);
    EXPECT_TRUE(Shell.FullScreenOption);
    EXPECT_EQ(SwitchPicture(), "b_on");
    Key(TMessageKind::KeyUp, VK_MENU);
    Key(TMessageKind::KeyUp, VK_RETURN);
    EXPECT_EQ(Shell.KeyReleased[VK_RETURN], 0);
    EXPECT_EQ(Shell.KeyHeld[VK_RETURN], 0);
    // Cancel keeps it: the display is what it is.
    Form->CancelOptions();
    EXPECT_TRUE(Shell.FullScreenActive);
    EXPECT_TRUE(Shell.FullScreenOption);

    Key(TMessageKind::KeyDown, VK_F11);
    Key(TMessageKind::KeyUp, VK_F11);
    EXPECT_FALSE(Form->TavixScreen1->FullScreen);
    EXPECT_FALSE(Shell.FullScreenActive);
    EXPECT_FALSE(Shell.FullScreenOption);
    EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
}

TEST_F(TWindowFixture, AFullScreenTheWindowSystemRefusesLeavesTheOptionsSayingOff)
{
    // A window system without a window manager keeps the window at its size.
    int width = 0, height = 0;
    SDL_GetWindowSize(App.Window(), &width, &height);
    Form->TavixScreen1->QueryRealWindowSize = [=](SDL_Window*, int& w, int& h)
    {
        w = width;
        h = height;
        return true;
    };
    Go(scrOptions);
    TTavixButton* fullScreen = TFormProbe::OptionsPage(*Form).FullScreenSwitch;
    fullScreen->OnClick(fullScreen);
    Form->ApplyOptions();
    ASSERT_TRUE(Form->TavixScreen1->FullScreen);
    Frames(100);
    EXPECT_FALSE(Form->TavixScreen1->FullScreen);
    EXPECT_FALSE(Shell.FullScreenOption);
    EXPECT_FALSE(Shell.FullScreenActive);
    Go(scrOptions);
    EXPECT_EQ(SwitchPicture(), "b_off");
}

TEST_F(TWindowFixture, InARaceThePointerShowsOnlyAWhileAfterTheMouseMoved)
{
    Form->StartGame();
    ASSERT_EQ(Shell.CurrentScreen, scrRace);
    Frames(2);
    EXPECT_FALSE(Shell.Cursor->Visible);
    App.PostMessage({TMessageKind::MouseMove, 0, App.MouseX + 5, App.MouseY + 5});
    App.ProcessMessages();
    Frames(1);
    EXPECT_TRUE(Shell.Cursor->Visible);
    Frames(TForm1::kPointerShownFrames - 2);
    EXPECT_TRUE(Shell.Cursor->Visible);
    Frames(2);
    EXPECT_FALSE(Shell.Cursor->Visible);
}

TEST_F(TWindowFixture, MInARaceMutesEverythingUntilPressedAgainOrTheGameEnds)
{
    Shell.MusicVolume = 60;
    Shell.EffectsVolume = 40;
    Form->ApplyVolumes();
    Form->StartGame();
    ASSERT_EQ(Shell.CurrentScreen, scrRace);
    for (const auto& [music, effects] : {std::pair{0, 0}, std::pair{60, 40}})
    {
        Shell.KeyReleased['M'] = 1;
        Frames(1);
        EXPECT_EQ(Form->Sound3D->MusicVolume(), music);
        EXPECT_EQ(Form->Sound3D->EffectsVolume(), effects);
    }
    // The volumes themselves are untouched, for the options and the file.
    EXPECT_EQ(Shell.MusicVolume, 60);
    EXPECT_EQ(Shell.EffectsVolume, 40);
    // Muted when the game ends, the menus are heard again.
    Shell.KeyReleased['M'] = 1;
    Frames(1);
    ASSERT_EQ(Form->Sound3D->EffectsVolume(), 0);
    Form->EnterScreen(scrQuitRace);
    Form->QuitRace();
    EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
    EXPECT_EQ(Form->Sound3D->MusicVolume(), 60);
    EXPECT_EQ(Form->Sound3D->EffectsVolume(), 40);
}
