/*
 * Turns passes of the application's idle loop, or events of a system timer in lossy mode, into
 * calls of OnTimer. The setters convert rates to clock ticks, and UpdateMode picks the source that
 * drives Tick. Tick measures the time since LastTick, limits it, splits it into steps and hands
 * them to Frame, while DisplayDue settles whether the last step is drawn. Time too short for a
 * whole step carries over to the next pass through LastTick.
 */
#include "engine/TavixTimer.h"

#include "engine/TavixScreen.h"

#include <algorithm>

TTavixTimer::TTavixTimer(TApplication& application) : TTavixTimer(application, application.Clock()) {}

TTavixTimer::TTavixTimer(TApplication& application, TClock& clock)
    : App(application), ClockRef(clock), LossyTimer(application)
{
    // Read before the setters below, which divide by it: at 1000000 ticks per second they give
    // MinTicks 100000 and MaxTicks 8333.
    Frequency = ClockRef.Frequency();
    HighResolution = Frequency > 1000;
    SetMinFPS(10);
    SetMaxFPS(120);
    SetFPSWarningFrames(10);
    ChainedIdle = App.OnIdle();
    LossyTimer.OnTimer = [this]
    {
        bool done = true;
        Tick(done);
    };
}

TTavixTimer::~TTavixTimer()
{
    // Both sources call back into this object, so they are detached before its members go.
    LossyTimer.SetEnabled(false);
    App.ClearOnIdle();
}

void TTavixTimer::SetEnabled(bool value)
{
    if (value == Enabled)
        return;
    Enabled = value;
    if (Enabled)
    {
        // Measuring afresh keeps the time spent disabled from counting as a stall at the first
        // tick.
        LastTick = ClockRef.Counter();
        FpsStart = LastTick;
        FrameCount = 0;
        FrameRate = 0;
    }
    UpdateMode();
}

void TTavixTimer::SetTargetFPS(int32_t value)
{
    if (value == TargetFPS)
        return;
    TargetFPS = value;
    if (value > 0)
    {
        // Both divisions round down: with Frequency 1000000 and 60 a step is 16666 ticks and the
        // interval 16.
        TargetTicks = static_cast<int32_t>(Frequency / static_cast<uint64_t>(value));
        TimerInterval = 1000 / value;
    }
    UpdateMode();
}

void TTavixTimer::SetMinFPS(int32_t value)
{
    if (value == MinFPS)
        return;
    MinFPS = value;
    if (value > 0)
        MinTicks = static_cast<int32_t>(Frequency / static_cast<uint64_t>(value));
}

void TTavixTimer::SetMaxFPS(int32_t value)
{
    if (value == MaxFPS)
        return;
    MaxFPS = value;
    if (value > 0)
        MaxTicks = static_cast<int32_t>(Frequency / static_cast<uint64_t>(value));
}

void TTavixTimer::SetFPSWarningFrames(int32_t value)
{
    if (value == FPSWarningFrames)
        return;
    FPSWarningFrames = value;
    SlowFrames = 0;
    FPSWarning = false;
}

void TTavixTimer::SetDisplayRate(int32_t hz)
{
    DisplayRate = std::max(0, hz);
    DisplayTicks = DisplayRate > 0 ? Frequency / static_cast<uint64_t>(DisplayRate) : 0;
    // Zero makes the next step due, and DisplayDue then starts the refresh grid from it.
    NextDrawDue = 0;
}

void TTavixTimer::SetLossyMode(bool value)
{
    LossyMode = value;
    UpdateMode();
}

void TTavixTimer::SetOnTimer(TNotifyEvent handler)
{
    OnTimer = std::move(handler);
    UpdateMode();
}

void TTavixTimer::UpdateMode()
{
    // Stopped first in either mode, so the system timer never runs beside the idle handler.
    LossyTimer.SetEnabled(false);
    if (LossyMode)
    {
        if (TargetFPS > 0 && Enabled && OnTimer)
        {
            LossyTimer.SetInterval(static_cast<uint32_t>(TimerInterval));
            LossyTimer.SetEnabled(true);
        }
        App.ClearOnIdle();
        return;
    }
    if (Enabled && OnTimer)
    {
        App.SetOnIdle([this](bool& done) { Tick(done); });
        App.SetIdleWakeAt(LastTick);
    }
    else
        App.ClearOnIdle();
}

