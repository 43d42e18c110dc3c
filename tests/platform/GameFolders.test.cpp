/*
 * Checks how the game picks its data folder and the user's folder, and how it then works in them.
 * ChooseGameFolders decides from a set of clues handed to it, so the first test needs no change to
 * the real environment. UseGameFolders puts a choice into effect for the whole process: it changes
 * the working directory and the paths UserFilePath gives. The tests that call it therefore end
 * with ForgetGameFolders and go back to the old directory.
 */
#include "platform/GameFolders.h"

#include "game/GoToLink.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(GameFolders, ChoosesTheDataAndUserFoldersFromTheClues)
{
    const fs::path temp = MakeTempDir("folders");
    // An installed layout: PREFIX/bin/dravelo beside PREFIX/share/dravelo/{Data,Sounds}.
    const fs::path prefix = temp / "usr", shared = prefix / "share/dravelo";
    fs::create_directories(shared / "Data");
    fs::create_directories(shared / "Sounds");
    fs::create_directories(prefix / "bin");
    fs::create_directories(temp / "bare/bin");
    const fs::path installedExe = prefix / "bin/dravelo", buildExe = temp / "bare/bin/dravelo";
    // Never created: whether it can be written to comes from the Writable clue.
    const fs::path cwd = temp / "work";

    struct TCase
    {
        const char* Name;
        fs::path Executable;
        std::string DataDirVariable, Xdg, Home;
        bool Writable;
        fs::path Data, User; // empty User: no folder can be named
    };
    // For data, the variable wins, then the installed folder beside the executable, then the
    // working directory. Settings stay in a writable working directory that serves as the data
    // folder; otherwise they go to an absolute XDG folder, then to .config under HOME.
    const TCase cases[] = {
        {"installed, XDG folder", installedExe, "", "/x/cfg", "/h", true, shared, "/x/cfg/dravelo"},
        {"installed, HOME only", installedExe, "", "", "/h", true, shared, "/h/.config/dravelo"},
        {"installed, relative XDG is ignored", installedExe, "", "cfg", "/h", true, shared,
         "/h/.config/dravelo"},
        {"installed, no folder for settings", installedExe, "", "", "", true, shared, ""},
        {"data folder variable wins", installedExe, "/opt/data", "/x/cfg", "/h", true, "/opt/data",
         "/x/cfg/dravelo"},
        {"relative data folder variable", buildExe, "data", "/x/cfg", "/h", true, cwd / "data",
         "/x/cfg/dravelo"},
        {"game root used in place", buildExe, "", "/x/cfg", "/h", true, cwd, cwd},
        {"read-only game root", buildExe, "", "/x/cfg", "/h", false, cwd, "/x/cfg/dravelo"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TGameFolderClues clues;
        clues.Executable = c.Executable;
        clues.WorkingDirectory = cwd;
        // Taken from the executable's folder: usr/bin leads to usr/share/dravelo, which exists,
        // while bare/bin leads to nothing and the working directory is used.
        clues.InstalledDataRelative = "../share/dravelo";
        clues.DataDirVariable = c.DataDirVariable;
        clues.XdgConfigHome = c.Xdg;
        clues.Home = c.Home;
        clues.WorkingDirectoryWritable = c.Writable;
        std::string error;
        const TGameFolders folders = ChooseGameFolders(clues, error);
        EXPECT_EQ(folders.Data, c.Data);
        EXPECT_EQ(folders.User, c.User);
        // An error is set exactly when no user folder can be named; the data folder is still given
        // then.
        EXPECT_EQ(error.empty(), !c.User.empty()) << error;
    }
    fs::remove_all(temp);
}

TEST(GameFolders, SettingsComeFromTheUsersFolderFirstAndWritesGoThere)
{
    const fs::path old = fs::current_path();
    const fs::path temp = MakeTempDir("folders");
    const fs::path data = temp / "data", user = temp / "home/.config/dravelo";
    fs::create_directories(data);
    std::ofstream(data / kScoreServerFileName) << "http://data.example.org\n";

    std::string error;
    ASSERT_TRUE(UseGameFolders({data, user}, error)) << error;
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_EQ(fs::current_path(), data);
    EXPECT_EQ(fs::path(UserFilePath("Config.cfg")), user / "Config.cfg");

    // The user's folder has no such file yet, so the one in the data folder is read. Once both
    // exist, the user's wins.
    LoadScoreServer();
    EXPECT_EQ(ScoreServer, "http://data.example.org");
    std::ofstream(user / kScoreServerFileName) << "http://user.example.org\n";
    LoadScoreServer();
    EXPECT_EQ(ScoreServer, "http://user.example.org");

    ForgetGameFolders();
    EXPECT_EQ(UserFilePath("Config.cfg"), "Config.cfg");
    ScoreServer.clear();
    // Leave the temporary folder before it is removed, so that later tests do not start in a
    // directory that is gone.
    fs::current_path(old);
    fs::remove_all(temp);
}

TEST(GameFolders, AFolderThatCannotBeMadeIsAnError)
{
    const fs::path old = fs::current_path();
    const fs::path temp = MakeTempDir("folders");
    std::ofstream(temp / "file") << "x";
    std::string error;
    // A folder cannot be made below a plain file, so creating the user's folder fails.
    EXPECT_FALSE(UseGameFolders({temp, temp / "file/dravelo"}, error));
    EXPECT_NE(error.find("file/dravelo"), std::string::npos) << error;
    // The data folder is not created when it is missing; the call fails and names it.
    EXPECT_FALSE(UseGameFolders({temp / "missing", temp}, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    ForgetGameFolders();
    fs::current_path(old);
    fs::remove_all(temp);
}
