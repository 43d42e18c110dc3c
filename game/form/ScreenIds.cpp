/*
 * Turns a screen number into its spelled name by a bounds check and one lookup in a constant
 * table, with an empty string for numbers that have no screen.
 */
#include "game/form/ScreenIds.h"

#include <array>
#include <cstddef>

// Takes a plain int, not a ScreenId, so a number outside the enum can be passed and still gets an
// answer. The text is a string literal: it lives as long as the program and the caller must not
// free it.
const char* ScreenIdName(int id)
{
    // The position in the list is the id, so the empty strings hold the places of the unused
    // values: without the one at 2, scrLogo would be named for 2 instead of 3. A new id needs its
    // name at its own index and a larger kScreenIdCount; a missing entry at the end would compile
    // and leave a null pointer there.
    static constexpr std::array<const char*, kScreenIdCount> kNames = {"scrQuitRace",
                                                                       "scrNewPlayer",
                                                                       "",
                                                                       "scrLogo",
                                                                       "scrMainMenu",
                                                                       "",
                                                                       "scrHelp",
                                                                       "scrOptions",
                                                                       "scrHighScores",
                                                                       "scrClearHighScores",
                                                                       "scrExitGame",
                                                                       "",
                                                                       "scrRace",
                                                                       "scrGameOver",
                                                                       "",
                                                                       "",
                                                                       "scrRaceOver",
                                                                       "",
                                                                       "",
                                                                       "",
                                                                       "scrPause",
                                                                       "scrAddPlayer",
                                                                       "scrChangePlayer",
                                                                       "scrDeletePlayer",
                                                                       "scrTimesUp",
                                                                       "scrYourScore",
                                                                       "scrSendScore",
                                                                       "scrCrash",
                                                                       "scrControls",
                                                                       "scrStartGame"};
    // Both ends are checked before the cast below, which would turn -1 into a huge index. So 29
    // gives "scrStartGame", while 30 and -1 give "".
    if (id < 0 || id >= kScreenIdCount)
        return "";
    return kNames[static_cast<std::size_t>(id)];
}
