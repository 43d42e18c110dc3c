// The menu screens run inside a real form on the offscreen display.
#include "engine/TavixBitmapFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "game/Config.h"
#include "game/HighScores.h"
#include "game/Profiles.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "platform/VirtualKeys.h"
#include "tests/support/FormFixture.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct TMenuFixture : ::testing::Test
{
    TPrivateGameRoot Root{DRAVELO_GAME_ROOT, "dravelo-menuscreens"};
    TVirtualClock Clock;
    TApplication App{Clock};
    std::unique_ptr<TForm1> Form;

    void SetUp() override
    {
        ASSERT_TRUE(Root.Enter()) << Root.Error();
        std::string error;
        ASSERT_TRUE(TForm1::CreateWindow(App, error)) << error;
        Form = std::make_unique<TForm1>(App);
        ASSERT_TRUE(StartForm(*Form, TFormStart::Logo));
    }
    // The form goes before its root, which gives the working directory back.
    void TearDown() override { Form.reset(); }
    // The screens' state the form keeps to itself.
    auto& Menus() const { return TFormProbe::Menus(*Form); }
    auto& Help() const { return TFormProbe::Help(*Form); }
    auto& OptionsPage() const { return TFormProbe::OptionsPage(*Form); }
    auto& ProfilePages() const { return TFormProbe::ProfilePages(*Form); }
    auto& ScoreTable() const { return TFormProbe::ScoreTable(*Form); }

    void Go(ScreenId to)
    {
        Form->LeaveScreen(Shell.CurrentScreen);
        Form->EnterScreen(to);
    }
    void Release(int key)
    {
        Shell.KeyReleased[static_cast<size_t>(key)] = 1;
        Form->RunScreenFrame(Shell.CurrentScreen);
    }
    // What the keyboard and the mouse send, through SDL's queue and the application's loop.
    void PushSdl(SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        App.ProcessMessages();
    }
    void Type(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        PushSdl(event);
    }
    void Press(SDL_Keycode key)
    {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP})
        {
            SDL_Event event{};
            event.type = type;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            PushSdl(event);
        }
    }
    void ClickAt(int x, int y) { ClickWithMouse(App, Clock, x, y); }
    // Goes to a screen with an edit and gives the edit the keyboard: the options' edit takes it
    // once it is clicked, the name edits have it at once.
    TTavixEdit& TypingInto(ScreenId screen)
    {
        Go(screen);
        TTavixEdit& edit = *Menus().MenuEdit;
        if (screen == scrOptions)
            ClickAt(edit.X + edit.Width / 2, edit.Y + edit.Height / 2);
        return edit;
    }
    // The pixels of a part of the next frame the screen presents.
    std::vector<uint32_t> Grab(const SDL_Rect& part, ScreenId screen)
    {
        return PresentedPixels(*Form, screen, part);
    }
    bool MusicPlaying() const { return Form->Sound3D->FindModule("menumusic")->Playing(); }
    int Plays(const std::string& name) const
    {
        const auto& counts = Form->Sound3D->PlayCounts();
        const auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    // The next frame's pixels in a band of the screen from (x, y), width by height.
    std::vector<uint32_t> RowPixels(int x, int y, int width, int height = 1)
    {
        return PresentedPixels(*Form, Shell.CurrentScreen, {x, y, width, height});
    }
    std::string PictureName() const
    {
        return Menus().MenuPicture && Menus().MenuPicture->Image ? Menus().MenuPicture->Image->Name : "";
    }
};
} // namespace

// Every menu screen moves its sprites before it draws them: in the frame the mouse moves, the
// pointer shows once, where the mouse is, and leaves nothing where it stood.
TEST_F(TMenuFixture, TheFrameTheMouseMovesShowsOnePointerWhereTheMouseIs)
{
    const SDL_Rect whereItStood{40, 40, 48, 48};
    const auto moveMouse = [this](int x, int y)
    {
        App.PostMessage({TMessageKind::MouseMove, 0, x, y});
        App.ProcessMessages();
    };
    for (const ScreenId screen : {scrMainMenu, scrHelp, scrOptions, scrExitGame})
    {
        SCOPED_TRACE(screen);
        Go(screen);
        moveMouse(700, 520);
        const std::vector<uint32_t> without = Grab(whereItStood, screen);
        moveMouse(whereItStood.x + 8, whereItStood.y + 8);
        const std::vector<uint32_t> with = Grab(whereItStood, screen);
        EXPECT_NE(with, without) << "the pointer is not drawn where the mouse is";
        moveMouse(700, 520);
        EXPECT_EQ(Grab(whereItStood, screen), without) << "the pointer is still drawn where it stood";
    }
}

