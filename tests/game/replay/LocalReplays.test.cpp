/*
 * Checks how finished games' replays are stored beside the high score table, one numbered .dvr
 * file per place. The fixture makes two temporary folders, one for data and one for the user, and
 * passes them to UseGameFolders, so that the store calls, which take no path, work inside them.
 * The tests then keep, read and drop replays through those calls and look at the user's folder
 * directly to confirm what is on disk. Failures are provoked with real file system obstacles, and
 * the reported text is compared as well as the result.
 */
#include "game/replay/LocalReplays.h"

#include "platform/GameFolders.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The user's folder of an installed game, apart from the working directory (the data folder).
struct TLocalReplaysFixture : ::testing::Test
{
    // Read while the fixture is constructed, ahead of SetUp, so it still names the folder the test
    // program was in.
    fs::path Before = fs::current_path();
    fs::path Data = MakeTempDir("localreplays-data");
    fs::path User = MakeTempDir("localreplays");

    // A failed assertion here skips the test body, but TearDown still runs and removes both
    // folders.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(UseGameFolders({Data, User}, error)) << error;
    }
    void TearDown() override
    {
        // The working directory is restored before the folders are deleted. A process left in a
        // deleted folder gets an error from current_path(), which would break the construction of
        // the next fixture.
        ForgetGameFolders();
        fs::current_path(Before);
        fs::remove_all(User);
        fs::remove_all(Data);
    }

    // Name and score are the parameters because they are what a table entry is matched against.
    // The single input lies at step 10, well inside the 900 steps.
    static TReplay Game(const std::string& name, int32_t score)
    {
        TReplay replay;
        replay.Name = name;
        replay.Score = score;
        replay.Steps = 900;
        replay.Inputs.push_back({10, TMessage{TMessageKind::KeyDown, 38}});
        return replay;
    }

    // With the error code, a Replays folder that is missing or is not a folder gives an empty list
    // instead of an exception. Directory order is unspecified, hence the sort. It is by text, so
    // "10.dvr" comes before "2.dvr".
    std::vector<std::string> FilesInReplays() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(User / kReplaysFolder, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
} // namespace

TEST_F(TLocalReplaysFixture, ReplaysAreKeptInTheUsersFolderAndMoveWithTheirEntries)
{
    const TReplay ann = Game("Ann", 300), bob = Game("Bob", 500);
    std::string error;
    // Both go to place 1. Keeping Bob's there pushes Ann's from 1.dvr to 2.dvr, which the reads
    // below confirm.
    ASSERT_TRUE(KeepReplayAtPlace(1, &ann, error)) << error;
    ASSERT_TRUE(KeepReplayAtPlace(1, &bob, error)) << error;
    EXPECT_FALSE(fs::exists(Data / kReplaysFolder)) << "a replay went into the data folder";
    EXPECT_EQ(FilesInReplays(), (std::vector<std::string>{"1.dvr", "2.dvr"}));

    TReplay read;
    EXPECT_TRUE(ReadLocalReplay(1, {"1", "Bob", "500"}, read, error));
    EXPECT_TRUE(ReadLocalReplay(2, {"2", "Ann", "300"}, read, error));
    EXPECT_EQ(read, ann);
    // A file that does not belong to its entry is not shown beside it, and is nothing to report.
    EXPECT_FALSE(ReadLocalReplay(2, {"2", "Ann", "310"}, read, error));
    EXPECT_EQ(error, "");
}

