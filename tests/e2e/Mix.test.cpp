// What the player hears, taken from SDL's disk audio driver, which writes the game's mixed output to
// a file instead of a sound card: the mix as it leaves the game, in the device's format (float
// stereo at 44,100 Hz, as the game opens it).
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;

struct THeard
{
    std::vector<float> Samples; // interleaved stereo
    std::string LastState;
    double Seconds() const { return static_cast<double>(Samples.size()) / 2 / kRate; }
};

// Rides the seed-3 game with the autopilot and the trigger held from the countdown on, at the
// game's own pace, for Frames frames, and returns what the audio device was given.
THeard RideAndListen(const std::string& tag, int frames, const std::string& extraScript = "")
{
    TFreshRoot root(tag);
    const std::filesystem::path file = std::filesystem::path(root.Dir) / "mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    const std::string script = "455 text Ann\n460 press 13\n500 click 268 174\n600 down 17\n" + extraScript +
                               std::to_string(frames) + " state\n";
    const TReplayRun run = RunReplayProcess(
        {"--root", root.Dir, "--seed", "3", "--autopilot", "--real-time", "--frames", std::to_string(frames)},
        script);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    THeard heard;
    const std::string bytes = ReadWholeFile(file);
    heard.Samples.resize(bytes.size() / sizeof(float));
    std::memcpy(heard.Samples.data(), bytes.data(), heard.Samples.size() * sizeof(float));
    const auto lines = run.StateLines();
    if (!lines.empty())
        heard.LastState = lines.back();
    return heard;
}

double Dbfs(double level)
{
    return 20 * std::log10(std::max(level, 1e-9));
}
} // namespace

// The first 22 seconds of the seed-3 game wreck a car under constant gunfire with the race tune
// playing: before the limiter they peaked at 0 dBFS with thousands of samples at full scale.
TEST(MixEndToEnd, ARideWithTheTriggerHeldNeverPeaksAboveMinusOneDbfs)
{
    const THeard heard = RideAndListen("mix-peak", 2000);
    // The device ran for the whole ride, the game's pace kept.
    ASSERT_GT(heard.Seconds(), 20.0) << heard.Samples.size();
    // The ride did what makes the mix loud: gunfire and a wrecked car.
    const std::string sounds = JsonField(heard.LastState, "sounds");
    EXPECT_NE(sounds.find("\"carcrush\":"), std::string::npos) << sounds;
    EXPECT_NE(sounds.find("\"gun\":"), std::string::npos) << sounds;
    float peak = 0;
    size_t atFullScale = 0;
    for (float s : heard.Samples)
    {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
        atFullScale += std::fabs(s) >= 32767.0f / 32768.0f ? 1 : 0;
    }
    EXPECT_LE(Dbfs(peak), -1.0);
    EXPECT_EQ(atFullScale, 0u);
    // Not kept quiet by turning everything down: the loud moments still come near the ceiling.
    EXPECT_GT(Dbfs(peak), -4.0);
}
