/*
 * Exercises the sound component from two sides. With audio open, the tests play waves and read the
 * results back from SDL_mixer's channels. With audio closed, they move a virtual clock by hand or
 * call the render methods directly, so timing and samples come out the same on each run. The waves
 * and modules are written to a scratch folder, and a small rig joins clock, component and one
 * audio path. The common order is: create the files, build the rig, register items by name and
 * file, play, then look at play counts, playing state or the rendered mix.
 */
#include "engine/TavixSound3D.h"

#include "engine/TavixGameSounds.h"
#include "platform/Clock.h"
#include "tools/assetgen/audio/SongBuilder.h"
#include "tools/assetgen/audio/WaveWriter.h"
#include "tools/assetgen/audio/XmWriter.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

namespace
{
namespace fs = std::filesystem;

// A scratch folder per test with the files a test writes.
class TSoundFiles
{
public:
    // The folder is named after the running test, so this must be constructed inside a test body,
    // where current_test_info is not null. A second instance alive in the same test would get the
    // same path and empty it.
    TSoundFiles()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = fs::temp_directory_path() / (std::string("dravelo-sound-") + info->name());
        // Clears what an interrupted earlier run may have left, so a file meant to be missing
        // really is missing.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    ~TSoundFiles() { fs::remove_all(Dir); }

    // A mono 22050 Hz tone Seconds long.
    std::string Wave(const std::string& name, double seconds)
    {
        // The sample count is truncated to a whole number: 0.5 seconds gives 11025 samples.
        std::vector<int16_t> samples(static_cast<size_t>(seconds * 22050));
        // A step of 0.1 radian per sample gives 22050 * 0.1 / 2π, about 351 Hz, with a peak of
        // 8000 out of 32768. The voice test computes its expected pitch and level from these same
        // numbers.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(8000 * std::sin(i * 0.1));
        return Write(name, EncodeWave(samples, 22050));
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = Dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is complete before the path reaches a caller that loads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    // A one-pattern module: one note on one channel, Rows rows long.
    std::string Module(const std::string& name, int rows)
    {
        TXmModule module;
        module.Channels = 2;
        // The builder works on the module it is given, so what it adds below is in the object that
        // EncodeXm gets at the end.
        TSongBuilder song(module);
        TXmInstrument instrument;
        instrument.Name = "tone";
        instrument.Sample.resize(4410);
        for (size_t i = 0; i < instrument.Sample.size(); ++i)
            instrument.Sample[i] = static_cast<int16_t>(12000 * std::sin(i * 0.2));
        // The loop covers the whole sample, so the note goes on sounding through the pattern
        // instead of ending with its 4410 samples.
        instrument.Loop = true;
        instrument.LoopLength = static_cast<uint32_t>(instrument.Sample.size());
        const int tone = song.AddInstrument(instrument);
        const int pattern = song.AddPattern(rows);
        song.Melody(pattern, 0, tone, "C4", 1, 64);
        // The order list holds one pattern, so the row count alone sets the length. At speed 6 and
        // 125 BPM a tick is 20 ms and a row 120 ms: 16 rows last 1.92 seconds, 8 rows 0.96 and 4
        // rows 0.48.
        module.Orders = {0};
        return Write(name, EncodeXm(module));
    }

    fs::path Dir;
};

// The component with one stereo path of four channels and the sounds it is given.
struct TRig
{
    // Sets up the path before any sound is added. Tests that play by index rely on it being number
    // 0, and its four channels are the mixer channels 0 to 3 that the volume tests query.
    explicit TRig(bool openAudio) : Sound3D(Clock, openAudio)
    {
        TAudioPathListItem& path = Sound3D.AudioPathList().Add();
        path.Name = "path";
        path.AudioPathType = aptStereo;
        path.Channels = 4;
        Sound3D.CreateAudioPaths();
    }
    // Only registers the item. The file is not read here, so a missing or damaged one can be added
    // without an error and fails at its play.
    TSoundListItem& AddSound(const std::string& name, const std::string& fileName)
    {
        TSoundListItem& sound = Sound3D.SoundList().Add();
        sound.Name = name;
        sound.FileName = fileName;
        return sound;
    }
    TModListItem& AddModule(const std::string& name, const std::string& fileName, bool loop)
    {
        TModListItem& module = Sound3D.ModList().Add();
        module.Name = name;
        module.FileName = fileName;
        module.Loop = loop;
        return module;
    }
    // Must stay declared before Sound3D: members are built in this order, and the component's
    // constructor takes the clock. It is also destroyed last, after the component that reads it.
    TVirtualClock Clock;
    TTavixSound3D Sound3D;
};

// Turns a thrown ESoundError into its message so that tests can compare text; an empty result
// means no such error came. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const ESoundError& e)
    {
        return e.what();
    }
    return "";
}
} // namespace

