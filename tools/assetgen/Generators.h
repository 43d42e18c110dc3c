#pragma once

#include <filesystem>
#include <vector>

// One generator writes one family of data files (pictures, sounds, music) into the game
// root. Each registers itself, so the families stay in files of their own.
struct TAssetGenerator
{
    const char* Name;
    void (*Run)(const std::filesystem::path& gameRoot);
};

std::vector<TAssetGenerator>& AssetGenerators();

struct TAssetGeneratorRegistration
{
    TAssetGeneratorRegistration(const char* name, void (*run)(const std::filesystem::path&))
    {
        AssetGenerators().push_back({name, run});
    }
};
