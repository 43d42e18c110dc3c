#pragma once

#include <cstdint>

// The screens of the game's state machine. Values without a screen (2, 5, 11, 14, 15, 17,
// 18, 19) are kept so that the numbering stays as stored and dispatched.
enum ScreenId : uint8_t
{
    scrQuitRace = 0,
    scrNewPlayer = 1,
    scrLogo = 3,
    scrMainMenu = 4,
    scrHelp = 6,
    scrOptions = 7,
    scrHighScores = 8,
    scrClearHighScores = 9,
    scrExitGame = 10,
    scrRace = 12,
    scrGameOver = 13,
    scrRaceOver = 16,
    scrPause = 20,
    scrAddPlayer = 21,
    scrChangePlayer = 22,
    scrDeletePlayer = 23,
    scrTimesUp = 24,
    scrYourScore = 25,
    scrSendScore = 26,
    scrCrash = 27,
    // Added after the original's screens, so none of their numbers moves.
    scrControls = 28,
    scrStartGame = 29,
};

constexpr int kScreenIdCount = 30;

// The name of a screen id as the code spells it ("scrRace"), or "" for a value without a screen.
const char* ScreenIdName(int id);

// The screens a game is played on, from its start to its end: the race, its fall, its pause and
// its dialogs. A recording only ever holds input that reached one of them, so a replay's input
// goes nowhere else: never to a menu, the table, the settings or another game.
constexpr bool IsGameScreen(int screen)
{
    switch (screen)
    {
    case scrRace:
    case scrCrash:
    case scrPause:
    case scrQuitRace:
    case scrRaceOver:
    case scrTimesUp:
    case scrGameOver:
        return true;
    default:
        return false;
    }
}
