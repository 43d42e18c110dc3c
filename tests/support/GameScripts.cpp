/*
 * Plays a scripted game on a fixed seed in a harness process, then loads the replay file that run
 * left in root; the first step to fail supplies the assertion's message.
 */
#include "tests/support/GameScripts.h"

#include "tests/support/ReplayProcess.h"

::testing::AssertionResult PlayIntoPlaceTen(const std::string& root, TReplay& kept)
{
    const TReplayRun played =
        RunReplayProcess({"--root", root, "--seed", "5", "--frames", "4000"}, kGameIntoPlaceTen);
    if (played.ExitCode != 0)
        return ::testing::AssertionFailure()
               << "the harness ended with " << played.ExitCode << ": " << played.Err;
    std::string error;
    if (!ReadReplayFile(root + "/Replays/10.dvr", kept, error))
        return ::testing::AssertionFailure() << error;
    // A replay that reads well but holds no points fails too.
    if (kept.Score <= 0)
        return ::testing::AssertionFailure() << "the game at place 10 has a score of " << kept.Score;
    return ::testing::AssertionSuccess();
}
