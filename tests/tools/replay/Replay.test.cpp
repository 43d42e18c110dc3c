/*
 * Runs the harness as a separate process and judges it from outside: by its exit code, its error
 * text, the JSON state lines it prints, its peak memory and the pictures it leaves on disk. Each
 * test passes its options, and a script where it needs one, through RunReplayProcess. Two exit
 * codes tell failures apart: 2 for a script that can't be parsed, 1 for a video driver or a folder
 * that can't be had.
 */
#include "engine/PngCodec.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(ReplayHarness, RunsTheGivenNumberOfFramesAndEndsWithAStateLine)
{
    const TReplayRun run = RunReplayProcess({"--frames", "10", "--seed", "3"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(JsonField(lines.back(), "frame"), "10");
    EXPECT_EQ(JsonField(lines.back(), "screen"), "\"scrLogo\"");
    EXPECT_EQ(JsonField(lines.back(), "messages"), "[]");
    EXPECT_NE(JsonField(lines.back(), "sprites"), "null");
}

TEST(ReplayHarness, PrintsAStateLineWhereTheScriptAsks)
{
    const TReplayRun run = RunReplayProcess({"--frames", "6"}, "2 state\n4 press 27\n4 state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    // Two lines come from the script and the third from the end of the run; the press at frame 4
    // prints nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(JsonField(lines[0], "frame"), "2");
    EXPECT_EQ(JsonField(lines[1], "frame"), "4");
    EXPECT_EQ(JsonField(lines[2], "frame"), "6");
}

TEST(ReplayHarness, ABadScriptStopsBeforeAnyFrameWithFileAndLine)
{
    // The first line is valid and asks for a state at frame 0, so an empty output proves that the
    // whole script is parsed before anything runs.
    const TReplayRun run = RunReplayProcess({"--frames", "5"}, "0 state\n3 jump\n");
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.StateLines().empty());
    EXPECT_NE(run.Err.find("script.txt:2: unknown verb \"jump\""), std::string::npos) << run.Err;
}

TEST(ReplayHarness, NoUsableVideoDriverIsAClearErrorNotACrash)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    const TReplayRun run = RunReplayProcess({"--frames", "1"});
    // The environment belongs to the whole test process, so the driver is put back before the
    // checks and later tests don't inherit the bad one.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("No usable video driver"), std::string::npos) << run.Err;
}

TEST(ReplayHarness, MemoryStaysFlatOverALongRide)
{
    // Every frame is drawn and presented offscreen; nothing of a presented frame may stay behind.
    const TReplayRun shortRide = RunReplayProcess({"--frames", "100"});
    const TReplayRun longRide = RunReplayProcess({"--frames", "700"});
    ASSERT_EQ(shortRide.ExitCode, 0) << shortRide.Err;
    ASSERT_EQ(longRide.ExitCode, 0) << longRide.Err;
    // An 800x600 picture of four bytes a pixel takes 1875 KB, so keeping only 22 of the 600 extra
    // frames would already break the 40 MB bound.
    EXPECT_LT(longRide.PeakRssKb - shortRide.PeakRssKb, 40 * 1024)
        << shortRide.PeakRssKb << " KB after 100 frames, " << longRide.PeakRssKb << " KB after 700";
}

TEST(ReplayHarness, ShotsGoIntoAFolderItCreates)
{
    const std::filesystem::path work = MakeTempDir("shots");
    const std::filesystem::path shots = work / "not" / "yet";
    const TReplayRun run = RunReplayProcess({"--frames", "3", "--shots", shots.string()}, "2 shot logo\n");
    std::ifstream in(shots / "logo.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The picture is in memory by now, so the folder goes before any check that could end the test
    // early.
    std::filesystem::remove_all(work);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TRgbaImage picture;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), picture));
    EXPECT_EQ(picture.Width, 800);
    EXPECT_EQ(picture.Height, 600);
}

TEST(ReplayHarness, AFolderForShotsThatCannotBeMadeStopsWithTheReason)
{
    const std::filesystem::path work = MakeTempDir("shots");
    // A plain file stands where a parent folder is needed. The temporary stream closes at the end
    // of this statement, so the file is there before the harness starts.
    std::ofstream(work / "file") << "in the way";
    const TReplayRun run =
        RunReplayProcess({"--frames", "3", "--shots", (work / "file" / "shots").string()}, "2 shot logo\n");
    std::filesystem::remove_all(work);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.StateLines().empty());
    EXPECT_NE(run.Err.find("Not a directory"), std::string::npos) << run.Err;
}