TEST_F(TMenuFixture, HelpPagesGoForwardAndBackAndStopAtBothEnds)
{
    Go(scrHelp);
    EXPECT_EQ(Help().HelpPage, 1);
    EXPECT_EQ(PictureName(), "scr_help");
    const int checks = Plays("check");
    Form->PreviousHelpPage();
    EXPECT_EQ(Help().HelpPage, 1);
    for (const char* picture : {"scr_help2", "scr_help3", "scr_help4", "scr_help4"})
    {
        Form->NextHelpPage();
        EXPECT_EQ(PictureName(), picture);
    }
    EXPECT_EQ(Help().HelpPage, 4);
    for (const char* picture : {"scr_help3", "scr_help2", "scr_help", "scr_help"})
    {
        Form->PreviousHelpPage();
        EXPECT_EQ(PictureName(), picture);
    }
    EXPECT_EQ(Help().HelpPage, 1);
    EXPECT_EQ(Plays("check"), checks + 9); // every press clicks, even at the ends
    Release(VK_ESCAPE);
    EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
}

TEST_F(TMenuFixture, EscapeAndCancelPutBackTheMusicAndTheVolumeAndWriteNothing)
{
    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        Go(scrOptions);
        ASSERT_TRUE(Shell.MusicOn);
        ASSERT_TRUE(MusicPlaying());
        OptionsPage().MusicSwitch->OnClick(OptionsPage().MusicSwitch);
        OptionsPage().VolumeBar->Position = 4;
        Menus().MenuEdit->Text = "free";
        EXPECT_FALSE(Shell.MusicOn);
        EXPECT_FALSE(MusicPlaying());
        Form->RunScreenFrame(scrOptions);
        EXPECT_EQ(Shell.EffectsVolume, 80);
        EXPECT_EQ(Form->Sound3D->EffectsVolume(), 80);

        if (escape)
            Release(VK_ESCAPE);
        else
            Form->CancelOptions();
        EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
        // In force, on the switches next time and in the file: the values from before.
        EXPECT_TRUE(Shell.MusicOn);
        EXPECT_TRUE(MusicPlaying());
        EXPECT_EQ(Shell.EffectsVolume, 100);
        EXPECT_EQ(Form->Sound3D->EffectsVolume(), 100);
        EXPECT_EQ(Form->Sound3D->MusicVolume(), 100);
        EXPECT_EQ(Shell.AddText, "");
        EXPECT_FALSE(fs::exists(kConfigFileName)) << "cancelled values were written";
    }
}

TEST_F(TMenuFixture, TheAppliedVolumesAreInForceAfterARestart)
{
    Go(scrOptions);
    OptionsPage().VolumeBar->Position = 2;
    OptionsPage().MusicBar->Position = 3;
    Form->RunScreenFrame(scrOptions);
    Form->ApplyOptions();
    Form.reset();
    Form = std::make_unique<TForm1>(App);
    Form->FormCreate();
    EXPECT_EQ(Form->Sound3D->EffectsVolume(), 40);
    EXPECT_EQ(Form->Sound3D->MusicVolume(), 60);
    // The table's own volumes stay: the player's volume scales them all alike.
    EXPECT_EQ(Form->Sound3D->FindSound("begin")->Volume, 95);
}

