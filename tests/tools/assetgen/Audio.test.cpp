#include "engine/TavixGameSounds.h"
#include "tools/assetgen/audio/Effects.h"
#include "tools/assetgen/audio/SongBuilder.h"
#include "tools/assetgen/audio/Synth.h"
#include "tools/assetgen/audio/WaveWriter.h"
#include "tools/assetgen/audio/XmWriter.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so the failure shows up in the decoder that
// gets the bytes.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Root mean square, the loudness measure here: samples that alternate between 500 and -500 give
// 500. The sum is a double because a single square can already reach about a billion. No samples
// count as silence instead of dividing by zero.
double Rms(const int16_t* samples, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

// The libopenmpt constructor throws on data it cannot read, which fails the calling test. Each
// call gives a player standing at the start of the song.
std::unique_ptr<openmpt::module> OpenModule(const std::vector<uint8_t>& bytes)
{
    std::ostringstream log;
    return std::make_unique<openmpt::module>(bytes.data(), bytes.size(), log);
}
} // namespace

TEST(AudioAssets, EveryWaveReadsBackAsSixteenBitPcmAndIsNotSilent)
{
    for (const TGameSoundEntry& entry : kGameSounds)
    {
        SCOPED_TRACE(entry.FileName);
        const fs::path path = fs::path(DRAVELO_GAME_ROOT) / entry.FileName;
        const std::vector<uint8_t> bytes = ReadBytes(path);
        SDL_AudioSpec spec;
        uint8_t* buffer = nullptr;
        uint32_t length = 0;
        // The 1 has SDL close the memory stream. The decoded samples are a buffer of their own,
        // released with SDL_FreeWAV below. The check is fatal because the following lines read
        // that buffer.
        ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &spec,
                                 &buffer, &length),
                  nullptr)
            << SDL_GetError();
        EXPECT_EQ(spec.format, AUDIO_S16LSB);
        EXPECT_EQ(spec.channels, 1);
        EXPECT_EQ(spec.freq, 22050);
        const auto* samples = reinterpret_cast<const int16_t*>(buffer);
        // The length is in bytes and a mono sample takes two. The bounds are 441 samples for 20 ms
        // and 66150 for 3 s.
        const size_t count = length / 2;
        EXPECT_GT(count, 22050u / 50) << "shorter than 20 ms";
        EXPECT_LT(count, 22050u * 3) << "longer than 3 s";
        EXPECT_GT(Rms(samples, count), 500.0);
        SDL_FreeWAV(buffer);
        // The build wrote exactly what the synthesiser makes now: the files are deterministic.
        EXPECT_EQ(bytes, EncodeWave(synth::ToPcm16(SynthesizeEffect(path.stem().string())), synth::kRate));
    }
}

// The engine and the siren are played round and round: the end of each runs on into its start as
// any sample runs into the next, with no fade at either end (a dip at every turn) and no jump.
TEST(AudioAssets, TheLoopedWavesRunFromTheirEndIntoTheirStartWithoutASeam)
{
    for (const char* stem : {"engine", "siren"})
    {
        SCOPED_TRACE(stem);
        const std::vector<int16_t> wave = synth::ToPcm16(SynthesizeEffect(stem));
        ASSERT_GT(wave.size(), 2205u);
        int largestStep = 0;
        for (size_t i = 1; i < wave.size(); ++i)
            largestStep = std::max(largestStep, std::abs(wave[i] - wave[i - 1]));
        EXPECT_LE(std::abs(wave.front() - wave.back()), largestStep);
        // A hundredth of a second at each end, as loud as the wave is on the whole.
        const double whole = Rms(wave.data(), wave.size());
        const size_t edge = 22050 / 100;
        EXPECT_GT(Rms(wave.data(), edge), 0.3 * whole);
        EXPECT_GT(Rms(wave.data() + wave.size() - edge, edge), 0.3 * whole);
    }
}

