// A server whose data folder cannot serve the re-runs refuses to start and says which folder and
// why, instead of starting and then refusing every score.
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Starts the real dravelo-scored program once for each of five roots, each wrong in a later way
// than the one before: no such path, a plain file, an empty folder, a missing second data file and
// a second data file cut short. A run has to end by itself with exit code 1, print no line about
// listening, put the root and its reason on the error output, and leave no score database behind.
TEST(ScoreServerDataFolder, AWrongRootStopsTheStartAndNamesTheFolderAndTheReason)
{
    const fs::path work = MakeTempDir("data-folder");
    const fs::path game = DRAVELO_GAME_ROOT;
    // Folders laid out as an operator might get them wrong.
    const fs::path file = work / "a-file";
    std::ofstream(file) << "not a folder";
    const fs::path empty = work / "empty";
    fs::create_directories(empty);
    const fs::path half = work / "half";
    fs::create_directories(half / "Data");
    fs::copy_file(game / "Data/data1.oil", half / "Data/data1.oil");
    const fs::path damaged = work / "damaged";
    fs::create_directories(damaged / "Data");
    fs::copy_file(game / "Data/data1.oil", damaged / "Data/data1.oil");
    {
        // Half of the second file exists and opens but cannot be whole. The first file beside it
        // is a full copy, so the reason has to name data2.oil.
        const std::string whole = ReadWholeFile(game / "Data/data2.oil");
        std::ofstream(damaged / "Data/data2.oil", std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    struct TCase
    {
        fs::path Root;
        const char* Reason;
    };
    for (const TCase& c :
         {TCase{work / "missing", "it does not exist"}, TCase{file, "it is not a folder"},
          TCase{empty, "it holds no Data/data1.oil"}, TCase{half, "it holds no Data/data2.oil"},
          TCase{damaged, "Data/data2.oil is damaged: "}})
    {
        SCOPED_TRACE(c.Root.string());
        // Port 0 asks the system for a free port, so a port in use cannot be what ends the run.
        const TProgramRun run = RunProgram({(game / "dravelo-scored").string(), "--port", "0", "--db",
                                            (work / "scores.db").string(), "--root", c.Root.string()},
                                           work.string(), {}, std::chrono::seconds(30));
        EXPECT_FALSE(run.TimedOut) << "the server started";
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out.find("listening"), std::string::npos) << run.Out;
        EXPECT_NE(run.Err.find("the game's data folder " + c.Root.string() + " (--root) cannot be used: "),
                  std::string::npos)
            << run.Err;
        // The damaged case's text stops after its colon, so the detail that follows is left open.
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
        // Nothing was opened or made before the refusal.
        EXPECT_FALSE(fs::exists(work / "scores.db"));
    }
    fs::remove_all(work);
}