TEST_F(TMenuFixture, TheMusicSliderAndSwitchAgree)
{
    Go(scrOptions);
    OptionsPage().MusicBar->Position = 0;
    Form->RunScreenFrame(scrOptions);
    EXPECT_FALSE(Shell.MusicOn);
    EXPECT_FALSE(MusicPlaying());
    EXPECT_EQ(Form->Sound3D->MusicVolume(), 0);

    OptionsPage().MusicBar->Position = 3;
    Form->RunScreenFrame(scrOptions);
    EXPECT_TRUE(Shell.MusicOn);
    EXPECT_TRUE(MusicPlaying());
    EXPECT_EQ(Form->Sound3D->MusicVolume(), 60);

    // The switch off empties the slider, and on again gives the volume back.
    OptionsPage().MusicSwitch->OnClick(OptionsPage().MusicSwitch);
    EXPECT_EQ(OptionsPage().MusicBar->Position, 0);
    EXPECT_EQ(Form->Sound3D->MusicVolume(), 0);
    Form->RunScreenFrame(scrOptions);
    EXPECT_FALSE(Shell.MusicOn);
    OptionsPage().MusicSwitch->OnClick(OptionsPage().MusicSwitch);
    EXPECT_EQ(OptionsPage().MusicBar->Position, 3);
    EXPECT_EQ(Form->Sound3D->MusicVolume(), 60);
    EXPECT_TRUE(MusicPlaying());
}

TEST_F(TMenuFixture, CancelOnTheOptionsSwitchesTheMusicBack)
{
    Go(scrOptions);
    OptionsPage().MusicSwitch->OnClick(OptionsPage().MusicSwitch);
    OptionsPage().FullScreenSwitch->OnClick(OptionsPage().FullScreenSwitch);
    EXPECT_TRUE(Shell.FullScreenOption);
    EXPECT_FALSE(MusicPlaying());
    Form->CancelOptions();
    EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
    EXPECT_TRUE(Shell.MusicOn);
    EXPECT_TRUE(MusicPlaying());
    EXPECT_FALSE(Shell.FullScreenOption);
}

TEST_F(TMenuFixture, ApplyKeepsTheNewOptions)
{
    Go(scrOptions);
    OptionsPage().MusicSwitch->OnClick(OptionsPage().MusicSwitch);
    OptionsPage().VolumeBar->Position = 3;
    Menus().MenuEdit->Text = "hi";
    Form->RunScreenFrame(scrOptions);
    Form->ApplyOptions();
    EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
    EXPECT_FALSE(Shell.MusicOn);
    EXPECT_FALSE(MusicPlaying());
    EXPECT_EQ(Shell.EffectsVolume, 60);
    EXPECT_EQ(Shell.AddText, "hi");
    EXPECT_EQ(OptionsPage().SavedOptions.EffectsVolume, 60);

    // Entering again and cancelling keeps what was applied.
    Go(scrOptions);
    Form->CancelOptions();
    EXPECT_FALSE(Shell.MusicOn);
    EXPECT_EQ(Shell.EffectsVolume, 60);
    EXPECT_EQ(Shell.AddText, "hi");
}

TEST_F(TMenuFixture, OptionsBackspaceWorksWithoutFocusAndTheVolumeReachesTheSounds)
{
    Shell.AddText = "abc%";
    Go(scrOptions);
    EXPECT_EQ(Menus().MenuEdit->Text, "abc");
    Release(VK_BACK);
    EXPECT_EQ(Menus().MenuEdit->Text, "ab");
    OptionsPage().VolumeBar->Position = 2;
    Form->RunScreenFrame(scrOptions);
    EXPECT_EQ(Form->Sound3D->EffectsVolume(), 40);
}

TEST_F(TMenuFixture, OneBackspaceErasesOneCharacterInEveryEdit)
{
    for (const ScreenId screen : {scrNewPlayer, scrAddPlayer, scrOptions})
    {
        SCOPED_TRACE(ScreenIdName(screen));
        TTavixEdit& edit = TypingInto(screen);
        ASSERT_TRUE(edit.HasFocus());
        Type("Annie");
        Form->RunScreenFrame(screen);
        EXPECT_EQ(edit.Text, "Annie");
        Press(SDLK_BACKSPACE);
        Form->RunScreenFrame(screen);
        EXPECT_EQ(edit.Text, "Anni");
        Press(SDLK_BACKSPACE);
        Press(SDLK_BACKSPACE);
        Form->RunScreenFrame(screen);
        EXPECT_EQ(edit.Text, "An");
    }
}

