// A game played with a game controller, through the harness's virtual pad.
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Tap(int frame, const char* button)
{
    return std::to_string(frame) + " pad down " + button + "\n" + std::to_string(frame + 1) + " pad up " +
           button + "\n";
}

int Sounds(const std::string& line, const std::string& name)
{
    const std::string sounds = JsonField(line, "sounds");
    const size_t at = sounds.find("\"" + name + "\":");
    return at == std::string::npos ? 0 : std::stoi(sounds.substr(at + name.size() + 3));
}
} // namespace

TEST(GamepadEndToEnd, ThePadPluggedInBeforeTheStartConfirmsAndGoesBackInTheMenus)
{
    TFreshRoot root("padmenu");
    // A confirms the typed name like Enter; B opens the exit question and answers it "back".
    std::string script = "0 pad attach\n455 text Ann\n" + Tap(460, "a") + "470 state\n" + Tap(480, "b") +
                         "485 state\n" + Tap(490, "b") + "495 state\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(JsonField(states[470], "screen"), "\"scrMainMenu\"");
    EXPECT_EQ(JsonField(states[470], "current_player"), "\"Ann\"");
    EXPECT_EQ(JsonField(states[485], "screen"), "\"scrExitGame\"");
    EXPECT_EQ(JsonField(states[495], "screen"), "\"scrMainMenu\"");
}

TEST(GamepadEndToEnd, ThePadRidesFiresHonksPausesAndUnpluggingItPausesTheRace)
{
    TFreshRoot root("padrace");
    // Into the race by keyboard and mouse; the pad is plugged in during play.
    std::string script = "455 text Ann\n460 press 13\n500 click 268 174\n700 pad attach\n";
    script += "805 pad down a\n860 state\n" + Tap(870, "x") + Tap(890, "y") + "900 state\n";
    script += Tap(910, "start") + "915 state\n930 state\n" + Tap(940, "start") + "945 state\n";
    // The right trigger accelerates on, the B button brakes.
    script += "950 pad up a\n950 axis triggerright 32767\n950 state\n990 state\n"
              "990 axis triggerright -32768\n990 pad down b\n1010 state\n1011 pad up b\n";
    script += Tap(1020, "back") + "1025 state\n" + Tap(1030, "b") + "1035 state\n";
    script += "1050 pad detach\n1051 state\n1090 state\n1100 press 80\n1105 state\n";
    // Plugged in again: full throttle with the stick hard right rides into the wall.
    script += "1110 pad attach\n1115 axis triggerright 32767\n1115 axis leftx 32767\n";
    for (int frame = 1120; frame <= 1700; frame += 10)
        script += std::to_string(frame) + " state\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "1700"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);

    EXPECT_EQ(JsonField(states[860], "screen"), "\"scrRace\"");
    EXPECT_GT(std::stod(JsonField(states[860], "speed")), 0.5);
    EXPECT_EQ(Sounds(states[900], "gun"), Sounds(states[860], "gun") + 1);
    EXPECT_EQ(Sounds(states[900], "horn"), Sounds(states[860], "horn") + 1);

    EXPECT_EQ(JsonField(states[915], "screen"), "\"scrPause\"");
    EXPECT_EQ(JsonField(states[915], "clock"), JsonField(states[930], "clock"));
    EXPECT_EQ(JsonField(states[945], "screen"), "\"scrRace\"");

    EXPECT_GT(std::stod(JsonField(states[990], "speed")), std::stod(JsonField(states[950], "speed")));
    EXPECT_LT(std::stod(JsonField(states[1010], "speed")), std::stod(JsonField(states[990], "speed")));

    // Back asks first, like Escape; B in the question goes back to the race.
    EXPECT_EQ(JsonField(states[1025], "screen"), "\"scrQuitRace\"");
    EXPECT_EQ(JsonField(states[1035], "screen"), "\"scrRace\"");

    EXPECT_EQ(JsonField(states[1051], "screen"), "\"scrPause\"");
    EXPECT_EQ(JsonField(states[1051], "clock"), JsonField(states[1090], "clock"));
    EXPECT_EQ(JsonField(states[1105], "screen"), "\"scrRace\"");

    bool fell = false;
    for (int frame = 1120; frame <= 1700; frame += 10)
        fell = fell || JsonField(states[frame], "screen") == "\"scrCrash\"";
    EXPECT_TRUE(fell);
}
