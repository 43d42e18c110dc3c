// The menus as a player meets them, through the harness running the real game.
#include "engine/PngCodec.h"
#include "game/GoToLink.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Gives the raw JSON text of the field, quotes included, which is why the callers compare with
// "\"scrLogo\"" and not with the bare name.
std::string Screen(const std::string& line)
{
    return JsonField(line, "screen");
}

// The middle of a button whose top-left corner and size are given.
std::string Click(int frame, int x, int y, int width, int height)
{
    // Integer division drops the odd half pixel. Click(500, 40, 218, 210, 44) gives x = 40 + 105
    // and y = 218 + 22, so the line "500 click 145 240".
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

// Two runs share one root: the first has to save the profile before it ends, because the second
// types no name and can know "Ann" only from the saved file.
TEST(MenusEndToEnd, AFirstStartGoesFromTheLogoToTheNameAndOnToTheMainMenu)
{
    TFreshRoot root("menus");
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "480"}, kFirstStart);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    // The logo gives way between frames 449 and 451, so the text sent at 455 finds the name's edit
    // already open.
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

// The script has two spaces after "text": the first ends the command and the second belongs to the
// name, so " Annie " is typed. The first backspace takes the trailing blank, the second the "e",
// and Enter stores the remaining " Anni" as "Anni".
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
    // One event and the screen it leads to. The state is read at Frame + 10, so the lines in Event
    // must start at Frame and be over before that.
    struct TStep
    {
        int Frame;
        // Whole script lines, each with its own line end, since the state line is appended
        // straight after. One event may hold several lines, as the typed name and its Enter at 720
        // and 722 do.
        std::string Event;
        const char* Screen; // expected a few frames later
    };
    // The steps are one continuous walk: each starts on the screen the step before it left, so one
    // cannot be moved or removed without mending its neighbours. They stand 20 frames apart, and
    // the last state, at 830, falls inside the 840 frames run.
    const TStep steps[] = {
        {500, Click(500, 40, 218, 210, 44), "scrOptions"},
        {520, "520 press 27\n", "scrMainMenu"},
        {540, Click(540, 16, 284, 210, 44), "scrHelp"},
        {560, Click(560, 455, 361, 100, 34), "scrHelp"},
        {580, "580 press 27\n", "scrMainMenu"},
        {600, Click(600, 40, 349, 210, 44), "scrHighScores"},
        {620, Click(620, 371, 391, 170, 16), "scrClearHighScores"},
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
    // The step at 520 adds "520 press 27" and then "530 state".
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
    // Frame 730 is the state of the step that typed "Bob", before the delete dialog is opened at
    // 740. Adding a player also makes that player the current one.
    EXPECT_EQ(JsonField(states[730], "players"), "[\"Ann\",\"Bob\"]");
    EXPECT_EQ(JsonField(states[730], "current_player"), "\"Bob\"");
}

// Each case puts something unreadable where Config.cfg belongs, lets the game try to save over it,
// and then looks whether it is still the same kind of thing.
TEST(MenusEndToEnd, ASettingsFileThatCannotBeReadIsReportedAndNeverOverwritten)
{
    struct TCase
    {
        const char* What;
        // Plain function pointers are enough because the lambdas in the table capture nothing.
        void (*Make)(const fs::path&);
        bool (*Untouched)(const fs::path&);
    };
    // The two cases fail at different points: a folder is no file to read from, while
    // /proc/self/mem can be opened but gives an error when read from its start. The check uses
    // is_symlink, which looks at the link itself, so a save that put a regular file in its place
    // would be noticed.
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
        // Escape opens the exit dialog, Left goes from "No" to "Yes", and Enter confirms it.
        script += "500 press 27\n505 press 37\n510 press 13\n";
        const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "600"}, script);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        auto states = StatesByFrame(run);
        EXPECT_EQ(Screen(states[451]), "\"scrNewPlayer\"");
        // Looked for at 451, before any key is sent, so the message comes from loading the file
        // and not from a later save.
        EXPECT_NE(JsonField(states[451], "messages").find("Cannot read Config.cfg"), std::string::npos)
            << JsonField(states[451], "messages");
        // The game stays playable: the new name is held in memory even though the file is left
        // alone.
        EXPECT_EQ(JsonField(states[470], "players"), "[\"Ann\"]");
        EXPECT_TRUE(c.Untouched(config));
    }
}

