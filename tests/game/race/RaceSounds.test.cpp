#include "game/race/RaceSounds.h"

#include "engine/TavixGameSounds.h"
#include "game/form/RaceScreens.h"
#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"
#include "game/race/EnemyLines.h"
#include "game/race/Track.h"
#include "platform/VirtualKeys.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr double kBikeTop = 9.0;

TEST(RaceSounds, TheEngineRisesWithSpeedOpensUnderTheThrottleAndRestsWhenNothingRuns)
{
    // Faster (either way) is higher and louder; the throttle adds to both at any speed.
    double lastRate = 0, lastLevel = 0;
    for (const double speed : {0.0, 2.0, 4.5, 7.0, 9.0})
    {
        SCOPED_TRACE(speed);
        const TEngineNote coasting = EngineNoteFor(speed, kBikeTop, false, rpRacing);
        const TEngineNote open = EngineNoteFor(speed, kBikeTop, true, rpRacing);
        EXPECT_GT(coasting.Rate, lastRate);
        EXPECT_GT(coasting.Level, lastLevel);
        EXPECT_GT(open.Rate, coasting.Rate);
        EXPECT_GT(open.Level, coasting.Level);
        const TEngineNote reversing = EngineNoteFor(-speed, kBikeTop, false, rpRacing);
        EXPECT_EQ(reversing.Rate, coasting.Rate);
        EXPECT_EQ(reversing.Level, coasting.Level);
        lastRate = coasting.Rate;
        lastLevel = coasting.Level;
    }
    const TEngineNote idle = EngineNoteFor(0, kBikeTop, false, rpRacing);
    const TEngineNote top = EngineNoteFor(kBikeTop, kBikeTop, true, rpRacing);
    EXPECT_EQ(idle.Rate, 1.0) << "the idle is the wave as generated";
    EXPECT_GT(top.Rate, 3 * idle.Rate) << "more than an octave and a half up at full speed";
    EXPECT_LE(top.Level, 0.6) << "under the effects";
    // Faster than the bike's top (a push) is no higher than its top.
    EXPECT_EQ(EngineNoteFor(12, kBikeTop, true, rpRacing).Rate, top.Rate);

    const struct
    {
        TRacePhase Phase;
        bool Silent;
        bool Idles;
    } phases[] = {
        {rpStopped, true, false}, {rpFalling, false, true},   {rpGameOver, false, true},
        {rpTimeUp, false, false}, {rpFinished, false, false},
    };
    for (const auto& p : phases)
    {
        SCOPED_TRACE(p.Phase);
        const TEngineNote note = EngineNoteFor(6, kBikeTop, true, p.Phase);
        EXPECT_EQ(note.Level == 0, p.Silent);
        if (p.Idles)
        {
            EXPECT_EQ(note.Rate, idle.Rate);
            EXPECT_LT(note.Level, idle.Level);
        }
        if (!p.Silent && !p.Idles) // the controls are off: the throttle counts for nothing
        {
            EXPECT_EQ(note.Rate, EngineNoteFor(6, kBikeTop, false, rpRacing).Rate);
            EXPECT_EQ(note.Level, EngineNoteFor(6, kBikeTop, false, rpRacing).Level);
        }
    }
}

TEST(RaceSounds, APoliceApproachBeginsInSightOrCloseBehindAndEndsFarAheadOrWrecked)
{
    const struct
    {
        bool UnderWay;
        double Y;
        bool Destroyed;
        bool GoesOn;
    } cases[] = {
        {false, 300, false, true},   // on the screen
        {false, 950, false, true},   // coming up below the screen
        {false, 1150, false, false}, // too far below to be heard
        {false, -200, false, false}, // up the road, out of sight: no new approach
        {true, -200, false, true},   // but one under way lasts while the car pulls away
        {true, -400, false, false},  // far ahead: over
        {true, 300, true, false},    // wrecked: over
        {false, 300, true, false},   // a wreck never begins one
        {true, 1150, false, false},  // dropped behind
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.UnderWay << " " << c.Y << " " << c.Destroyed);
        EXPECT_EQ(PoliceApproachGoesOn(c.UnderWay, c.Y, c.Destroyed), c.GoesOn);
    }
    EXPECT_EQ(PoliceSirenVolume(300), 100);
    EXPECT_LT(PoliceSirenVolume(1000), PoliceSirenVolume(700));
    EXPECT_GE(PoliceSirenVolume(1100), 80);
}

// The real form, its race and its sound component, stepped as the game steps it.
struct TRaceSoundsFixture : TFormFixture
{
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Form->RunStep(false);
    }
    void Release(int key)
    {
        Shell.KeyReleased[static_cast<size_t>(key)] = 1;
        Steps(1);
    }
    int Plays(const std::string& name) const
    {
        const auto& counts = Form->Sound3D->PlayCounts();
        const auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    TSoundListItem& Siren() const { return *Form->Sound3D->FindSound("siren"); }
    TAudioPathListItem& SirenPath() const { return Form->Sound3D->AudioPathList()[kSirenPath]; }
    // A police car without guns, in a free slot, as the spawner places one; no other joins it.
    TEnemyCar& PlacePolice(double y)
    {
        size_t slot = 0;
        while (Race.OpponentAlive[slot] != 0)
            ++slot;
        const int32_t k = NearestRoutePointByY(y);
        const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(k)];
        auto* car = new TEnemyCar(Race.Engine, point.X, y, TEnemyChoice{kPolice, 2},
                                  static_cast<int32_t>(slot), -90, k + 2, 0, point.PieceKind);
        Race.Opponents[slot] = car;
        Race.OpponentAlive[slot] = 1;
        Race.EnemyLines->LineOccupancy[0] += 1;
        Difficulty.MaxEnemies = Race.OpponentCount;
        return *car;
    }
};

