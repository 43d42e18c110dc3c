#pragma once

#include <filesystem>
#include <vector>

// One generator writes one family of data files (pictures, sounds, music) into the game
// root. Each registers itself, so the families stay in files of their own.
struct TAssetGenerator
{
    const char* Name;
    void (*Run)(const std::filesystem::path& gameRoot);
    // Not part of the game root: runs only when asked for by name, into a folder of its own.
    bool OnlyWhenNamed = false;
};

std::vector<TAssetGenerator>& AssetGenerators();

// Where review material that is no part of the game goes (the art's contact sheets); empty
// means none is written. Never the game root: whatever lies there is what a player gets.
std::filesystem::path& ReviewFolder();

struct TAssetGeneratorRegistration
{
    TAssetGeneratorRegistration(const char* name, void (*run)(const std::filesystem::path&),
                                bool onlyWhenNamed = false)
    {
        AssetGenerators().push_back({name, run, onlyWhenNamed});
    }
};