TEST(MenusEndToEnd, ExitingFromTheMenuSavesAndEndsTheProgram)
{
    TFreshRoot root("menus");
    std::string script = kFirstStart;
    // The dialog starts on "No": "Yes" stands left of it.
    script += "500 press 27\n";
    script += "520 press 37\n";
    script += "530 press 13\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "600"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The frame on which the program ends is not known beforehand, so the lines are taken in
    // order. The script asks for its last state at 470, on the main menu, so a last line showing
    // the exit dialog was written at the end of the run.
    const auto lines = run.StateLines();
    ASSERT_FALSE(lines.empty());
    // The run ends with the form, well before the frames asked for.
    EXPECT_LT(std::stoi(JsonField(lines.back(), "frame")), 600);
    EXPECT_EQ(Screen(lines.back()), "\"scrExitGame\"");
}

TEST(MenusEndToEnd, WithoutAPageToVisitNeitherItsButtonNorTheBadgeShowsAndNoServerIsSaidSo)
{
    // The game ships with no page (no play.url) and this root names no score server. The keys
    // go down the main menu once round: every control it has comes by.
    const auto controls = [](const std::string& extraFile)
    {
        TFreshRoot root("menus");
        if (!extraFile.empty())
        {
            // The root links the build's own shortcut (none): this one is the root's alone.
            fs::remove(root.Dir + "/play.url");
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the game starts.
            std::ofstream(root.Dir + "/play.url") << extraFile;
        }
        std::string script = kFirstStart;
        // Down is pressed at 480, 484 and so on to 512, with the focus read two frames after each
        // press. The seven controls expected without a page need seven presses to come round,
        // which leaves two for the controls a page adds.
        for (int i = 0; i < 9; ++i)
            script += std::to_string(480 + 4 * i) + " press 40\n" + std::to_string(482 + 4 * i) + " state\n";
        script += Click(530, 40, 349, 210, 44) + Click(550, 371, 374, 170, 16) + "560 state\n";
        const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "570"}, script);
        // ASSERT_EQ cannot stand here: it returns without a value, and this lambda returns a pair.
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::set<std::string> seen;
        auto states = StatesByFrame(run);
        for (int i = 0; i < 9; ++i)
            seen.insert(JsonField(states[482 + 4 * i], "focus"));
        return std::pair{seen, states[560]};
    };
    const auto [without, table] = controls("");
    // Comparing the whole set catches an extra control as well as a missing one, which is how the
    // website button and the badge are shown to be absent.
    EXPECT_EQ(without, (std::set<std::string>{"\"Start game\"", "\"Today's road\"", "\"Options\"", "\"Help\"",
                                              "\"High scores\"", "\"Exit\"", "\"Change player\""}));
    EXPECT_EQ(Screen(table), "\"scrHighScores\"");
    // The whole list is compared, so the text must be there exactly once and with no other
    // message.
    EXPECT_EQ(JsonField(table, "messages"), "[\"" + std::string(kNoScoreServerText) + "\"]");
    // A page named, both lead to it.
    const auto [with, unused] = controls("[InternetShortcut]\nURL=https://example.org/dravelo\n");
    EXPECT_TRUE(with.contains("\"Visit website\"") && with.contains("\"Logo\""));
}

TEST(MenusEndToEnd, HelpGreysPrevOnTheFirstPageAndNextOnTheLast)
{
    // A click that reaches "Prev" or "Next" plays "check"; a greyed button takes none.
    auto checks = [](const std::string& state)
    {
        // The sounds field maps names to counts, and a sound not yet played has no entry, hence
        // the 0. The searched text is 8 characters long, so at + 8 is where the number starts;
        // stoi stops at the comma or brace after it.
        const std::string sounds = JsonField(state, "sounds");
        const size_t at = sounds.find("\"check\":");
        return at == std::string::npos ? 0 : std::stoi(sounds.substr(at + 8));
    };
    TFreshRoot root("menus");
    std::string script = kFirstStart;
    script += Click(480, 16, 284, 210, 44) + "490 state\n";
    script += Click(500, 238, 361, 100, 34) + "510 state\n";
    for (int frame : {520, 530, 540})
        script += Click(frame, 455, 361, 100, 34);
    script += "550 state\n" + Click(560, 455, 361, 100, 34) + "570 state\n";
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "580"}, script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto states = StatesByFrame(run);
    ASSERT_EQ(Screen(states[490]), "\"scrHelp\"");
    // The counts are compared with this one because sounds played on the way to the help screen
    // may already be in it.
    const int onEntry = checks(states[490]);
    EXPECT_EQ(checks(states[510]), onEntry) << "Prev on the first page";
    // Each of the three clicks counts, so the third one reaches the last page and the fourth
    // click, at 560, meets a greyed button.
    EXPECT_EQ(checks(states[550]), onEntry + 3) << "Next to the last page";
    EXPECT_EQ(checks(states[570]), onEntry + 3) << "Next on the last page";
    EXPECT_EQ(Screen(states[570]), "\"scrHelp\"");
}

