// A ghost on today's road, ridden through the harness: --save-ghost records a ride's path and
// --ghost rides beside it.
#include "engine/PngCodec.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The bike of a race stands about here on the screen, whatever the world does under it.
constexpr int kBikeTop = 380;
constexpr int kBikeBottom = 470;
// The HUD's gap, centred at the top.
constexpr int kGapTop = 30, kGapBottom = 60, kGapLeft = 340, kGapRight = 460;

// The autopilot on today's road of 2026-12-31 from frame 500; a slow ride pulls the handbrake
// for 60 frames every 200 from frame 840. A state line every 10 frames and shots where asked.
std::string Ride(bool slow, int frames, const std::vector<int>& shots)
{
    std::multimap<int, std::string> events{{455, "text Ann"}, {460, "press 13"}, {500, "click 486 174"}};
    for (int frame = 10; frame <= frames; frame += 10)
        events.emplace(frame, "state");
    if (slow)
        for (int frame = 900; frame <= frames; frame += 200)
        {
            events.emplace(frame - 60, "down 32");
            events.emplace(frame, "up 32");
        }
    for (int frame : shots)
        events.emplace(frame, "shot f" + std::to_string(frame));
    std::string script;
    for (const auto& [frame, verb] : events)
        script += std::to_string(frame) + " " + verb + "\n";
    return script;
}

struct TGhostRide
{
    std::vector<std::string> States;
    std::map<int, TRgbaImage> Shots;
};

TGhostRide RideWith(const std::string& dir, const std::string& tag, bool slow, int frames,
                    const std::vector<int>& shots, const std::vector<std::string>& more)
{
    TFreshRoot root("ghost-" + tag);
    const fs::path shotsDir = fs::path(dir) / tag;
    std::vector<std::string> args{"--root",      root.Dir,         "--seed",
                                  "7",           "--daily",        "2026-12-31",
                                  "--autopilot", "--frames",       std::to_string(frames),
                                  "--shots",     shotsDir.string()};
    args.insert(args.end(), more.begin(), more.end());
    const TReplayRun run = RunReplayProcess(args, Ride(slow, frames, shots));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TGhostRide ride;
    ride.States = run.StateLines();
    for (int frame : shots)
    {
        const std::string bytes = ReadWholeFile(shotsDir / ("f" + std::to_string(frame) + ".png"));
        TRgbaImage& shot = ride.Shots[frame];
        EXPECT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), shot)) << frame;
    }
    return ride;
}

// The state lines without their ghost field, the frames before `frames`.
std::vector<std::string> WithoutGhost(const std::vector<std::string>& states, int frames)
{
    std::vector<std::string> kept;
    for (const std::string& line : states)
    {
        auto state = nlohmann::json::parse(line);
        if (state["frame"].get<int>() >= frames)
            break;
        state.erase("ghost");
        kept.push_back(state.dump());
    }
    return kept;
}

std::string GhostAt(const std::vector<std::string>& states, int frame)
{
    for (const std::string& line : states)
        if (JsonField(line, "frame") == std::to_string(frame))
            return JsonField(line, "ghost");
    return "";
}

// Where the pictures with and without the ghost differ: in the gap's band, and elsewhere (the
// rows the ghost covers).
struct TDifference
{
    int GapPixels = 0;
    int Pixels = 0;
    int Top = 600;
    int Bottom = 0;
};

TDifference Difference(const TRgbaImage& with, const TRgbaImage& without)
{
    TDifference d;
    for (int y = 0; y < with.Height; ++y)
        for (int x = 0; x < with.Width; ++x)
        {
            if (with.At(x, y) == without.At(x, y))
                continue;
            if (y >= kGapTop && y < kGapBottom && x >= kGapLeft && x < kGapRight)
            {
                d.GapPixels += 1;
                continue;
            }
            d.Pixels += 1;
            d.Top = std::min(d.Top, y);
            d.Bottom = std::max(d.Bottom, y);
        }
    return d;
}
} // namespace

TEST(GhostEndToEnd, AGhostRidesWhereItsRunWasAheadOrBehindAndChangesNothingInTheRace)
{
    const std::string dir = MakeTempDir("ghost");
    const std::string fastGhost = dir + "/fast.dvg", slowGhost = dir + "/slow.dvg";
    // The shots: the slow rider at frame 1000 has the fast one's ghost ahead on the screen, the
    // fast one at frame 900 the slow one's ghost behind.
    const TGhostRide fast = RideWith(dir, "fast", false, 1200, {900}, {"--save-ghost", fastGhost});
    const TGhostRide slow = RideWith(dir, "slow", true, 1600, {1000}, {"--save-ghost", slowGhost});
    ASSERT_TRUE(fs::exists(fastGhost));
    ASSERT_TRUE(fs::exists(slowGhost));
    const TGhostRide fastWithGhost = RideWith(dir, "fastghost", false, 1200, {900}, {"--ghost", slowGhost});
    const TGhostRide slowWithGhost = RideWith(dir, "slowghost", true, 1200, {1000}, {"--ghost", fastGhost});

    // The same rides, state line for state line; the ghost is only in its own field.
    for (const auto& [with, without] : {std::pair{&fastWithGhost, &fast}, std::pair{&slowWithGhost, &slow}})
    {
        const auto a = WithoutGhost(with->States, 1200), b = WithoutGhost(without->States, 1200);
        ASSERT_EQ(a.size(), 119u);
        ASSERT_EQ(b.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]);
    }
    EXPECT_EQ(GhostAt(fast.States, 900), "null");
    const int behind = std::stoi(GhostAt(fastWithGhost.States, 900));
    const int ahead = std::stoi(GhostAt(slowWithGhost.States, 1000));
    EXPECT_LT(behind, 0) << "the fast rider leads the slow one's ghost";
    EXPECT_GT(ahead, 0) << "the fast one's ghost leads the slow rider";

    // Drawn where its run was: behind the bike on the screen, or ahead of it; and its gap on the HUD.
    const TDifference back = Difference(fastWithGhost.Shots.at(900), fast.Shots.at(900));
    EXPECT_GT(back.GapPixels, 50) << "the gap is written";
    EXPECT_GT(back.Pixels, 300) << "the ghost is drawn";
    EXPECT_GT(back.Top, kBikeTop + 40) << "a ghost behind rides below the bike";
    const TDifference front = Difference(slowWithGhost.Shots.at(1000), slow.Shots.at(1000));
    EXPECT_GT(front.GapPixels, 50);
    EXPECT_GT(front.Pixels, 300);
    EXPECT_LT(front.Bottom, kBikeBottom - 40) << "a ghost ahead rides above the bike";
    EXPECT_GT(front.Top, kGapBottom) << "on the screen, under its top edge";
}

TEST(GhostEndToEnd, AGhostFileThatIsNoGhostStopsTheHarnessWithItsReason)
{
    const std::string dir = MakeTempDir("ghost-bad");
    const std::string bad = dir + "/bad.dvg";
    std::ofstream(bad) << "DRVREPLY and more";
    const TReplayRun run = RunReplayProcess({"--ghost", bad, "--frames", "1"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("bad.dvg: not a ghost file"), std::string::npos) << run.Err;
}
