#include "engine/TavixSoundLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr float kCeiling = 0.84f;

// Stereo frames of f(t) on both channels, Seconds long.
std::vector<float> Signal(double seconds, const std::function<float(double)>& f)
{
    std::vector<float> out(2 * static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size() / 2; ++i)
        out[2 * i] = out[2 * i + 1] = f(static_cast<double>(i) / kRate);
    return out;
}

// Passes the signal through in blocks of the device's size, as the mixer hands it over, and
// records the gain after each frame.
std::vector<float> Limit(TTavixSoundLimiter& limiter, std::vector<float> signal,
                         std::vector<float>* gains = nullptr)
{
    const size_t frames = signal.size() / 2;
    for (size_t at = 0; at < frames;)
    {
        const size_t block = std::min<size_t>(1024, frames - at);
        if (gains)
            for (size_t i = 0; i < block; ++i)
            {
                limiter.Process(signal.data() + 2 * (at + i), 1);
                gains->push_back(limiter.Gain());
            }
        else
            limiter.Process(signal.data() + 2 * at, block);
        at += block;
    }
    return signal;
}

float Sine(double t, double hz, double level)
{
    return static_cast<float>(level * std::sin(2 * M_PI * hz * t));
}
} // namespace

TEST(TavixSoundLimiter, AMixUnderTheCeilingPassesUnchangedOnlyLater)
{
    TTavixSoundLimiter limiter(kCeiling, 0.25, kRate);
    const std::vector<float> in = Signal(0.5, [](double t) { return Sine(t, 440, 0.8) + Sine(t, 97, 0.03); });
    const std::vector<float> out = Limit(limiter, in);
    const size_t delay = 2 * TTavixSoundLimiter::kLookAhead;
    for (size_t i = 0; i < delay; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (size_t i = delay; i < out.size(); ++i)
        ASSERT_EQ(out[i], in[i - delay]) << i;
    EXPECT_EQ(limiter.Gain(), 1.0f);
}

// Effects stacked far past full scale, as an explosion over gunfire and the tune: never a sample
// over the ceiling, the gain gliding rather than stepping (a step is a click), and the loud part
// kept loud rather than squashed to silence.
TEST(TavixSoundLimiter, StackedPeaksStayUnderTheCeilingWithoutAStepInTheGain)
{
    const struct
    {
        const char* Name;
        std::function<float(double)> F;
    } cases[] = {
        {"three full sines stacked", [](double t) { return Sine(t, 220, 0.9) * 3; }},
        {"a single click at full scale in silence",
         [](double t) { return t > 0.2 && t < 0.2001 ? 1.0f : 0.0f; }},
        {"a burst of 4x full scale after quiet",
         [](double t) { return t < 0.3 ? Sine(t, 300, 0.2) : Sine(t, 80, 4.0) + Sine(t, 3000, 0.5); }},
        {"a held level past full scale", [](double) { return -1.6f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTavixSoundLimiter limiter(kCeiling, 0.25, kRate);
        std::vector<float> gains;
        const std::vector<float> out = Limit(limiter, Signal(1.0, c.F), &gains);
        float peak = 0;
        for (float s : out)
            peak = std::max(peak, std::fabs(s));
        EXPECT_LE(peak, kCeiling);
        // Well under the ceiling would mean the limiter throws away more than it must.
        EXPECT_GT(peak, 0.9f * kCeiling);
        for (size_t i = 1; i < gains.size(); ++i)
            ASSERT_LE(std::fabs(gains[i] - gains[i - 1]), 1.0f / TTavixSoundLimiter::kLookAhead + 1e-6f) << i;
    }
}

TEST(TavixSoundLimiter, TheGainComesBackAfterAPeakWithinTheRelease)
{
    TTavixSoundLimiter limiter(kCeiling, 0.25, kRate);
    std::vector<float> gains;
    // A tenth of a second at twice full scale, then a quiet tone.
    Limit(limiter, Signal(2.0, [](double t) { return t < 0.1 ? Sine(t, 200, 2.0) : Sine(t, 200, 0.3); }),
          &gains);
    const auto at = [&](double seconds) { return gains[static_cast<size_t>(seconds * kRate)]; };
    EXPECT_LT(at(0.09), 0.5f);
    // Still coming back a little after the peak: no pumping back to full at once.
    EXPECT_LT(at(0.2), 0.9f);
    EXPECT_GT(at(1.5), 0.99f);
}

TEST(TavixSoundLimiter, SamplesThatAreNotNumbersLeaveAsSilenceAndSpoilNothingAfter)
{
    TTavixSoundLimiter limiter(kCeiling, 0.25, kRate);
    std::vector<float> in = Signal(0.2, [](double t) { return Sine(t, 440, 0.5); });
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[101] = std::numeric_limits<float>::infinity();
    const std::vector<float> out = Limit(limiter, in);
    const size_t delay = 2 * TTavixSoundLimiter::kLookAhead;
    EXPECT_EQ(out[100 + delay], 0.0f);
    EXPECT_EQ(out[101 + delay], 0.0f);
    for (size_t i = 102 + delay; i < out.size(); ++i)
        ASSERT_EQ(out[i], in[i - delay]) << i;
}