TEST_F(TMenuFixture, TheLongestTextAndTheCaretStayInsideTheEdit)
{
    for (const ScreenId screen : {scrNewPlayer, scrAddPlayer, scrOptions})
    {
        SCOPED_TRACE(ScreenIdName(screen));
        TTavixEdit& edit = TypingInto(screen);
        // The strip right of the box, with the caret shown (the blink's "on" step).
        const SDL_Rect strip{edit.X + edit.Width, edit.Y, 60, edit.Height};
        Menus().CaretTicks = 63;
        const std::vector<uint32_t> empty = Grab(strip, screen);
        Type("WWWWWWWWWWWW");
        ASSERT_EQ(edit.Text, std::string(12, 'W'));
        Menus().CaretTicks = 63;
        const std::vector<uint32_t> full = Grab(strip, screen);
        ASSERT_FALSE(edit.CaretText.empty());
        size_t spilled = 0;
        for (size_t i = 0; i < empty.size(); ++i)
            spilled += empty[i] != full[i] ? 1 : 0;
        EXPECT_EQ(spilled, 0u) << "pixels of the text or the caret beyond the box";
        // And inside the box the name shows in its dark blue.
        const SDL_Rect box{edit.X, edit.Y, edit.Width, edit.Height};
        int blue = 0;
        for (const uint32_t p : Grab(box, screen))
        {
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            blue += b > 100 && r < 80 && g < 80 ? 1 : 0;
        }
        EXPECT_GT(blue, 12 * 20) << "the name is not drawn in its colour";
        // A caret is a thin upright bar, not a letter-sized mark that reads as part of the name.
        const TTavixBitmapFont& font = *Form->TavixBitmapFont1;
        EXPECT_LT(font.TextWidth(edit.CaretText) * 3, font.TextHeight());
    }
}

TEST_F(TMenuFixture, TheChangePlayerScreenGreysWhatIsNotAllowed)
{
    struct TCase
    {
        int Count;
        bool Move, Use, Add;
    };
    for (const TCase c : {TCase{0, false, false, true}, TCase{1, false, true, true},
                          TCase{3, true, true, true}, TCase{10, true, true, false}})
    {
        SCOPED_TRACE(c.Count);
        PlayerProfiles = {};
        for (int i = 0; i < c.Count; ++i)
            PlayerProfiles.Players[static_cast<size_t>(i)].Name = "P" + std::to_string(i);
        PlayerProfiles.PlayerCount = c.Count;
        Go(scrChangePlayer);
        Form->RunScreenFrame(scrChangePlayer);
        EXPECT_EQ(ProfilePages().UpButton->Visible, c.Move);
        EXPECT_EQ(ProfilePages().DownButton->Enabled, c.Move);
        EXPECT_EQ(ProfilePages().SelectButton->Visible, c.Use);
        EXPECT_EQ(ProfilePages().BackButton->Visible, c.Use);
        EXPECT_EQ(ProfilePages().DeleteButton->Visible, c.Use);
        EXPECT_EQ(ProfilePages().AddButton->Visible, c.Add);
        // Escape leaves only when there is a profile to go back with.
        Release(VK_ESCAPE);
        EXPECT_EQ(Shell.CurrentScreen, c.Count > 0 ? scrMainMenu : scrChangePlayer);
    }
}

TEST_F(TMenuFixture, ArrowsMoveTheSelectionAndEnterMakesItCurrent)
{
    PlayerProfiles = {};
    for (const char* name : {"A", "B", "C"})
        PlayerProfiles.Players[static_cast<size_t>(PlayerProfiles.PlayerCount++)].Name = name;
    Go(scrChangePlayer);
    Release(VK_DOWN);
    Release(VK_DOWN);
    Release(VK_DOWN);
    EXPECT_EQ(PlayerProfiles.SelectedPlayer, 2);
    Release(VK_RETURN);
    EXPECT_EQ(PlayerProfiles.CurrentPlayer, 2);
    EXPECT_EQ(Shell.CurrentPlayerName, "C");
    EXPECT_EQ(Shell.CurrentScreen, scrChangePlayer);
    // The list marks the new current player in dark red at once, and no other row.
    auto marked = [&](int row)
    {
        const auto pixels = RowPixels(330, 222 + 13 * row + 1, 124, 11);
        return std::count_if(pixels.begin(), pixels.end(),
                             [](uint32_t p)
                             { return ((p >> 16) & 255) > 110 && ((p >> 8) & 255) < 40 && (p & 255) < 40; });
    };
    EXPECT_GT(marked(2), 10);
    EXPECT_EQ(marked(0), 0);
    EXPECT_EQ(marked(1), 0);
}

