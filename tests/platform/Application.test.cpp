/*
 * Checks the layer between SDL and the game: keys and typed text become virtual key codes and code
 * page 1252, and TApplication drives timers, messages, window activation, idle passes and the main
 * window. The timer tests advance a virtual clock themselves, so their counts are exact, while the
 * loop test needs a real clock because it counts the passes made between sleeps. Timers fire
 * inside FireTimers and queued messages are delivered inside ProcessMessages, so a test calls
 * these before it looks at a result.
 */
#include "platform/Application.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

TEST(VirtualKeys, MapsTheKeysTheGameNames)
{
    // Letters map to the code of the capital: SDLK_a is 97 in SDL, but 65 is expected. Both Ctrl
    // keys share 17, while keypad digits stay apart from the main row, 96 against 48 for zero.
    const struct
    {
        SDL_Keycode Sdl;
        int Vk;
    } cases[] = {
        {SDLK_RETURN, 13}, {SDLK_ESCAPE, 27}, {SDLK_BACKSPACE, 8}, {SDLK_SPACE, 32}, {SDLK_LCTRL, 17},
        {SDLK_RCTRL, 17},  {SDLK_LEFT, 37},   {SDLK_UP, 38},       {SDLK_RIGHT, 39}, {SDLK_DOWN, 40},
        {SDLK_HOME, 36},   {SDLK_END, 35},    {SDLK_DELETE, 46},   {SDLK_a, 65},     {SDLK_z, 90},
        {SDLK_0, 48},      {SDLK_9, 57},      {SDLK_F1, 112},      {SDLK_KP_0, 96},  {SDLK_KP_9, 105},
        {SDLK_p, 80},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(SDL_GetKeyName(c.Sdl));
        EXPECT_EQ(SdlKeyToVirtualKey(c.Sdl), c.Vk);
    }
}

TEST(VirtualKeys, TextBecomesCodePage1252)
{
    EXPECT_EQ(Utf8ToCp1252("abc"), "abc");
    EXPECT_EQ(Utf8ToCp1252("\xC3\xA9"), "\xE9");     // e acute
    // Three bytes decode to U+20AC, which the code page keeps at 0x80, so copying the low byte of
    // the code point would not do here as it does for e acute.
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), "\x80"); // euro sign
    EXPECT_EQ(Utf8ToCp1252("\xD0\x96x"), "x");       // Cyrillic letter: not in the page
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "");             // cut sequence
}

TEST(SystemTimer, FiresOncePerPassedIntervalFromTheSameClock)
{
    TVirtualClock clock;
    TApplication app(clock);
    TSystemTimer timer(app);
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    // A frame lasts about 11.1 ms, longer than the 10 ms interval. Ninety calls must give 100
    // firings, so the remainder has to carry over and some calls fire twice.
    const uint64_t frame = TVirtualClock::kFrequency / 90;
    for (int i = 0; i < 90; ++i)
    {
        clock.Advance(frame);
        app.FireTimers();
    }
    EXPECT_EQ(fired, 100); // one second of 10 ms steps
    timer.SetEnabled(false);
    // A whole second passes with the timer disabled, and the count must stay where it was.
    clock.Advance(TVirtualClock::kFrequency);
    app.FireTimers();
    EXPECT_EQ(fired, 100);
}

TEST(SystemTimer, ALongStallIsNotMadeUpBeyondOneSecond)
{
    TVirtualClock clock;
    TApplication app(clock);
    TSystemTimer timer(app);
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    // Five seconds hold 500 intervals of 10 ms. A single call makes up 100 of them, one second's
    // worth, and drops the rest.
    clock.Advance(TVirtualClock::kFrequency * 5);
    app.FireTimers();
    EXPECT_EQ(fired, 100);
}

TEST(Application, HooksSeeMessagesFirstAndMayConsumeThem)
{
    TVirtualClock clock;
    TApplication app(clock);
    std::vector<int> downs;
    app.OnKeyDown = [&](int key) { downs.push_back(key); };
    // A hook that returns true consumes the message, so key 65 never reaches OnKeyDown and key 66
    // does.
    app.AddMessageHook([](TMessage& m) { return m.Kind == TMessageKind::KeyDown && m.Key == 65; });
    app.PostMessage({TMessageKind::KeyDown, 65, 0, 0});
    app.PostMessage({TMessageKind::KeyDown, 66, 0, 0});
    app.ProcessMessages();
    EXPECT_EQ(downs, std::vector<int>{66});
}

TEST(Application, FocusLossAndMinimisingDeactivateTheWindowAndFocusReactivatesIt)
{
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(app.InitializeVideo(error)) << error;
    std::vector<bool> seen;
    app.OnActivate = [&](bool active) { seen.push_back(active); };
    // Four events give three calls: focus loss and minimising each report false, restoring reports
    // nothing, and gaining focus reports true.
    for (const Uint8 kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                             SDL_WINDOWEVENT_FOCUS_GAINED})
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        // SDL copies the event into its queue, so the local one may go out of scope before
        // ProcessMessages runs.
        SDL_PushEvent(&event);
    }
    app.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
}

TEST(Application, TheLoopSleepsUntilTheNextFrameIsDueInsteadOfPollingForIt)
{
    TRealClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(app.InitializeVideo(error)) << error;
    const uint64_t frame = clock.Frequency() / 100;
    uint64_t due = clock.Counter() + frame;
    int passes = 0, frames = 0;
    app.SetOnIdle(
        [&](bool&)
        {
            ++passes;
            if (clock.Counter() >= due)
            {
                // The next due time is counted from the last due time and not from now, so a late
                // pass does not push back the frames after it.
                due += frame;
                if (++frames == 5)
                    app.Terminate();
            }
            app.SetIdleWakeAt(due);
        });
    // The first wake time is set before the loop starts; after that the idle handler renews it on
    // each pass.
    app.SetIdleWakeAt(due);
    app.Run();
    // A pass a frame and a few for a wait cut short; polling through the last stretch before
    // each frame made dozens.
    EXPECT_EQ(frames, 5);
    EXPECT_LE(passes, 15);
}

TEST(Application, TheMainWindowsDrawingBufferHasNoDepthOrStencilBuffer)
{
    // The renderer never tests depth, and on a software rasteriser a depth buffer costs in every
    // pixel drawn.
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(app.CreateMainWindow("depth", 800, 600, error)) << error;
    SDL_Renderer* renderer = SDL_CreateRenderer(app.Window(), -1, 0);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(renderer, &info), 0);
    // Searching backwards from position 0 can match only at the start, so this accepts both
    // "opengl" and "opengles2". Under another renderer there would be no GL context to ask.
    ASSERT_EQ(std::string(info.name).rfind("opengl", 0), 0u) << info.name;
    // The renderer's context is current: ask it what its window's buffer has.
    using TGetIntegerv = void (*)(unsigned, int*);
    const auto getIntegerv = reinterpret_cast<TGetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    ASSERT_NE(getIntegerv, nullptr);
    constexpr unsigned kDepthBits = 0x0D56, kStencilBits = 0x0D57, kRedBits = 0x0D52;
    // Starting at -1, a value no buffer has, keeps a query that wrote nothing from looking like a
    // buffer of 0 bits.
    int depth = -1, stencil = -1, red = -1;
    getIntegerv(kDepthBits, &depth);
    getIntegerv(kStencilBits, &stencil);
    getIntegerv(kRedBits, &red);
    EXPECT_EQ(red, 8); // the query itself answers
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(stencil, 0);
    SDL_DestroyRenderer(renderer);
}
