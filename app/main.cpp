// The program: creates the application and the main form, and runs the message loop.
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <string>

int main(int, char**)
{
    TRealClock clock;
    TApplication application(clock);
    application.Title = "Dravelo";
    std::string error;
    if (!application.CreateMainWindow("Dravelo", 800, 600, error))
    {
        std::fprintf(stderr, "Dravelo: %s\n", error.c_str());
        return 1;
    }
    application.Run();
    return 0;
}
