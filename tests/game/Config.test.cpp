/*
 * Checks that the settings file, a list of coded text lines, loads back as it was saved and that
 * damage costs as little as possible. GoodLines saves known values and returns the lines; a test
 * alters them, and LoadLines loads them into the fixture's variables, which a test clears where an
 * earlier load could show through. Lines are picked by zero-based position: 0 to 4 options, 5 to
 * 24 ten scores (name, score), 25 and 26 profile count and current profile, from 27 a name and tag
 * per profile. With three profiles, 33 is empty, 34 to 41 hold keys and named settings start at
 * 42.
 */
#include "game/Config.h"

#include "game/BitTextCoder.h"
#include "platform/VirtualKeys.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace
{
void WriteFile(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before a test loads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Counts on a CRLF after every line, the last included: end + 2 then lands on text.size(), which
// ends the loop without adding an empty line. Empty lines in between are kept, so positions match
// the file's.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The reverse of SplitLines: the last line gets its CRLF too, so an unchanged list gives back the
// saved bytes.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

struct TConfigFixture : ::testing::Test
{
    TGameOptions Options;
    THighScoreTable Scores;
    TPlayerProfiles Profiles;
    // Refers to the three variables above, so a load through Values shows up in them, and a save
    // can change them. Assigning Options = {} clears the value in place and keeps the link.
    TConfigValues Values{Options, Scores, Profiles};
    // Declared before Path, which is built from it: members are initialised in the order they are
    // declared.
    fs::path Dir = MakeTempDir("config");
    std::string Path = (Dir / kConfigFileName).string();

    // Gives the table its default rows, which tests expect wherever a file supplies no usable
    // score: "Anonymous" with 1000 at the top, 100 at the bottom.
    void SetUp() override { ResetHighScores(Scores); }
    void TearDown() override { fs::remove_all(Dir); }

    // A file as the game writes it, with three profiles and some changed scores.
    std::vector<std::string> GoodLines()
    {
        // Everything saved here is local, so the fixture's Options, Scores and Profiles stay as
        // the test left them; only the file at Path is overwritten. The values differ from the
        // defaults where a test must tell a value read from one kept.
        TGameOptions options;
        options.MusicOn = false;
        options.SoundVolumeLevel = 3;
        options.WindowWidth = 1000;
        options.WindowHeight = 700;
        options.MusicVolume = 70;
        options.EffectsVolume = 30;
        options.AddText = "hi there";
        options.CurrentPlayerName = "Bob";
        THighScoreTable scores;
        ResetHighScores(scores);
        scores[0].Name = "Bob";
        scores[0].ScoreText = "5400";
        // The one key that is not a default, so a test can see whether the key lines were taken or
        // put back.
        BindKey(options.KeyBindings, raFire, 'F');
        TPlayerProfiles profiles;
        profiles.Players[0].Name = "Ann";
        profiles.Players[1].Name = "Bob";
        // Sets the name and the tag and puts the rest of the profile back to its defaults, so it
        // has to come before the level given to this profile below.
        profiles.Players[2] = {"Cy", 1};
        profiles.Players[0].HighestLevel = 7;
        profiles.Players[0].Hints = false;
        profiles.Players[0].HintsSeen = 5;
        profiles.Players[2].HighestLevel = 3;
        profiles.PlayerCount = 3;
        // Points at Bob, the middle profile, so that leaving out Ann or Bob moves or replaces the
        // current one.
        profiles.CurrentPlayer = 1;
        std::string error;
        EXPECT_TRUE(SaveConfig(Path, {options, scores, profiles}, error)) << error;
        return SplitLines(ReadWholeFile(Path));
    }

    // Clears nothing before the load: a value the file does not supply can still be the one from
    // before the call.
    TConfigReadResult LoadLines(const std::vector<std::string>& lines)
    {
        WriteFile(Path, JoinLines(lines));
        return LoadConfig(Path, Values);
    }
};

std::string Code(const std::string& value)
{
    return BitTextCoder::Encode(value);
}

// A later setting's line, as SaveConfig writes it.
std::string Setting(std::string value)
{
    // Fills up to a multiple of five: "music=150" has 9 characters and gets one '%', "window=axb"
    // has 10 and gets none.
    while (value.size() % 5 != 0)
        value += '%';
    return Code(value);
}

// A damaged key line costs the keys chosen, and nothing else.
void DefaultKeysAndTheRestKept(TConfigFixture& f)
{
    // GoodLines binds fire to F. When the line before fire's is the garbled one, fire's own line
    // is still good, and this shows that it is dropped with the others.
    EXPECT_EQ(f.Options.KeyBindings, DefaultKeyBindings());
    EXPECT_FALSE(f.Options.MusicOn);
    EXPECT_EQ(f.Profiles.PlayerCount, 3);
    EXPECT_EQ(f.Profiles.Players[2].Name, "Cy");
    EXPECT_EQ(f.Scores[0].ScoreText, "5400");
}
} // namespace

TEST_F(TConfigFixture, SaveThenLoadGivesBackEveryOptionProfileAndScore)
{
    TGameOptions saved;
    saved.FullScreenOption = true;
    saved.MusicOn = false;
    saved.SoundVolumeLevel = 4;
    // Spaces at both ends have to survive: only the '%' filling may be taken off when the line is
    // read.
    saved.AddText = " free text ";
    saved.CurrentPlayerName = "Mary Jane";
    BindKey(saved.KeyBindings, raAccelerate, 'W');
    BindKey(saved.KeyBindings, raBrake, VK_UP);
    BindKey(saved.KeyBindings, raPause, VK_F1);
    THighScoreTable scores;
    ResetHighScores(scores);
    for (int i = 0; i < kHighScoreCount; ++i)
    {
        // Lengths run from 6 ("Name 0") to 15 ("Name 9" and nine x), so every remainder of a
        // division by five occurs and each amount of filling is tried.
        scores[static_cast<size_t>(i)].Name =
            "Name " + std::to_string(i) + std::string(static_cast<size_t>(i), 'x');
        scores[static_cast<size_t>(i)].ScoreText = std::to_string(99999 - 1000 * i);
    }
    TPlayerProfiles profiles;
    // Fills every slot, with names of 3 to 12 characters and tags 0, 7, 14 and so on, so that a
    // mix-up of two profiles shows.
    for (int i = 0; i < kMaxPlayers; ++i)
        profiles.Players[static_cast<size_t>(i)] = {"P y" + std::string(static_cast<size_t>(i), '#'), i * 7};
    profiles.PlayerCount = kMaxPlayers;
    profiles.CurrentPlayer = 6;
    std::string error;
    ASSERT_TRUE(SaveConfig(Path, {saved, scores, profiles}, error)) << error;
    // The profiles, an empty line, a line for the keys of each action, three settings of each
    // profile, then the two volumes (no window size remembered).
    EXPECT_EQ(SplitLines(ReadWholeFile(Path)).size(),
              27u + 2 * kMaxPlayers + 1 + kRaceActionCount + 3 * kMaxPlayers + 2);

    const TConfigReadResult result = LoadConfig(Path, Values);
    EXPECT_TRUE(result.Found);
    EXPECT_FALSE(result.Damaged) << result.Problem;
    EXPECT_TRUE(result.FullScreenRequested);
    EXPECT_TRUE(Options.FullScreenOption);
    // Only FullScreenOption was set before the save; the load derives the active state from the
    // same line.
    EXPECT_TRUE(Options.FullScreenActive);
    EXPECT_FALSE(Options.MusicOn);
    EXPECT_EQ(Options.SoundVolumeLevel, 4);
    EXPECT_EQ(Options.AddText, " free text ");
    // Profile 6 is called "P y######", yet the other name stays: a current name that differs from
    // the current profile's is no damage.
    EXPECT_EQ(Options.CurrentPlayerName, "Mary Jane");
    EXPECT_EQ(Options.KeyBindings, saved.KeyBindings);
    for (size_t i = 0; i < scores.size(); ++i)
    {
        // A score takes two lines in the file, its name and its points. The rank is not among them
        // and has to be right all the same.
        EXPECT_EQ(Scores[i].Rank, std::to_string(i + 1));
        EXPECT_EQ(Scores[i].Name, scores[i].Name);
        EXPECT_EQ(Scores[i].ScoreText, scores[i].ScoreText);
    }
    EXPECT_EQ(Profiles.PlayerCount, kMaxPlayers);
    EXPECT_EQ(Profiles.CurrentPlayer, 6);
    for (size_t i = 0; i < profiles.Players.size(); ++i)
    {
        EXPECT_EQ(Profiles.Players[i].Name, profiles.Players[i].Name);
        EXPECT_EQ(Profiles.Players[i].Tag, profiles.Players[i].Tag);
    }
    // A finished save leaves no temporary file, and an undamaged load makes no copy of the file.
    EXPECT_FALSE(fs::exists(Path + ".tmp"));
    EXPECT_FALSE(fs::exists(Path + ".bad"));
}

TEST_F(TConfigFixture, DefaultsSurviveASaveAndLoadAndTheFileIsCoded)
{
    TGameOptions defaults;
    THighScoreTable scores;
    ResetHighScores(scores);
    TPlayerProfiles none;
    std::string error;
    ASSERT_TRUE(SaveConfig(Path, {defaults, scores, none}, error));
    const std::string text = ReadWholeFile(Path);
    // Finding nothing outside the alphabet and the line ends means that no value was written as
    // plain text.
    EXPECT_EQ(text.find_first_not_of(std::string(BitTextCoder::kAlphabet) + "\r\n"), std::string::npos);
    const auto lines = SplitLines(text);
    // With eight actions this is 27 + 1 + 8 + 2 = 38: no profiles, no profile settings and no
    // window line.
    ASSERT_EQ(lines.size(), 27u + 1 + kRaceActionCount + 2);
    // The free text and the current player's name are empty by default. They still take up their
    // lines, or all that follows would move up.
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");

    // Set against the file, which says the music is on, to show that the load does not switch it
    // back.
    Options.MusicOn = false;
    const TConfigReadResult result = LoadConfig(Path, Values);
    EXPECT_FALSE(result.Damaged) << result.Problem;
    EXPECT_FALSE(Options.FullScreenOption);
    EXPECT_TRUE(Options.MusicOn == false); // only a "false" line clears it; "true" never sets it
    EXPECT_EQ(Scores[9].ScoreText, "100");
    EXPECT_EQ(Profiles.PlayerCount, 0);
    EXPECT_EQ(Options.KeyBindings, DefaultKeyBindings());

    // A file from before the keys were kept ends after the profiles: its keys are the defaults.
    BindKey(Options.KeyBindings, raHorn, 'Q');
    // GoodLines binds keys in options of its own, so the Q above stays in Options until the load
    // has to replace it.
    auto older = GoodLines();
    older.resize(27 + 2 * 3);
    const TConfigReadResult old = LoadLines(older);
    EXPECT_FALSE(old.Damaged) << old.Problem;
    EXPECT_EQ(Profiles.PlayerCount, 3);
    EXPECT_EQ(Options.KeyBindings, DefaultKeyBindings());
}

// '%' is the filling that makes a value's length a multiple of five, so at the end of a text it
// cannot be told from filling. The save strips it from the variables as well, so that the running
// game and the file agree.
TEST_F(TConfigFixture, ANameEndingInPercentLosesItAndSavingStripsTheVariablesToo)
{
    Options.CurrentPlayerName = "50%";
    Options.AddText = "100%%";
    Profiles.Players[0].Name = "Top %";
    Profiles.PlayerCount = 1;
    Scores[0].Name = "Hi%";
    std::string error;
    ASSERT_TRUE(SaveConfig(Path, Values, error));
    EXPECT_EQ(Options.CurrentPlayerName, "50");
    EXPECT_EQ(Options.AddText, "100");

    TGameOptions options;
    THighScoreTable scores;
    ResetHighScores(scores);
    TPlayerProfiles profiles;
    // Loaded into separate variables, so these checks see what the file holds and not what the
    // save left in the fixture.
    LoadConfig(Path, {options, scores, profiles});
    EXPECT_EQ(options.CurrentPlayerName, "50");
    EXPECT_EQ(options.AddText, "100");
    // The space before the '%' stays: stripping ends at the first character that is not '%'.
    EXPECT_EQ(profiles.Players[0].Name, "Top ");
    EXPECT_EQ(scores[0].Name, "Hi");
}

TEST_F(TConfigFixture, AMissingFileChangesNothing)
{
    const TConfigReadResult result = LoadConfig(Path, Values);
    EXPECT_FALSE(result.Found);
    EXPECT_TRUE(Options.MusicOn);
    EXPECT_FALSE(Options.FullScreenOption);
    EXPECT_EQ(Scores[0].ScoreText, "1000");
}

// GoodLines saves "false" on this line, so only the replacement can switch full screen on. The
// comparison is exact: "False" with a capital, an empty line and text that is no code all count as
// on.
TEST_F(TConfigFixture, AnythingButFalseOnTheFirstLineSwitchesFullScreenOn)
{
    for (const std::string& first : {std::string(""), Code("true"), Code("False"), std::string("garbage!")})
    {
        SCOPED_TRACE(first);
        auto lines = GoodLines();
        lines[0] = first;
        // Clears the full screen flags that the round before has set.
        Options = {};
        EXPECT_TRUE(LoadLines(lines).FullScreenRequested);
        EXPECT_TRUE(Options.FullScreenOption);
        EXPECT_TRUE(Options.FullScreenActive);
    }
}

TEST_F(TConfigFixture, DamagedFiles)
{
    struct TCase
    {
        const char* What;
        size_t Line; // zero-based line to replace
        std::string Replacement;
        bool Truncate; // drop every line after the replaced one
        // Gets the fixture as an argument, so the table can hold plain functions such as
        // DefaultKeysAndTheRestKept beside lambdas that capture nothing.
        std::function<void(TConfigFixture&)> Check;
    };
    const TCase cases[] = {
        {"a volume that is not a number keeps its default and the rest is read", 2, Code("abc%%%%%%%"), false,
         [](TConfigFixture& f)
         {
             EXPECT_FALSE(f.Options.MusicOn);
             // The file GoodLines wrote said 3; 0 is the default.
             EXPECT_EQ(f.Options.SoundVolumeLevel, 0);
             EXPECT_EQ(f.Options.CurrentPlayerName, "Bob");
             EXPECT_EQ(f.Scores[0].ScoreText, "5400");
             EXPECT_EQ(f.Profiles.PlayerCount, 3);
             EXPECT_EQ(f.Profiles.Players[2].Name, "Cy");
         }},
        {"a score that is not a number keeps its default and the read goes on", 6, Code("12x45"), false,
         [](TConfigFixture& f)
         {
             // Name and points are judged apart: the name from the file stays beside the default
             // points of its row.
             EXPECT_EQ(f.Scores[0].Name, "Bob");
             EXPECT_EQ(f.Scores[0].ScoreText, "1000");
             EXPECT_EQ(f.Profiles.PlayerCount, 3);
             EXPECT_EQ(f.Profiles.Players[2].Name, "Cy");
         }},
        // Ten slots are read; the lines after the three profiles give no names the game takes
        // but the odd short setting line.
        {"a profile count above ten is clamped", 25, Code("15%%%%%%%%"), false,
         [](TConfigFixture& f)
         {
             // A range and not exactly 3: slots four to ten are read from positions 33 to 46,
             // which hold the empty line, the keys and the first profile settings, and one of
             // these may pass for a name.
             EXPECT_GE(f.Profiles.PlayerCount, 3);
             EXPECT_LE(f.Profiles.PlayerCount, 10);
             for (int32_t i = 0; i < f.Profiles.PlayerCount; ++i)
                 EXPECT_TRUE(IsPlayerName(f.Profiles.Players[static_cast<size_t>(i)].Name)) << i;
             EXPECT_EQ(f.Profiles.Players[0].Name, "Ann");
             EXPECT_EQ(f.Profiles.Players[2].Tag, 1);
         }},
        {"a negative profile count is clamped", 25, Code("-4%%%%%%%%"), false,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Profiles.PlayerCount, 0);
             // The file still names profile 1 as current; with no profiles left the index has to
             // fall back to 0.
             EXPECT_EQ(f.Profiles.CurrentPlayer, 0);
         }},
        {"a current player past the profiles is clamped", 26, Code("7%%%%%%%%%"), false,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Profiles.PlayerCount, 3);
             // Three profiles have the indexes 0 to 2, so 7 becomes 2.
             EXPECT_EQ(f.Profiles.CurrentPlayer, 2);
         }},
        {"a negative current player is clamped", 26, Code("-1%%%%%%%%"), false,
         [](TConfigFixture& f) { EXPECT_EQ(f.Profiles.CurrentPlayer, 0); }},
        {"a tag that is not a number keeps its default and the next profile is read", 30, Code("one%%%%%%%"),
         false,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Profiles.Players[0].Name, "Ann");
             EXPECT_EQ(f.Profiles.Players[1].Name, "Bob");
             EXPECT_EQ(f.Profiles.Players[1].Tag, 0);
             // The bad tag still uses up its line. Otherwise Cy's name would be read as a tag and
             // every later line would be off by one.
             EXPECT_EQ(f.Profiles.Players[2].Name, "Cy");
             EXPECT_EQ(f.Profiles.Players[2].Tag, 1);
             EXPECT_EQ(f.Profiles.CurrentPlayer, 1);
         }},
        {"a profile count that is not a number leaves the profiles the file names", 25, Code("x%%%%%%%%%"),
         false,
         [](TConfigFixture& f)
         {
             // The count is lost, so the number of profiles comes from the names found after it.
             EXPECT_EQ(f.Profiles.PlayerCount, 3);
             EXPECT_EQ(f.Profiles.Players[2].Name, "Cy");
             EXPECT_EQ(f.Profiles.CurrentPlayer, 1);
         }},
        // Names the name entry could not have made: the score server would refuse every score.
        {"a profile name with a control character leaves its profile out", 29,
         Code("Bo\x01"
              "b%%%%%%"),
         false,
         [](TConfigFixture& f)
         {
             // Cy moves up from slot 2 to slot 1 with his tag, which leaves no gap among the
             // profiles in use.
             EXPECT_EQ(f.Profiles.PlayerCount, 2);
             EXPECT_EQ(f.Profiles.Players[0].Name, "Ann");
             EXPECT_EQ(f.Profiles.Players[1].Name, "Cy");
             EXPECT_EQ(f.Profiles.Players[1].Tag, 1);
             EXPECT_EQ(f.Profiles.Players[2].Name, "");
             // The current profile was the one left out: the first takes over, under its name.
             EXPECT_EQ(f.Profiles.CurrentPlayer, 0);
             EXPECT_EQ(f.Options.CurrentPlayerName, "Ann");
         }},
        {"a profile name of 25 bytes leaves its profile out", 27, Code(std::string(25, 'A') + "%%%%%"), false,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Profiles.PlayerCount, 2);
             EXPECT_EQ(f.Profiles.Players[0].Name, "Bob");
             // Ann is left out, so Bob moves from slot 1 to slot 0, and the index has to follow
             // him. He stays the current player.
             EXPECT_EQ(f.Profiles.CurrentPlayer, 0);
             EXPECT_EQ(f.Options.CurrentPlayerName, "Bob");
         }},
        {"a current player's name with a NUL gives way to the current profile's", 4,
         Code(std::string("B\0b", 3) + "%%"), false,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Profiles.PlayerCount, 3);
             EXPECT_EQ(f.Profiles.CurrentPlayer, 1);
             // The file's own text here is B, NUL, b, built with an explicit length of 3 because a
             // plain literal would end at the NUL. "Bob" can therefore only come from profile 1.
             EXPECT_EQ(f.Options.CurrentPlayerName, "Bob");
         }},
        {"characters outside the alphabet are skipped but noticed", 4, "??" + Code("Zed%%") + "!", false,
         [](TConfigFixture& f)
         {
             // Zed is no profile's name but a valid one, so it stays. The skipped characters alone
             // make the file count as damaged.
             EXPECT_EQ(f.Options.CurrentPlayerName, "Zed");
             EXPECT_EQ(f.Profiles.PlayerCount, 3);
         }},
        {"a file cut after the player name keeps the defaults of what is missing", 4, Code("Bob%%"), true,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Options.CurrentPlayerName, "Bob");
             EXPECT_EQ(f.Scores[0].Name, "Anonymous");
             EXPECT_EQ(f.Profiles.PlayerCount, 0);
         }},
        {"a line too long to be ours", 3, std::string(100000, 'K'), false,
         [](TConfigFixture& f) { EXPECT_EQ(f.Profiles.PlayerCount, 3); }},
        // The keys' lines follow the three profiles and an empty line: fire is the fifth.
        {"keys that are no keys put every key back to its default", 38, Setting("keys.fire=Ctrl"), false,
         DefaultKeysAndTheRestKept},
        {"a key bound twice puts every key back to its default", 38, Setting("keys.fire=38"), false,
         DefaultKeysAndTheRestKept},
        {"a garbled line among the keys puts every key back to its default", 37, "??" + Code("fire?"), false,
         DefaultKeysAndTheRestKept},
        // The window and the volumes follow the keys and the profiles' settings.
        {"a window size that is none keeps the default and the volumes are read", 51, Setting("window=axb"),
         false,
         [](TConfigFixture& f)
         {
             // 0 means that no window size is remembered.
             EXPECT_EQ(f.Options.WindowWidth, 0);
             EXPECT_EQ(f.Options.MusicVolume, 70);
             EXPECT_EQ(f.Options.EffectsVolume, 30);
         }},
        {"a window larger than any screen keeps the default", 51, Setting("window=99999x700"), false,
         [](TConfigFixture& f)
         {
             // The height of 700 would do by itself, but the two are taken or refused together.
             EXPECT_EQ(f.Options.WindowWidth, 0);
             EXPECT_EQ(f.Options.WindowHeight, 0);
         }},
        {"a volume above 100 keeps its default and the next setting is read", 52, Setting("music=150"), false,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Options.MusicVolume, 100);
             EXPECT_EQ(f.Options.EffectsVolume, 30);
             EXPECT_EQ(f.Options.WindowWidth, 1000);
         }},
        {"a negative volume keeps its default", 53, Setting("effects=-1"), false,
         [](TConfigFixture& f)
         {
             EXPECT_EQ(f.Options.EffectsVolume, 100);
             EXPECT_EQ(f.Options.MusicVolume, 70);
         }},
        {"a line after the keys that is no setting", 43, Setting("music"), false,
         [](TConfigFixture& f) { EXPECT_EQ(f.Options.EffectsVolume, 30); }},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        auto lines = GoodLines();
        // at() throws if a case names a position the file does not have, so a wrong number in the
        // table cannot pass unseen.
        lines.at(c.Line) = c.Replacement;
        if (c.Truncate)
            lines.resize(c.Line + 1);
        // Kept to compare with the .bad copy, which has to hold the damaged file byte for byte.
        const std::string damaged = JoinLines(lines);
        // The cases share one fixture. Without these resets a value from the case before could
        // pass for one read or kept in this one.
        Options = {};
        ResetHighScores(Scores);
        Profiles = {};
        // Makes sure that the copy checked below was made by this load.
        fs::remove(Path + ".bad");

        const TConfigReadResult result = LoadLines(lines);
        EXPECT_TRUE(result.Damaged);
        EXPECT_FALSE(result.Problem.empty());
        EXPECT_TRUE(result.BadCopyKept);
        EXPECT_EQ(ReadWholeFile(Path + ".bad"), damaged);
        EXPECT_NE(ConfigDamageMessage(result).find("Config.cfg.bad"), std::string::npos);
        c.Check(*this);
    }
}

