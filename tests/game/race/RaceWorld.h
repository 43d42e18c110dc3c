/*
 * Gives each race test known globals. The reset runs before the test and again after it, so Race
 * keeps no pointer to an engine about to be destroyed, and the shell saved at construction is put
 * back.
 */
#pragma once

#include "engine/TavixSprite.h"
#include "game/GameRandom.h"
#include "game/form/Shell.h"
#include "game/race/RaceState.h"

#include <gtest/gtest.h>

#include <cstddef>

// A clean race state and an empty sprite engine for each test; the shell is on the race screen.
struct TRaceWorld : ::testing::Test
{
    TTavixSprite Engine;
    TShellState SavedShell = Shell;

    void SetUp() override
    {
        // The reset has to come first, since it would wipe the engine pointer set next.
        ResetRaceState();
        Race.Engine = &Engine;
        Shell.CurrentScreen = scrRace;
        Shell.KeyHeld.fill(0);
        Shell.KeyReleased.fill(0);
        // A fixed seed makes random choices repeat from run to run.
        Randomize(1);
    }

    void TearDown() override
    {
        ResetRaceState();
        Shell = SavedShell;
    }

    static void ResetRaceState()
    {
        Progress = {};
        Race = {};
        Clock = {};
        Difficulty = {};
        Track = {};
        Route = {};
        RaceTables = {};
    }

    // Classes derived from T are counted too, because the test is a dynamic_cast.
    template <typename T> int CountOf() const
    {
        int count = 0;
        for (TSprite* sprite : Engine.SpriteList())
        {
            count += dynamic_cast<T*>(sprite) != nullptr ? 1 : 0;
        }
        return count;
    }
};
