// The program: creates the application and the main form, and runs the message loop.
// dravelo --replay FILE plays a replay instead of starting on the logo; --ghost FILE makes another
// run's replay the ghost of today's road; --check-ghost is the process that checks such a replay.
#include "game/form/Form.h"
#include "game/form/FormStart.h"
#include "game/race/DayText.h"
#include "game/replay/GhostCheck.h"
#include "game/replay/ReplayFile.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/Cp1252.h"
#include "platform/GameFolders.h"
#include "platform/ProcessArguments.h"
#include "platform/SafeFiles.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The video is written by dravelo-export, installed beside the game: the game itself links none of
// FFmpeg's libraries, and a player who never exports needs none of them. It takes over this
// process, so its progress line and its exit code are the game's.
int RunExporter(const std::string& replayPath, const std::string& videoPath)
{
    if (replayPath.empty())
    {
        std::fprintf(stderr, "dravelo: --export needs the --replay to write; see --help\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string exporter = (self.parent_path() / "dravelo-export").string();
    if (ec || access(exporter.c_str(), X_OK) != 0)
    {
        std::fprintf(stderr, "Dravelo: writing a video needs dravelo-export (the package dravelo-export), "
                             "which is not installed beside the game\n");
        return 1;
    }
    std::vector<std::string> args{exporter, "--", replayPath, videoPath};
    const std::vector<char*> argv = ArgumentVector(args);
    execv(exporter.c_str(), argv.data());
    std::fprintf(stderr, "Dravelo: %s cannot be started: %s\n", exporter.c_str(), std::strerror(errno));
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    // Archives decode on worker threads, and each thread would otherwise get a heap arena of
    // its own that keeps the freed pictures resident after they become textures (some 8 MB).
    // The game's threads allocate little once it runs, so one arena costs nothing measurable.
    mallopt(M_ARENA_MAX, 1);
    std::string replayPath;
    std::string ghostPath;
    bool checkGhost = false;
    std::string exportPath;
    bool printVersion = false;
    const TCommandLine line{
        "dravelo",
        "",
        "Dravelo, a top-down road race with combat.",
        {{"replay", "FILE", "play the replay in FILE, then show the high scores", TakeText(replayPath)},
         {"ghost", "FILE",
          "race today's road against the ghost of the run in the replay FILE, checked first as the score "
          "server checks it",
          TakeText(ghostPath)},
         {"check-ghost", nullptr,
          "re-run the replay on standard input as the score server does and write its ghost's path to "
          "standard output (the game runs this itself)",
          TakeFlag(checkGhost)},
         {"export", "VIDEO", "write the replay of --replay as a WebM video to VIDEO instead of playing it",
          TakeText(exportPath)},
         {"version", nullptr, "print the game's version and its replays' version, then exit",
          TakeFlag(printVersion)}},
        ""};
    TCommandLineResult arguments = ReadCommandLine(line, {argv + 1, argv + argc});
    if (!arguments.Run)
        return ReportCommandLine(arguments);
    if (printVersion)
    {
        // The package's version, and the one a replay must carry to be played by this game.
        std::printf("dravelo %s\nreplays: %s\n", DRAVELO_PACKAGE_VERSION, kGameVersion);
        return 0;
    }
    if (!exportPath.empty())
        return RunExporter(replayPath, exportPath);
    std::string error;
    // Read before the working directory changes, so a relative path means what the user meant.
    std::string ghostReplay;
    if (!ghostPath.empty() && !ReadRegularFile(ghostPath, kMaxReplayBytes, ghostReplay, error))
    {
        std::fprintf(stderr, "Dravelo: %s: cannot be read: %s\n", ghostPath.c_str(), error.c_str());
        return 1;
    }
    std::optional<TReplay> replay;
    if (!replayPath.empty())
    {
        replay.emplace();
        if (!ReadReplayFile(replayPath, *replay, error))
        {
            std::fprintf(stderr, "Dravelo: %s: %s\n", replayPath.c_str(), error.c_str());
            return 1;
        }
    }
    // Before anything reads a file: the data folder becomes the working directory.
    const TGameFolders folders =
        ChooseGameFolders(CurrentGameFolderClues(DRAVELO_INSTALLED_DATA_RELATIVE), error);
    if (folders.User.empty() || !UseGameFolders(folders, error))
    {
        std::fprintf(stderr, "Dravelo: %s\n", error.c_str());
        return 1;
    }
    if (checkGhost)
        return RunGhostCheck(".");
    // The menu pictures are read and decoded while the window and its display open.
    std::unique_ptr<TArchivePrefetch> menus = TForm1::StartReadingMenus();
    TRealClock clock;
    TApplication application(clock);
    if (!TForm1::CreateWindow(application, error))
    {
        std::fprintf(stderr, "Dravelo: %s\n", error.c_str());
        return 1;
    }
    {
        TForm1 form(application);
        form.MenuArchive = std::move(menus);
        // Data the game cannot run without is missing: the message was shown, nothing more to do.
        if (!StartForm(form, TFormStart::Logo))
            return application.ExitCode();
        form.GhostCheckProgram = OwnExecutable();
        if (!ghostPath.empty())
        {
            // A refused ghost is said where the player looks, and the game goes on without it.
            if (const std::string why = form.UseGhostReplay(ghostReplay); !why.empty())
            {
                std::fprintf(stderr, "Dravelo: %s: %s\n", ghostPath.c_str(), why.c_str());
                form.TellPlayer("The ghost's replay was refused: " + why + ".", application.Title);
            }
            else
            {
                TReplay ghost;
                DecodeReplay(ghostReplay, ghost, error);
                std::printf("Dravelo: the ghost of %s (score %d) rides your next game on today's road (%s)\n",
                            Cp1252::ToUtf8(ghost.Name).c_str(), ghost.Score,
                            DayText(form.TodaysDay()).c_str());
                std::fflush(stdout);
            }
        }
        if (replay)
        {
            // Who runs a replay from a terminal learns how it ended there too.
            form.WatchEnded = [](const TReplay& played, bool endedAsRecorded)
            {
                std::printf("Dravelo: the replay of %s ended %s: score %d, level %d, kills %d\n",
                            Cp1252::ToUtf8(played.Name).c_str(),
                            endedAsRecorded ? "as recorded" : "elsewhere than recorded", played.Score,
                            played.Level, played.Kills);
                std::fflush(stdout);
            };
            form.PlayReplay(*replay, true);
        }
        application.Run();
    }
    return application.ExitCode();
}
