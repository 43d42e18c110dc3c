// A ghost on today's road, ridden through the harness: --save-ghost records a ride's path and
// --ghost rides beside it.
#include "game/race/Ghost.h"
#include "engine/PngCodec.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/GameProcess.h"
#include "tests/support/GameScripts.h"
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
    // (A file that begins as a replay does is checked as one: see below.)
    std::ofstream(bad) << "DRVGHOSX and more";
    const TReplayRun run = RunReplayProcess({"--ghost", bad, "--frames", "1"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("bad.dvg: not a ghost file"), std::string::npos) << run.Err;
}

namespace
{
// Today's road of 2026-12-31 ridden into the wall until the game is over, by frame 2500: a
// whole game, kept as a replay and as the path the game recorded.
struct TWholeRun
{
    std::string Replay;
    std::string Ghost;
};

TWholeRun WholeRun(const std::string& dir)
{
    TFreshRoot root("ghost-whole");
    TWholeRun run{dir + "/whole.dvr", dir + "/whole.dvg"};
    const TReplayRun ride =
        RunReplayProcess({"--root", root.Dir, "--seed", "5", "--daily", "2026-12-31", "--frames", "2500",
                          "--save-replay", run.Replay, "--save-ghost", run.Ghost},
                         kRideIntoTheWall);
    EXPECT_EQ(ride.ExitCode, 0) << ride.Err;
    return run;
}

std::string MessagesAt(const std::vector<std::string>& states, int frame)
{
    for (const std::string& line : states)
        if (JsonField(line, "frame") == std::to_string(frame))
            return JsonField(line, "messages");
    return "";
}
} // namespace

TEST(GhostEndToEnd, AReplayRidesAsTheGhostOfThePathItsReRunTakesTheOneItsGameRecorded)
{
    const std::string dir = MakeTempDir("ghost-replay");
    const TWholeRun run = WholeRun(dir);
    ASSERT_TRUE(fs::exists(run.Replay));
    ASSERT_TRUE(fs::exists(run.Ghost));

    // The game's own program re-runs it as the server does and writes the path it took: the
    // very path the game recorded while it was played.
    TFreshRoot root("ghost-check");
    const TProgramRun check = RunProgram({"/bin/sh", "-c", "exec \"$0\" --check-ghost < \"$1\"",
                                          std::string(DRAVELO_GAME_ROOT) + "/dravelo", run.Replay},
                                         root.Dir, {}, std::chrono::seconds(120));
    ASSERT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    ASSERT_TRUE(check.Out.starts_with("OK\n")) << check.Out.substr(0, 200);
    EXPECT_EQ(check.Out.substr(3), ReadWholeFile(run.Ghost));

    // Given to the harness, the replay's ghost rides as the recorded path does, gap for gap.
    const TGhostRide fromReplay = RideWith(dir, "from-replay", false, 1200, {}, {"--ghost", run.Replay});
    const TGhostRide fromPath = RideWith(dir, "from-path", false, 1200, {}, {"--ghost", run.Ghost});
    ASSERT_EQ(fromReplay.States.size(), fromPath.States.size());
    EXPECT_EQ(fromReplay.States, fromPath.States);
    EXPECT_NE(GhostAt(fromReplay.States, 1000), "null");
    EXPECT_EQ(MessagesAt(fromReplay.States, 1000), "[]");
}

TEST(GhostEndToEnd, AReplayThatIsNoRunOfTodaysRoadIsRefusedWithItsReasonAndTheRaceRidesWithoutIt)
{
    const std::string dir = MakeTempDir("ghost-refused");
    const TWholeRun run = WholeRun(dir);
    TReplay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(run.Replay, replay, error)) << error;
    auto write = [&](const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        return dir + "/" + name;
    };
    std::string damaged = ReadWholeFile(run.Replay);
    damaged[damaged.size() / 2] ^= 0x40;
    TReplay classic = replay;
    classic.PlayMode = TPlayMode::Classic;
    classic.Day = 0;
    TReplay claimed = replay;
    claimed.Day += 1;
    const struct
    {
        const char* What;
        std::string File;
        const char* Today;
        const char* Reason;
    } cases[] = {
        {"a damaged file", write("damaged.dvr", damaged), "2026-12-31", "the replay is damaged"},
        {"no more than a replay's magic", write("magic.dvr", "DRVREPLY and more"), "2026-12-31",
         "the replay"},
        {"a classic game", write("classic.dvr", EncodeReplay(classic)), "2026-12-31", "classic game"},
        {"another day's run", run.Replay, "2027-01-01",
         "the road of 2026-12-31, not of today's (2027-01-01)"},
        {"inputs claimed for the next day", write("claimed.dvr", EncodeReplay(claimed)), "2027-01-01",
         "the re-run"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        TFreshRoot root("ghost-refused");
        const TReplayRun ride = RunReplayProcess({"--root", root.Dir, "--seed", "7", "--daily", c.Today,
                                                  "--autopilot", "--frames", "700", "--ghost", c.File},
                                                 Ride(false, 700, {}));
        ASSERT_EQ(ride.ExitCode, 0) << ride.Err;
        const std::string last = ride.StateLines().back();
        EXPECT_EQ(JsonField(last, "mode"), "\"daily\"");
        EXPECT_EQ(JsonField(last, "ghost"), "null");
        const std::string messages = JsonField(last, "messages");
        EXPECT_NE(messages.find("The ghost's replay was refused: "), std::string::npos) << messages;
        EXPECT_NE(messages.find(c.Reason), std::string::npos) << messages;
    }
}