TEST_F(TRaceSoundsFixture, TheEngineSoundsThroughTheRaceAndFollowsTheThrottleAndTheSpeed)
{
    Form->StartGame();
    Steps(301);
    ASSERT_TRUE(Race.Player->ControlsEnabled);
    TTavixSound3D& sound = *Form->Sound3D;
    EXPECT_TRUE(sound.VoicePlaying());
    EXPECT_EQ(Plays("engine"), 1);
    const double restingRate = sound.VoiceRate();
    const double restingLevel = sound.VoiceLevel();
    Shell.KeyHeld[VK_UP] = 1;
    Steps(1);
    EXPECT_GT(sound.VoiceLevel(), restingLevel) << "the throttle is heard at once";
    Steps(300);
    ASSERT_GT(Race.Player->Speed, 4.0);
    const double fastRate = sound.VoiceRate();
    EXPECT_GT(fastRate, 2 * restingRate);
    // Off the throttle: the engine drops back with the speed, not to the idle at once.
    Shell.KeyHeld[VK_UP] = 0;
    Release(VK_UP);
    EXPECT_LT(sound.VoiceRate(), fastRate);
    EXPECT_GT(sound.VoiceRate(), restingRate);
    // A pause holds it silent; the same engine goes on after it.
    Release(RaceScreens::kPauseKey);
    ASSERT_EQ(Shell.CurrentScreen, scrPause);
    EXPECT_EQ(sound.VoiceLevel(), 0.0);
    Release(RaceScreens::kPauseKey);
    ASSERT_EQ(Shell.CurrentScreen, scrRace);
    EXPECT_GT(sound.VoiceLevel(), 0.0);
    EXPECT_EQ(Plays("engine"), 1);
    // Leaving the race stops it.
    Form->LeaveScreen(scrRace);
    Form->EnterScreen(scrMainMenu);
    Steps(1);
    EXPECT_FALSE(sound.VoicePlaying());
}

TEST_F(TRaceSoundsFixture, TheSirenStartsOncePerPoliceApproachAndLoopsWhileItLasts)
{
    Form->StartGame();
    Steps(301);
    TEnemyCar& police = PlacePolice(300);
    auto hold = [&](double y, int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            police.SetY(static_cast<float>(y));
            Steps(1);
        }
    };
    // Ten seconds in sight: one start, sounding all along (it used to start again every 61 steps).
    for (int i = 0; i < 900; ++i)
    {
        hold(300, 1);
        ASSERT_TRUE(Siren().IsPlaying()) << i;
    }
    EXPECT_EQ(Plays("siren"), 1);
    EXPECT_EQ(SirenPath().VolumeLevel, 0);
    // Behind the bike, further off: the same approach, softer.
    hold(950, 20);
    EXPECT_EQ(Plays("siren"), 1);
    EXPECT_LT(SirenPath().VolumeLevel, 0);
    // A pause holds it silent without ending the approach.
    Release(RaceScreens::kPauseKey);
    hold(950, 30);
    EXPECT_EQ(MixerVolume(SirenPath().VolumeLevel), 0);
    Release(RaceScreens::kPauseKey);
    hold(300, 5);
    EXPECT_EQ(Plays("siren"), 1);
    EXPECT_EQ(SirenPath().VolumeLevel, 0);
    // Pulling away ends it; the car coming back is a new approach.
    hold(-200, 20);
    EXPECT_TRUE(Siren().IsPlaying()) << "still close ahead";
    hold(-500, 5);
    EXPECT_FALSE(Siren().IsPlaying());
    hold(300, 5);
    EXPECT_TRUE(Siren().IsPlaying());
    EXPECT_EQ(Plays("siren"), 2);
    // Leaving the race ends it too.
    Form->LeaveScreen(scrRace);
    Form->EnterScreen(scrMainMenu);
    Steps(1);
    EXPECT_FALSE(Siren().IsPlaying());
}

// A sound that cannot be read is reported once, as any missing sound is, and the race goes on
// without it rather than reporting it again every frame.
TEST_F(TRaceSoundsFixture, AMissingEngineOrSirenIsReportedOnceAndTheRaceGoesOn)
{
    namespace fs = std::filesystem;
    const fs::path dir = Root.Dir();
    fs::remove(dir / "Sounds");
    fs::create_directory(dir / "Sounds");
    for (const auto& file : fs::directory_iterator(fs::path(DRAVELO_GAME_ROOT) / "Sounds"))
        if (file.path().filename() != "engine.wav" && file.path().filename() != "siren.wav")
            fs::create_symlink(file.path(), dir / "Sounds" / file.path().filename());
    std::vector<std::string> reported;
    App.OnException = [&](const std::string& text) { reported.push_back(text); };
    Form->StartGame();
    Steps(301);
    PlacePolice(300);
    Steps(200);
    EXPECT_EQ(reported, (std::vector<std::string>{"Error loading sound: Sounds/engine.wav",
                                                  "Error loading sound: Sounds/siren.wav"}));
    EXPECT_FALSE(Form->Sound3D->VoicePlaying());
    EXPECT_EQ(Shell.CurrentScreen, scrRace);
    EXPECT_TRUE(Race.Player->ControlsEnabled);
    App.OnException = nullptr;
}
} // namespace
