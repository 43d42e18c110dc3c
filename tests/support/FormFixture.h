#pragma once
// A real form on the offscreen display, on its main menu, in a game root of its own that links the
// built pictures and sounds; the race and the game start afresh for every test.
#include "engine/TavixSound3D.h"
#include "game/form/Form.h"
#include "game/race/RaceState.h"
#include "platform/Clock.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

struct TFormFixture : ::testing::Test
{
    std::filesystem::path OldDir = std::filesystem::current_path();
    std::filesystem::path Dir = MakeTempDir("form");
    TVirtualClock VirtualClock;
    TApplication App{VirtualClock};
    std::unique_ptr<TForm1> Form;

    void SetUp() override
    {
        Progress = {};
        Race = {};
        Clock = {};
        Difficulty = {};
        for (const char* name : {"Data", "Sounds"})
            std::filesystem::create_symlink(std::filesystem::path(DRAVELO_GAME_ROOT) / name, Dir / name);
        std::filesystem::current_path(Dir);
        std::string error;
        ASSERT_TRUE(TForm1::CreateWindow(App, error)) << error;
        Form = std::make_unique<TForm1>(App);
        Form->FormCreate();
        Form->FormShow();
        Form->LeaveScreen(scrLogo);
        Form->EnterScreen(scrMainMenu);
    }
    void TearDown() override
    {
        Form.reset();
        std::filesystem::current_path(OldDir);
        std::filesystem::remove_all(Dir);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Form->RunScreenFrame(Shell.CurrentScreen);
    }
    bool ModulePlaying(const char* name) const { return Form->Sound3D->FindModule(name)->Playing(); }
};
