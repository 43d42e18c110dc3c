/*
 * Checks the helpers the end-to-end tests read the game's output with: JsonField takes one field
 * out of a state line, StateLines splits a run's output, and ReadLineWithin waits on a descriptor.
 * All input is made up here, from literals and a pipe, so no game is started.
 */
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

TEST(JsonField, ReadsTopLevelFieldsAsTheHarnessWroteThem)
{
    // Keys of nested objects ("frame" and "gun" under "sounds") are not the line's own.
    const std::string line =
        R"({"sounds":{"frame":9,"gun":2},"frame":30,"speed":-1.50,"screen":"scr\u00c9","players":["Ann","B\"o"],)"
        R"("music":null,"shield":true,"volumes":{"music":5,"effects":[1,{}]}})";
    // Values are the exact characters of the line: strings keep quotes and escapes, -1.50 keeps
    // its last zero, and an absent or only nested key gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"frame", "30"},
        {"speed", "-1.50"},
        {"screen", R"("scr\u00c9")"},
        {"players", R"(["Ann","B\"o"])"},
        {"music", "null"},
        {"shield", "true"},
        {"sounds", R"({"frame":9,"gun":2})"},
        {"volumes", R"({"music":5,"effects":[1,{}]})"},
        {"gun", ""},
        {"missing", ""},
    };
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(JsonField(line, name), text);
    }
}

TEST(JsonField, AMalformedStateLineFailsTheTest)
{
    // In order: no closing brace, a trailing comma, a raw control character in a string, two
    // objects on one line.
    const char* const lines[] = {
        R"({"frame":30,"screen":"scrRace")",
        R"({"frame":30,})",
        "{\"players\":[\"A\x01nn\"]}",
        R"({"frame":30}{"frame":31})",
    };
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        EXPECT_NONFATAL_FAILURE(JsonField(line, "frame"), "malformed state line");
        TReplayRun run;
        // A good line goes first, so checking only the first line would miss the damage; the macro
        // accepts exactly one failure.
        run.Out = std::string("{\"frame\":1}\n") + line + "\n";
        EXPECT_NONFATAL_FAILURE(run.StateLines(), "malformed state line");
    }
}

TEST(ReadLineWithin, GivesUpAfterItsLimitWhenNoLineComes)
{
    struct TCase
    {
        const char* Name;
        const char* Written;
        bool CloseWriter;
        bool Read;
        const char* Line;
    };
    const TCase cases[] = {
        {"a whole line", "listening on 8317\nmore", false, true, "listening on 8317"},
        {"nothing, writer open", "", false, false, ""},
        {"half a line, writer open", "listen", false, false, "listen"},
        {"half a line, writer closed", "listen", true, false, "listen"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string written = c.Written;
        ASSERT_EQ(write(fds[1], written.data(), written.size()), static_cast<ssize_t>(written.size()));
        if (c.CloseWriter)
            close(fds[1]);
        std::string line;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ReadLineWithin(fds[0], std::chrono::milliseconds(300), line), c.Read);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(line, c.Line);
        EXPECT_LT(took, std::chrono::seconds(5)) << "the limit holds";
        close(fds[0]);
        // An open writer keeps the pipe from reporting its end, so only the time limit can stop
        // the read in those cases.
        if (!c.CloseWriter)
            close(fds[1]);
    }
}
