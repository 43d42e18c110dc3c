// The program: creates the application and the main form, and runs the message loop.
// dravelo --replay FILE plays a replay instead of starting on the logo.
#include "game/form/Form.h"
#include "game/replay/ReplayFile.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/GameFolders.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    // Archives decode on worker threads, and each thread would otherwise get a heap arena of
    // its own that keeps the freed pictures resident after they become textures (some 8 MB).
    // The game's threads allocate little once it runs, so one arena costs nothing measurable.
    mallopt(M_ARENA_MAX, 1);
    const TCommandLine line{"dravelo", "", "Dravelo, a top-down road race with combat.", {}, ""};
    TCommandLineResult arguments = ReadCommandLine(line, {argv + 1, argv + argc});
    if (!arguments.Run)
        return ReportCommandLine(arguments);
    std::string error;
    // Read before the working directory changes, so a relative path means what the user meant.
    std::optional<TReplay> replay;
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0)
    {
        replay.emplace();
        if (!ReadReplayFile(argv[2], *replay, error))
        {
            std::fprintf(stderr, "Dravelo: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
    }
    else if (argc != 1)
    {
        std::fprintf(stderr, "usage: dravelo [--replay FILE]\n");
        return 2;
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
        form.FormCreate();
        // Data the game cannot run without is missing: the message was shown, nothing more to do.
        if (application.IsTerminated())
            return application.ExitCode();
        form.FormShow();
        if (replay)
            form.PlayReplay(*replay, true);
        application.Run();
    }
    return application.ExitCode();
}
