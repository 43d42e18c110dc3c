#pragma once

#include <array>
#include <cstddef>

// The last stage of the mix: a look-ahead peak limiter on interleaved stereo floats. Effects and
// music are summed without clamping, so a truck blowing up over gunfire and the tune may add up far
// past full scale; the limiter turns the whole mix down just before such a peak and lets it back up
// slowly after, so no sample leaves above the ceiling and nothing is clipped. A mix that stays under
// the ceiling passes through unchanged, only later by the look-ahead.
class TTavixSoundLimiter
{
public:
    // Samples of look-ahead: the gain starts falling this long before the peak it makes room for.
    static constexpr int kLookAhead = 64;

    // Ceiling as a linear level (1 = full scale); release in seconds for the gain to come back
    // most of the way after a peak.
    explicit TTavixSoundLimiter(float ceiling = 0.84f, double releaseSeconds = 0.25, int rate = 44100);

    // Limits frames stereo frames in place (left, right, left, right...).
    void Process(float* stereo, size_t frames);
    float Ceiling() const { return CeilingLevel; }
    // The gain applied to the frame last written, 1 when nothing is being held down.
    float Gain() const { return static_cast<float>(LastGain); }

private:
    float CeilingLevel;
    // How much of the way back to full gain is left after one frame of release.
    double ReleaseKeep;
    // The frames not yet written, the oldest at Position.
    std::array<float, 2 * kLookAhead> Delay{};
    // The gain each of the last frames needs to stay under the ceiling: one more than the
    // look-ahead, so every gain averaged for a frame has seen that frame.
    std::array<double, kLookAhead + 1> Needed{};
    // The least of those, after the release, for the last kLookAhead frames: their average is the
    // gain, which so glides down over the look-ahead instead of stepping.
    std::array<double, kLookAhead> Held{};
    double Released = 1.0;
    double LastGain = 1.0;
    size_t Position = 0;
    size_t NeededPosition = 0;
};
