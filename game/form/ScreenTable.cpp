/*
 * Maps each screen id to the form's methods for entering, running and leaving that screen, so that
 * a change of screen or a frame can be dispatched by index instead of by a switch. The table is
 * built on the first call and shared by later ones. It holds pointers to methods and no form, so
 * whoever dispatches supplies the object to call them on.
 */
#include "game/form/Form.h"

// The three dispatch tables, one row per screen id. A row left empty is a value without a
// screen: entering, running or leaving it does nothing.
const std::array<TForm1::TScreenRoutines, kScreenIdCount>& TForm1::ScreenTable()
{
    // A function-local static is initialised once, on the first call, and being const it can be
    // handed out by reference without a copy.
    static const std::array<TScreenRoutines, kScreenIdCount> table = []
    {
        // The braces value-initialise every row, so an id not assigned below, such as 2 or 5,
        // keeps an empty row and not an indeterminate one.
        std::array<TScreenRoutines, kScreenIdCount> t{};
        // The order within a row is enter, run, leave. The methods have the same signature, so two
        // of them swapped would still compile.
        t[scrLogo] = {&TForm1::EnterLogo, &TForm1::RunLogo, &TForm1::LeaveLogo};
        t[scrMainMenu] = {&TForm1::EnterMainMenu, &TForm1::RunMainMenu, &TForm1::LeaveMainMenu};
        t[scrHelp] = {&TForm1::EnterHelp, &TForm1::RunHelp, &TForm1::LeaveHelp};
        t[scrOptions] = {&TForm1::EnterOptions, &TForm1::RunOptions, &TForm1::LeaveOptions};
        t[scrExitGame] = {&TForm1::EnterExitGame, &TForm1::RunExitGame, &TForm1::LeaveExitGame};
        t[scrClearHighScores] = {&TForm1::EnterClearHighScores, &TForm1::RunClearHighScores,
                                 &TForm1::LeaveClearHighScores};
        t[scrNewPlayer] = {&TForm1::EnterNewPlayer, &TForm1::RunNewPlayer, &TForm1::LeaveNewPlayer};
        t[scrAddPlayer] = {&TForm1::EnterAddPlayer, &TForm1::RunAddPlayer, &TForm1::LeaveAddPlayer};
        t[scrChangePlayer] = {&TForm1::EnterChangePlayer, &TForm1::RunChangePlayer,
                              &TForm1::LeaveChangePlayer};
        t[scrDeletePlayer] = {&TForm1::EnterDeletePlayer, &TForm1::RunDeletePlayer,
                              &TForm1::LeaveDeletePlayer};
        // A typical row: entering builds the buttons and the picture, running handles Escape or
        // draws one frame, and leaving clears what entering made.
        t[scrHighScores] = {&TForm1::EnterHighScores, &TForm1::RunHighScores, &TForm1::LeaveHighScores};
        t[scrRace] = {&TForm1::EnterRace, &TForm1::RunRace, &TForm1::LeaveRace};
        t[scrPause] = {&TForm1::EnterPause, &TForm1::RunPause, &TForm1::LeavePause};
        t[scrCrash] = {&TForm1::EnterCrash, &TForm1::RunCrash, &TForm1::LeaveCrash};
        t[scrTimesUp] = {&TForm1::EnterTimesUp, &TForm1::RunTimesUp, &TForm1::LeaveTimesUp};
        t[scrRaceOver] = {&TForm1::EnterRaceOver, &TForm1::RunRaceOver, &TForm1::LeaveRaceOver};
        t[scrGameOver] = {&TForm1::EnterGameOver, &TForm1::RunGameOver, &TForm1::LeaveGameOver};
        t[scrYourScore] = {&TForm1::EnterYourScore, &TForm1::RunYourScore, &TForm1::LeaveYourScore};
        t[scrSendScore] = {&TForm1::EnterSendScore, &TForm1::RunSendScore, &TForm1::LeaveSendScore};
        t[scrControls] = {&TForm1::EnterControls, &TForm1::RunControls, &TForm1::LeaveControls};
        t[scrStartGame] = {&TForm1::EnterStartGame, &TForm1::RunStartGame, &TForm1::LeaveStartGame};
        // Rows are placed by id and not by their order here: this last one fills index 0.
        t[scrQuitRace] = {&TForm1::EnterQuitRace, &TForm1::RunQuitRace, &TForm1::LeaveQuitRace};
        return t;
    }();
    // The reference stays valid after the return because the table is static.
    return table;
}
