/*
 * Drives the form's own handlers through start-up, stopping if creation terminates the
 * application.
 */
#include "game/form/FormStart.h"

#include "game/form/Form.h"
#include "platform/Application.h"

bool StartForm(TForm1& form, TFormStart upTo)
{
    form.FormCreate();
    if (form.Application.IsTerminated())
        return false;
    form.FormShow();
    if (upTo == TFormStart::MainMenu)
    {
        // Leaving the logo creates the menu lights that entering the main menu then hides.
        form.LeaveScreen(scrLogo);
        form.EnterScreen(scrMainMenu);
    }
    return true;
}
