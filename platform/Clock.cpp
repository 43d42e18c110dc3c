/*
 * Turns a clock's counter into milliseconds and reads SDL's performance counter.
 */
#include "platform/Clock.h"

#include <SDL.h>

uint32_t TClock::Milliseconds() const
{
    const uint64_t freq = Frequency();
    const uint64_t now = Counter();
    // Splitting off whole seconds avoids multiplying the full counter by 1000, which could
    // overflow.
    return static_cast<uint32_t>((now / freq) * 1000 + (now % freq) * 1000 / freq);
}

TRealClock::TRealClock() : FrequencyValue(SDL_GetPerformanceFrequency())
{
    if (FrequencyValue == 0)
        FrequencyValue = 1;
}

uint64_t TRealClock::Counter() const
{
    return SDL_GetPerformanceCounter();
}
