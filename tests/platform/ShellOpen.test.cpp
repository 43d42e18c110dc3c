/*
 * Checks when a browser counts as available and which addresses may be opened. The first test
 * changes PATH for the whole process and puts it back at the end; the second reads the log of
 * opened addresses, which it clears before and after.
 */
#include "platform/ShellOpen.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(ShellOpen, ABrowserCanBeStartedOnlyWhenXdgOpenIsAProgramOnThePath)
{
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::filesystem::path dir = MakeTempDir("path");
    const std::string opener = (dir / "xdg-open").string();
    struct TCase
    {
        const char* Name;
        std::string Path;
        int Mode; // of the file xdg-open in dir; 0: no such file
        bool Available;
    };
    // The missing first folder shows that the search goes on to the next. In the last case the
    // program exists, but no folder is searched.
    const TCase cases[] = {
        {"not on the path", "/nonexistent:" + dir.string(), 0, false},
        {"a program", "/nonexistent:" + dir.string(), 0755, true},
        {"a file that is no program", dir.string(), 0644, false},
        {"an empty path", "", 0755, false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(opener);
        if (c.Mode)
        {
            std::ofstream(opener) << "#!/bin/sh\n";
            // Set outright after the file is written, so the process's umask has no say in the
            // mode.
            std::filesystem::permissions(opener, static_cast<std::filesystem::perms>(c.Mode));
        }
        setenv("PATH", c.Path.c_str(), 1);
        EXPECT_EQ(WebBrowserAvailable(), c.Available);
    }
    setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(dir);
}

TEST(ShellOpen, OnlyWebAddressesAreAccepted)
{
    EXPECT_TRUE(IsWebAddress("http://a.b/"));
    EXPECT_TRUE(IsWebAddress("https://a.b/c?d=e&f"));
    EXPECT_FALSE(IsWebAddress("ftp://a.b/"));
    // The scheme must stand at the very start; a leading dash could make the text look like an
    // option.
    EXPECT_FALSE(IsWebAddress("-https://a.b/"));
    EXPECT_FALSE(IsWebAddress("https://a.b/\n--help"));
    EXPECT_FALSE(IsWebAddress("/etc/passwd"));

    ClearShellOpenLog();
    EXPECT_FALSE(OpenWebAddress("file:///etc/passwd"));
    EXPECT_TRUE(OpenWebAddress("https://a.b/")); // headless: recorded, nothing started
    // The refused file address left no entry.
    EXPECT_EQ(ShellOpenLog(), std::vector<std::string>{"https://a.b/"});
    ClearShellOpenLog();
}
