// Today's road ridden through the harness: the menu's "Today's road" on a day given with --daily.
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>

namespace
{
constexpr int kFrames = 6000;

// The name typed on the first start, then the main menu's "Today's road" (beside "Start game")
// or "Start game" clicked; the fire key held from frame 600 when asked; a state line every 10
// frames.
std::string Ride(bool todaysRoad, bool fire, bool brakes)
{
    std::multimap<int, std::string> events{{455, "text Ann"}, {460, "press 13"}};
    events.emplace(500, todaysRoad ? "click 486 174" : "click 268 174");
    if (fire)
        events.emplace(600, "down 17");
    for (int frame = 10; frame <= kFrames; frame += 10)
        events.emplace(frame, "state");
    // A rider who brakes now and then, with a key the autopilot leaves alone: Space, the handbrake.
    if (brakes)
        for (int frame = 1000; frame <= kFrames; frame += 400)
        {
            events.emplace(frame - 20, "down 32");
            events.emplace(frame, "up 32");
        }
    std::string script;
    for (const auto& [frame, verb] : events)
        script += std::to_string(frame) + " " + verb + "\n";
    return script;
}

struct TRoadSeen
{
    uint32_t Plan = 0;
    uint32_t Digest = 0;
};

// What a ride's state lines say of the road: for each level and count of pieces laid, the plan
// and digest; and the modes and days the lines gave.
struct TRideRoad
{
    std::map<std::pair<int, int>, TRoadSeen> Laid;
    std::map<std::string, int> Modes;
    std::map<std::string, int> Days;
    int Levels = 0;
    std::string Out;
};

TRideRoad RideRoad(const std::vector<std::string>& args, const std::string& script)
{
    TFreshRoot root("dailyroad");
    std::vector<std::string> all{"--root", root.Dir, "--autopilot", "--frames", std::to_string(kFrames)};
    all.insert(all.end(), args.begin(), args.end());
    const TReplayRun run = RunReplayProcess(all, script);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TRideRoad ride;
    ride.Out = run.Out;
    for (const std::string& line : run.StateLines())
    {
        const auto state = nlohmann::json::parse(line);
        if (state["screen"] != "scrRace")
            continue;
        ride.Modes[state["mode"].get<std::string>()] += 1;
        ride.Days[state["day"].is_null() ? "null" : state["day"].get<std::string>()] += 1;
        const int level = state["level"].get<int>();
        ride.Levels = std::max(ride.Levels, level);
        const auto& road = state["road"];
        ride.Laid[{level, road["laid"].get<int>()}] = {road["plan"].get<uint32_t>(),
                                                       road["digest"].get<uint32_t>()};
    }
    return ride;
}
} // namespace

TEST(DailyRoadEndToEnd, TwoRidesOfTheSameDayMeetTheSameRoadAndAnotherDayAnother)
{
    const TRideRoad firing = RideRoad({"--seed", "7", "--daily", "2026-12-31"}, Ride(true, true, false));
    const TRideRoad braking = RideRoad({"--seed", "99", "--daily", "2026-12-31"}, Ride(true, false, true));
    const TRideRoad nextDay = RideRoad({"--seed", "7", "--daily", "2027-01-01"}, Ride(true, true, false));

    for (const TRideRoad* ride : {&firing, &braking})
    {
        EXPECT_EQ(ride->Modes.size(), 1u);
        EXPECT_EQ(ride->Modes.count("daily"), 1u);
        EXPECT_EQ(ride->Days.size(), 1u);
        EXPECT_EQ(ride->Days.count("2026-12-31"), 1u);
    }
    EXPECT_EQ(nextDay.Days.count("2027-01-01"), 1u);

    // Every count of pieces both rides laid in a level shows the same road so far.
    int compared = 0;
    for (const auto& [at, seen] : firing.Laid)
    {
        const auto other = braking.Laid.find(at);
        if (other == braking.Laid.end())
            continue;
        SCOPED_TRACE(testing::Message() << "level " << at.first << ", " << at.second << " pieces laid");
        EXPECT_EQ(seen.Plan, other->second.Plan);
        EXPECT_EQ(seen.Digest, other->second.Digest);
        compared += 1;
    }
    EXPECT_GT(compared, 30) << "the rides laid too little road to compare";

    const auto firstOfNextDay = nextDay.Laid.lower_bound({1, 0});
    ASSERT_NE(firstOfNextDay, nextDay.Laid.end());
    EXPECT_NE(firstOfNextDay->second.Plan, firing.Laid.lower_bound({1, 0})->second.Plan);
}

TEST(DailyRoadEndToEnd, StartGameStaysAClassicGameWhateverDayTheHarnessGives)
{
    const TRideRoad classic = RideRoad({"--seed", "7", "--daily", "2026-12-31"}, Ride(false, true, false));
    const TRideRoad plain = RideRoad({"--seed", "7"}, Ride(false, true, false));
    ASSERT_GT(classic.Laid.size(), 30u);
    EXPECT_EQ(classic.Modes.size(), 1u);
    EXPECT_EQ(classic.Modes.count("classic"), 1u);
    EXPECT_EQ(classic.Days.size(), 1u);
    EXPECT_EQ(classic.Days.count("null"), 1u);
    EXPECT_EQ(classic.Out, plain.Out) << "the day given to the harness changed a classic game";
}

TEST(DailyRoadEndToEnd, TheKeyboardThePadAndTheMouseEachStartTodaysRoad)
{
    struct TCase
    {
        const char* Way;
        const char* Events;
    };
    // The focus starts on "Start game"; "Today's road" stands beside it on its row.
    const TCase cases[] = {
        {"mouse", "500 click 486 174\n"},
        {"tab and enter", "500 press 9\n510 press 13\n"},
        {"right and space", "500 press 39\n510 press 32\n"},
        {"pad", "491 pad attach\n500 pad down dpright\n502 pad up dpright\n510 pad down a\n512 pad up a\n"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Way);
        TFreshRoot root("dailyways");
        const TReplayRun run = RunReplayProcess(
            {"--root", root.Dir, "--seed", "3", "--daily", "2026-12-31", "--frames", "700"},
            std::string("455 text Ann\n460 press 13\n490 state\n") + c.Events + "700 state\n");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        auto states = StatesByFrame(run);
        EXPECT_EQ(JsonField(states[490], "mode"), "\"classic\"") << "no game started yet";
        EXPECT_EQ(JsonField(states[700], "screen"), "\"scrRace\"");
        EXPECT_EQ(JsonField(states[700], "mode"), "\"daily\"");
        EXPECT_EQ(JsonField(states[700], "day"), "\"2026-12-31\"");
    }
}

TEST(DailyRoadEndToEnd, ADayThatIsNoDayIsRefused)
{
    for (const char* day : {"2026-02-30", "31.12.2026", "today"})
    {
        SCOPED_TRACE(day);
        const TReplayRun run = RunReplayProcess({"--daily", day, "--frames", "1"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("--daily needs a day YYYY-MM-DD"), std::string::npos) << run.Err;
    }
}
