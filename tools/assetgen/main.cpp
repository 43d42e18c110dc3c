// Writes every data file of the game root: deterministic, so a build from nothing and an
// incremental build give the same bytes.
#include "platform/CommandLine.h"
#include "tools/assetgen/Generators.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

// The list is built on the first call, so code running before main can already add to it, whatever
// order static objects are initialised in.
std::vector<TAssetGenerator>& AssetGenerators()
{
    static std::vector<TAssetGenerator> generators;
    return generators;
}

// Holds an empty path unless --review is given; main fills it before the first generator runs.
std::filesystem::path& ReviewFolder()
{
    static std::filesystem::path folder;
    return folder;
}

int main(int argc, char** argv)
{
    std::string review;
    const TCommandLine line{
        "dravelo-assetgen",
        "FOLDER [GENERATOR...]",
        "Draws and synthesises the game's data files into FOLDER: all of them, or the named\n"
        "generators only.",
        {{"review", "FOLDER", "where the art's contact sheets go", TakeText(review)}},
        ""};
    TCommandLineResult arguments = ReadCommandLine(line, {argv + 1, argv + argc});
    // Only a line that parsed well is checked here, so an earlier result that already stops the
    // run keeps its own report.
    if (arguments.Run && arguments.Operands.empty())
        arguments = RefuseCommandLine(line, "needs the FOLDER to write");
    if (!arguments.Run)
        return ReportCommandLine(arguments);
    ReviewFolder() = review;
    const std::filesystem::path root = arguments.Operands.front();
    const std::vector<std::string> named(arguments.Operands.begin() + 1, arguments.Operands.end());
    auto& generators = AssetGenerators();
    // Sorting by name fixes the run order however the list was filled; operands "b a" still run a
    // before b.
    std::sort(generators.begin(), generators.end(),
              [](const TAssetGenerator& a, const TAssetGenerator& b)
              { return std::strcmp(a.Name, b.Name) < 0; });
    try
    {
        std::filesystem::create_directories(root);
        for (const auto& g : generators)
        {
            // Once any generator is named this starts false, and a name given twice still runs its
            // generator once.
            bool wanted = named.empty() && !g.OnlyWhenNamed;
            for (const std::string& name : named)
                wanted = wanted || g.Name == name;
            if (wanted)
                g.Run(root);
        }
    }
    catch (const std::exception& e)
    {
        // The first exception ends the loop, so generators later in name order do not run.
        std::fprintf(stderr, "dravelo-assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
