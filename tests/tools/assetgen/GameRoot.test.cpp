// Every program that runs the game from the game root is built with all of the root's generated
// data: building one of them alone must never leave a root without a picture archive or a sound
// (the game then stops on "Error loading sound"). Asked of the build's own graph, which says what
// a build of the program makes first.
#include "engine/TavixGameSounds.h"
#include "tests/support/GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// What the build of target needs made first, by the names the build gives them: the paths inside
// the build folder relative to it.
std::set<std::string> BuiltBefore(const std::string& target, std::string& error)
{
    const TProgramRun graph =
        RunProgram({DRAVELO_MAKE_PROGRAM, "-C", DRAVELO_BUILD_DIR, "-t", "graph", target}, ".", {},
                   std::chrono::seconds(60));
    std::set<std::string> names;
    if (graph.TimedOut || graph.ExitCode != 0)
    {
        error = graph.Err;
        return names;
    }
    static const std::regex kLabel("\\[label=\"([^\"]*)\"");
    for (std::sregex_iterator it(graph.Out.begin(), graph.Out.end(), kLabel), end; it != end; ++it)
        names.insert((*it)[1].str());
    return names;
}
} // namespace

TEST(GameRoot, EveryProgramThatRunsTheGameIsBuiltWithAllOfItsPicturesAndSounds)
{
    if (std::string(DRAVELO_CMAKE_GENERATOR) != "Ninja")
        GTEST_SKIP() << "reads the build graph of Ninja, and this build is made by "
                     << DRAVELO_CMAKE_GENERATOR;
    std::vector<std::string> data = {"game/Data/data1.oil", "game/Data/data2.oil"};
    for (const TGameSoundEntry& sound : kGameSounds)
        data.push_back(std::string("game/") + sound.FileName);
    for (const TGameModuleEntry& module : kGameModules)
        data.push_back(std::string("game/") + module.FileName);

    // The game, the harness, the exporter, the score server (it re-runs games), the bench, the ride
    // statistics, and the test binaries that start them.
    for (const char* program :
         {"dravelo", "dravelo-replay", "dravelo-export", "dravelo-scored", "dravelo-bench",
          "dravelo-ridestats", "dravelo-tests-unit", "dravelo-tests-e2e"})
    {
        SCOPED_TRACE(program);
        std::string error;
        const std::set<std::string> before = BuiltBefore(program, error);
        ASSERT_TRUE(before.count(program)) << "the build knows no " << program << ": " << error;
        for (const std::string& file : data)
            EXPECT_TRUE(before.count(file)) << file << " may be missing when only " << program << " is built";
    }
}
