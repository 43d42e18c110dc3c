/*
 * Checks how an Internet shortcut and a score server setting are read from files, and which
 * addresses are then opened. The fixture works in a temporary directory because the files are
 * looked up by bare name in the current one. Opened addresses are compared through a log. That log
 * and ScoreServer are shared by the whole process, so the fixture clears them after each of its
 * tests. The two tests without the fixture look at the game root named by the build.
 */
#include "game/GoToLink.h"

#include "platform/ShellOpen.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
struct TGoToLinkFixture : ::testing::Test
{
    fs::path Dir = MakeTempDir("gotolink");
    fs::path OldDir = fs::current_path();

    void SetUp() override
    {
        fs::current_path(Dir);
        ClearShellOpenLog();
    }
    void TearDown() override
    {
        // The old directory is restored first, so that the temporary one is no longer current when
        // it is removed.
        fs::current_path(OldDir);
        fs::remove_all(Dir);
        ScoreServer.clear();
        ClearShellOpenLog();
    }
    // Opening truncates the file, so a case never sees the text of the one before. Binary mode
    // keeps each line ending as the case spells it.
    void Write(const std::string& text) { std::ofstream(Dir / kPlayLinkFileName, std::ios::binary) << text; }
};
} // namespace

TEST_F(TGoToLinkFixture, OnlyAnHttpOrHttpsAddressOfTheShortcutSectionIsRead)
{
    struct TCase
    {
        const char* Content;
        std::optional<std::string> Url;
    };
    // Section and key match in either letter case, while the address keeps its own. BASEURL does
    // not count as URL, and a URL before any section or under another one is ignored. Another
    // scheme, a blank inside the address or nothing after the slashes gives no address.
    const TCase cases[] = {
        {"[InternetShortcut]\r\nURL=https://example.org/play\r\n", "https://example.org/play"},
        {"[DEFAULT]\r\nBASEURL=x\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=http://a.b/\r\n", "http://a.b/"},
        {"[internetshortcut]\nurl=HTTPS://A.B/c?d=e\n", "HTTPS://A.B/c?d=e"},
        {"[InternetShortcut]\r\nURL=file:///etc/passwd\r\n", std::nullopt},
        {"[InternetShortcut]\r\nURL=javascript:alert(1)\r\n", std::nullopt},
        {"[InternetShortcut]\r\nURL=https://a.b/x y\r\n", std::nullopt},
        {"[InternetShortcut]\r\nURL=https://\r\n", std::nullopt},
        {"[Other]\r\nURL=https://a.b/\r\n", std::nullopt},
        {"URL=https://a.b/\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Content);
        Write(c.Content);
        EXPECT_EQ(ReadInternetShortcut(kPlayLinkFileName), c.Url);
    }
    EXPECT_EQ(ReadInternetShortcut("missing.url"), std::nullopt);
}

TEST_F(TGoToLinkFixture, OpenPlayLinkOpensTheShortcutsAddressAndNothingWithoutTheFile)
{
    std::string error;
    // No shortcut has been written yet, so the call fails, fills in the error text and leaves the
    // log empty. The later call passes no error pointer, which is optional.
    EXPECT_FALSE(OpenPlayLink(&error));
    EXPECT_EQ(error, kNoPlayLinkText);
    EXPECT_TRUE(ShellOpenLog().empty());
    Write("[InternetShortcut]\r\nURL=https://example.org/dravelo\r\n");
    EXPECT_TRUE(OpenPlayLink());
    EXPECT_EQ(ShellOpenLog(), std::vector<std::string>{"https://example.org/dravelo"});
}

TEST_F(TGoToLinkFixture, OpenScoreTableDoesNothingWithoutAServer)
{
    std::string error;
    // This relies on ScoreServer being empty, which is why TearDown clears it.
    EXPECT_FALSE(OpenScoreTable(20818, &error));
    EXPECT_EQ(error, kNoScoreServerText);
    EXPECT_TRUE(ShellOpenLog().empty());
    ScoreServer = "http://scores.example.org";
    // The number counts days from the Unix epoch. 57 years of 365 days plus 14 leap days make
    // 20819, the first day of the following year, so 20818 is the last day of the year in the
    // expected query.
    EXPECT_TRUE(OpenScoreTable(20818));
    EXPECT_EQ(ShellOpenLog(), std::vector<std::string>{"http://scores.example.org/cgi/"
                                                       "version.pl?prg=Dravelo&show&type=0&day=2026-12-31"});
}

TEST(GoToLink, TheBuildShipsNoShortcutSoTheEndOfTheGameOpensNoBrowser)
{
    EXPECT_FALSE(fs::exists(fs::path(DRAVELO_GAME_ROOT) / kPlayLinkFileName));
}

TEST_F(TGoToLinkFixture, TheServerSettingIsTheAddressOnItsFirstLine)
{
    struct TCase
    {
        std::string Content;
        const char* Server;
    };
    // Only the first line counts, and an empty one is not skipped in favour of the second.
    // Surrounding blanks and the closing slash are dropped. Another scheme, a blank inside or an
    // overlong address leaves the setting empty.
    const TCase cases[] = {
        {"http://127.0.0.1:8317\n", "http://127.0.0.1:8317"},
        {"  https://scores.example.org/ \r\nhttp://second.line\r\n", "https://scores.example.org"},
        {"http://a.b", "http://a.b"},
        {"", ""},
        {" \r\n", ""},
        {"\nhttp://second.line\n", ""},
        {"ftp://a.b\n", ""},
        {"http://a b\n", ""},
        {"http://" + std::string(5000, 'a') + "\n", ""},
    };
    for (const TCase& c : cases)
    {
        // One case is over 5000 characters long, so the trace shows just its beginning.
        SCOPED_TRACE(c.Content.substr(0, 40));
        std::ofstream(Dir / kScoreServerFileName, std::ios::binary) << c.Content;
        // Loading has to replace the earlier value even when it finds nothing usable: the empty
        // file comes right after a case that set a server.
        LoadScoreServer();
        EXPECT_EQ(ScoreServer, c.Server);
    }
    fs::remove(Dir / kScoreServerFileName);
    LoadScoreServer();
    EXPECT_EQ(ScoreServer, "");
}

TEST(GoToLink, TheBuildNamesTheLocalScoreServer)
{
    EXPECT_EQ(ReadScoreServer(std::string(DRAVELO_GAME_ROOT) + "/" + kScoreServerFileName),
              "http://127.0.0.1:8317");
}
