// The install step and the Debian package, checked the way a player's system meets them: an
// install into a temporary DESTDIR, the desktop's own validators, the installed program run
// from elsewhere with a home of its own, and the package's contents and dependencies.
#include "game/Config.h"
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using TCommandRun = TProgramRun;

// Runs a program (found on PATH) in a folder with changes to the environment (an empty value
// removes the variable), its two outputs together in Out, killing it after the time limit.
TCommandRun RunCommand(const std::vector<std::string>& argv, const fs::path& folder,
                       const std::map<std::string, std::string>& environment = {}, int limitSeconds = 300)
{
    TEnvironmentChanges changes;
    for (const auto& [name, value] : environment)
        changes.emplace_back(name, value.empty() ? std::nullopt : std::optional<std::string>(value));
    return RunProgram(argv, folder.string(), changes, std::chrono::seconds(limitSeconds),
                      TErrorOutput::WithOutput);
}

// Every file and folder under a folder with its size and modification time: what a run may
// not change.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const auto stamp = entry.last_write_time().time_since_epoch().count();
        const auto size = entry.is_regular_file() ? entry.file_size() : 0;
        files[fs::relative(entry.path(), folder).string()] =
            std::to_string(size) + "@" + std::to_string(stamp);
    }
    return files;
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& file)
{
    const std::string bytes = ReadWholeFile(file);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto word = [&](size_t at)
    {
        int value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return {word(16), word(20)};
}

// One install into a DESTDIR of its own, removed with the fixture. Not under /usr, so that
// whatever names the prefix is seen to follow it.
struct TInstallFixture : ::testing::Test
{
    fs::path Work = MakeTempDir("install");
    fs::path Stage = Work / "stage";
    fs::path Prefix = Stage / "opt/dravelo";

    void SetUp() override
    {
        const TCommandRun install =
            RunCommand({DRAVELO_CMAKE, "--install", DRAVELO_BUILD_DIR, "--prefix", "/opt/dravelo"}, Work,
                       {{"DESTDIR", Stage.string()}});
        ASSERT_EQ(install.ExitCode, 0) << install.Out;
    }
    void TearDown() override { fs::remove_all(Work); }
};
} // namespace

TEST_F(TInstallFixture, PutsTheGameAndItsDesktopFilesWhereTheSystemLooksForThem)
{
    for (const char* file :
         {"bin/dravelo", "bin/dravelo-scored", "share/dravelo/Data/data1.oil", "share/dravelo/Data/data2.oil",
          "share/dravelo/Sounds/1.xm", "share/dravelo/Sounds/start.wav", "share/dravelo/Server.cfg",
          "share/applications/" DRAVELO_APP_ID ".desktop", "share/metainfo/" DRAVELO_APP_ID ".metainfo.xml",
          "share/icons/hicolor/scalable/apps/dravelo.svg", "share/man/man6/dravelo.6.gz",
          "share/man/man8/dravelo-scored.8.gz", "lib/systemd/system/dravelo-scored.service"})
    {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(Prefix / file));
    }
    // The tools of the build and the art's contact sheets are not part of the game, nor is a link
    // to a page while the build names none.
    for (const char* file :
         {"bin/dravelo-replay", "bin/dravelo-ridestats", "bin/dravelo-bench", "bin/dravelo-assetgen",
          "share/dravelo/contact-data1.png", "share/dravelo/Config.cfg", "share/dravelo/play.url"})
    {
        SCOPED_TRACE(file);
        EXPECT_FALSE(fs::exists(Prefix / file));
    }
    for (const int size : {16, 32, 48, 64, 128, 256})
    {
        const std::string side = std::to_string(size);
        SCOPED_TRACE(side);
        EXPECT_EQ(PngSize(Prefix / "share/icons/hicolor" / (side + "x" + side) / "apps/dravelo.png"),
                  std::make_pair(size, size));
    }
    // Debian's players find their games in games/ too.
    EXPECT_TRUE(fs::equivalent(Prefix / "games/dravelo", Prefix / "bin/dravelo"));
    // The service starts the program this install put in place.
    const std::string unit = ReadWholeFile(Prefix / "lib/systemd/system/dravelo-scored.service");
    EXPECT_NE(unit.find("\nExecStart=/opt/dravelo/bin/dravelo-scored "), std::string::npos) << unit;
}

TEST_F(TInstallFixture, DesktopEntryAndMetadataPassTheirValidators)
{
    const std::string appId = DRAVELO_APP_ID;
    const TCommandRun entry = RunCommand(
        {"desktop-file-validate", (Prefix / "share/applications" / (appId + ".desktop")).string()}, Work);
    EXPECT_EQ(entry.ExitCode, 0) << entry.Out;
    EXPECT_EQ(entry.Out, "");
    const TCommandRun metadata =
        RunCommand({"appstreamcli", "validate", "--no-net",
                    (Prefix / "share/metainfo/" DRAVELO_APP_ID ".metainfo.xml").string()},
                   Work);
    EXPECT_EQ(metadata.ExitCode, 0) << metadata.Out;
}

