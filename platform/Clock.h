#pragma once

#include <cstdint>

// A monotonic counter with a known frequency: the only source of time for the frame
// timer, the system timers and the widget layer's mouse throttle.
class TClock
{
public:
    virtual ~TClock() = default;
    virtual uint64_t Counter() const = 0;
    virtual uint64_t Frequency() const = 0;

    // The counter in milliseconds, wrapping like the system millisecond clock.
    uint32_t Milliseconds() const;
};

// The machine's high-resolution counter.
class TRealClock final : public TClock
{
public:
    TRealClock();
    uint64_t Counter() const override;
    uint64_t Frequency() const override { return FrequencyValue; }

private:
    uint64_t FrequencyValue;
};

// A clock that only moves when told to; the replay harness and the tests run on it.
class TVirtualClock final : public TClock
{
public:
    // Divisible by 90 (one frame) and by 100 (one race-clock step), so both are whole ticks.
    static constexpr uint64_t kFrequency = 9'000'000;

    uint64_t Counter() const override { return Now; }
    uint64_t Frequency() const override { return kFrequency; }
    void Advance(uint64_t ticks) { Now += ticks; }
    void Set(uint64_t ticks) { Now = ticks; }

private:
    uint64_t Now = kFrequency; // not 0, so that "never" and "at start" differ
};