TEST(MenusEndToEnd, WhenNoInstalledFontMatchesTheTextsAreWrittenWithTheFontsTheSetupInstalls)
{
    // A font configuration without a single font: the system's matching finds none.
    TFreshRoot root("menus");
    const fs::path config = fs::path(root.Dir) / "fonts.conf";
    // The cache folder lies inside the root, so the run neither uses nor changes the font cache of
    // the user's account.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << root.Dir
                          << "/fontcache</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--frames", "480", "--shots", root.Dir},
                                            std::string(kFirstStart) + "475 shot menu\n");
    // Unset before the first assertion, since a failed ASSERT leaves the test at once and would
    // pass the empty font configuration on to later tests.
    unsetenv("FONTCONFIG_FILE");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Shows that the system's matching really failed; otherwise the greeting could have been drawn
    // with an installed font and the test would prove nothing.
    EXPECT_NE(run.Err.find("No installed font matches \"Verdana\""), std::string::npos) << run.Err;
    std::ifstream in(fs::path(root.Dir) / "menu.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TRgbaImage shot;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), shot));
    // "Hello, Ann!" in black on the light panel of the main menu's corner.
    int dark = 0;
    for (int y = 512; y < 536; ++y)
        for (int x = 600; x < 750; ++x)
        {
            const uint32_t p = shot.At(x, y);
            // Adds the three colour channels: a pixel of 40, 40, 40 gives 120 and counts as dark,
            // one of 60, 60, 60 gives 180 and does not. The area holds 150 x 24 = 3600 pixels.
            dark += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 150 ? 1 : 0;
        }
    EXPECT_GT(dark, 100) << "the greeting is missing";
}

TEST(MenusEndToEnd, WithoutAnyFontTheGameSaysSoOnceAndEnds)
{
    // No font at all: the system's matching finds none and the setup's font files are hidden, in a
    // mount namespace of the harness's own (where the system lets a user make one).
    if (std::system("unshare -rm true 2>/dev/null") != 0)
        GTEST_SKIP() << "no user namespaces here to hide the system's fonts in";
    TFreshRoot root("no-fonts");
    const fs::path empty = fs::path(root.Dir) / "empty";
    fs::create_directory(empty);
    const fs::path config = fs::path(root.Dir) / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << root.Dir
                          << "/fontcache</cachedir></fontconfig>\n";
    const fs::path out = fs::path(root.Dir) / "out.jsonl";
    // The inner shell gets the empty folder as $0 and the game with its options as "$@". It mounts
    // the folder over the system's fonts inside the new namespace only, then exec puts the game in
    // the shell's place, so the exit status is the game's own. If the mount fails, the game is not
    // started and the output stays empty.
    const std::string command =
        "FONTCONFIG_FILE='" + config.string() + "' unshare -rm sh -c 'mount --bind \"$0\" " +
        "/usr/share/fonts && exec \"$@\"' '" + empty.string() + "' '" + DRAVELO_GAME_ROOT +
        "/dravelo-replay' --root '" + root.Dir + "' --frames 480 > '" + out.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code; WEXITSTATUS has a meaning only after
    // WIFEXITED has held.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    ASSERT_FALSE(last.empty()) << "the game ended without its last state";
    EXPECT_LT(std::stoi(JsonField(last, "frame")), 10) << "the game ran on without a font";
    const std::string messages = JsonField(last, "messages");
    // rfind with position 0 can match only at the very start, so this tests that the list begins
    // with the font message.
    EXPECT_EQ(messages.rfind("[\"No font can be found for \\\"", 0), 0u) << messages;
    EXPECT_NE(messages.find("/usr/share/fonts/truetype/dejavu/DejaVuSans"), std::string::npos) << messages;
    // The first message's opening quote is at index 1, so a search from 10 passes over it and
    // finds only a second message that begins the same way.
    EXPECT_EQ(messages.find("\"No font", 10), std::string::npos) << "told more than once: " << messages;
    EXPECT_TRUE(messages.ends_with("\",\"This application will now exit.\"]")) << messages;
}
