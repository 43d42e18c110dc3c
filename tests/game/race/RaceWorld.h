#pragma once

#include "engine/TavixImageList.h"
#include "engine/TavixSprite.h"
#include "game/GameRandom.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <utility>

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

    // A bike where a race starts it, heading up the road, as the race's player.
    TPlayer* StartBike()
    {
        Race.Player = new TPlayer(&Engine, 396, 460, "player", -90);
        return Race.Player;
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

// A race world whose pictures are an image list of the test's own, with no display behind it.
struct TRaceWithImages : TRaceWorld
{
    TTavixImageList Images;

    void SetUp() override
    {
        TRaceWorld::SetUp();
        RaceImageList = &Images;
    }

    void TearDown() override
    {
        RaceImageList = nullptr;
        TRaceWorld::TearDown();
    }

    // Items of these names with these tile sizes (width, height), and no picture.
    void AddTileSizes(std::initializer_list<std::pair<const char*, std::pair<int, int>>> sizes)
    {
        for (const auto& [name, size] : sizes)
        {
            TImageListItem* item = Images.ImageList.Add();
            item->Name = name;
            item->TileWidth = size.first;
            item->TileHeight = size.second;
        }
    }
};