TEST(TavixSound3D, VolumeIsClampedAndMappedToTheMixer)
{
    struct TCase
    {
        int32_t Volume;
        int32_t Level;
        int Mixer;
    };
    // Volume is clamped to 0..100, then each point below 100 takes off 100 hundredths of a
    // decibel. For 95 the level is -500, or -5 dB, and 128 * 10^(-5/20) rounds to 72. For 90 it is
    // -10 dB, which gives 40.
    const TCase cases[] = {{100, 0, 128}, {95, -500, 72},   {90, -1000, 40},
                           {150, 0, 128}, {-20, -10000, 0}, {0, -10000, 0}};
    TRig rig(true);
    ASSERT_TRUE(rig.Sound3D.AudioOpen()) << "the dummy audio driver should open";
    TAudioPathListItem& path = rig.Sound3D.AudioPathList()[0];
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Volume);
        path.SetVolume(c.Volume);
        EXPECT_EQ(path.VolumeLevel, c.Level);
        EXPECT_EQ(MixerVolume(path.VolumeLevel), c.Mixer);
        // Passing -1 as the volume asks for the current value without changing it.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(Mix_Volume(channel, -1), c.Mixer);
    }
}

TEST(TavixSound3D, ThePlayersEffectsVolumeScalesEveryPathSoundingInstancesToo)
{
    TSoundFiles files;
    TRig rig(true);
    ASSERT_TRUE(rig.Sound3D.AudioOpen());
    TSoundListItem& sound = rig.AddSound("tone", files.Wave("tone.wav", 2));
    sound.Volume = 90; // 40 of 128
    // Played before the cases run, so they check that a new player volume reaches an instance that
    // is already sounding.
    sound.Play();
    // The percentage is clamped to 0..100 and scales the mixer value linearly, not in decibels: 50
    // percent of 40 is 20, while 130 is kept as 100 and leaves 40.
    const struct
    {
        int32_t Percent;
        int32_t Kept;
        int Mixer;
    } cases[] = {{50, 50, 20}, {0, 0, 0}, {130, 100, 40}, {-5, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Percent);
        rig.Sound3D.SetEffectsVolume(c.Percent);
        EXPECT_EQ(rig.Sound3D.EffectsVolume(), c.Kept);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(Mix_Volume(channel, -1), c.Mixer);
    }
    // A new instance starts at the player's volume too.
    rig.Sound3D.SetEffectsVolume(25);
    sound.Play();
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(Mix_Volume(channel, -1), 10);
}

TEST(TavixSound3D, ThePlayersMusicVolumeScalesWhatTheModulesRender)
{
    TSoundFiles files;
    const std::string file = files.Module("loop.xm", 16);
    // Each call builds a fresh rig, so each module starts at its first row and the three mixes can
    // be compared sample by sample.
    auto render = [&](int32_t percent)
    {
        TRig rig(false);
        rig.Sound3D.SetMusicVolume(percent);
        rig.AddModule("loop", file, true).Play();
        std::vector<int16_t> mix(2 * 4410, 0);
        rig.Sound3D.RenderModules(mix.data(), 4410, 44100);
        return mix;
    };
    const std::vector<int16_t> full = render(100), half = render(50), none = render(0);
    // Without this check, three silent mixes would satisfy the comparisons below and prove
    // nothing.
    ASSERT_TRUE(std::any_of(full.begin(), full.end(), [](int16_t s) { return std::abs(s) > 1000; }));
    for (size_t i = 0; i < full.size(); ++i)
    {
        // The match is exact, so the scaling must be integer arithmetic that truncates toward
        // zero: a sample of -101 becomes -50, not -51.
        ASSERT_EQ(half[i], full[i] * 50 / 100) << i;
        ASSERT_EQ(none[i], 0) << i;
    }
}

