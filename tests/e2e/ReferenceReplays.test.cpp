// The reference replays pin the game's logic: recorded by the game itself (made again with
// scripts/remake-reference-replays), each must re-run to the end written beside it. A change that
// moves one changes what every stored replay of this game version means.
#include "game/replay/ReplayCheck.h"
#include "game/replay/ReplayFile.h"
#include "server/ReplayVerifier.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

// Reads one JSON object per line from ends.jsonl, re-runs the replay each one names through
// CheckReplay, and compares the outcome with the end stored beside it. The second test runs no
// game and only searches one stored replay for the inputs it must contain.
TEST(ReferenceReplays, EachReRunsToTheEndRecordedForThisGameVersion)
{
    const std::string folder = std::string(DRAVELO_TEST_DATA) + "/replays/";
    std::ifstream ends(folder + "ends.jsonl");
    std::vector<nlohmann::json> references;
    for (std::string line; std::getline(ends, line);)
        references.push_back(nlohmann::json::parse(line));
    // A file that cannot be opened gives no lines, so without this check the loop below would run
    // zero times and the test would pass.
    ASSERT_FALSE(references.empty()) << "no references in " << folder;
    for (const nlohmann::json& reference : references)
    {
        const std::string name = reference["replay"];
        SCOPED_TRACE(name);
        EXPECT_EQ(reference["game_version"], kGameVersion)
            << "the references are of another game version: scripts/remake-reference-replays";
        TReplay replay;
        std::string error;
        // An unreadable replay ends the whole test, so the references after it are not run.
        ASSERT_TRUE(ReadReplayFile(folder + name + ".dvr", replay, error)) << error;
        const TReplayCheck check = CheckReplay(replay, DRAVELO_GAME_ROOT);
        // Both sides are compared as parsed JSON: key order and spacing do not matter, but an
        // added, missing or changed field fails.
        EXPECT_EQ(nlohmann::json::parse(ReplayCheckJson(check)), reference["end"])
            << "the game's logic no longer leads this replay where it led: if that is meant, raise "
               "kGameVersion and run scripts/remake-reference-replays";
    }
}

// A remade recording without pauses could still match its own stored end; this test would catch
// it.
TEST(ReferenceReplays, ThePausesAndTheLostFocusAreInTheirReplay)
{
    TReplay replay;
    std::string error;
    ASSERT_TRUE(
        ReadReplayFile(std::string(DRAVELO_TEST_DATA) + "/replays/pauses-and-focus.dvr", replay, error))
        << error;
    auto holds = [&](TMessageKind kind, int key)
    {
        return std::any_of(replay.Inputs.begin(), replay.Inputs.end(),
                           [&](const TReplayInput& input)
                           { return input.Message.Kind == kind && input.Message.Key == key; });
    };
    EXPECT_TRUE(holds(TMessageKind::FocusLost, 0));
    EXPECT_TRUE(holds(TMessageKind::FocusGained, 0));
    EXPECT_TRUE(holds(TMessageKind::KeyDown, 80)) << "the pause key";
}
