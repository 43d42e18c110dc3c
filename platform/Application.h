#pragma once

#include "platform/Clock.h"
#include "platform/Gamepad.h"
#include "platform/Messages.h"

#include <SDL.h>
#include <signal.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class TSystemTimer;

// Why there is no window when SDL finds no display and no video driver was asked for.
extern const char* const kNoDisplayText;

// The application object: the main window, the message loop with its idle processing,
// the message hooks, the system timers and the clock they all share.
class TApplication
{
public:
    // A hook sees every message before the form does; returning true consumes it.
    using THook = std::function<bool(TMessage&)>;
    // The idle handler runs once per loop pass; it sets Done to false to be called again
    // at once instead of waiting for a message.
    using TIdleHandler = std::function<void(bool& done)>;

    explicit TApplication(TClock& clock);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    TClock& Clock() const { return ClockRef; }

    std::string Title;

    // Initialises SDL's video and events. False (with the reason in Error) when there is
    // no usable video driver, or only one without a screen that SDL_VIDEODRIVER did not name.
    bool InitializeVideo(std::string& error);
    // The main window: centred, resizable down to kMinimumWindowSize, with the given client size.
    bool CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight, std::string& error);
    static constexpr int kMinimumWindowWidth = 320;
    static constexpr int kMinimumWindowHeight = 240;
    // Without a screen (the offscreen driver) the window's pixels live in a buffer made once, at
    // the size the window is created with, which a later resize does not grow: pictures of a larger
    // window would read outside it. When set, the buffer is made this large, and the window then
    // set to its own size.
    int OffscreenCanvasWidth = 0;
    int OffscreenCanvasHeight = 0;
    SDL_Window* Window() const { return MainWindow; }
    void SetCaption(const std::string& caption);

    // True when no screen shows the game: the offscreen or dummy video driver, or set by a harness.
    bool Headless() const { return HeadlessMode; }
    void SetHeadless(bool headless);

    int AddMessageHook(THook hook);
    void RemoveMessageHook(int id);

    // The last mouse position any message reported, in drawing-area pixels.
    int MouseX = 0;
    int MouseY = 0;

    // The form's handlers for messages that no hook consumed.
    std::function<void(int key)> OnKeyDown;
    std::function<void(int key)> OnKeyUp;
    std::function<void()> OnClose;
    // The window stopped or started being the one the player uses (focus, minimising).
    std::function<void(bool active)> OnActivate;
    std::function<void()> OnPadRemoved;

    // The game controllers, which speak in the keyboard's messages.
    TGamepadInput& Gamepad() { return Pad; }
    // Shows the text of an error raised inside a frame; the loop goes on with the next one.
    std::function<void(const std::string& text)> OnException;

    void SetOnIdle(TIdleHandler handler) { IdleHandler = std::move(handler); }
    void ClearOnIdle() { IdleHandler = nullptr; }
    const TIdleHandler& OnIdle() const { return IdleHandler; }
    bool HasOnIdle() const { return static_cast<bool>(IdleHandler); }
    // The counter value at which the idle handler next has work; the loop waits until
    // shortly before it instead of spinning.
    void SetIdleWakeAt(uint64_t counter) { IdleWakeAt = counter; }

    // Sees every message before the hooks; returning true drops it (watching a replay keeps the
    // player's input out of the game). Messages of a replay bypass it.
    std::function<bool(const TMessage& message)> InputFilter;
    // Told of every message once the hooks and the form have had it, and whether a hook took it:
    // the replay recorder.
    std::function<void(const TMessage& message, bool consumed)> OnDispatched;
    // Dispatches a message of a replay: like Dispatch, past InputFilter.
    void DispatchReplayed(TMessage& message);
    // True while a replay's own input is being delivered: it plays the game, never the window
    // (full screen), so watching a replay does what re-running it without a window does.
    bool ReplayingInput = false;

    // Queues a message as if the window had sent it (the replay harness's input).
    void PostMessage(const TMessage& message) { Posted.push_back(message); }
    // Queues a window event through SDL's own queue, so that whatever watches it there (the
    // renderer maps mouse positions from window pixels into the drawing area) sees it as it sees
    // the player's; its message then takes its place among the posted ones.
    void PostWindowEvent(SDL_Event event);
    // A left-button mouse event (motion, press or release) at a point of the window, as above.
    void PostWindowMouse(Uint32 type, int x, int y);
    // Hooks first, then the form's handlers.
    void Dispatch(TMessage& message);
    // Takes every pending window event and every posted message and dispatches them.
    void ProcessMessages();
    // Fires every enabled system timer whose interval has passed, once per passed interval.
    void FireTimers();
    // One idle pass; exceptions go to OnException.
    void DoIdle();
    // One pass of the loop: messages, then due timers, then the idle handler. The game's loop,
    // the harness and the tests all run this, so none can drift from the others.
    void FramePass();

    // Runs f; an exception it raises is reported (OnException, or a message box) and the
    // caller goes on, as the loop goes on with the next frame.
    template <typename F> void Guarded(F&& f)
    {
        try
        {
            f();
        }
        catch (const std::exception& e)
        {
            ReportException(e.what());
        }
    }
    void ReportException(const std::string& text);

    // The message loop, until Terminate.
    void Run();
    // Ends the loop; a non-zero code is what the program then returns (the first one given stays).
    void Terminate(int exitCode = 0)
    {
        Terminated = true;
        if (ExitCodeValue == 0)
            ExitCodeValue = exitCode;
    }
    bool IsTerminated() const { return Terminated; }
    int ExitCode() const { return ExitCodeValue; }

    // When true the loop never waits (the original's busy loop), for measuring.
    bool BusyLoop = false;

private:
    friend class TSystemTimer;

    void TranslateEvent(const SDL_Event& event);
    bool DispatchToHandlers(TMessage& message);
    void WaitForWork();

    TClock& ClockRef;
    SDL_Window* MainWindow = nullptr;
    bool VideoInitialized = false;
    bool HeadlessMode = false;
    bool Terminated = false;
    // The handlers of SIGINT and SIGTERM before ours, put back when the application ends.
    struct sigaction PreviousInterrupt = {};
    struct sigaction PreviousTerminate = {};
    int ExitCodeValue = 0;
    std::vector<std::pair<int, THook>> Hooks;
    int NextHookId = 1;
    TIdleHandler IdleHandler;
    uint64_t IdleWakeAt = 0;
    std::deque<TMessage> Posted;
    std::vector<TSystemTimer*> Timers;
    TGamepadInput Pad{[this](const TMessage& m) { Posted.push_back(m); }};
};

// A millisecond timer. By default the message loop fires it between frames from the
// application's clock; a timer on a clock of its own is fired by its owner through FireDue.
class TSystemTimer
{
public:
    explicit TSystemTimer(TApplication& application);
    TSystemTimer(TApplication& application, TClock& clock);
    ~TSystemTimer();
    TSystemTimer(const TSystemTimer&) = delete;
    TSystemTimer& operator=(const TSystemTimer&) = delete;

    void SetEnabled(bool enabled);
    bool Enabled() const { return IsEnabled; }
    void SetInterval(uint32_t milliseconds);
    uint32_t Interval() const { return IntervalMs; }
    // Runs OnTimer once for every interval that has passed on the timer's clock (a long stall
    // is not made up beyond one second of them).
    void FireDue();

    std::function<void()> OnTimer;

private:
    friend class TApplication;

    TApplication& App;
    TClock& ClockRef;
    bool OwnClock = false;
    bool IsEnabled = false;
    uint32_t IntervalMs = 1000;
    uint64_t NextDue = 0;
};
