#pragma once

#include "platform/Application.h"
#include "platform/Clock.h"

#include <cstdint>
#include <functional>

class TTavixScreen;

// The frame timer: calls OnTimer once per frame, as often as the machine allows but never
// more often than TargetFPS, from the application's idle processing (or, in lossy mode,
// from a system timer with a fixed interval).
class TTavixTimer
{
public:
    using TNotifyEvent = std::function<void(TTavixTimer* sender)>;

    // The clock defaults to the application's; tests hand in their own.
    explicit TTavixTimer(TApplication& application);
    TTavixTimer(TApplication& application, TClock& clock);
    ~TTavixTimer();
    TTavixTimer(const TTavixTimer&) = delete;
    TTavixTimer& operator=(const TTavixTimer&) = delete;

    bool GetEnabled() const { return Enabled; }
    void SetEnabled(bool value);
    int32_t GetTargetFPS() const { return TargetFPS; }
    void SetTargetFPS(int32_t value);
    int32_t GetMinFPS() const { return MinFPS; }
    void SetMinFPS(int32_t value);
    int32_t GetMaxFPS() const { return MaxFPS; }
    void SetMaxFPS(int32_t value);
    int32_t GetFPSWarningFrames() const { return FPSWarningFrames; }
    void SetFPSWarningFrames(int32_t value);
    bool GetLossyMode() const { return LossyMode; }
    void SetLossyMode(bool value);
    void SetOnTimer(TNotifyEvent handler);

    // One pass of the idle processing: produces the frames that are due. Each frame is one fixed
    // step of 1/TargetFPS s; a pass that comes late runs every step it owes (up to MinFPS's
    // limit), and only the last of them is drawn.
    void Tick(bool& done);

    // The display that shows the steps. A step it will not show (a catch-up step, or one that
    // falls between two of its refreshes) runs with no renderer (frNone): its frame is not made.
    TTavixScreen* Display = nullptr;

    // The display's refresh rate: a step is drawn only when the display can show a new picture
    // (the last step drawn at least one refresh period ago, a quarter step's slack), while every
    // step still runs. 0 draws the last step of every pass.
    void SetDisplayRate(int32_t hz);
    int32_t GetDisplayRate() const { return DisplayRate; }

    // Chained after every tick: the idle handler that was installed before this timer.
    TApplication::TIdleHandler ChainedIdle;

    // Measurements and internal state, readable for tests and tools.
    bool HighResolution = true;
    uint64_t Frequency = 0;
    uint64_t CurrentTick = 0;
    uint64_t LastTick = 0;
    uint64_t FpsStart = 0;
    int32_t FrameCount = 0;
    int32_t FrameRate = 0;
    float Delta = 0;
    float ElapsedSeconds = 0;
    int32_t TargetTicks = 0;
    int32_t MinTicks = 0;
    int32_t MaxTicks = 0;
    int32_t TimerInterval = 0;
    int32_t SlowFrames = 0;
    bool FPSWarning = false;

private:
    void UpdateMode();
    void Frame(uint64_t elapsed, double divisor, bool shown = true);
    // Whether the display can show the step run at stepTime (and then counts it as shown).
    bool DisplayDue(uint64_t stepTime);

    TApplication& App;
    TClock& ClockRef;
    TSystemTimer LossyTimer;
    bool Enabled = false;
    int32_t TargetFPS = 0;
    int32_t MinFPS = 0;
    int32_t MaxFPS = 0;
    int32_t FPSWarningFrames = 0;
    bool LossyMode = false;
    int32_t DisplayRate = 0;
    uint64_t DisplayTicks = 0;
    // The step time from which the next step may be drawn.
    uint64_t NextDrawDue = 0;
    TNotifyEvent OnTimer;
};
