#pragma once

#include "engine/TavixSprite.h"
#include "game/GameRandom.h"
#include "game/race/RaceState.h"

#include <gtest/gtest.h>

#include <cstddef>

// A clean race state and an empty sprite engine for each test; the shell is on the race screen.
struct TRaceWorld : ::testing::Test
{
    TTavixSprite Engine;

    void SetUp() override
    {
        ResetRaceState();
        Race.Engine = &Engine;
        Race.Phase = rpRacing;
        Randomize(1);
    }

    void TearDown() override { ResetRaceState(); }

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