TEST(TavixSound3D, GameInstanceFindsItsSoundsAndModulesByExactName)
{
    TVirtualClock clock;
    TTavixSound3D sound3D(clock, false);
    ConfigureGameSounds(sound3D);
    // An ASSERT rather than an EXPECT, because the lines below index into this list.
    ASSERT_EQ(sound3D.AudioPathList().Count(), 2);
    EXPECT_EQ(sound3D.AudioPathList()[0].Name, "path");
    EXPECT_EQ(sound3D.AudioPathList()[0].AudioPathType, aptStereo);
    EXPECT_EQ(sound3D.AudioPathList()[0].Channels, 32);
    // The siren loops on a path of its own, whose level it alone sets.
    EXPECT_EQ(sound3D.AudioPathList()[kSirenPath].Name, "sirenpath");
    EXPECT_EQ(sound3D.AudioPathList()[kSirenPath].Channels, 1);
    EXPECT_EQ(sound3D.SoundList().Count(), 27);
    EXPECT_TRUE(sound3D.FindSound("siren")->GetLoop());
    EXPECT_EQ(sound3D.FindSound("siren")->AudioPathIndex, kSirenPath);
    EXPECT_EQ(sound3D.FindSound("engine")->FileName, "Sounds/engine.wav");
    EXPECT_EQ(sound3D.ModList().Count(), 3);

    TSoundListItem* begin = sound3D.FindSound("begin");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->FileName, "Sounds/start.wav");
    EXPECT_EQ(begin->Volume, 95);
    EXPECT_EQ(begin->AudioPathPool, appUseIndex);
    EXPECT_FALSE(begin->GetLoop());
    EXPECT_EQ(sound3D.FindSound("finish")->Volume, 90);
    EXPECT_EQ(sound3D.FindSound("check2")->FileName, "Sounds/check2.wav");
    // Lookup must not ignore case, trim spaces or accept a prefix, and an unknown name gives null
    // rather than an error.
    for (const char* missing : {"Check", "check ", "chec", "", "menumusic"})
    {
        SCOPED_TRACE(missing);
        EXPECT_EQ(sound3D.FindSound(missing), nullptr);
    }

    TModListItem* lose = sound3D.FindModule("losemusic");
    ASSERT_NE(lose, nullptr);
    EXPECT_EQ(lose->FileName, "Sounds/3.xm");
    EXPECT_TRUE(lose->Loop);
    EXPECT_EQ(sound3D.FindModule("MenuMusic"), nullptr);
    EXPECT_EQ(sound3D.FindModule("check"), nullptr);
}

TEST(TavixSound3D, AssigningAListCopiesItsItems)
{
    TVirtualClock clock;
    TTavixSound3D game(clock, false);
    ConfigureGameSounds(game);
    TTavixSound3D copy(clock, false);
    // An item already in the target shows that assigning replaces the list rather than appending
    // to it: the count must be 27, not 28.
    copy.SoundList().Add().Name = "old";
    copy.SetSoundList(game.SoundList());
    copy.SetModList(game.ModList());
    copy.SetAudioPathList(game.AudioPathList());
    ASSERT_EQ(copy.SoundList().Count(), 27);
    EXPECT_EQ(copy.FindSound("old"), nullptr);
    EXPECT_EQ(copy.FindSound("begin")->Volume, 95);
    EXPECT_EQ(copy.FindSound("begin")->FileName, "Sounds/start.wav");
    // The copies are separate objects, so a change to an item in one component does not reach the
    // other.
    EXPECT_NE(copy.FindSound("begin"), game.FindSound("begin"));
    EXPECT_TRUE(copy.FindModule("gamemusic")->Loop);
    EXPECT_EQ(copy.AudioPathList()[0].Channels, 32);
    EXPECT_EQ(copy.AudioPathList()[0].GetFrequency(), 22050);
}

