/*
 * Fills the image list of a race test with named entries of known tile sizes, then lets the test
 * look up sprites by name or clear them all away. SetUp runs the base set-up first and registers
 * the entries after it, so sprites built later can find them. Adding a name again resizes its
 * entry.
 */
#pragma once

#include "engine/TavixImageList.h"
#include "game/race/RaceState.h"
#include "tests/game/race/RaceWorld.h"

#include <string>
#include <utility>
#include <vector>

// A race world whose image list holds pictures of the sizes and tile grids the generated art has
// (without pixels), so sprites take their real extents and patterns.
struct TRaceImages : TRaceWithImages
{
    void SetUp() override
    {
        TRaceWithImages::SetUp();
        const std::pair<const char*, std::pair<int, int>> sizes[] = {
            {"biker1", {60, 90}},    {"groundpoint", {4, 4}},       {"arrows", {40, 10}},
            {"speeder", {349, 129}}, {"speeder_under", {240, 129}}, {"healthbar", {110, 12}},
            {"fuelbar", {100, 12}},  {"fuellamp", {12, 12}},        {"speedarrow", {10, 56}},
            {"backlight", {22, 14}}, {"panelweapones", {84, 20}},   {"panelshield", {30, 30}},
            {"fline", {520, 24}},    {"zapravka", {700, 300}},      {"enemyline", {16, 16}},
        };
        for (const auto& [name, size] : sizes)
        {
            AddImage(name, size.first, size.second);
        }
        // The name is already in the table above, so this call reshapes that entry into four rows:
        // tiles of 84 by 20 in a picture of 84 by 80.
        AddImage("panelweapones", 84, 20, 1, 4);
    }

    TImageListItem* AddImage(const std::string& name, int width, int height, int columns = 1, int rows = 1)
    {
        TImageListItem* item = Images.Find(name);
        if (item == nullptr)
        {
            item = Images.ImageList.Add();
            item->Name = name;
        }
        item->PictureWidth = width * columns;
        item->PictureHeight = height * rows;
        item->SetTileWidth(width);
        item->SetTileHeight(height);
        return item;
    }

    // The first sprite of that name, or none.
    TSprite* Named(const std::string& name) const
    {
        for (TSprite* sprite : Engine.SpriteList())
        {
            if (sprite->Name == name)
            {
                return sprite;
            }
        }
        return nullptr;
    }

    void KillAll()
    {
        // Sprites are marked in the loop and taken out after it, so the list does not change while
        // it is walked.
        for (TSprite* sprite : Engine.SpriteList())
        {
            sprite->Dead();
        }
        Engine.ClearDead();
    }
};