TEST_F(TConfigFixture, TheWindowAndTheVolumesComeBackAndAFileFromBeforeThemKeepsTheirDefaults)
{
    auto lines = GoodLines();
    // The profiles end at line 33; an empty line, the keys, three settings of each profile, then
    // the window and the volumes.
    ASSERT_EQ(lines.size(), 33u + 1 + kRaceActionCount + 3 * 3 + 3);
    TConfigReadResult result = LoadLines(lines);
    EXPECT_FALSE(result.Damaged) << result.Problem;
    EXPECT_EQ(Options.WindowWidth, 1000);
    EXPECT_EQ(Options.WindowHeight, 700);
    EXPECT_EQ(Options.MusicVolume, 70);
    EXPECT_EQ(Options.EffectsVolume, 30);

    // An earlier version's file ends with the profiles.
    lines.resize(33);
    // Clears 1000 x 700 and the volumes of the first load, so the defaults below cannot be
    // mistaken for leftovers.
    Options = {};
    result = LoadLines(lines);
    EXPECT_FALSE(result.Damaged) << result.Problem;
    EXPECT_FALSE(fs::exists(Path + ".bad"));
    EXPECT_EQ(Options.WindowWidth, 0);
    EXPECT_EQ(Options.MusicVolume, 100);
    EXPECT_EQ(Options.EffectsVolume, 100);
    EXPECT_EQ(Options.CurrentPlayerName, "Bob");
    EXPECT_EQ(Profiles.Players[2].Name, "Cy");

    // A later version's setting is passed over, in any order with ours.
    lines.push_back(Setting("effects=20"));
    lines.push_back(Setting("shadows=on"));
    lines.push_back(Setting("music=90"));
    // The added settings follow the profiles directly, without the empty line or any keys: they
    // are known by name and not by position.
    Options = {};
    result = LoadLines(lines);
    EXPECT_FALSE(result.Damaged) << result.Problem;
    EXPECT_EQ(Options.EffectsVolume, 20);
    EXPECT_EQ(Options.MusicVolume, 90);
}