TEST(TavixSound3D, SameEffectTwiceAtOnceSoundsTwice)
{
    TSoundFiles files;
    TRig rig(true);
    ASSERT_TRUE(rig.Sound3D.AudioOpen());
    // Two seconds is long enough for both instances to be still sounding when the mixer is asked,
    // since this test runs in real time.
    TSoundListItem& sound = rig.AddSound("horn", files.Wave("horn.wav", 2.0));
    EXPECT_EQ(sound.Play(), &rig.Sound3D.AudioPathList()[0]);
    EXPECT_EQ(sound.Play(), &rig.Sound3D.AudioPathList()[0]);
    EXPECT_TRUE(sound.Loaded());
    // A channel of -1 counts over all channels. The second play takes another channel instead of
    // restarting the first.
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(rig.Sound3D.PlayCounts().at("horn"), 2);

    // One Stop ends both instances, not just the latest.
    sound.Stop();
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_FALSE(sound.IsPlaying());
    sound.Load(); // again, explicitly
    EXPECT_NE(sound.Play(), nullptr);
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST(TavixSound3D, WithoutAudioPlaysAreCountedAndTimedOnTheClock)
{
    TSoundFiles files;
    TRig rig(false);
    // The wave's length matters here: with no device to report the end, the component works it out
    // from the file and the clock.
    TSoundListItem& sound = rig.AddSound("siren", files.Wave("siren.wav", 1.0));
    TAudioPathListItem& path = rig.Sound3D.AudioPathList()[0];
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.Play(), &path);
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_TRUE(path.IsBusy());

    rig.Clock.Advance(TVirtualClock::kFrequency / 2);
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_TRUE(path.IsBusy());
    // Together with the first half, this brings the clock to the end of the one-second wave, where
    // sound and path become free without a call to Stop.
    rig.Clock.Advance(TVirtualClock::kFrequency / 2 + 1);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(path.IsBusy());
    EXPECT_EQ(path.CurrentSound, nullptr);

    // The count is of repeats after the first play, so the sound lasts 1 + 2 = 3 seconds and is
    // still going when the clock has moved by 2.
    sound.SetRepeatCount(2); // three plays in a row
    sound.Play();
    rig.Clock.Advance(TVirtualClock::kFrequency * 2);
    EXPECT_TRUE(sound.IsPlaying());
    // One for each call to Play. The repeats are not counted.
    EXPECT_EQ(rig.Sound3D.PlayCounts().at("siren"), 2);
}

TEST(TavixSound3D, MissingOrDamagedWaveGivesTheLoadingErrorAtItsFirstPlay)
{
    for (bool openAudio : {true, false})
    {
        SCOPED_TRACE(openAudio ? "with audio" : "silent");
        // Made anew for each pass. The previous pass has already removed its folder, so both start
        // from an empty one.
        TSoundFiles files;
        TRig rig(openAudio);
        const std::string missing = (files.Dir / "missing.wav").string();
        // The bytes break off just after the start of the fmt chunk, before any samples, so the
        // file exists and looks like a wave but cannot be decoded.
        const std::string damaged =
            files.Write("damaged.wav", {'R', 'I', 'F', 'F', 0x10, 0,    0,    0,    'W',  'A', 'V',
                                        'E', 'f', 'm', 't', ' ',  0xFF, 0xFF, 0xFF, 0x7F, 1,   0});
        const std::string good = files.Wave("good.wav", 0.2);
        for (const std::string& file : {missing, damaged})
        {
            SCOPED_TRACE(file);
            TSoundListItem& sound = rig.AddSound("bad", file);
            EXPECT_EQ(ErrorOf([&] { sound.Play(); }), "Error loading sound: " + file);
            EXPECT_FALSE(sound.Loaded());
        }
        // A play that fails to load leaves no entry at all, not an entry of zero.
        EXPECT_EQ(rig.Sound3D.PlayCounts().count("bad"), 0u);
        // The game goes on: the next sound plays.
        EXPECT_NE(rig.AddSound("good", good).Play(), nullptr);
    }
}

