// Writes every data file of the game root: deterministic, so a build from nothing and an
// incremental build give the same bytes.
#include "tools/assetgen/Generators.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

std::vector<TAssetGenerator>& AssetGenerators()
{
    static std::vector<TAssetGenerator> generators;
    return generators;
}

std::filesystem::path& ReviewFolder()
{
    static std::filesystem::path folder;
    return folder;
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--review") == 0)
    {
        ReviewFolder() = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: dravelo-assetgen [--review FOLDER] FOLDER [GENERATOR...]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    auto& generators = AssetGenerators();
    std::sort(generators.begin(), generators.end(),
              [](const TAssetGenerator& a, const TAssetGenerator& b)
              { return std::strcmp(a.Name, b.Name) < 0; });
    try
    {
        std::filesystem::create_directories(root);
        for (const auto& g : generators)
        {
            bool wanted = argc == 2 && !g.OnlyWhenNamed;
            for (int i = 2; i < argc; ++i)
                wanted = wanted || g.Name == std::string(argv[i]);
            if (wanted)
                g.Run(root);
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "dravelo-assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