TEST_F(TConfigFixture, EachProfileKeepsTheLevelItReachedAndItsHintsAndAnOlderFileStartsThemFresh)
{
    auto lines = GoodLines();
    TConfigReadResult result = LoadLines(lines);
    EXPECT_FALSE(result.Damaged) << result.Problem;
    EXPECT_EQ(Profiles.Players[0].HighestLevel, 7);
    EXPECT_FALSE(Profiles.Players[0].Hints);
    EXPECT_EQ(Profiles.Players[0].HintsSeen, 5u);
    // Bob has the default level and hints between two profiles that differ from them, so a setting
    // given to the wrong neighbour shows.
    EXPECT_EQ(Profiles.Players[1].HighestLevel, 1);
    EXPECT_TRUE(Profiles.Players[1].Hints);
    EXPECT_EQ(Profiles.Players[2].HighestLevel, 3);

    // A file from before them: every profile at level 1 with the coach on, nothing damaged.
    std::vector<std::string> older(lines.begin(), lines.begin() + 33);
    Profiles = {};
    result = LoadLines(older);
    EXPECT_FALSE(result.Damaged) << result.Problem;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Profiles.Players[static_cast<size_t>(i)].HighestLevel, 1);
        EXPECT_TRUE(Profiles.Players[static_cast<size_t>(i)].Hints);
        EXPECT_EQ(Profiles.Players[static_cast<size_t>(i)].HintsSeen, 0u);
    }

    // A profile left out as damage takes its settings with it: the next one keeps its own.
    auto withoutAnn = lines;
    // Ten '%' are all filling and leave an empty name, which is not accepted, so Ann's profile
    // drops out.
    withoutAnn[27] = Code(std::string(10, '%'));
    Profiles = {};
    result = LoadLines(withoutAnn);
    EXPECT_TRUE(result.Damaged);
    ASSERT_EQ(Profiles.PlayerCount, 2);
    EXPECT_EQ(Profiles.Players[0].Name, "Bob");
    // Settings carry the profile's number in the file, counted from 1. Bob is now in slot 0 but
    // must not get player1.level=7, which was Ann's; Cy, now in slot 1, still gets the 3 stored
    // for player3.
    EXPECT_EQ(Profiles.Players[0].HighestLevel, 1);
    EXPECT_TRUE(Profiles.Players[0].Hints);
    EXPECT_EQ(Profiles.Players[1].HighestLevel, 3);

    // A damaged value costs that value only; a profile the file does not hold is passed over.
    const struct
    {
        const char* Line;
        // False for a number without a profile, whether the slot is merely empty (9) or beyond the
        // ten there are (11). Out of range counts as damage: 4294967296 is one more than 32 bits
        // hold.
        bool Damaged;
    } cases[] = {
        {"player1.level=0", true},   {"player1.level=x", true},   {"player1.level=100001", true},
        {"player1.hints=yes", true}, {"player1.seen=-1", true},   {"player1.seen=4294967296", true},
        {"player9.level=5", false},  {"player11.level=5", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Line);
        auto damaged = lines;
        // Comes after the good line for the same setting, so Ann's values below also show that a
        // bad repeat does not undo what was read before.
        damaged.push_back(Setting(c.Line));
        Profiles = {};
        Options = {};
        result = LoadLines(damaged);
        EXPECT_EQ(result.Damaged, c.Damaged) << result.Problem;
        EXPECT_EQ(Profiles.Players[0].HighestLevel, 7);
        EXPECT_FALSE(Profiles.Players[0].Hints);
        EXPECT_EQ(Profiles.Players[0].HintsSeen, 5u);
        EXPECT_EQ(Options.MusicVolume, 70);
    }
}

