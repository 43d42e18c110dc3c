// The game program as a player starts it.
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

// The 30-second limit turns a game that keeps running into a failed check instead of a stuck test.
// The exit code and the error text are both checked, so a crash or a silent exit does not pass.
// The dummy audio driver keeps the machine's sound devices out of it.
TEST(Startup, WithoutADisplayTheGameSaysSoAndEndsInsteadOfRunningUnseen)
{
    const TFreshRoot root("nodisplay");
    const TGameRun run = RunGameProcess(root.Dir,
                                        {{"DISPLAY", std::nullopt},
                                         {"WAYLAND_DISPLAY", std::nullopt},
                                         {"SDL_VIDEODRIVER", std::nullopt},
                                         {"SDL_AUDIODRIVER", "dummy"}},
                                        std::chrono::seconds(30));
    EXPECT_FALSE(run.TimedOut) << "the game ran on without a display";
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Cannot open a window: no display found."), std::string::npos) << run.Err;
}