TEST_F(TLocalReplaysFixture, AReplayThatCannotBeReadDroppedOrRemovedIsReportedAndAMissingOneIsNot)
{
    const TReplay ann = Game("Ann", 300);
    std::string error;
    ASSERT_TRUE(KeepReplayAtPlace(1, &ann, error)) << error;
    ASSERT_TRUE(KeepReplayAtPlace(2, &ann, error)) << error;
    // A replay without a step is no game: it is not kept, and its place has none, which is no fault.
    TReplay empty = Game("Ann", 300);
    empty.Steps = 0;
    ASSERT_TRUE(KeepReplayAtPlace(5, &empty, error)) << error;
    TReplay read;
    EXPECT_FALSE(ReadLocalReplay(5, {"5", "Ann", "300"}, read, error));
    EXPECT_EQ(error, "");
    // Opening with trunc replaces the good replay of place 2, so the file exists but cannot be
    // decoded. Unlike a missing file, that has to be reported, with the place and the file name.
    std::ofstream(User / kReplaysFolder / "2.dvr", std::ios::trunc) << "damaged";
    EXPECT_FALSE(ReadLocalReplay(2, {"2", "Ann", "300"}, read, error));
    EXPECT_NE(error.find("The replay of place 2 is not shown: "), std::string::npos) << error;
    EXPECT_NE(error.find("2.dvr"), std::string::npos) << error;

    // A folder in the last place (with something in it) can be neither dropped nor removed, and
    // the replay of place 9 cannot take its place.
    ASSERT_TRUE(KeepReplayAtPlace(9, &ann, error)) << error;
    // The inner folder matters: a plain remove succeeds on an empty folder but fails on one with
    // content.
    fs::create_directories(User / kReplaysFolder / "10.dvr" / "inside");
    error.clear();
    // False here reports the failed drop of the last place, not a failure to store the new replay.
    EXPECT_FALSE(KeepReplayAtPlace(1, &ann, error));
    EXPECT_NE(error.find("A replay of the table could not be dropped: "), std::string::npos) << error;
    EXPECT_NE(error.find("10.dvr"), std::string::npos) << error;
    // The new game's replay is kept all the same, and the others moved.
    error.clear();
    EXPECT_TRUE(ReadLocalReplay(1, {"1", "Ann", "300"}, read, error)) << error;
    // Place 2 held the damaged file until now, so a good read shows that the replay of place 1
    // moved down into it.
    EXPECT_TRUE(ReadLocalReplay(2, {"2", "Ann", "300"}, read, error)) << error;
    EXPECT_FALSE(DropLocalReplays(error));
    EXPECT_NE(error.find("A replay of the cleared table could not be removed: "), std::string::npos) << error;
    EXPECT_NE(error.find("10.dvr"), std::string::npos) << error;
    EXPECT_EQ(FilesInReplays(), std::vector<std::string>{"10.dvr"}) << "the others went";
}

TEST_F(TLocalReplaysFixture, AReplayThatCannotBeKeptSaysWhyAndLeavesNothingBehind)
{
    struct TCase
    {
        const char* What;
        bool FullDisk;
        const char* Reason;
    };
    for (const TCase c : {TCase{"full disk", true, "File too large"},
                          TCase{"Replays is a file", false, "is a file, not a folder"}})
    {
        SCOPED_TRACE(c.What);
        // Clears what the previous case left, so that the second case can create a plain file
        // under the folder's name.
        fs::remove_all(User / kReplaysFolder);
        if (!c.FullDisk)
            std::ofstream(User / kReplaysFolder) << "not a folder";
        std::string error;
        bool kept = false;
        {
            // A full disk, as a file size limit gives it to any user.
            struct rlimit limit = {};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
            // Copied before the limit is lowered, so the exact old values can be put back.
            const struct rlimit before = limit;
            // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets
            // the write fail with an ordinary error, whose text is the "File too large" expected
            // above.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (c.FullDisk)
            {
                // Twenty bytes cannot hold a replay, whose random state alone takes 16 after a
                // mark of 8. Just the soft limit is lowered, since an unprivileged process may
                // raise that again up to the hard one.
                limit.rlim_cur = 20;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            const TReplay ann = Game("Ann", 300);
            kept = KeepReplayAtPlace(1, &ann, error);
            // The limit and the signal handler belong to the whole process, so both are restored
            // before the expectations, which may write to the test's own output.
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_FALSE(kept);
        EXPECT_NE(error.find("The replay of this game could not be kept"), std::string::npos) << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        if (c.FullDisk)
            EXPECT_EQ(FilesInReplays(), std::vector<std::string>{}) << "an empty or partial replay stayed";
        else
            EXPECT_EQ(ReadWholeFile(User / kReplaysFolder), "not a folder");
    }
}
