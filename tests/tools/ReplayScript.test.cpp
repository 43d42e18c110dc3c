/*
 * Checks the two inputs of the replay harness without running a game: the event script, parsed
 * from a string, and the command-line arguments. Both parsers report failure through an out
 * parameter, the script's with a line number and a reason, the arguments' with a string beside a
 * false result.
 */
#include "tools/replay/ReplayScript.h"
#include "tools/replay/Replay.h"

#include <gtest/gtest.h>

using TVerb = TReplayEvent::TVerb;

TEST(ReplayScript, ParsesEveryVerb)
{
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
                               "8 focus gained\n";
    std::optional<TReplayScriptError> error;
    const auto events = ParseReplayScript(script, error);
    // Stops here on failure, because the checks below index into events. The reason is read only
    // when error is set.
    ASSERT_FALSE(error) << error->Reason;
    // Twelve script lines give ten events, as the comment line and the blank line yield none.
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].Verb, TVerb::Down);
    EXPECT_EQ(events[0].Key, 38);
    // Skipped lines still count: the first event stands on the script's third line.
    EXPECT_EQ(events[0].Line, 3);
    EXPECT_EQ(events[1].Verb, TVerb::Up);
    EXPECT_EQ(events[2].Verb, TVerb::Press);
    EXPECT_EQ(events[2].Frame, 3);
    EXPECT_EQ(events[3].Verb, TVerb::Text);
    // Text takes the rest of the line, so the space between the words survives.
    EXPECT_EQ(events[3].Text, "Ada Lovelace");
    EXPECT_EQ(events[4].Verb, TVerb::Mouse);
    EXPECT_EQ(events[4].Y, -3);
    EXPECT_EQ(events[5].Verb, TVerb::Click);
    EXPECT_EQ(events[5].X, 10);
    EXPECT_EQ(events[6].Verb, TVerb::Shot);
    EXPECT_EQ(events[6].Text, "menu_1");
    EXPECT_EQ(events[7].Verb, TVerb::State);
    EXPECT_EQ(events[8].Verb, TVerb::Focus);
    // Focus keeps its argument in Key: 0 for lost, 1 for gained.
    EXPECT_EQ(events[8].Key, 0);
    EXPECT_EQ(events[9].Key, 1);
}

TEST(ReplayScript, RejectsBadLinesWithTheirLineNumber)
{
    const struct
    {
        const char* Script;
        int Line;
        // Only a fragment of the message, matched with find, so the wording around it may change.
        // The huge frame numbers expect a reason of their own, not the "frame number" one that "x"
        // and "-1" get.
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
        {"0 state\n\n# fine\n2 up 500\n", 4, "outside 0..255"},
        {"9223372036854775807 press 65\n", 1, "beyond the last frame"},
        {"1 state\n10000000000 click 1 1\n", 2, "beyond the last frame"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Script);
        std::optional<TReplayScriptError> error;
        const auto events = ParseReplayScript(c.Script, error);
        // Must hold before error is dereferenced below; a failure here ends the test and skips the
        // remaining cases.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Line, c.Line);
        EXPECT_NE(error->Reason.find(c.Reason), std::string::npos) << error->Reason;
        // A bad line also discards the good ones before it: "1 state" followed by "0 state"
        // returns no events at all.
        EXPECT_TRUE(events.empty());
    }
}

TEST(ReplayArguments, AcceptsTheHarnessOptionsAndRefusesOthers)
{
    TReplayOptions options;
    std::string error;
    ASSERT_TRUE(ParseReplayArguments(
        {"--root", "r", "--seed", "7", "--frames", "12", "--script", "s", "--shots", "d", "--autopilot"},
        options, error));
    EXPECT_EQ(options.Root, "r");
    EXPECT_EQ(options.Seed, 7u);
    EXPECT_EQ(options.Frames, 12);
    EXPECT_EQ(options.ScriptPath, "s");
    EXPECT_EQ(options.ShotsDir, "d");
    EXPECT_TRUE(options.Autopilot);

    // The cases are a missing value, a word for a number, a negative seed and an unknown option.
    // The first element spells out its type because the loop's list type cannot be deduced from
    // bare braces.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--frames"}, {"--frames", "ten"}, {"--seed", "-1"}, {"--fast"}})
    {
        TReplayOptions o;
        EXPECT_FALSE(ParseReplayArguments(bad, o, error)) << bad[0];
    }
}