TEST(TavixSound3D, PathIndexOutsideTheListGivesTheListError)
{
    TSoundFiles files;
    TRig rig(false);
    TSoundListItem& sound = rig.AddSound("gun", files.Wave("gun.wav", 0.1));
    // The rig has one path, so only index 0 is valid. The error appears at the play, not when the
    // index is set.
    sound.AudioPathIndex = 3;
    EXPECT_EQ(ErrorOf([&] { sound.Play(); }), "List index out of bounds (3)");
}

TEST(TavixSound3D, PooledPathsTakeTurnsAndSkipBusyOnes)
{
    TSoundFiles files;
    TVirtualClock clock;
    TTavixSound3D sound3D(clock, false);
    for (int i = 0; i < 3; ++i)
    {
        TAudioPathListItem& path = sound3D.AudioPathList().Add();
        // The mono path in the middle must be passed over by a search for stereo, although it is
        // free and pooled.
        path.AudioPathType = i == 1 ? aptMono : aptStereo;
        path.Pool = true;
    }
    sound3D.CreateAudioPaths();
    TAudioPathListItem* first = &sound3D.AudioPathList()[0];
    TAudioPathListItem* third = &sound3D.AudioPathList()[2];
    EXPECT_EQ(sound3D.FindPooledPath(apt3D), nullptr);
    // Each search moves the turn on even when nothing is played on the result, so the second call
    // gives the third path.
    EXPECT_EQ(sound3D.FindPooledPath(aptStereo), first);
    EXPECT_EQ(sound3D.FindPooledPath(aptStereo), third);

    const std::string wave = files.Wave("long.wav", 5.0);
    // The turn now stands after the third path, so the search wraps round to the first. The clock
    // never advances, so each path stays busy once its five-second wave has started.
    for (TAudioPathListItem* expected : {first, third})
    {
        TSoundListItem& sound = sound3D.SoundList().Add();
        sound.FileName = wave;
        sound.AudioPathPool = appStereo;
        EXPECT_EQ(sound.Play(), expected);
    }
    // Both busy: the last busy one met.
    EXPECT_EQ(sound3D.FindPooledPath(aptStereo), third);
}

TEST(TavixSound3D, ModuleWithoutLoopStopsItselfAtItsEnd)
{
    TSoundFiles files;
    TRig rig(false);
    TModListItem& module = rig.AddModule("short", files.Module("short.xm", 8), false);
    module.Play();
    ASSERT_TRUE(module.Playing());
    EXPECT_EQ(rig.Sound3D.PlayingModuleName(), "short");
    // Eight rows at speed 6 and 125 BPM last under a second.
    std::vector<int16_t> mix(2 * 4410);
    bool heard = false;
    int blocks = 0;
    // A block is 4410 frames at 44100 Hz, a tenth of a second, so the 0.96 seconds take about ten
    // blocks. The limit of 100 keeps the test from hanging if the module never stops.
    while (module.Playing() && blocks < 100)
    {
        // Rendering adds to what the buffer holds, so it has to be cleared or an earlier block
        // would count as heard.
        std::fill(mix.begin(), mix.end(), 0);
        rig.Sound3D.RenderModules(mix.data(), 4410, 44100);
        heard = heard || std::any_of(mix.begin(), mix.end(), [](int16_t s) { return s != 0; });
        ++blocks;
    }
    EXPECT_TRUE(heard);
    EXPECT_FALSE(module.Playing());
    EXPECT_LT(blocks, 20);
    EXPECT_EQ(rig.Sound3D.PlayingModuleName(), "");
}

