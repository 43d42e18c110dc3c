// The menus as a player meets them, through the harness running the real game.
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace
{
std::string Screen(const std::string& line)
{
    return JsonField(line, "screen");
}

// The middle of a button whose top-left corner and size are given.
std::string Click(int frame, int x, int y, int width, int height)
{
    return std::to_string(frame) + " click " + std::to_string(x + width / 2) + " " +
           std::to_string(y + height / 2) + "\n";
}

// Logo, then the name "Ann" typed on the first start.
const char* const kFirstStart = "449 state\n"
                                "451 state\n"
                                "455 text Ann\n"
                                "460 press 13\n"
                                "470 state\n";
} // namespace

TEST(MenusEndToEnd, AFirstStartGoesFromTheLogoToTheNameAndOnToTheMainMenu)
{
    TFreshRoot root("menus");
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "480"}, kFirstStart);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(Screen(states[449]), "\"scrLogo\"");
    EXPECT_EQ(Screen(states[451]), "\"scrNewPlayer\"");
    EXPECT_EQ(JsonField(states[451], "players"), "[]");
    EXPECT_EQ(Screen(states[470]), "\"scrMainMenu\"");
    EXPECT_EQ(JsonField(states[470], "players"), "[\"Ann\"]");
    EXPECT_EQ(JsonField(states[470], "current_player"), "\"Ann\"");
    EXPECT_EQ(JsonField(states[470], "missing_images"), "[]");
    EXPECT_TRUE(fs::exists(fs::path(root.Dir) / "Config.cfg"));

    // The second start remembers the player and skips the name.
    const TReplayRun second = RunReplayProcess({"--root", root.Dir, "--frames", "460"}, "452 state\n");
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    states = StatesByFrame(second);
    EXPECT_EQ(Screen(states[452]), "\"scrMainMenu\"");
    EXPECT_EQ(JsonField(states[452], "current_player"), "\"Ann\"");
    EXPECT_EQ(JsonField(states[452], "players"), "[\"Ann\"]");
}

TEST(MenusEndToEnd, TheNameIsTypedOneBackspaceAtATimeAndKeptWithoutItsBlanks)
{
    TFreshRoot root("menus");
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "480"}, "455 text  Annie \n"
                                                                                     "456 press 8\n"
                                                                                     "458 press 8\n"
                                                                                     "460 press 13\n"
                                                                                     "470 state\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    EXPECT_EQ(Screen(states[470]), "\"scrMainMenu\"");
    EXPECT_EQ(JsonField(states[470], "players"), "[\"Anni\"]");
    EXPECT_EQ(JsonField(states[470], "current_player"), "\"Anni\"");
}

TEST(MenusEndToEnd, EveryMenuScreenIsReachedWithAllItsPictures)
{
    TFreshRoot root("menus");
    std::string script = kFirstStart;
    struct TStep
    {
        int Frame;
        std::string Event;
        const char* Screen; // expected a few frames later
    };
    const TStep steps[] = {
        {500, Click(500, 54, 199, 210, 44), "scrOptions"},
        {520, "520 press 27\n", "scrMainMenu"},
        {540, Click(540, 16, 253, 210, 44), "scrHelp"},
        {560, Click(560, 455, 361, 100, 34), "scrHelp"},
        {580, "580 press 27\n", "scrMainMenu"},
        {600, Click(600, 16, 311, 210, 44), "scrHighScores"},
        {620, Click(620, 371, 379, 170, 16), "scrClearHighScores"},
        {640, "640 press 27\n", "scrHighScores"},
        {660, "660 press 27\n", "scrMainMenu"},
        {680, Click(680, 605, 540, 140, 26), "scrChangePlayer"},
        {700, Click(700, 297, 361, 92, 34), "scrAddPlayer"},
        {720, "720 text Bob\n722 press 13\n", "scrChangePlayer"},
        {740, Click(740, 404, 361, 100, 34), "scrDeletePlayer"},
        {760, "760 press 27\n", "scrChangePlayer"},
        {780, "780 press 27\n", "scrMainMenu"},
        {800, "800 press 27\n", "scrExitGame"},
        {820, Click(820, 404, 339, 144, 40), "scrMainMenu"},
    };
    for (const TStep& step : steps)
        script += step.Event + std::to_string(step.Frame + 10) + " state\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "840"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    for (const TStep& step : steps)
    {
        SCOPED_TRACE(step.Event);
        const std::string& state = states[step.Frame + 10];
        EXPECT_EQ(Screen(state), std::string("\"") + step.Screen + "\"");
        EXPECT_EQ(JsonField(state, "missing_images"), "[]");
    }
    EXPECT_EQ(JsonField(states[730], "players"), "[\"Ann\",\"Bob\"]");
    EXPECT_EQ(JsonField(states[730], "current_player"), "\"Bob\"");
}

TEST(MenusEndToEnd, ASettingsFileThatCannotBeReadIsReportedAndNeverOverwritten)
{
    struct TCase
    {
        const char* What;
        void (*Make)(const fs::path&);
        bool (*Untouched)(const fs::path&);
    };
    const TCase cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
        {"a read error", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); },
         [](const fs::path& p) { return fs::is_symlink(p); }},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        TFreshRoot root("menus");
        const fs::path config = fs::path(root.Dir) / "Config.cfg";
        c.Make(config);
        // The name typed and entered would be saved at once, and the exit dialog saves again.
        std::string script = kFirstStart;
        script += "500 press 27\n510 press 13\n";
        const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "600"}, script);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        auto states = StatesByFrame(run);
        EXPECT_EQ(Screen(states[451]), "\"scrNewPlayer\"");
        EXPECT_NE(JsonField(states[451], "messages").find("Cannot read Config.cfg"), std::string::npos)
            << JsonField(states[451], "messages");
        EXPECT_EQ(JsonField(states[470], "players"), "[\"Ann\"]");
        EXPECT_TRUE(c.Untouched(config));
    }
}

TEST(MenusEndToEnd, ExitingFromTheMenuSavesAndEndsTheProgram)
{
    TFreshRoot root("menus");
    std::string script = kFirstStart;
    script += "500 press 27\n";
    script += "520 press 13\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "600"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    ASSERT_FALSE(lines.empty());
    // The run ends with the form, well before the frames asked for.
    EXPECT_LT(std::stoi(JsonField(lines.back(), "frame")), 600);
    EXPECT_EQ(Screen(lines.back()), "\"scrExitGame\"");
}
