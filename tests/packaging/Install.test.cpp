// The install step and the Debian package, checked the way a player's system meets them: an
// install into a temporary DESTDIR, the desktop's own validators, the installed program run
// from elsewhere with a home of its own, and the package's contents and dependencies.
#include "game/Config.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/DebianPackages.h"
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
    for (const char* file : {"games/dravelo",
                             "games/dravelo-export",
                             "share/man/man6/dravelo-export.6.gz",
                             "bin/dravelo-scored",
                             "share/dravelo/Data/data1.oil",
                             "share/dravelo/Data/data2.oil",
                             "share/dravelo/Sounds/1.xm",
                             "share/dravelo/Sounds/start.wav",
                             "share/dravelo/Server.cfg",
                             "share/applications/" DRAVELO_APP_ID ".desktop",
                             "share/metainfo/" DRAVELO_APP_ID ".metainfo.xml",
                             "share/icons/hicolor/scalable/apps/dravelo.svg",
                             "share/man/man6/dravelo.6.gz",
                             "share/man/man8/dravelo-scored.8.gz",
                             "lib/systemd/system/dravelo-scored.service",
                             "lib/systemd/system/dravelo-scored@.service",
                             "etc/dravelo-scored/dravelo-scored.conf",
                             "share/dravelo-server/postgresql.conf",
                             "share/doc/dravelo-server/README.Debian",
                             "share/doc/dravelo-server/examples/nginx-dravelo-scored.conf",
                             "share/doc/dravelo/copyright",
                             "share/doc/dravelo-data/copyright",
                             "share/doc/dravelo-server/copyright",
                             "share/doc/dravelo-data/changelog.gz"})
    {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(Prefix / file));
    }
    // The tools of the build and the art's contact sheets are not part of the game, nor is a link
    // to a page while the build names none; the game is in games/ alone, as Debian's are.
    for (const char* file : {"bin/dravelo", "bin/dravelo-replay", "bin/dravelo-ridestats",
                             "bin/dravelo-bench", "bin/dravelo-assetgen", "share/dravelo/contact-data1.png",
                             "share/dravelo/Config.cfg", "share/dravelo/play.url"})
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
    // Both units start the program this install put in place, with the settings it put in place.
    for (const char* name : {"dravelo-scored.service", "dravelo-scored@.service"})
    {
        SCOPED_TRACE(name);
        const std::string unit = ReadWholeFile(Prefix / "lib/systemd/system" / name);
        EXPECT_NE(unit.find("\nExecStart=/opt/dravelo/bin/dravelo-scored "), std::string::npos) << unit;
        EXPECT_NE(unit.find("\nEnvironmentFile=-/opt/dravelo/etc/dravelo-scored/dravelo-scored.conf\n"),
                  std::string::npos)
            << unit;
        EXPECT_NE(unit.find("\nDocumentation=man:dravelo-scored(8) "), std::string::npos) << unit;
    }
    // The same program is named by the licence as by its metadata.
    EXPECT_EQ(ReadWholeFile(Prefix / "share/doc/dravelo/copyright"),
              ReadWholeFile(fs::path(DRAVELO_SOURCE_DIR) / "packaging/copyright"));
    EXPECT_EQ(ReadWholeFile(fs::path(DRAVELO_SOURCE_DIR) / "COPYING"),
              ReadWholeFile("/usr/share/common-licenses/GPL-3"));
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

    // Free software, said in SPDX terms; the releases are the changelog's entries.
    const std::string xml = ReadWholeFile(Prefix / "share/metainfo/" DRAVELO_APP_ID ".metainfo.xml");
    EXPECT_NE(xml.find("<project_license>GPL-3.0-or-later</project_license>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<metadata_license>CC0-1.0</metadata_license>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<release version=\"" DRAVELO_VERSION "\" date=\"2026-12-15\">"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<li>Every game is recorded as a replay, and the online score server re-runs a replay "
                       "before it stores its score.</li>"),
              std::string::npos)
        << xml;
}