TEST(TavixSound3D, LoopingModuleKeepsPlayingAndResumesWhereItStopped)
{
    TSoundFiles files;
    const std::string file = files.Module("loop.xm", 16);
    // Three seconds of interleaved stereo. The module lasts 1.92 seconds, so the comparison also
    // runs across its loop point.
    std::vector<int16_t> continuous(2 * 44100 * 3, 0);
    {
        TRig rig(false);
        TModListItem& module = rig.AddModule("loop", file, true);
        module.Play();
        rig.Sound3D.RenderModules(continuous.data(), 44100, 44100);
        rig.Sound3D.RenderModules(continuous.data() + 2 * 44100, 44100 * 2, 44100);
        EXPECT_TRUE(module.Playing());
    }
    TRig rig(false);
    TModListItem& module = rig.AddModule("loop", file, true);
    EXPECT_NO_THROW(module.Stop()); // never played: nothing happens
    EXPECT_FALSE(module.Loaded());
    std::vector<int16_t> pieces(2 * 44100 * 3, 0);
    module.Play();
    rig.Sound3D.RenderModules(pieces.data(), 44100, 44100);
    module.Stop();
    // Written to the part that the next render fills. Anything added here would stay in the sum
    // and break the comparison at the end.
    rig.Sound3D.RenderModules(pieces.data() + 2 * 44100, 44100, 44100); // stopped: adds nothing
    module.Play();
    rig.Sound3D.RenderModules(pieces.data() + 2 * 44100, 44100 * 2, 44100);
    EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), continuous.begin()));
}

TEST(TavixSound3D, DamagedModuleGivesTheLoadingErrorAndTheMusicPlaysOn)
{
    TSoundFiles files;
    TRig rig(false);
    rig.AddModule("menumusic", files.Module("good.xm", 16), true).Play();
    std::vector<uint8_t> bytes(400, 0x41);
    const char header[] = "Extended Module: ";
    // Copies the 17 visible characters without the terminating zero. The file starts like a
    // module, but its remaining bytes are filler, so loading fails.
    std::copy(header, header + 17, bytes.begin());
    const std::string damaged = files.Write("damaged.xm", bytes);
    const std::string missing = (files.Dir / "missing.xm").string();
    for (const std::string& file : {damaged, missing})
    {
        SCOPED_TRACE(file);
        TModListItem& bad = rig.AddModule("bad", file, true);
        EXPECT_EQ(ErrorOf([&] { bad.Play(); }), "Error loading sound: " + file);
        EXPECT_FALSE(bad.Loaded());
        EXPECT_FALSE(bad.Playing());
    }
    // The new module has to load before the current one is stopped; otherwise a bad file would
    // leave the game without music.
    EXPECT_EQ(rig.Sound3D.PlayingModuleName(), "menumusic");
}

// A run nobody listens to plays its modules by name: whatever the file holds, or when there is
// none, the play neither fails nor renders anything, and the music the run names is the same.
TEST(TavixSound3D, AModuleNobodyHearsPlaysAndStopsByNameWithoutItsFileBeingRead)
{
    TSoundFiles files;
    std::vector<uint8_t> bytes(400, 0x41);
    const char header[] = "Extended Module: ";
    std::copy(header, header + 17, bytes.begin());
    const std::string damaged = files.Write("damaged.xm", bytes);
    for (const std::string& file :
         {files.Module("good.xm", 16), damaged, (files.Dir / "missing.xm").string()})
    {
        SCOPED_TRACE(file);
        TRig rig(false);
        // Set before the module is added, so that neither StartLoading nor Play reads the file.
        rig.Sound3D.ReadsModules = false;
        TModListItem& module = rig.AddModule("menumusic", file, true);
        module.StartLoading();
        EXPECT_EQ(ErrorOf([&] { module.Play(); }), "");
        EXPECT_EQ(rig.Sound3D.PlayingModuleName(), "menumusic");
        std::vector<int16_t> second(2 * 44100, 0);
        rig.Sound3D.RenderModules(second.data(), 44100, 44100);
        EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](int16_t s) { return s == 0; }));
        module.Stop();
        EXPECT_EQ(rig.Sound3D.PlayingModuleName(), "");
        EXPECT_EQ(ErrorOf([&] { module.Play(); }), "");
        EXPECT_TRUE(module.Playing());
        // Unloading also ends the playing state, with no Stop before it.
        module.Unload();
        EXPECT_FALSE(module.Playing());
    }
}