void TTavixTimer::Frame(uint64_t elapsed, double divisor, bool shown)
{
    // With TargetTicks as divisor Delta is about 1 for a pass on time; with Frequency it equals
    // ElapsedSeconds.
    Delta = static_cast<float>(static_cast<double>(elapsed) / divisor);
    ElapsedSeconds = static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(Frequency));
    if (OnTimer)
    {
        // The display gets its renderer back however the step ends.
        struct TUnshownStep
        {
            TTavixScreen* Display;
            TFrameRenderer Before;
            ~TUnshownStep()
            {
                if (Display)
                    Display->UseRenderer(Before);
            }
        } unshown{shown ? nullptr : Display, Display ? Display->FrameRenderer() : frDevice};
        if (unshown.Display)
            unshown.Display->UseRenderer(frNone);
        OnTimer(this);
    }
    LastTick = CurrentTick;
    FrameCount += 1;
}

// A true answer also books the next refresh, so Tick asks at most once per pass. With steps of
// 8333 ticks and refreshes of 16666, every second step is drawn.
bool TTavixTimer::DisplayDue(uint64_t stepTime)
{
    if (DisplayTicks == 0)
        return true;
    // Steps come on their own grid, so a step may land a fraction before the refresh it is for.
    if (stepTime + static_cast<uint64_t>(TargetTicks) / 4 < NextDrawDue)
        return false;
    // The refreshes keep their own grid too; after a stall they start again from this step.
    NextDrawDue += DisplayTicks;
    if (NextDrawDue <= stepTime)
        NextDrawDue = stepTime + DisplayTicks;
    return true;
}

void TTavixTimer::Tick(bool& done)
{
    if (!Enabled)
        return;
    done = false;
    CurrentTick = ClockRef.Counter();
    if (CurrentTick - FpsStart >= Frequency)
    {
        FrameRate = FrameCount;
        FrameCount = 0;
        FpsStart = CurrentTick;
    }
    uint64_t elapsed = CurrentTick - LastTick;
    if (LossyMode)
        Frame(elapsed, TargetTicks > 0 ? TargetTicks : 1);
    else
    {
        if (MinFPS > 0 && elapsed > static_cast<uint64_t>(MinTicks))
        {
            elapsed = static_cast<uint64_t>(MinTicks);
            SlowFrames += 1;
            // Taking one off again holds the count just below the limit, so each further slow pass
            // renews the warning and the first normal one clears it.
            if (SlowFrames >= FPSWarningFrames)
            {
                FPSWarning = true;
                SlowFrames -= 1;
            }
        }
        else
        {
            FPSWarning = false;
            SlowFrames = 0;
        }
        // Taken from the uncut gap, since elapsed has already been lowered to MinTicks.
        const bool stalled = MinFPS > 0 && CurrentTick - LastTick > static_cast<uint64_t>(MinTicks);
        // A pass that is too soon leaves LastTick alone, so its time adds to the next one.
        const bool tooSoon = MaxFPS != 0 && elapsed < static_cast<uint64_t>(MaxTicks);
        if (!tooSoon)
        {
            if (TargetFPS > 0)
            {
                const uint64_t steps = elapsed / static_cast<uint64_t>(TargetTicks);
                // Fixed before the loop because Frame moves LastTick. A gap of 50000 at 16666
                // ticks gives 3 steps and a due time of LastTick + 49998; the other 2 ticks carry
                // over.
                const uint64_t due = LastTick + steps * static_cast<uint64_t>(TargetTicks);
                const bool shown = steps > 0 && DisplayDue(stalled ? CurrentTick : due);
                for (uint64_t step = 1; step <= steps; ++step)
                    Frame(elapsed, TargetTicks, step == steps && shown);
                // The steps keep their 1/TargetFPS s grid, so a slow machine runs as many as a
                // fast one; a stall beyond MinFPS's limit is not made up.
                if (steps > 0)
                    LastTick = stalled ? CurrentTick : due;
            }
            else
                Frame(elapsed, static_cast<double>(Frequency));
        }
        // Tell the loop when the next frame falls due, so it can wait instead of spinning.
        uint64_t wait = TargetFPS > 0 ? static_cast<uint64_t>(TargetTicks) : 0;
        // The longer wait wins, as a frame must satisfy both limits.
        if (MaxFPS != 0)
            wait = std::max<uint64_t>(wait, static_cast<uint64_t>(MaxTicks));
        App.SetIdleWakeAt(LastTick + wait);
    }
    if (ChainedIdle)
        ChainedIdle(done);
}
