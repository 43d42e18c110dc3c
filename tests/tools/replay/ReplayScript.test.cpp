/*
 * Feeds script text and argument lists straight to the two parsers, without starting the harness.
 * A good script becomes a flat list of events, whose Key, X, Y and Text fields carry different
 * things depending on the verb. A bad one yields an error with its line and reason, and no events
 * at all. The argument parser fills an options struct and reports refusal through its result
 * instead.
 */
#include "tools/replay/ReplayScript.h"
#include "tools/replay/Replay.h"

#include <SDL.h>
#include <gtest/gtest.h>

using TVerb = TReplayEvent::TVerb;

TEST(ReplayScript, ParsesEveryVerb)
{
    // Frames may repeat but not fall, and the pad verbs stand between an attach and a detach,
    // because the parser checks both while it reads. The comment and the blank line give no event,
    // so 17 lines make 15 events.
    const std::string script = "# a comment line\n"
                               "\n"
                               "0 down 38   # hold up\n"
                               "3 up 38\n"
                               "3 press 13\n"
                               "4 text Ada Lovelace\n"
                               "5 mouse 400 -3\n"
                               "6 click 10 20\n"
                               "7 shot menu_1\n"
                               "7 state\n"
                               "8 focus lost\n"
                               "8 focus gained\n"
                               "9 pad attach\n"
                               "9 pad down rightshoulder\n"
                               "9 axis triggerleft -32768\n"
                               "10 pad up dpleft\n"
                               "10 pad detach\n";
    std::optional<TReplayScriptError> error;
    const auto events = ParseReplayScript(script, error);
    ASSERT_FALSE(error) << error->Reason;
    ASSERT_EQ(events.size(), 15u);
    EXPECT_EQ(events[0].Verb, TVerb::Down);
    EXPECT_EQ(events[0].Key, 38);
    // Line counts from 1 and includes comments and blank lines: the first event stands on the
    // third line of the text. The trailing "# hold up" is dropped as well.
    EXPECT_EQ(events[0].Line, 3);
    EXPECT_EQ(events[1].Verb, TVerb::Up);
    // A press stays one event here; the parser doesn't split it into a down and an up.
    EXPECT_EQ(events[2].Verb, TVerb::Press);
    EXPECT_EQ(events[2].Frame, 3);
    EXPECT_EQ(events[3].Verb, TVerb::Text);
    // The text runs on past the space, so a name of two words is one event.
    EXPECT_EQ(events[3].Text, "Ada Lovelace");
    EXPECT_EQ(events[4].Verb, TVerb::Mouse);
    EXPECT_EQ(events[4].Y, -3);
    EXPECT_EQ(events[5].Verb, TVerb::Click);
    EXPECT_EQ(events[5].X, 10);
    EXPECT_EQ(events[6].Verb, TVerb::Shot);
    EXPECT_EQ(events[6].Text, "menu_1");
    EXPECT_EQ(events[7].Verb, TVerb::State);
    EXPECT_EQ(events[8].Verb, TVerb::Focus);
    // Focus keeps its state in Key: 0 for lost, 1 for gained.
    EXPECT_EQ(events[8].Key, 0);
    EXPECT_EQ(events[9].Key, 1);
    EXPECT_EQ(events[10].Verb, TVerb::PadAttach);
    EXPECT_EQ(events[11].Verb, TVerb::PadDown);
    // For the pad verbs Key holds SDL's own button or axis number, looked up from the name in the
    // script; an axis has its position in X.
    EXPECT_EQ(events[11].Key, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(events[12].Verb, TVerb::Axis);
    EXPECT_EQ(events[12].Key, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    // The lowest value an axis can take is accepted; 32768, one above the highest, is among the
    // refused lines below.
    EXPECT_EQ(events[12].X, -32768);
    EXPECT_EQ(events[13].Verb, TVerb::PadUp);
    EXPECT_EQ(events[13].Key, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(events[14].Verb, TVerb::PadDetach);
}

TEST(ReplayScript, ResizeTakesTheWindowsWidthAndHeight)
{
    std::optional<TReplayScriptError> error;
    const auto events = ParseReplayScript("9 resize 1000 900\n", error);
    ASSERT_FALSE(error) << error->Reason;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Verb, TVerb::Resize);
    EXPECT_EQ(events[0].X, 1000);
    EXPECT_EQ(events[0].Y, 900);
}

TEST(ReplayScript, TheViewerVerbsTakeAStepASpeedOrNothing)
{
    std::optional<TReplayScriptError> error;
    const auto events =
        ParseReplayScript("1 seek 0\n2 seek 648000\n3 speed 0.25\n3 speed 1/2\n4 speed 8\n5 pause\n", error);
    ASSERT_FALSE(error) << error->Reason;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].Verb, TVerb::Seek);
    EXPECT_EQ(events[0].Key, 0);
    // 648000 is the last step accepted; the rejected lines include 648001.
    EXPECT_EQ(events[1].Key, 648000);
    EXPECT_EQ(events[2].Verb, TVerb::Speed);
    // The index of the speed among 1/4x, 1/2x, 1x, 2x, 4x, 8x.
    EXPECT_EQ(events[2].Key, 0);
    // A speed can be written as a fraction or a decimal. Key is the place in the list, not the
    // factor: 1/2 gives 1 and 8 gives 5.
    EXPECT_EQ(events[3].Key, 1);
    EXPECT_EQ(events[4].Key, 5);
    EXPECT_EQ(events[5].Verb, TVerb::Pause);
}