// A module read ahead on another thread plays as one read at its first play, and a file that
// cannot be loaded gives the same error at the same moment: the play.
TEST(TavixSound3D, AModuleReadAheadPlaysAndFailsAsOneReadAtItsPlay)
{
    TSoundFiles files;
    const std::string good = files.Module("good.xm", 16);
    const std::string other = files.Module("other.xm", 4);
    std::vector<uint8_t> bytes(400, 0x41);
    const char header[] = "Extended Module: ";
    std::copy(header, header + 17, bytes.begin());
    const std::string damaged = files.Write("damaged.xm", bytes);
    const std::string missing = (files.Dir / "missing.xm").string();
    // What a second of the module sounds like, or the error of its play.
    const auto play = [](const std::string& file, bool readAhead, const std::string& renamedTo = "")
    {
        TRig rig(false);
        TModListItem& module = rig.AddModule("music", file, true);
        // Nothing waits for the read to finish, so Play must cope with one still under way. The
        // call stands outside ErrorOf, so a loading error thrown here instead of at the play would
        // fail the test.
        if (readAhead)
            module.StartLoading();
        if (!renamedTo.empty())
            module.FileName = renamedTo;
        std::vector<int16_t> second(2 * 44100, 0);
        const std::string error = ErrorOf([&] { module.Play(); });
        // Rendered after a failed play too: the buffer must then stay silent, which the check
        // against file == good relies on.
        rig.Sound3D.RenderModules(second.data(), 44100, 44100);
        return std::make_pair(error, second);
    };
    for (const std::string& file : {good, damaged, missing})
    {
        SCOPED_TRACE(file);
        const auto direct = play(file, false);
        EXPECT_EQ(play(file, true), direct);
        EXPECT_EQ(direct.first.empty(), file == good);
        EXPECT_EQ(std::any_of(direct.second.begin(), direct.second.end(), [](int16_t s) { return s != 0; }),
                  file == good);
    }
    // Read ahead under another name, the module plays the file it names at its play.
    EXPECT_EQ(play(good, true, other), play(other, false));
    // The failed read of the old name must be dropped, not reported, once the item names a good
    // file.
    EXPECT_EQ(play(missing, true, good), play(good, false));
    // Shows that the two modules can be told apart within the rendered second: one repeats its
    // note after 0.48 seconds, the other plays on to 1.92. Otherwise the renaming checks would
    // pass with the wrong file.
    EXPECT_NE(play(good, false), play(other, false));
}