TEST_F(TConfigFixture, EveryBadLineIsNamedAndEveryGoodOneKept)
{
    auto lines = GoodLines();
    lines[2] = Code("abc%%%%%%%");
    lines[6] = Code("12x45");
    lines[30] = Code("one%%%%%%%");
    const TConfigReadResult result = LoadLines(lines);
    EXPECT_TRUE(result.Damaged);
    for (const char* line : {"line 3:", "line 7:", "line 31:"})
        EXPECT_NE(result.Problem.find(line), std::string::npos) << line << " in " << result.Problem;
    EXPECT_EQ(Options.AddText, "hi there");
    EXPECT_EQ(Scores[0].Name, "Bob");
    EXPECT_EQ(Profiles.PlayerCount, 3);
    EXPECT_EQ(Profiles.Players[2].Tag, 1);
}

TEST_F(TConfigFixture, AFileThatCannotBeReadIsReportedWithTheReasonAndLeftAlone)
{
    struct TCase
    {
        const char* What;
        // Puts something other than a readable file at Path. The links show that what counts is
        // where a link leads; /dev/zero, for one, never comes to an end.
        std::function<void(const fs::path&)> Make;
        const char* Reason;
    };
    const TCase cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "folder"},
        // Opening a named pipe for reading waits for a writer: the start would hang for ever.
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "named pipe"},
        {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "character device"},
        // Reading the first page of a process's memory fails the way a broken disk does.
        {"a read error", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); },
         "Input/output error"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        // Removes a link itself and not what it points to, so the device and the process's memory
        // are not touched.
        fs::remove_all(Path);
        c.Make(Path);
        Options = {};
        Options.CurrentPlayerName = "kept";
        const TConfigReadResult result = LoadConfig(Path, Values);
        // Found separates this from a missing file, which is no problem and gives no message.
        EXPECT_TRUE(result.Found);
        EXPECT_TRUE(result.Unreadable);
        // Nothing could be read, so there is nothing to copy.
        EXPECT_FALSE(result.BadCopyKept);
        EXPECT_FALSE(fs::exists(Path + ".bad"));
        const std::string message = ConfigDamageMessage(result);
        EXPECT_NE(message.find("Cannot read Config.cfg"), std::string::npos) << message;
        EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        EXPECT_EQ(Options.CurrentPlayerName, "kept");
    }
}

