#pragma once

#include "game/form/Form.h"

// The one way into the state the form keeps to itself, for the tests that set up or look at a
// screen, and for the programs that run the form headless and look at what it did: the replay
// checker, the harness (its state line, the replay and the ghost it saves) and the benchmark. Each function
// opens one screen family's state; the game itself never goes through here.
struct TFormProbe
{
    static auto& Menus(TForm1& form) { return form.Menus; }
    static auto& Help(TForm1& form) { return form.Help; }
    static auto& OptionsPage(TForm1& form) { return form.OptionsPage; }
    static auto& ProfilePages(TForm1& form) { return form.ProfilePages; }
    static auto& Replays(TForm1& form) { return form.Replays; }
    static const auto& Replays(const TForm1& form) { return form.Replays; }
    static auto& Ghosts(TForm1& form) { return form.Ghosts; }
    static const auto& AttractMode(const TForm1& form) { return form.AttractMode; }
    static auto& ScoreTable(TForm1& form) { return form.ScoreTable; }
    static auto& ScoreSending(TForm1& form) { return form.ScoreSending; }
    static const auto& ScoreSending(const TForm1& form) { return form.ScoreSending; }
    static auto& RaceDialogs(TForm1& form) { return form.RaceDialogs; }
    static const auto& RaceCoach(const TForm1& form) { return form.RaceCoach; }
    static auto& RaceView(TForm1& form) { return form.RaceView; }
    static const auto& RaceView(const TForm1& form) { return form.RaceView; }
};