TEST_F(TInstallFixture, InstalledGameKeepsWhatItWritesInTheUsersFolder)
{
    struct TCase
    {
        const char* Name;
        bool XdgConfigHomeSet;
    };
    for (const TCase c : {TCase{"XDG_CONFIG_HOME set", true}, TCase{"only HOME set", false}})
    {
        SCOPED_TRACE(c.Name);
        const fs::path home = Work / "home", elsewhere = Work / "elsewhere", xdg = Work / "xdg";
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        const fs::path userFolder = c.XdgConfigHomeSet ? xdg / "dravelo" : home / ".config/dravelo";
        const auto before = Snapshot(Stage);

        const TCommandRun game = RunCommand({(Prefix / "bin/dravelo").string()}, elsewhere,
                                            {{"HOME", home.string()},
                                             {"XDG_CONFIG_HOME", c.XdgConfigHomeSet ? xdg.string() : ""},
                                             {"DRAVELO_DATA_DIR", ""},
                                             {"SDL_VIDEODRIVER", "offscreen"},
                                             {"SDL_AUDIODRIVER", "dummy"},
                                             {"LD_PRELOAD", DRAVELO_KEYBOARD_SHIM},
                                             // The shim comes before the sanitizer's runtime.
                                             {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
                                            180);
        EXPECT_EQ(game.ExitCode, 0) << game.Out;

        // The name typed at the first start's name entry was kept in the user's folder.
        TShellState options;
        THighScoreTable scores;
        TPlayerProfiles profiles;
        const TConfigReadResult read =
            LoadConfig((userFolder / kConfigFileName).string(), {options, scores, profiles});
        EXPECT_TRUE(read.Found);
        EXPECT_FALSE(read.Damaged) << read.Problem;
        EXPECT_EQ(profiles.PlayerCount, 1);
        EXPECT_EQ(profiles.Players[0].Name, "Ann");

        EXPECT_EQ(Snapshot(Stage), before);
        EXPECT_TRUE(fs::is_empty(elsewhere));
        fs::remove_all(home);
        fs::remove_all(xdg);
        fs::remove_all(elsewhere);
    }
}

TEST(Package, DebianPackageHoldsTheInstallWithItsDependenciesAndPassesLintian)
{
    const fs::path work = MakeTempDir("package");
    const TCommandRun cpack =
        RunCommand({DRAVELO_CPACK, "-G", "DEB", "--config",
                    std::string(DRAVELO_BUILD_DIR) + "/CPackConfig.cmake", "-B", work.string()},
                   work);
    ASSERT_EQ(cpack.ExitCode, 0) << cpack.Out;
    const fs::path deb = work / ("dravelo_" DRAVELO_VERSION "_amd64.deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << cpack.Out;

    const TCommandRun contents = RunCommand({"dpkg-deb", "--contents", deb.string()}, work);
    ASSERT_EQ(contents.ExitCode, 0) << contents.Out;
    std::cout << contents.Out;
    for (const char* file :
         {"./usr/bin/dravelo\n", "./usr/bin/dravelo-scored\n", "./usr/share/dravelo/Data/data1.oil\n",
          "./usr/share/icons/hicolor/48x48/apps/dravelo.png\n", "./usr/share/man/man6/dravelo.6.gz\n",
          "./usr/share/doc/dravelo/copyright\n", "./usr/lib/systemd/system/dravelo-scored.service\n",
          "./usr/games/dravelo -> ../bin/dravelo\n"})
    {
        SCOPED_TRACE(file);
        EXPECT_NE(contents.Out.find(file), std::string::npos);
    }
    EXPECT_EQ(contents.Out.find("dravelo-replay"), std::string::npos);

    const TCommandRun fields =
        RunCommand({"dpkg-deb", "--field", deb.string(), "Depends", "Maintainer"}, work);
    ASSERT_EQ(fields.ExitCode, 0) << fields.Out;
    std::cout << fields.Out;
    // Computed from the libraries the programs link, plus the fonts the game asks for by name.
    for (const char* package : {"libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libsdl2-ttf-2.0-0", "libopenmpt0",
                                "libcurl4", "libsqlite3-0", "libspng0", "fonts-dejavu-core"})
    {
        SCOPED_TRACE(package);
        EXPECT_NE(fields.Out.find(package), std::string::npos);
    }
    EXPECT_NE(fields.Out.find("Maintainer: "), std::string::npos);

    const TCommandRun lintian = RunCommand({"lintian", "--tag-display-limit", "0", deb.string()}, work);
    std::cout << lintian.Out;
    // Lintian fails on errors only; its warnings are printed above for the reader.
    EXPECT_EQ(lintian.ExitCode, 0) << lintian.Out;
    fs::remove_all(work);
}
