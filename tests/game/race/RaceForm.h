#pragma once

#include "game/form/Form.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "tests/game/race/RaceWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A form run from the game root, so the race's sounds can play, beside a sprite engine of its own;
// the race state and the shell are put back afterwards.
struct TRaceForm : ::testing::Test
{
    TRaceForm() { std::filesystem::current_path(DRAVELO_GAME_ROOT); }
    ~TRaceForm() override
    {
        TRaceWorld::ResetRaceState();
        Shell = SavedShell;
        std::filesystem::current_path(Previous);
    }

    TShellState SavedShell = Shell;
    std::filesystem::path Previous = std::filesystem::current_path();
    TVirtualClock VirtualClock;
    TApplication App{VirtualClock};
    // The display draws into the main window, so it must exist before the form.
    bool HasWindow = [](TApplication& app)
    {
        std::string error;
        return TForm1::CreateWindow(app, error);
    }(App);
    TForm1 Form{App};
    TTavixSprite Engine;
};