TEST_F(TConfigFixture, TheLeftoversOfKilledSavesAreRemovedAtStart)
{
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct TCase
    {
        std::string Name;
        // Whether the file is dated back an hour. The others are as new as a save still going on.
        bool Old;
        bool Removed;
    };
    // Only the temporary names of saves go, and only when old. The .bad copy is there for the
    // player, and a name such as "notes" or another file's leftover is not the game's to remove.
    const TCase cases[] = {
        {"Config.cfg.tmp", true, true},          {"Config.cfg.Ab3dE9.tmp", true, true},
        {"Config.cfg.Zz9yXx.tmp", false, false}, // another game may be saving now
        {"Config.cfg.bad", true, false},         {"Config.cfg.notes.tmp", true, false},
        {"Other.cfg.Ab3dE9.tmp", true, false},
    };
    for (const TCase& c : cases)
    {
        WriteFile(Dir / c.Name, "x");
        // Has to follow the write, which sets the time to now.
        if (c.Old)
            fs::last_write_time(Dir / c.Name, old);
    }
    // Called for the good file it writes at Path; the lines it returns are not needed.
    GoodLines();
    EXPECT_FALSE(LoadConfig(Path, Values).Damaged);
    for (const TCase& c : cases)
        EXPECT_EQ(fs::exists(Dir / c.Name), !c.Removed) << c.Name;
}

