/*
 * Checks the ghost, a recorded run that is replayed beside the bike. One test writes a path to
 * bytes, reads it back and feeds the decoder spoiled copies. The others start a rider on a level,
 * step it along with places of the bike, and compare where the ghost stands and by how many steps
 * the two differ. StartLevel has to come before Step, since it selects the level's points.
 */
#include "game/race/Ghost.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A run that waits 3 steps at the start, then rides 10 pixels up the road a step.
TGhostPath RidingPath(int32_t level, int waits, int steps)
{
    // The starting point is stored before any step, so a run of n steps holds n + 1 points and
    // index s is the place after step s. With 3 waits, step 4 is the first to reach 4990.
    TGhostPath path;
    path.Day = 20818;
    std::vector<TGhostPoint>& points = path.Levels[level];
    float y = 5000;
    points.push_back({100, y, -90, 3});
    for (int s = 1; s <= steps; ++s)
    {
        if (s > waits)
            y -= 10;
        points.push_back({100, y, -90, 3});
    }
    return path;
}
} // namespace

TEST(GhostPath, AFileReadsBackAsItWasWrittenAndADamagedOneIsRefused)
{
    TGhostPath path = RidingPath(1, 3, 500);
    path.Levels[2] = {{-12.5f, 300.25f, -87.5f, 5}};
    const std::string bytes = EncodeGhostPath(path);
    TGhostPath read;
    std::string error;
    ASSERT_TRUE(DecodeGhostPath(bytes, read, error)) << error;
    EXPECT_EQ(read, path);

    struct TCase
    {
        const char* What;
        std::string Bytes;
        const char* Error;
    };
    std::string flipped = bytes;
    flipped[20] = static_cast<char>(flipped[20] ^ 0x40);
    std::string otherFormat = bytes;
    otherFormat[8] = 2;
    const TCase cases[] = {
        {"empty", "", "not a ghost file"},
        {"a replay", "DRVREPLY" + bytes.substr(8), "not a ghost file"},
        {"cut short", bytes.substr(0, bytes.size() - 7), "the ghost file is damaged"},
        {"a bit flipped", flipped, "the ghost file is damaged"},
        {"another format", otherFormat, "the ghost file is damaged"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        TGhostPath kept = path;
        EXPECT_FALSE(DecodeGhostPath(c.Bytes, kept, error));
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(kept, path) << "a refused file leaves the path alone";
    }
}

TEST(GhostRider, RidesItsLevelStepByStepAndStaysWhereItsRunEnded)
{
    TGhostRider ghost(RidingPath(2, 3, 20));
    const TGhostPoint start{100, 5000, -90, 3};
    ghost.StartLevel(1, start);
    EXPECT_FALSE(ghost.Place()) << "the run never rode level 1";
    EXPECT_FALSE(ghost.GapSteps());

    ghost.StartLevel(2, start);
    EXPECT_EQ(ghost.Place()->Y, 5000);
    for (int s = 0; s < 8; ++s)
        ghost.Step(start);
    // Five riding steps of 10 give 5000 - 50 = 4950. The full 20 steps contain 17 riding ones, so
    // the run ends at 5000 - 170 = 4830 and further steps change nothing.
    EXPECT_EQ(ghost.Place()->Y, 4950) << "after 8 steps, 5 of them riding";
    for (int s = 0; s < 30; ++s)
        ghost.Step(start);
    EXPECT_EQ(ghost.Place()->Y, 4830) << "the run's last place";
}

TEST(GhostRider, TheGapIsWhenTheGhostGotAsFarAsTheBikeHasGot)
{
    struct TCase
    {
        const char* What;
        // The bike's places after each step.
        std::vector<float> Bike;
        std::optional<int32_t> Gap;
    };
    // The gap is the bike's step number at its furthest place minus the ghost's for the same
    // place: 2 - 5 = -3 when ahead, 9 - 4 = 5 when behind. The tenth step at 4990 gains no ground
    // and does not add to it.
    const TCase cases[] = {
        {"both waiting at the start", {5000, 5000, 5000}, 0},
        // The ghost got to 4980 after step 5; the bike after step 2.
        {"the bike ahead", {4990, 4980}, -3},
        // The ghost got to 4990 after step 4; the bike after step 9.
        {"the bike behind", {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 4990, 4990}, 5},
        // A fall takes the bike back down the road; the gap stays with where it had got.
        {"the bike thrown back", {4990, 4980, 5200}, -3},
        {"the bike beyond the whole run", {4000}, std::nullopt},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        TGhostRider ghost(RidingPath(1, 3, 20));
        ghost.StartLevel(1, {100, 5000, -90, 3});
        for (float y : c.Bike)
            ghost.Step({100, y, -90, 3});
        EXPECT_EQ(ghost.GapSteps(), c.Gap);
    }
}

TEST(GhostRider, TheGapReadsInSecondsToATenth)
{
    // Ninety steps make a second: 126 / 90 = 1.4. Four steps are 0.04 and round to zero, five are
    // 0.06 and round to 0.1.
    const std::pair<int32_t, const char*> cases[] = {{0, "+0.0 s"}, {126, "+1.4 s"}, {-72, "-0.8 s"},
                                                     {4, "+0.0 s"}, {5, "+0.1 s"},   {-900, "-10.0 s"}};
    for (const auto& [steps, text] : cases)
        EXPECT_EQ(GhostGapText(steps), text) << steps;
}