TEST_F(TMenuFixture, TheTableBandsTheNewestEntry)
{
    ResetHighScores();
    ScoreTable().LatestHighScore = RecordScorePlace(650, "Ann");
    ASSERT_EQ(ScoreTable().LatestHighScore, 4);
    Go(scrHighScores);
    // Between the rank and the name column, where the rows hold no text.
    for (int place = 3; place <= 5; ++place)
    {
        SCOPED_TRACE(place);
        const uint32_t p = RowPixels(290, 229 + 12 * place + 5, 1).front();
        const bool orange = static_cast<int>((p >> 16) & 255) - static_cast<int>(p & 255) > 40;
        EXPECT_EQ(orange, place == 4);
    }
}

TEST_F(TMenuFixture, ClearingTheTableRestoresTheDefaults)
{
    HighScores[0].Name = "Zed";
    HighScores[0].ScoreText = "99999";
    ScoreTable().LatestHighScore = 0;
    Go(scrHighScores);
    Go(scrClearHighScores);
    Release(VK_ESCAPE);
    EXPECT_EQ(Shell.CurrentScreen, scrHighScores);
    EXPECT_EQ(HighScores[0].Name, "Zed");
    Go(scrClearHighScores);
    // The "yes" button is the first widget of the dialog.
    auto* yes = Form->ScreenGuiList->Components.at(0);
    yes->OnClick(yes);
    EXPECT_EQ(Shell.CurrentScreen, scrHighScores);
    EXPECT_EQ(HighScores[0].Name, "Anonymous");
    EXPECT_EQ(HighScores[0].ScoreText, "1000");
    EXPECT_EQ(ScoreTable().LatestHighScore, -1);
    // Saved at once: closing the window now keeps the cleared table.
    TShellState stored;
    THighScoreTable scores;
    TPlayerProfiles profiles;
    ASSERT_TRUE(LoadConfig(kConfigFileName, {stored, scores, profiles}).Found);
    EXPECT_EQ(scores[0].Name, "Anonymous");
}

namespace
{
// The ways out of the game that do not pass the exit dialog.
enum class TWayOut
{
    CloseButton,
    Terminate,
    Interrupt,
};

struct TWayOutFixture : TMenuFixture, ::testing::WithParamInterface<TWayOut>
{
    void TakeWayOut(TWayOut way)
    {
        if (way == TWayOut::CloseButton)
        {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            PushSdl(event);
            return;
        }
        // The application turns both signals into the close message; without its handler the
        // signal would end the test program.
        const int signal = way == TWayOut::Terminate ? SIGTERM : SIGINT;
        struct sigaction current = {};
        ASSERT_EQ(sigaction(signal, nullptr, &current), 0);
        ASSERT_NE(current.sa_handler, SIG_DFL) << "no handler for the signal";
        ASSERT_NE(current.sa_handler, SIG_IGN) << "the signal is ignored";
        ASSERT_EQ(raise(signal), 0);
        App.ProcessMessages();
    }
};
} // namespace

TEST_P(TWayOutFixture, EveryWayOutSavesWhatThePlayerHas)
{
    PlayerProfiles = {};
    for (const char* name : {"A", "B"})
        PlayerProfiles.Players[static_cast<size_t>(PlayerProfiles.PlayerCount++)].Name = name;
    Go(scrChangePlayer);
    Release(VK_DOWN);
    Release(VK_RETURN);
    ASSERT_EQ(Shell.CurrentPlayerName, "B");
    ASSERT_FALSE(fs::exists(kConfigFileName));

    TakeWayOut(GetParam());
    EXPECT_TRUE(App.IsTerminated());
    TShellState stored;
    THighScoreTable scores;
    TPlayerProfiles profiles;
    ASSERT_TRUE(LoadConfig(kConfigFileName, {stored, scores, profiles}).Found);
    EXPECT_EQ(stored.CurrentPlayerName, "B");
    EXPECT_EQ(profiles.PlayerCount, 2);
    EXPECT_EQ(profiles.CurrentPlayer, 1);
}

INSTANTIATE_TEST_SUITE_P(MenuScreens, TWayOutFixture,
                         ::testing::Values(TWayOut::CloseButton, TWayOut::Terminate, TWayOut::Interrupt));
