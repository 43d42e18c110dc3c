// The program: creates the application and the main form, and runs the message loop.
#include "game/form/Form.h"
#include "platform/Application.h"
#include "platform/Clock.h"

#include <cstdio>
#include <string>

int main(int, char**)
{
    TRealClock clock;
    TApplication application(clock);
    std::string error;
    if (!TForm1::CreateWindow(application, error))
    {
        std::fprintf(stderr, "Dravelo: %s\n", error.c_str());
        return 1;
    }
    {
        TForm1 form(application);
        form.FormCreate();
        form.FormShow();
        application.Run();
    }
    return 0;
}
