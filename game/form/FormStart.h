#pragma once

class TForm1;

// How far the start takes the game.
enum class TFormStart
{
    // Created and shown: the logo is up, as at every start.
    Logo,
    // Past the logo, on the main menu, as the player's first key would take it: where the checker,
    // the harness playing a replay, the benchmark and the tests begin.
    MainMenu,
};

// The start-up sequence, written once for the game, the checker, the harness, the benchmark and the
// tests, so none of them can drift from the game's own: the form created, shown and, for MainMenu,
// the logo left for the main menu. False, with nothing more done, when the game ended while it was
// created (data it cannot run without is missing: the form has said so).
bool StartForm(TForm1& form, TFormStart upTo);
