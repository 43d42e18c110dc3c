/*
 * Checks the form's music and sounds against the files under the game root: when the menu music
 * plays, that each sound can be played, that FormDestroy lets the modules go, and what happens
 * when one sound file is missing. The tests call FormCreate and then FormShow themselves, or
 * StartForm, because the fixture only builds the form. Errors are read from the message box log.
 */
#include "game/form/Form.h"
#include "game/form/FormStart.h"

#include "platform/MessageBox.h"
#include "platform/PrivateGameRoot.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The form run from the game root, where the generated sounds and tunes are.
struct TFormSoundFixture : ::testing::Test
{
    // Members are built before this body runs, so Previous holds the old directory, and Form is
    // built before the change. The relative sound paths therefore work only from FormCreate on.
    TFormSoundFixture() { std::filesystem::current_path(DRAVELO_GAME_ROOT); }
    ~TFormSoundFixture() override { std::filesystem::current_path(Previous); }

    std::filesystem::path Previous = std::filesystem::current_path();
    TVirtualClock Clock;
    TApplication App{Clock};
    // The display draws into the main window, so it must exist before the form.
    bool HasWindow = [](TApplication& app)
    {
        std::string error;
        return TForm1::CreateWindow(app, error);
    }(App);
    TForm1 Form{App};
};
} // namespace

TEST_F(TFormSoundFixture, FormShowStartsTheMenuMusicOnlyWhenMusicIsOn)
{
    for (bool musicOn : {true, false})
    {
        SCOPED_TRACE(musicOn);
        Form.FormCreate();
        // Set after FormCreate and before FormShow, whose effect depends on it. With music off the
        // menu's module is still loaded, only not played.
        Shell.MusicOn = musicOn;
        // The log may already hold messages from before, so its length is compared instead of
        // being expected empty.
        const size_t messages = MessageBoxLog().size();
        Form.FormShow();
        TModListItem* menu = Form.Sound3D->FindModule("menumusic");
        EXPECT_TRUE(menu->Loaded());
        EXPECT_EQ(menu->Playing(), musicOn);
        EXPECT_EQ(Form.Sound3D->PlayingModuleName(), musicOn ? "menumusic" : "");
        EXPECT_EQ(MessageBoxLog().size(), messages);
        // Otherwise the music of the first pass could still be playing when the second expects
        // silence.
        menu->Stop();
    }
}

TEST_F(TFormSoundFixture, EverySoundOfTheGamePlaysFromTheGameRoot)
{
    Form.FormCreate();
    for (const auto& sound : Form.Sound3D->SoundList())
    {
        SCOPED_TRACE(sound->Name);
        EXPECT_NE(sound->Play(), nullptr);
        EXPECT_EQ(Form.Sound3D->PlayCounts().at(sound->Name), 1);
    }
}

TEST_F(TFormSoundFixture, FormDestroyReleasesTheModules)
{
    Form.FormCreate();
    Form.FormShow();
    Form.Sound3D->FindModule("gamemusic")->Play();
    Form.FormDestroy();
    for (const auto& module : Form.Sound3D->ModList())
    {
        SCOPED_TRACE(module->Name);
        EXPECT_FALSE(module->Loaded());
        EXPECT_FALSE(module->Playing());
    }
    EXPECT_EQ(Form.TavixMusic1, nullptr);
}

TEST(FormSound, ASoundThatCannotBeLoadedIsToldThroughTheFormAndTheGamePlaysOn)
{
    namespace fs = std::filesystem;
    TPrivateGameRoot root(DRAVELO_GAME_ROOT, "no-click", {"Data"});
    ASSERT_TRUE(root.Made()) << root.Error();
    fs::create_directory(root.Dir() / "Sounds");
    // Links each sound but check1.wav, so that exactly one file is missing.
    for (const auto& file : fs::directory_iterator(fs::path(DRAVELO_GAME_ROOT) / "Sounds"))
        if (file.path().filename() != "check1.wav")
            fs::create_symlink(file.path(), root.Dir() / "Sounds" / file.path().filename());
    ASSERT_TRUE(root.Enter()) << root.Error();
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
    TForm1 form(app);
    ClearMessageBoxLog();
    ASSERT_TRUE(StartForm(form, TFormStart::MainMenu));
    // The main menu's "b_opt" (40, 218; 210 x 44): a button's click sound.
    ClickWithMouse(app, clock, 40 + 105, 218 + 22);
    EXPECT_EQ(Shell.CurrentScreen, scrOptions);
    EXPECT_EQ(MessageBoxLog(), std::vector<std::string>{"Error loading sound: Sounds/check1.wav"});
    EXPECT_FALSE(app.IsTerminated());
}
