// A game as a player plays it, through the harness running the real game.
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace
{
// The name typed on the first start, then "b_stgame" clicked: the race is built at frame 501
// and its countdown ends 300 frames later.
const char* const kStartGame = "455 text Ann\n"
                               "460 press 13\n"
                               "500 click 268 174\n"
                               "505 state\n";
} // namespace

TEST(RaceEndToEnd, PauseAndEscapeFreezeTheRaceAndResumeIt)
{
    TFreshRoot root("race");
    std::string script = kStartGame;
    script += "850 press 80\n860 state\n900 state\n900 press 80\n910 state\n"
              "950 press 27\n960 state\n1000 state\n1000 press 27\n1010 state\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "1010"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(JsonField(states[505], "screen"), "\"scrRace\"");
    EXPECT_EQ(JsonField(states[505], "level"), "1");
    EXPECT_EQ(JsonField(states[505], "lives"), "3");
    EXPECT_EQ(JsonField(states[505], "music"), "\"gamemusic\"");
    EXPECT_EQ(JsonField(states[505], "missing_images"), "[]");

    struct TFreeze
    {
        int From, To;
        const char* Screen;
    };
    for (const TFreeze f : {TFreeze{860, 900, "\"scrPause\""}, TFreeze{960, 1000, "\"scrQuitRace\""}})
    {
        SCOPED_TRACE(f.Screen);
        EXPECT_EQ(JsonField(states[f.From], "screen"), f.Screen);
        EXPECT_EQ(JsonField(states[f.To], "screen"), f.Screen);
        EXPECT_EQ(JsonField(states[f.From], "clock"), JsonField(states[f.To], "clock"));
        const std::string& resumed = states[f.To + 10];
        EXPECT_EQ(JsonField(resumed, "screen"), "\"scrRace\"");
        EXPECT_LT(JsonField(resumed, "clock"), JsonField(states[f.To], "clock"));
    }
    EXPECT_EQ(JsonField(states[1010], "missing_images"), "[]");
}

TEST(RaceEndToEnd, RidingIntoTheWallThreeTimesCostsTwoLivesAndEndsTheGame)
{
    TFreshRoot root("race");
    std::string script = kStartGame;
    // Full throttle and hard right from the start: the bike falls at the wall, is put back on
    // the road, and rides into the wall again.
    script += "805 down 38\n805 down 39\n";
    for (int frame = 810; frame <= 2400; frame += 10)
        script += std::to_string(frame) + " state\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "2400"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    std::vector<std::pair<std::string, std::string>> seen;
    // The cause each fall gave, by the lives it began with.
    std::vector<std::pair<std::string, std::string>> causes;
    for (const auto& [frame, line] : StatesByFrame(run))
    {
        if (frame < 810)
            continue;
        std::pair<std::string, std::string> now{JsonField(line, "screen"), JsonField(line, "lives")};
        // Each fall says what the bike rode into; on the road no fall is under way.
        const std::string cause = JsonField(line, "fall_cause");
        if (now.first == "\"scrRace\"")
            EXPECT_EQ(cause, "null") << frame;
        else if (causes.empty() || causes.back().first != now.second)
            causes.emplace_back(now.second, cause);
        else
            EXPECT_EQ(cause, causes.back().second) << frame;
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"\"scrRace\"", "3"}, {"\"scrCrash\"", "3"}, {"\"scrRace\"", "2"},     {"\"scrCrash\"", "2"},
        {"\"scrRace\"", "1"}, {"\"scrCrash\"", "1"}, {"\"scrGameOver\"", "1"}, {"\"scrYourScore\"", "1"},
    };
    EXPECT_EQ(seen, expected);
    // Steering right from the start meets the outer wall each time: the first stretch of the road
    // has no barrier between its lanes.
    const std::vector<std::pair<std::string, std::string>> expectedCauses = {
        {"3", "\"wall\""}, {"2", "\"wall\""}, {"1", "\"wall\""}};
    EXPECT_EQ(causes, expectedCauses);
    const auto lines = run.StateLines();
    EXPECT_EQ(JsonField(lines.back(), "music"), "\"losemusic\"");
    EXPECT_EQ(JsonField(lines.back(), "missing_images"), "[]");
}

TEST(RaceEndToEnd, LosingTheFocusPausesTheRaceUntilThePauseKeyOrEscape)
{
    TFreshRoot root("focus");
    // Away from the race the focus changes nothing.
    std::string script = "300 focus lost\n301 state\n";
    script += kStartGame;
    // Regaining the focus leaves the race paused; only the pause key or Escape resumes it (and
    // Escape then does not open the leave dialog).
    script += "850 focus lost\n851 state\n870 focus gained\n900 state\n900 press 80\n910 state\n"
              "950 focus lost\n951 state\n970 focus gained\n1000 state\n1000 press 27\n1010 state\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "1010"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(JsonField(states[301], "screen"), "\"scrLogo\"");
    EXPECT_EQ(JsonField(states[301], "fullscreen"), "false");
    for (const int lost : {851, 951})
    {
        SCOPED_TRACE(lost);
        const std::string& resumed = states[lost + 59];
        EXPECT_EQ(JsonField(states[lost], "screen"), "\"scrPause\"");
        EXPECT_EQ(JsonField(states[lost + 49], "screen"), "\"scrPause\"");
        EXPECT_EQ(JsonField(states[lost], "clock"), JsonField(states[lost + 49], "clock"));
        EXPECT_EQ(JsonField(resumed, "screen"), "\"scrRace\"");
        EXPECT_LT(JsonField(resumed, "clock"), JsonField(states[lost + 49], "clock"));
    }
}