// The desktop matches a running window to its entry by the window's class, so the entry must name
// the class the game's window really has: run the installed game on a virtual X server and read it.
TEST_F(TInstallFixture, DesktopEntryNamesTheClassOfTheGamesWindow)
{
    const std::string entry = ReadWholeFile(Prefix / "share/applications/" DRAVELO_APP_ID ".desktop");
    const size_t at = entry.find("\nStartupWMClass=");
    ASSERT_NE(at, std::string::npos) << entry;
    const size_t from = at + std::string("\nStartupWMClass=").size();
    const std::string wmClass = entry.substr(from, entry.find('\n', from) - from);

    const fs::path home = Work / "home";
    fs::create_directories(home);
    // The game waits at its first screen; the window's name and class are read once it is mapped
    // (up to two minutes: a sanitized build on a loaded machine is slow to open its window).
    const std::string script =
        "'" + (Prefix / "games/dravelo").string() +
        "' 2>/dev/null & game=$!; "
        "for i in $(seq 600); do xwininfo -root -tree | grep -q '\"Dravelo\": (' && break; "
        "sleep 0.2; done; xwininfo -root -tree | grep '\"Dravelo\": ('; kill $game; wait $game";
    const TCommandRun run =
        RunCommand({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", script}, Work,
                   {{"HOME", home.string()},
                    {"XDG_CONFIG_HOME", ""},
                    {"DRAVELO_DATA_DIR", ""},
                    {"SDL_VIDEODRIVER", ""},
                    {"SDL_AUDIODRIVER", "dummy"},
                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                   240);
    EXPECT_NE(run.Out.find("\"Dravelo\": (\"" + wmClass + "\" \"" + wmClass + "\")"), std::string::npos)
        << "StartupWMClass=" << wmClass << "\n"
        << run.Out;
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

        const TCommandRun game = RunCommand({(Prefix / "games/dravelo").string()}, elsewhere,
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
        TGameOptions options;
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

TEST_F(TInstallFixture, InstalledGameKeepsTheReplayOfATableEntryInTheUsersFolder)
{
    const fs::path home = Work / "home", elsewhere = Work / "elsewhere",
                   userFolder = home / ".config/dravelo";
    fs::create_directories(userFolder);
    fs::create_directories(elsewhere);
    // A player who has played before, with a table any score enters.
    {
        TGameOptions options;
        options.CurrentPlayerName = "Ann";
        THighScoreTable scores;
        ResetHighScores(scores);
        for (THighScoreEntry& entry : scores)
            entry.ScoreText = "0";
        TPlayerProfiles profiles;
        profiles.Players[0].Name = "Ann";
        profiles.PlayerCount = 1;
        std::string error;
        ASSERT_TRUE(SaveConfig((userFolder / kConfigFileName).string(), {options, scores, profiles}, error))
            << error;
    }
    // After the logo, "Start game"; throttle and left into the wall until the last fall; "Next"
    // on the score once the game is surely over; then the window is closed.
    const fs::path script = Work / "keys.txt";
    std::ofstream(script) << "600 press Return\n950 down Up\n950 down Left\n3300 press Return\n3600 quit\n";
    const auto before = Snapshot(Stage);
    const TCommandRun game = RunCommand({(Prefix / "games/dravelo").string()}, elsewhere,
                                        {{"HOME", home.string()},
                                         {"XDG_CONFIG_HOME", ""},
                                         {"DRAVELO_DATA_DIR", ""},
                                         {"SDL_VIDEODRIVER", "offscreen"},
                                         {"SDL_AUDIODRIVER", "dummy"},
                                         {"LD_PRELOAD", DRAVELO_KEYBOARD_SHIM},
                                         {"DRAVELO_SHIM_SCRIPT", script.string()},
                                         {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
                                        240);
    EXPECT_EQ(game.ExitCode, 0) << game.Out;

    TGameOptions options;
    THighScoreTable scores;
    TPlayerProfiles profiles;
    ASSERT_FALSE(LoadConfig((userFolder / kConfigFileName).string(), {options, scores, profiles}).Damaged);
    ASSERT_EQ(scores[0].Name, "Ann") << "the game did not reach the table; its output:\n" << game.Out;
    TReplay kept;
    std::string error;
    EXPECT_TRUE(ReadReplayFile((userFolder / "Replays/1.dvr").string(), kept, error)) << error;
    EXPECT_EQ(kept.Name, "Ann");
    EXPECT_EQ(std::to_string(kept.Score), scores[0].ScoreText);
    // The data folder stays as it was installed.
    EXPECT_EQ(Snapshot(Stage), before);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Each package holds its share of the install, with the dependencies it needs and no more, and
// passes lintian without an error or a warning.
TEST(Package, DebianPackagesSplitTheGameItsDataAndTheServerAndPassLintian)
{
    const TDebianPackages packages;
    ASSERT_EQ(packages.Files.size(), 4u) << packages.CpackOutput;
    const fs::path work = packages.Dir;
    struct TCase
    {
        const char* Package;
        const char* Architecture;
        std::vector<const char*> Holds;
        std::vector<const char*> HoldsNot;
        std::vector<const char*> Depends;
        std::vector<const char*> DependsNot;
    };
    const std::vector<TCase> cases{
        {"dravelo",
         "amd64",
         {"./usr/games/dravelo\n", "./usr/share/icons/hicolor/48x48/apps/dravelo.png\n",
          "./usr/share/man/man6/dravelo.6.gz\n", "./usr/share/applications/" DRAVELO_APP_ID ".desktop\n",
          "./usr/share/doc/dravelo/copyright\n", "./usr/share/doc/dravelo/changelog.gz\n"},
         {"dravelo-scored", "Data/", "Sounds/", "dravelo-replay", "systemd", "dravelo-export"},
         // Computed from the libraries the game links, plus the fonts it asks for by name; a player
         // who never exports a video needs none of FFmpeg.
         {"dravelo-data (= " DRAVELO_VERSION ")", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libsdl2-ttf-2.0-0",
          "libopenmpt0", "libcurl4", "libspng0", "fonts-dejavu-core"},
         {"libpq5", "libsqlite3-0", "adduser", "libavcodec", "libavformat"}},
        {"dravelo-export",
         "amd64",
         {"./usr/games/dravelo-export\n", "./usr/share/man/man6/dravelo-export.6.gz\n",
          "./usr/share/doc/dravelo-export/copyright\n", "./usr/share/doc/dravelo-export/changelog.gz\n"},
         {"./usr/games/dravelo\n", "Data/", "dravelo-scored", "icons"},
         {"dravelo (= " DRAVELO_VERSION ")", "libavcodec59", "libavformat59", "libswscale6"},
         {"libpq5", "libsqlite3-0"}},
        {"dravelo-data",
         "all",
         {"./usr/share/dravelo/Data/data1.oil\n", "./usr/share/dravelo/Data/data2.oil\n",
          "./usr/share/dravelo/Sounds/1.xm\n", "./usr/share/dravelo/Sounds/start.wav\n",
          "./usr/share/doc/dravelo-data/copyright\n"},
         {"/usr/games", "/usr/bin", "icons"},
         {},
         {"lib"}},
        {"dravelo-server",
         "amd64",
         {"./usr/bin/dravelo-scored\n", "./usr/share/man/man8/dravelo-scored.8.gz\n",
          "./lib/systemd/system/dravelo-scored.service\n", "./lib/systemd/system/dravelo-scored@.service\n",
          "./etc/dravelo-scored/dravelo-scored.conf\n", "./usr/share/dravelo-server/postgresql.conf\n",
          "./usr/share/doc/dravelo-server/README.Debian\n",
          "./usr/share/doc/dravelo-server/examples/nginx-dravelo-scored.conf\n",
          "./usr/share/doc/dravelo-server/copyright\n"},
         {"/usr/games", "Data/", "icons"},
         {"dravelo-data (= " DRAVELO_VERSION ")", "libpq5", "libsqlite3-0", "adduser"},
         {}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Package);
        const std::string deb = packages.Files.at(c.Package);
        const TCommandRun contents = RunCommand({"dpkg-deb", "--contents", deb}, work);
        ASSERT_EQ(contents.ExitCode, 0) << contents.Out;
        std::cout << contents.Out;
        for (const char* file : c.Holds)
        {
            EXPECT_NE(contents.Out.find(file), std::string::npos) << file;
        }
        for (const char* file : c.HoldsNot)
        {
            EXPECT_EQ(contents.Out.find(file), std::string::npos) << file;
        }

        const TCommandRun fields =
            RunCommand({"dpkg-deb", "--field", deb, "Architecture", "Depends", "Maintainer"}, work);
        ASSERT_EQ(fields.ExitCode, 0) << fields.Out;
        std::cout << fields.Out;
        if (std::string(c.Architecture) == "all")
        {
            EXPECT_NE(fields.Out.find("Architecture: all\n"), std::string::npos) << fields.Out;
        }
        const size_t depends = fields.Out.find("Depends: ");
        const std::string dependsLine =
            depends == std::string::npos
                ? ""
                : fields.Out.substr(depends, fields.Out.find('\n', depends) - depends);
        for (const char* package : c.Depends)
        {
            EXPECT_NE(dependsLine.find(package), std::string::npos) << package;
        }
        for (const char* package : c.DependsNot)
        {
            EXPECT_EQ(dependsLine.find(package), std::string::npos) << package;
        }
        EXPECT_NE(fields.Out.find("Maintainer: "), std::string::npos);
    }
    // The server's settings survive an upgrade as an edited conffile does.
    const TCommandRun conffiles =
        RunCommand({"dpkg-deb", "--info", packages.Files.at("dravelo-server"), "conffiles"}, work);
    EXPECT_EQ(conffiles.Out, "/etc/dravelo-scored/dravelo-scored.conf\n");

    std::vector<std::string> lintianArgs{"lintian", "--fail-on", "error,warning", "--tag-display-limit", "0"};
    for (const auto& [name, file] : packages.Files)
        lintianArgs.push_back(file);
    const TCommandRun lintian = RunCommand(lintianArgs, work);
    std::cout << lintian.Out;
    EXPECT_EQ(lintian.ExitCode, 0) << lintian.Out;
    const std::string said = "\n" + lintian.Out;
    EXPECT_EQ(said.find("\nW: "), std::string::npos) << lintian.Out;
    EXPECT_EQ(said.find("\nE: "), std::string::npos) << lintian.Out;
}
