/*
 * Drives a form on a virtual clock and checks its key table, its answer to unused screen ids and
 * its frame timer. Input is posted to the application and shows in the shared Shell state once
 * ProcessMessages has run. FormCreate runs before each test body.
 */
#include "game/form/Form.h"

#include <gtest/gtest.h>

namespace
{
struct TFormFixture : ::testing::Test
{
    TVirtualClock Clock;
    TApplication App{Clock};
    // The display draws into the main window, so it must exist before the form.
    bool HasWindow = [](TApplication& app)
    {
        std::string error;
        return TForm1::CreateWindow(app, error);
    }(App);
    TForm1 Form{App};

    void SetUp() override { Form.FormCreate(); }
};
} // namespace

TEST_F(TFormFixture, AKeyPressedAndReleasedBetweenTwoFramesIsStillSeenAsReleased)
{
    App.PostMessage({TMessageKind::KeyDown, 13, 0, 0});
    App.PostMessage({TMessageKind::KeyUp, 13, 0, 0});
    App.PostMessage({TMessageKind::KeyDown, 38, 0, 0});
    App.ProcessMessages();
    EXPECT_EQ(Shell.KeyHeld[13], 0);
    EXPECT_EQ(Shell.KeyReleased[13], 1);
    EXPECT_EQ(Shell.KeyHeld[38], 1);
    EXPECT_EQ(Shell.KeyReleased[38], 0);
}

TEST_F(TFormFixture, FormCreateClearsReleasedKeysButEntryZero)
{
    // With each entry at 1 beforehand, the cleared ones can be told from those left alone.
    Shell.KeyReleased.fill(1);
    Form.FormCreate();
    EXPECT_EQ(Shell.KeyReleased[0], 1);
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(Shell.KeyReleased[static_cast<size_t>(i)], 0) << i;
}

TEST_F(TFormFixture, IdsWithoutAScreenDoNothing)
{
    SetCurrentScreen(scrMainMenu);
    Shell.FrameCounter = 7;
    for (int id : {2, 5, 11, 14, 15, 17, 18, 19, 30, 200, 255, -1})
    {
        SCOPED_TRACE(id);
        Form.EnterScreen(id);
        Form.RunScreenFrame(id);
        Form.LeaveScreen(id);
        EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
        EXPECT_EQ(Shell.FrameCounter, 7);
    }
}

TEST_F(TFormFixture, TheFrameTimerRunsTheCurrentScreenNinetyTimesASecond)
{
    Form.FormShow();
    for (int i = 0; i < 900; ++i)
    {
        // 900 steps of 1/900 second make one second, so a frame is due every tenth step.
        Clock.Advance(TVirtualClock::kFrequency / 900);
        App.DoIdle();
    }
    EXPECT_EQ(Form.FramesRun, 90);
}
