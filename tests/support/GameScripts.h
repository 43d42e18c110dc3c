#pragma once

#include "game/replay/ReplayFile.h"

#include <gtest/gtest.h>

#include <string>

// Harness scripts that several end-to-end tests play, and what they leave.

// The name typed on the first start, "Today's road" clicked, then full throttle and hard right
// into the wall until the game is over, by frame 2500.
inline constexpr const char* kRideIntoTheWall =
    "455 text Ann\n460 press 13\n500 click 486 174\n805 down 38\n805 down 39\n2300 up 38\n2300 up 39\n";

// On seed 5's road: the name typed on the first start and "b_stgame" clicked, throttle and fire
// held, from frame 2500 left into the wall as well. The bike wrecks a car before the wall ends the
// game, so the score enters the table at place 10; "bro_next" and "b_no1" by frame 3910 leave the
// table standing, its entry's replay kept as Replays/10.dvr.
inline constexpr const char* kGameIntoPlaceTen =
    "455 text Ann\n460 press 13\n500 click 268 174\n805 down 38\n805 down 17\n2500 down 37\n"
    "3890 click 395 367\n3910 click 476 359\n";

// Plays that game in root (a game root of the test's own) and reads the replay it kept, which
// must have a score.
::testing::AssertionResult PlayIntoPlaceTen(const std::string& root, TReplay& kept);