TEST(AudioAssets, EveryModuleIsRealTrackerMusicOfAtLeastThirtySecondsThatLoops)
{
    constexpr int kRate = 22050;
    for (const TGameModuleEntry& entry : kGameModules)
    {
        SCOPED_TRACE(entry.FileName);
        const std::vector<uint8_t> bytes = ReadBytes(fs::path(DRAVELO_GAME_ROOT) / entry.FileName);
        auto module = OpenModule(bytes);
        EXPECT_EQ(module->get_metadata("type"), "xm");
        EXPECT_GE(module->get_num_channels(), 6);
        EXPECT_GE(module->get_num_instruments(), 4);
        EXPECT_GE(module->get_num_orders(), 3);
        const double duration = module->get_duration_seconds();
        EXPECT_GE(duration, 30.0);

        // Played once: every second of it sounds, in both channels, up to the end.
        std::vector<int16_t> second(2 * kRate);
        std::vector<int16_t> left(kRate);
        std::vector<int16_t> right(kRate);
        int seconds = 0;
        // A module plays once by default, so the read returns 0 frames at the end and stops the
        // loop.
        while (size_t frames = module->read_interleaved_stereo(kRate, kRate, second.data()))
        {
            for (size_t i = 0; i < frames; ++i)
            {
                left[i] = second[2 * i];
                right[i] = second[2 * i + 1];
            }
            // The last block is usually shorter than a second and may be nearly silent, so only
            // full seconds are measured and counted.
            if (frames == static_cast<size_t>(kRate))
            {
                SCOPED_TRACE(seconds);
                EXPECT_GT(Rms(left.data(), frames), 300.0);
                EXPECT_GT(Rms(right.data(), frames), 300.0);
                ++seconds;
            }
        }
        EXPECT_GE(seconds, 30);

        // Looping: past its end it goes on sounding, from its restart position.
        auto looping = OpenModule(bytes);
        looping->set_repeat_count(-1);
        std::vector<int16_t> skip(2 * kRate);
        // Reads more than two seconds past the end: for a song of 30.4 s, 33 blocks of one second.
        // The last block then lies wholly after the restart, and it is the one still in the buffer
        // when the loudness is checked.
        for (int i = 0; i < static_cast<int>(duration) + 3; ++i)
            ASSERT_EQ(looping->read_interleaved_stereo(kRate, kRate, skip.data()),
                      static_cast<size_t>(kRate));
        EXPECT_LE(looping->get_current_order(), 1);
        EXPECT_GT(Rms(skip.data(), skip.size()), 300.0);
    }
}

TEST(XmWriter, NotesSoundAtTheirPitchAndTheStructureReadsBack)
{
    // A sine sample of 441 Hz at 22050 Hz (exactly 50 samples a cycle), played as A4 and A5.
    TXmModule module;
    module.Name = "pitch";
    module.Channels = 3;
    TSongBuilder song(module);
    TXmInstrument sine;
    sine.Name = "sine";
    sine.Sample.resize(22050);
    for (size_t i = 0; i < sine.Sample.size(); ++i)
        sine.Sample[i] = static_cast<int16_t>(20000 * std::sin(2 * synth::kPi * static_cast<double>(i) / 50));
    sine.SampleFrequency = 441;
    sine.Loop = true;
    // The loop covers 22050 samples, which is 441 whole cycles of 50, so the wave joins up at the
    // loop point without a jump.
    sine.LoopLength = 22050;
    const int instrument = song.AddInstrument(sine);
    const int first = song.AddPattern(32);
    const int second = song.AddPattern(32);
    song.Melody(first, 1, instrument, "A4", 1, 64);
    song.Melody(second, 1, instrument, "A5", 1, 64);
    // Plays the two patterns in the order they were added, which puts A4 before A5.
    module.Orders = {0, 1};
    const std::vector<uint8_t> bytes = EncodeXm(module);
    auto player = OpenModule(bytes);
    EXPECT_EQ(player->get_num_channels(), 3);
    EXPECT_EQ(player->get_num_patterns(), 2);
    EXPECT_EQ(player->get_num_orders(), 2);
    EXPECT_EQ(player->get_instrument_names(), std::vector<std::string>{"sine"});
    EXPECT_EQ(player->get_metadata("title"), "pitch");
    // 32 rows at speed 6 and 125 BPM: 0.02 s a tick, 3.84 s a pattern.
    EXPECT_NEAR(player->get_duration_seconds(), 7.68, 0.01);

    constexpr int kRate = 44100;
    for (double expected : {440.0, 880.0})
    {
        SCOPED_TRACE(expected);
        std::vector<int16_t> block(2 * kRate * 3);
        player->read_interleaved_stereo(kRate, kRate * 3, block.data());
        // Count rising zero crossings of the left channel over the middle two seconds.
        int crossings = 0;
        // Frames from 0.5 s to 2.5 s, which stays clear of the note's start. Samples are
        // interleaved, so 2 * i is the left one. A tone of 440 Hz rises through zero about 880
        // times in two seconds, hence the division by 2.
        for (int i = kRate / 2 + 1; i < kRate / 2 * 5; ++i)
            if (block[2 * (i - 1)] < 0 && block[2 * i] >= 0)
                ++crossings;
        EXPECT_NEAR(crossings / 2.0, expected, 3.0);
        // Three seconds of the 3.84 s pattern are used up, so 0.84 s, or 37044 frames, brings the
        // player exactly to the next note.
        player->read_interleaved_stereo(kRate, kRate * 84 / 100, block.data()); // to the next pattern
    }
}
