/*
 * Sets the game's global state by hand, builds one state line from it and reads single JSON fields
 * back. The line draws on the form as well as on the globals Race, Progress, Clock, PlayerProfiles
 * and Shell, so each test must leave those as the next one expects them.
 */
#include "tools/replay/StateLine.h"

#include "game/Profiles.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

namespace
{
// A form without a window: the state line only reads it.
struct TStateLineRace : ::testing::Test
{
    // The order matters: members are built from top to bottom, and the application takes the clock
    // as the form takes the application.
    TVirtualClock VirtualClock;
    TApplication App{VirtualClock};
    TForm1 Form{App};
    TTavixSprite Engine;

    void TearDown() override
    {
        // These globals outlive the fixture. Without the reset, the next test would start with
        // Race.Player still pointing to this test's bike.
        Race = {};
        Progress = {};
        Clock = {};
    }
};
} // namespace

TEST(StateLineClock, ShowsMinutesSecondsAndHundredths)
{
    EXPECT_EQ(FormatRaceClock(1, 20, 0), "1:20.00");
    EXPECT_EQ(FormatRaceClock(0, 9, 5), "0:09.05");
    // The parts are only formatted, not carried over: 60 seconds stay 60 and don't become 13:00.
    // Seconds and hundredths are padded to two digits, minutes are not.
    EXPECT_EQ(FormatRaceClock(12, 60, 99), "12:60.99");
}

TEST_F(TStateLineRace, RaceFieldsAreNullWithoutARace)
{
    // Progress and Clock hold values even without a race, so a missing player alone must turn
    // their fields into null.
    Race.Player = nullptr;
    const std::string line = BuildStateLine(Form, 1);
    for (const char* name :
         {"level", "lives", "score", "kills", "clock", "health", "speed", "weapon", "shield", "fall_cause"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(JsonField(line, name), "null");
    }
}

TEST_F(TStateLineRace, RaceFieldsComeFromTheRunningRace)
{
    TPlayer* bike = new TPlayer(&Engine, 396, 460, "player", -90);
    Race.Player = bike;
    // Level, lives and score, in that order.
    Progress = {4, 2, 1300};
    Race.Kills = 7;
    Clock.ClockMinutes = 1;
    Clock.ClockSeconds = 5;
    Clock.ClockHundredths = 3;
    bike->Health = 64;
    // Speeds are printed with two decimals: 6.126 is rounded to 6.13, and -1.5 below keeps its
    // sign and becomes -1.50.
    bike->Speed = 6.126;
    bike->EquipWeapon(kBazooka);
    bike->ShieldOn = true;

    const std::string line = BuildStateLine(Form, 9);
    EXPECT_EQ(JsonField(line, "level"), "4");
    EXPECT_EQ(JsonField(line, "lives"), "2");
    EXPECT_EQ(JsonField(line, "score"), "1300");
    EXPECT_EQ(JsonField(line, "kills"), "7");
    EXPECT_EQ(JsonField(line, "clock"), "\"1:05.03\"");
    EXPECT_EQ(JsonField(line, "health"), "64");
    EXPECT_EQ(JsonField(line, "speed"), "6.13");
    EXPECT_EQ(JsonField(line, "weapon"), "\"bazooka\"");
    EXPECT_EQ(JsonField(line, "shield"), "true");

    bike->Speed = -1.5;
    bike->EquipWeapon(kGun);
    bike->ShieldOn = false;
    const std::string next = BuildStateLine(Form, 10);
    EXPECT_EQ(JsonField(next, "speed"), "-1.50");
    EXPECT_EQ(JsonField(next, "weapon"), "\"gun\"");
    EXPECT_EQ(JsonField(next, "shield"), "false");
}

TEST_F(TStateLineRace, TheFallCauseNamesWhatThrewTheRiderOffWhileTheFallLasts)
{
    Race.Player = new TPlayer(&Engine, 396, 460, "player", -90);
    EXPECT_EQ(JsonField(BuildStateLine(Form, 1), "fall_cause"), "null");
    const std::pair<int32_t, const char*> cases[] = {
        {fcWall, "\"wall\""},     {fcBarrier, "\"barrier\""}, {fcCar, "\"car\""},   {fcTruck, "\"truck\""},
        {fcPolice, "\"police\""}, {fcShot, "\"shot\""},       {fcBomb, "\"bomb\""}, {fcHealth, "\"health\""},
    };
    for (const auto& [cause, name] : cases)
    {
        SCOPED_TRACE(name);
        // Clears the cause of the previous pass, so each one starts without a fall.
        ClearFall();
        ThrowRiderOff(cause);
        EXPECT_EQ(JsonField(BuildStateLine(Form, 2), "fall_cause"), name);
    }
    ClearFall();
    EXPECT_EQ(JsonField(BuildStateLine(Form, 3), "fall_cause"), "null");
    // A bike put back from the wrong way is no fall, but says why while its banner shows.
    TFormProbe::RaceView(Form).BannerCause = fcWrongWay;
    TFormProbe::RaceView(Form).BannerFrames = 5;
    EXPECT_EQ(JsonField(BuildStateLine(Form, 4), "fall_cause"), "\"wrong_way\"");
    // BannerCause is still fcWrongWay here; the frames left are what decide whether it is
    // reported.
    TFormProbe::RaceView(Form).BannerFrames = 0;
    EXPECT_EQ(JsonField(BuildStateLine(Form, 5), "fall_cause"), "null");
}

TEST_F(TStateLineRace, NamesInCodePage1252ComeOutAsUtf8)
{
    // The game keeps names as code-page-1252 bytes (from Config.cfg or its name entry).
    const TPlayerProfiles savedProfiles = PlayerProfiles;
    // Names and profiles are global and TearDown doesn't reset them, so this test saves both and
    // puts them back as soon as the line is built.
    const std::string savedName = Shell.CurrentPlayerName;
    PlayerProfiles.PlayerCount = 2;
    PlayerProfiles.Players[0].Name = "Zo\xEB\x80\x8A\"";
    PlayerProfiles.Players[1].Name = "\x9C\x7F\\";
    Shell.CurrentPlayerName = PlayerProfiles.Players[0].Name;
    const std::string line = BuildStateLine(Form, 1);
    PlayerProfiles = savedProfiles;
    Shell.CurrentPlayerName = savedName;

    // Byte by byte: EB is U+00EB and becomes C3 AB, 80 is U+20AC and becomes E2 82 AC, 8A is
    // U+0160 and becomes C5 A0. The quote gets a backslash, as JSON requires.
    EXPECT_EQ(JsonField(line, "current_player"), "\"Zo\xC3\xAB\xE2\x82\xAC\xC5\xA0\\\"\"") << line;
    // In the second name 9C is U+0153 and becomes C5 93, the control character 7F is written as an
    // escape, and the backslash is doubled.
    EXPECT_EQ(JsonField(line, "players"), "[\"Zo\xC3\xAB\xE2\x82\xAC\xC5\xA0\\\"\",\"\xC5\x93\\u007f\\\\\"]")
        << line;
}