TEST(TavixSound3D, WithoutAnAudioDeviceEverythingRunsOnInSilence)
{
    TSoundFiles files;
    const std::string wave = files.Wave("coin.wav", 0.3);
    const std::string tune = files.Module("tune.xm", 16);
    const char* previous = SDL_getenv("SDL_AUDIODRIVER");
    // Copied into a string because the pointer from SDL_getenv may no longer be valid once setenv
    // changes the variable.
    const std::optional<std::string> driver = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // Built after the variable is set, since the driver is chosen when audio opens, and
        // destroyed before it is restored. The checks in this block are EXPECTs, because a failed
        // ASSERT would return and leave the variable changed for later tests.
        TRig rig(true);
        EXPECT_FALSE(rig.Sound3D.AudioOpen());
        TSoundListItem& coin = rig.AddSound("coin", wave);
        EXPECT_NE(coin.Play(), nullptr);
        EXPECT_NE(coin.Play(), nullptr);
        EXPECT_EQ(rig.Sound3D.PlayCounts().at("coin"), 2);
        rig.AddModule("menumusic", tune, true).Play();
        EXPECT_EQ(rig.Sound3D.PlayingModuleName(), "menumusic");
    }
    if (driver)
        setenv("SDL_AUDIODRIVER", driver->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// The voice (the engine) plays its wave round and round at the rate and level the game asks, under
// the player's effects volume, and glides to a new level rather than stepping to it.
TEST(TavixSound3D, TheVoiceLoopsItsWaveAtTheRateAndLevelAskedUnderTheEffectsVolume)
{
    TSoundFiles files;
    TRig rig(false);
    TTavixSound3D& sound = rig.Sound3D;
    // Half a second of the test tone, 8000 / 32768 of full scale, looped.
    TSoundListItem& engine = rig.AddSound("engine", files.Wave("engine.wav", 0.5));
    constexpr double kToneHz = 22050 * 0.1 / (2 * 3.14159265358979);
    constexpr double kToneLevel = 8000.0 / 32768;
    // Mix frames of the voice at 44,100 Hz.
    const auto render = [&](double seconds)
    {
        std::vector<float> mix(2 * static_cast<size_t>(seconds * 44100), 0.0f);
        sound.RenderVoice(mix.data(), static_cast<int>(mix.size() / 2), 44100);
        return mix;
    };
    // Once the glide has settled: the peak of a second, and its pitch in rising zero crossings.
    const auto listen = [&]
    {
        // Discarded: it gives the level time to reach its target, so the peak below is not taken
        // from the middle of a glide.
        render(0.5);
        const std::vector<float> second = render(1.0);
        float peak = 0;
        int rises = 0;
        for (size_t i = 0; i < second.size() / 2; ++i)
        {
            EXPECT_EQ(second[2 * i], second[2 * i + 1]) << "the same on both sides";
            peak = std::max(peak, std::fabs(second[2 * i]));
            // Compares left samples of neighbouring frames. A sine crosses zero upwards once per
            // period, so the count over one second is the pitch in Hz. The half-second wave holds
            // about 175.5 periods, so its loop point falls mid-period and the checks allow a few
            // crossings either way.
            rises += i > 0 && second[2 * i - 2] < 0 && second[2 * i] >= 0 ? 1 : 0;
        }
        return std::make_pair(peak, rises);
    };
    sound.SetVoice(1.0, 0.5);
    sound.StartVoice(engine);
    EXPECT_TRUE(sound.VoicePlaying());
    EXPECT_EQ(sound.PlayCounts().at("engine"), 1);
    const auto idle = listen(); // three turns of the wave in: still sounding
    EXPECT_NEAR(idle.first, 0.5 * kToneLevel, 0.01);
    EXPECT_NEAR(idle.second, kToneHz, 6);
    sound.SetVoice(2.0, 0.5);
    EXPECT_NEAR(listen().second, 2 * kToneHz, 10) << "twice the rate, an octave up";
    sound.SetEffectsVolume(50);
    // The player's volume multiplies the level linearly: 0.5 * 50 / 100 = 0.25.
    EXPECT_NEAR(listen().first, 0.25 * kToneLevel, 0.01);
    sound.SetEffectsVolume(100);

    // From a whisper to full level: a glide, no step (a step of the level is a click). A steady
    // wave shows the level alone.
    TSoundListItem& steady = rig.AddSound(
        "steady", files.Write("steady.wav", EncodeWave(std::vector<int16_t>(11025, 8000), 22050)));
    sound.SetVoice(1.0, 0.05);
    sound.StartVoice(steady);
    EXPECT_EQ(sound.PlayCounts().at("steady"), 1) << "another sound: its wave takes over";
    std::vector<float> change = render(0.5);
    EXPECT_NEAR(change.back(), 0.05 * kToneLevel, 1e-4);
    sound.SetVoice(1.0, 1.0);
    const std::vector<float> after = render(0.5);
    // Joined to the earlier render so that the step across the SetVoice call, where a jump would
    // occur, is measured too.
    change.insert(change.end(), after.begin(), after.end());
    float largestStep = 0;
    for (size_t i = 2; i < change.size(); i += 2)
        largestStep = std::max(largestStep, std::fabs(change[i] - change[i - 2]));
    // The level rises by about 0.23 in all, so this limit spreads it over at least 230 frames,
    // where an immediate change would be one step of 0.23.
    EXPECT_LT(largestStep, 0.001f);
    EXPECT_NEAR(change.back(), kToneLevel, 1e-3) << "and there within half a second";

    // Started again while it sounds: nothing changes and no play is counted.
    sound.StartVoice(steady);
    EXPECT_EQ(sound.PlayCounts().at("steady"), 1);
    sound.StopVoice();
    EXPECT_FALSE(sound.VoicePlaying());
    EXPECT_EQ(listen().first, 0.0f);
    // A wave that cannot be read gives the loading error, and no voice.
    TSoundListItem& gone = rig.AddSound("gone", (files.Dir / "gone.wav").string());
    EXPECT_EQ(ErrorOf([&] { sound.StartVoice(gone); }), "Error loading sound: " + gone.FileName);
    EXPECT_FALSE(sound.VoicePlaying());
}
