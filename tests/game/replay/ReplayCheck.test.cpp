/*
 * Checks that CheckReplay refuses to judge a replay when the game's data files are missing or
 * damaged. Each case builds a temporary game root with a different Data folder, runs the check on
 * it and compares the exact reason. The working directory must be the same afterwards.
 */
#include "game/replay/ReplayCheck.h"

#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(ReplayCheck, AGameRootWithoutItsDataIsRefusedWithTheReason)
{
    TReplay replay;
    replay.Steps = 900;
    struct TCase
    {
        const char* Name;
        // Writes the root's Data folder.
        void (*MakeData)(const fs::path& data);
        const char* Reason;
    };
    // With one of the two archives absent the files count as not found. With both present but one
    // unreadable, the other reason is due.
    const TCase cases[] = {
        {"no data folder", [](const fs::path&) {}, "the game's data files cannot be found"},
        {"no race pictures",
         [](const fs::path& data)
         {
             fs::create_directories(data);
             fs::copy_file(fs::path(DRAVELO_GAME_ROOT) / "Data" / "data1.oil", data / "data1.oil");
         },
         "the game's data files cannot be found"},
        {"damaged menu pictures",
         [](const fs::path& data)
         {
             fs::create_directories(data);
             std::ofstream(data / "data1.oil") << "not an archive";
             fs::copy_file(fs::path(DRAVELO_GAME_ROOT) / "Data" / "data2.oil", data / "data2.oil");
         },
         "the game's data files cannot be read"},
    };
    const fs::path before = fs::current_path();
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const fs::path root = MakeTempDir("check-root");
        c.MakeData(root / "Data");
        fs::create_directory_symlink(fs::path(DRAVELO_GAME_ROOT) / "Sounds", root / "Sounds");
        const TReplayCheck check = CheckReplay(replay, root.string());
        EXPECT_FALSE(check.Ok);
        EXPECT_EQ(check.Reason, c.Reason);
        EXPECT_EQ(fs::current_path(), before);
        // Removing the root deletes the Sounds link itself and does not follow it into the real
        // game folder.
        fs::remove_all(root);
    }
}
