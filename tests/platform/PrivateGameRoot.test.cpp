/*
 * Checks that a private game root stands in for the real one through links, and that it disappears
 * with whatever was written in it. The constructor makes the directory, Enter moves the process
 * into it, and the destructor moves back and removes it. As the working directory belongs to the
 * whole process, both tests compare it with the one they started in.
 */
#include "platform/PrivateGameRoot.h"

#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(PrivateGameRoot, LinksTheRealRootsEntriesAndIsGoneWithWhatTheRunWroteAfterGivingTheDirectoryBack)
{
    const fs::path real = MakeTempDir("real-root");
    fs::create_directories(real / "Data");
    std::ofstream(real / "Data" / "data1.oil") << "menus";
    fs::create_directories(real / "Sounds");
    const fs::path before = fs::current_path();
    fs::path dir;
    {
        // Named relative to where the test stands: the links must still lead there once entered.
        fs::current_path(real.parent_path());
        // "play.url" is named here but was never created above, which gives the dangling link
        // checked below.
        TPrivateGameRoot root(real.filename(), "dravelo-private", {"Data", "Sounds", "play.url"});
        fs::current_path(before);
        ASSERT_TRUE(root.Made()) << root.Error();
        dir = root.Dir();
        EXPECT_NE(dir, real);
        ASSERT_TRUE(root.Enter()) << root.Error();
        EXPECT_EQ(fs::current_path(), dir);
        EXPECT_EQ(ReadWholeFile("Data/data1.oil"), "menus");
        EXPECT_TRUE(fs::is_directory("Sounds"));
        // What the real root lacks is linked all the same, and found missing as it would be there.
        EXPECT_TRUE(fs::is_symlink("play.url"));
        EXPECT_FALSE(fs::exists("play.url"));
        // The relative path lands in the private directory, which is now the current one.
        std::ofstream("Config.cfg") << "written by the run";
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::exists(real / "Data" / "data1.oil")) << "the real root's data went with the links";
    EXPECT_FALSE(fs::exists(real / "Config.cfg"));
    fs::remove_all(real);
}

TEST(PrivateGameRoot, SaysWhyItCannotBeMadeAndIsNotEntered)
{
    const fs::path before = fs::current_path();
    // The parent folder does not exist, so making the directory must fail.
    TPrivateGameRoot root(DRAVELO_GAME_ROOT, "no-such-folder/dravelo-private");
    EXPECT_FALSE(root.Made());
    EXPECT_NE(root.Error().find("cannot make a game root"), std::string::npos) << root.Error();
    EXPECT_FALSE(root.Enter());
    EXPECT_EQ(fs::current_path(), before);
}
