#include "engine/TavixTimer.h"

#include "engine/TavixScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr uint64_t kFreq = TVirtualClock::kFrequency;

struct TTimerFixture
{
    TVirtualClock Clock;
    TApplication App{Clock};
    TTavixScreen Display{App};
    TTavixTimer Timer{App, Clock};
    int Frames = 0;
    std::vector<bool> Drawn;

    TTimerFixture(int target, int minFps = 10, int maxFps = 120)
    {
        Timer.SetTargetFPS(target);
        Timer.SetMinFPS(minFps);
        Timer.SetMaxFPS(maxFps);
        Timer.Display = &Display;
        Timer.SetOnTimer(
            [this](TTavixTimer*)
            {
                ++Frames;
                Drawn.push_back(Display.FrameRenderer() != frNone);
            });
        Timer.SetEnabled(true);
    }
    void After(uint64_t ticks)
    {
        Clock.Advance(ticks);
        bool done = true;
        Timer.Tick(done);
    }
};
} // namespace

TEST(TavixTimer, PacesFramesToTheTarget)
{
    const struct
    {
        const char* Name;
        int Target, Min, Max;
        uint64_t Step;
        int Steps;
        int Frames;
    } cases[] = {
        // Polled every millisecond, the steps keep their grid of 1/90 s: a pass that comes a
        // fraction late does not push the next step back.
        {"90 fps polled every ms", 90, 10, 120, kFreq / 1000, 1000, 90},
        {"90 fps polled every 25 ms", 90, 10, 120, kFreq / 40, 40, 90},
        {"90 fps polled every frame period", 90, 10, 120, kFreq / 90, 90, 90},
        {"target 0 gives a frame per tick above MaxFPS", 0, 10, 120, kFreq / 100, 100, 100},
        {"target 0 and MaxFPS 120 suppress faster ticks", 0, 10, 120, kFreq / 1000, 1000, 111},
        {"MaxFPS 0 turns the limit off", 0, 10, 0, kFreq / 1000, 1000, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTimerFixture f(c.Target, c.Min, c.Max);
        for (int i = 0; i < c.Steps; ++i)
            f.After(c.Step);
        EXPECT_EQ(f.Frames, c.Frames);
    }
}

TEST(TavixTimer, AStallIsClampedToMinFpsAndWarnsAfterConsecutiveSlowFrames)
{
    TTimerFixture f(90);
    f.After(kFreq); // one second: the steps of 1/10 s are run, the rest is not made up
    EXPECT_EQ(f.Frames, 9);
    EXPECT_NEAR(f.Timer.Delta, 9.0, 1e-4); // 1/10 s in units of 1/90 s
    EXPECT_NEAR(f.Timer.ElapsedSeconds, 0.1, 1e-6);
    EXPECT_EQ(f.Timer.SlowFrames, 1);
    for (int i = 0; i < 8; ++i)
        f.After(kFreq);
    EXPECT_FALSE(f.Timer.FPSWarning);
    EXPECT_EQ(f.Timer.SlowFrames, 9);
    f.After(kFreq);
    EXPECT_TRUE(f.Timer.FPSWarning);
    EXPECT_EQ(f.Timer.SlowFrames, 9); // stays just below the threshold
    f.After(kFreq / 90);
    EXPECT_FALSE(f.Timer.FPSWarning);
    EXPECT_EQ(f.Timer.SlowFrames, 0);
}

TEST(TavixTimer, ALatePassRunsEveryStepItOwesAndDrawsOnlyTheLast)
{
    TTimerFixture f(90);
    f.After(kFreq / 90 * 3 + kFreq / 180);
    EXPECT_EQ(f.Drawn, (std::vector<bool>{false, false, true}));
    // The half step left over counts toward the next one.
    f.After(kFreq / 180 - 1);
    EXPECT_EQ(f.Frames, 3);
    f.After(1);
    EXPECT_EQ(f.Drawn, (std::vector<bool>{false, false, true, true}));
}

TEST(TavixTimer, AStepNotShownRunsWithNoRendererAndTheDisplayGetsItsOwnBack)
{
    TTimerFixture f(90);
    // A game nobody looks at: its steps are all shown, by the null renderer.
    f.Display.UseRenderer(frNull);
    std::vector<TFrameRenderer> seen;
    f.Timer.SetOnTimer([&](TTavixTimer*) { seen.push_back(f.Display.FrameRenderer()); });
    f.After(kFreq / 90 * 3);
    EXPECT_EQ(seen, (std::vector<TFrameRenderer>{frNone, frNone, frNull}));
    EXPECT_EQ(f.Display.FrameRenderer(), frNull);
}

TEST(TavixTimer, StepsAreDrawnNoMoreOftenThanTheDisplayRefreshesWhileEveryStepRuns)
{
    const struct
    {
        const char* Name;
        int Rate;
        uint64_t Poll;
        int Drawn;
        // The most steps in a row that are run without being drawn.
        int LongestGap;
    } cases[] = {
        // Two steps of every three: the picture moves on by one step, then by two.
        {"60 Hz, a pass per step", 60, kFreq / 90, 60, 1},
        {"60 Hz, polled every ms", 60, kFreq / 1000, 60, 1},
        {"75 Hz", 75, kFreq / 90, 75, 1},
        {"30 Hz", 30, kFreq / 90, 30, 2},
        {"a display faster than the steps shows each", 144, kFreq / 90, 90, 0},
        {"no rate known: every step", 0, kFreq / 90, 90, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTimerFixture f(90);
        f.Timer.SetDisplayRate(c.Rate);
        const uint64_t passes = kFreq / c.Poll;
        for (uint64_t i = 0; i < passes; ++i)
            f.After(c.Poll);
        EXPECT_EQ(f.Frames, 90);
        int drawn = 0, gap = 0, longest = 0;
        for (bool d : f.Drawn)
        {
            drawn += d ? 1 : 0;
            gap = d ? 0 : gap + 1;
            longest = std::max(longest, gap);
        }
        EXPECT_EQ(drawn, c.Drawn);
        EXPECT_EQ(longest, c.LongestGap);
    }
}

TEST(TavixTimer, AfterAStallTheNextStepIsDrawnAtOnce)
{
    TTimerFixture f(90);
    f.Timer.SetDisplayRate(60);
    f.After(kFreq / 90);
    f.After(kFreq / 2); // a late pass: its steps are run, the last one shown
    EXPECT_TRUE(f.Drawn.back());
    const size_t before = f.Drawn.size();
    f.After(kFreq / 90);
    f.After(kFreq / 90);
    // The refreshes start again from the stall's step, not from a backlog of them.
    EXPECT_EQ(std::vector<bool>(f.Drawn.begin() + static_cast<std::ptrdiff_t>(before), f.Drawn.end()),
              (std::vector<bool>{false, true}));
}

TEST(TavixTimer, EnablingTwiceRestartsNothing)
{
    TTimerFixture f(90);
    f.Clock.Advance(kFreq / 2);
    f.Timer.SetEnabled(true);
    bool done = true;
    f.Timer.Tick(done);
    EXPECT_FALSE(done);
    // LastTick was not moved by the second switch-on: the half second's steps are owed, as many
    // as MinFPS's limit lets through.
    EXPECT_EQ(f.Frames, 9);
}

TEST(TavixTimer, DisabledTicksDoNothingAndDisablingClearsTheIdleHandler)
{
    TTimerFixture f(90);
    EXPECT_TRUE(f.App.HasOnIdle());
    f.Timer.SetEnabled(false);
    EXPECT_FALSE(f.App.HasOnIdle());
    f.Clock.Advance(kFreq);
    bool done = true;
    f.Timer.Tick(done);
    EXPECT_TRUE(done);
    EXPECT_EQ(f.Frames, 0);
}

TEST(TavixTimer, SettersIgnoreUnchangedValuesAndWarningFramesResetTheCount)
{
    TTimerFixture f(90);
    EXPECT_EQ(f.Timer.TargetTicks, static_cast<int32_t>(kFreq / 90));
    EXPECT_EQ(f.Timer.TimerInterval, 11);
    f.Timer.SetTargetFPS(0);
    EXPECT_EQ(f.Timer.TargetTicks, static_cast<int32_t>(kFreq / 90)); // kept for values <= 0
    f.After(kFreq);
    f.After(kFreq);
    EXPECT_EQ(f.Timer.SlowFrames, 2);
    f.Timer.SetFPSWarningFrames(10);
    EXPECT_EQ(f.Timer.SlowFrames, 2);
    f.Timer.SetFPSWarningFrames(5);
    EXPECT_EQ(f.Timer.SlowFrames, 0);
}

TEST(TavixTimer, LossyModeRunsFromASystemTimer)
{
    TTimerFixture f(100);
    f.Timer.SetLossyMode(true);
    EXPECT_FALSE(f.App.HasOnIdle());
    for (int i = 0; i < 100; ++i)
    {
        f.Clock.Advance(kFreq / 100);
        f.App.FireTimers();
    }
    EXPECT_EQ(f.Frames, 100);
}
