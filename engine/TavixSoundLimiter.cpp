#include "engine/TavixSoundLimiter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

TTavixSoundLimiter::TTavixSoundLimiter(float ceiling, double releaseSeconds, int rate)
    : CeilingLevel(ceiling),
      ReleaseKeep(std::exp(-1.0 / (std::max(releaseSeconds, 1e-4) * std::max(rate, 1))))
{
    Needed.fill(1.0);
    Held.fill(1.0);
}

void TTavixSoundLimiter::Process(float* stereo, size_t frames)
{
    for (size_t i = 0; i < frames; ++i)
    {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        // A sample that is not a number (or infinite) leaves as silence and asks for no gain.
        if (!std::isfinite(left))
            left = 0.0f;
        if (!std::isfinite(right))
            right = 0.0f;
        const double level = std::max(std::fabs(left), std::fabs(right));
        Needed[NeededPosition] = level > CeilingLevel ? CeilingLevel / level : 1.0;
        NeededPosition = (NeededPosition + 1) % Needed.size();
        const double least = *std::min_element(Needed.begin(), Needed.end());
        Released = std::min(least, 1.0 - (1.0 - Released) * ReleaseKeep);
        Held[Position] = Released;
        LastGain = std::accumulate(Held.begin(), Held.end(), 0.0) / static_cast<double>(Held.size());

        // The frame that leaves is the one kLookAhead frames back; this frame waits in its place.
        const float outLeft = Delay[2 * Position];
        const float outRight = Delay[2 * Position + 1];
        Delay[2 * Position] = left;
        Delay[2 * Position + 1] = right;
        Position = (Position + 1) % kLookAhead;
        // Rounding of the average may leave a hair over the ceiling.
        left = std::clamp(static_cast<float>(outLeft * LastGain), -CeilingLevel, CeilingLevel);
        right = std::clamp(static_cast<float>(outRight * LastGain), -CeilingLevel, CeilingLevel);
    }
}
