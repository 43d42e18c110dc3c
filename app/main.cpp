// The program: creates the application and the main form, and runs the message loop.
// dravelo --replay FILE plays a replay instead of starting on the logo.
#include "game/form/Form.h"
#include "game/form/FormStart.h"
#include "game/replay/ReplayFile.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/Cp1252.h"
#include "platform/GameFolders.h"

#include <cstdio>
#include <malloc.h>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    // Archives decode on worker threads, and each thread would otherwise get a heap arena of
    // its own that keeps the freed pictures resident after they become textures (some 8 MB).
    // The game's threads allocate little once it runs, so one arena costs nothing measurable.
    mallopt(M_ARENA_MAX, 1);
    std::string replayPath;
    bool printVersion = false;
    const TCommandLine line{
        "dravelo",
        "",
        "Dravelo, a top-down road race with combat.",
        {{"replay", "FILE", "play the replay in FILE, then show the high scores", TakeText(replayPath)},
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
    std::string error;
    // Read before the working directory changes, so a relative path means what the user meant.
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