TEST_F(TConfigFixture, EverySaveWritesATemporaryFileOfItsOwn)
{
    // Another game's temporary file, mid-save, under the name every save once shared.
    fs::create_directory(Path + ".tmp");
    Options.CurrentPlayerName = "Ann";
    std::string error;
    ASSERT_TRUE(SaveConfig(Path, Values, error)) << error;
    // A second save straight after the first has to work as well, now with a file to replace.
    ASSERT_TRUE(SaveConfig(Path, Values, error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir))
        names.push_back(entry.path().filename().string());
    // A folder is listed in no fixed order.
    std::sort(names.begin(), names.end());
    // The folder made above is the only .tmp name left, so both saves removed or renamed their own
    // files. A save that opened Config.cfg.tmp would have failed on the folder.
    EXPECT_EQ(names, (std::vector<std::string>{"Config.cfg", "Config.cfg.tmp"})) << "a temporary file stayed";
    TGameOptions stored;
    THighScoreTable scores;
    TPlayerProfiles profiles;
    LoadConfig(Path, {stored, scores, profiles});
    EXPECT_EQ(stored.CurrentPlayerName, "Ann");
}

TEST_F(TConfigFixture, HostileFilesEndQuietlyWithinTheLimits)
{
    // The fixed seed gives the same bytes in every run, so a failure can be repeated from the
    // index in the trace.
    std::mt19937 random(7);
    std::vector<std::string> inputs;
    for (int n = 0; n < 40; ++n)
    {
        std::string bytes(static_cast<size_t>(random() % 3000), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        inputs.push_back(bytes);
    }
    std::string manyLines;
    // Each line reads "9", so the count and the current profile are both 9. Nine profiles end at
    // index 8, which makes the index one too high and tests its clamping.
    for (int i = 0; i < 20000; ++i)
        manyLines += Code("9%%%%%%%%%") + "\r\n";
    inputs.push_back(manyLines);
    // One line of three million characters without an end, then 5000 lines with nothing in them.
    inputs.push_back(std::string(3'000'000, 'Z'));
    inputs.push_back(std::string(5000, '\n'));

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        SCOPED_TRACE(i);
        TGameOptions options;
        THighScoreTable scores;
        ResetHighScores(scores);
        TPlayerProfiles profiles;
        std::istringstream in(inputs[i]);
        // Reads from the stream directly, so the parser is tested without LoadConfig's handling of
        // files.
        ReadConfig(in, {options, scores, profiles});
        EXPECT_GE(profiles.PlayerCount, 0);
        EXPECT_LE(profiles.PlayerCount, kMaxPlayers);
        EXPECT_GE(profiles.CurrentPlayer, 0);
        // With no profiles the limit is 1, which leaves 0 as the one index allowed.
        EXPECT_LT(profiles.CurrentPlayer, std::max(profiles.PlayerCount, 1));
    }
}

