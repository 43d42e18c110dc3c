// The program: creates the application and the main form, and runs the message loop.
#include "game/form/Form.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/GameFolders.h"

#include <cstdio>
#include <string>

int main(int, char**)
{
    std::string error;
    // Before anything reads a file: the data folder becomes the working directory.
    const TGameFolders folders =
        ChooseGameFolders(CurrentGameFolderClues(DRAVELO_INSTALLED_DATA_RELATIVE), error);
    if (folders.User.empty() || !UseGameFolders(folders, error))
    {
        std::fprintf(stderr, "Dravelo: %s\n", error.c_str());
        return 1;
    }
    TRealClock clock;
    TApplication application(clock);
    if (!TForm1::CreateWindow(application, error))
    {
        std::fprintf(stderr, "Dravelo: %s\n", error.c_str());
        return 1;
    }
    {
        TForm1 form(application);
        form.FormCreate();
        // Data the game cannot run without is missing: the message was shown, nothing more to do.
        if (application.IsTerminated())
            return application.ExitCode();
        form.FormShow();
        application.Run();
    }
    return application.ExitCode();
}