TEST(ReplayScript, RejectsBadLinesWithTheirLineNumber)
{
    // Each script has one fault, and Reason is only a part of the expected message, so the rest of
    // the wording can change. Several faults depend on earlier lines: a frame lower than the one
    // before, a second attach, or an axis moved after the pad was detached. Numbers too large for
    // a frame must be refused as well, up to 9223372036854775807, the largest signed 64-bit value.
    const struct
    {
        const char* Script;
        int Line;
        const char* Reason;
    } cases[] = {
        {"0 dance 1\n", 1, "unknown verb"},
        {"1 state\n0 state\n", 2, "goes backwards"},
        {"x state\n", 1, "frame number"},
        {"-1 state\n", 1, "frame number"},
        {"0\n", 1, "verb must follow"},
        {"0 down 256\n", 1, "outside 0..255"},
        {"0 press -1\n", 1, "outside 0..255"},
        {"0 down\n", 1, "one virtual-key code"},
        {"0 down 1 2\n", 1, "one virtual-key code"},
        {"0 down 0x10\n", 1, "one virtual-key code"},
        {"0 mouse 1\n", 1, "two whole numbers"},
        {"0 click 1 y\n", 1, "two whole numbers"},
        {"0 shot\n", 1, "one picture name"},
        {"0 shot ../escape\n", 1, "plain file name"},
        {"0 state now\n", 1, "takes no arguments"},
        {"0 text\n", 1, "characters to type"},
        {"0 focus\n", 1, "\"lost\" or \"gained\""},
        {"0 focus away\n", 1, "\"lost\" or \"gained\""},
        {"0 pad\n", 1, "attach, detach"},
        {"0 pad plug\n", 1, "attach, detach"},
        {"0 pad attach now\n", 1, "no more arguments"},
        {"0 pad attach\n1 pad attach\n", 2, "attached already"},
        {"0 pad detach\n", 1, "no pad is attached"},
        {"0 pad attach\n0 pad down guide\n", 2, "one button"},
        {"0 pad attach\n0 pad up\n", 2, "one button"},
        {"0 pad down a\n", 1, "no pad is attached"},
        {"0 pad attach\n0 axis rightx 5\n", 2, "an axis"},
        {"0 pad attach\n0 axis leftx\n", 2, "an axis"},
        {"0 pad attach\n0 axis leftx 32768\n", 2, "outside -32768..32767"},
        {"0 pad attach\n1 pad detach\n2 axis lefty 0\n", 3, "no pad is attached"},
        {"0 state\n\n# fine\n2 up 500\n", 4, "outside 0..255"},
        {"9223372036854775807 press 65\n", 1, "beyond the last frame"},
        {"1 state\n10000000000 click 1 1\n", 2, "beyond the last frame"},
        {"0 resize 1000\n", 1, "two whole numbers W H"},
        {"0 resize 319 600\n", 1, "outside 320x240..2400x2400"},
        {"0 resize 800 2401\n", 1, "outside"},
        {"0 seek\n", 1, "one step 0..648000"},
        {"0 seek -1\n", 1, "one step"},
        {"0 seek 648001\n", 1, "one step"},
        {"0 seek 5 6\n", 1, "one step"},
        {"0 speed 3\n", 1, "one of 0.25, 0.5, 1, 2, 4, 8"},
        {"0 speed 16\n", 1, "one of"},
        {"0 speed 1x\n", 1, "one of"},
        {"0 speed\n", 1, "one of"},
        {"0 pause now\n", 1, "takes no arguments"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Script);
        std::optional<TReplayScriptError> error;
        const auto events = ParseReplayScript(c.Script, error);
        // Stops this test at the first script that is wrongly accepted, since the checks below
        // read through error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Line, c.Line);
        EXPECT_NE(error->Reason.find(c.Reason), std::string::npos) << error->Reason;
        // Good lines before the fault are thrown away too: "1 state" followed by "0 state" returns
        // nothing, so a caller can't run half a script.
        EXPECT_TRUE(events.empty());
    }
}

TEST(ReplayArguments, AcceptsTheHarnessOptionsAndRefusesOthers)
{
    TReplayOptions options;
    const TCommandLineResult result = ParseReplayArguments(
        {"--root", "r", "--seed", "7", "--frames", "12", "--script", "s", "--shots", "d", "--autopilot"},
        options);
    ASSERT_TRUE(result.Run) << result.Message;
    EXPECT_EQ(options.Root, "r");
    EXPECT_EQ(options.Seed, 7u);
    EXPECT_EQ(options.Frames, 12);
    EXPECT_EQ(options.ScriptPath, "s");
    EXPECT_EQ(options.ShotsDir, "d");
    // A switch without a value; the other options each take the argument after them.
    EXPECT_TRUE(options.Autopilot);

    // In turn: a missing value, a value that is no number, a negative seed, an unknown option and
    // a bare word. Only the first list spells out its type, because the loop deduces the element
    // type from it and converts the others.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--frames"},
                                                {"--frames", "ten"},
                                                {"--seed", "-1"},
                                                {"--fast"},
                                                {"script.txt"}})
    {
        // Fresh options for each case, so nothing parsed in one reaches the next.
        TReplayOptions o;
        const TCommandLineResult refused = ParseReplayArguments(bad, o);
        EXPECT_FALSE(refused.Run) << bad[0];
        EXPECT_EQ(refused.ExitCode, 2) << bad[0];
    }
}