TEST_F(TConfigFixture, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    // A full disk, as a file size limit gives it to any user; and a folder in the file's place.
    struct TCase
    {
        const char* What;
        bool FullDisk;
        const char* Reason;
    };
    for (const TCase c : {TCase{"full disk", true, "File too large"}, TCase{"folder", false, "directory"}})
    {
        SCOPED_TRACE(c.What);
        fs::remove_all(Path);
        if (c.FullDisk)
            WriteFile(Path, "old contents");
        else
        {
            fs::create_directory(Path);
            // Something inside the folder shows afterwards that the save did not clear it away to
            // make room.
            WriteFile(fs::path(Path) / "old contents", "");
        }
        Options.CurrentPlayerName = "New";
        std::string error;
        bool saved = false;
        {
            struct rlimit limit = {};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
            // Copied before the limit is lowered, to put it back after the save.
            const struct rlimit before = limit;
            // A write beyond the limit raises SIGXFSZ, which ends the process by default. Ignored,
            // it lets the write fail with "File too large", the error the save has to report.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (c.FullDisk)
            {
                // Lowers only the soft limit, which an ordinary user may raise again up to the
                // hard one. 100 bytes are fewer than a save needs.
                limit.rlim_cur = 100;
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            saved = SaveConfig(Path, Values, error);
            // The limit holds for the whole process, so it is lifted before any check: a failure
            // report written to a file would run into it too.
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_FALSE(saved);
        EXPECT_NE(error.find("Config.cfg"), std::string::npos) << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        if (c.FullDisk)
            EXPECT_EQ(ReadWholeFile(Path), "old contents");
        else
            EXPECT_TRUE(fs::exists(fs::path(Path) / "old contents"));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        // The old file or folder stands alone: a failed save has to remove its temporary file too.
        EXPECT_EQ(names, std::vector<std::string>{"Config.cfg"}) << "the temporary file stayed";
    }
}
