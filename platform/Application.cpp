#include "platform/Application.h"

#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

const char* const kNoDisplayText = "Cannot open a window: no display found.";

namespace
{
// Set by SIGINT and SIGTERM; the loop turns it into the window's close message, so the game
// ends the way the close button ends it, saving what the player has.
volatile std::sig_atomic_t QuitSignalled = 0;

// A signal can interrupt the program at any instruction, so the handler does nothing but set a
// flag. ProcessMessages does the real work on its next pass.
extern "C" void OnQuitSignal(int)
{
    QuitSignalled = 1;
}
} // namespace

TApplication::TApplication(TClock& clock) : ClockRef(clock) {}

TApplication::~TApplication()
{
    for (TSystemTimer* timer : Timers)
        timer->IsEnabled = false;
    if (MainWindow)
    {
        // The message box code must let go of the window before it is destroyed.
        SetMessageBoxParent(nullptr);
        SDL_DestroyWindow(MainWindow);
    }
    if (VideoInitialized)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The previous handlers were saved only if InitializeVideo got to its end, which
        // VideoInitialized tells.
        sigaction(SIGINT, &PreviousInterrupt, nullptr);
        sigaction(SIGTERM, &PreviousTerminate, nullptr);
    }
}

// Calling it again after success does nothing. A failure fills error and leaves VideoInitialized
// false, so a later call starts afresh.
bool TApplication::InitializeVideo(std::string& error)
{
    if (VideoInitialized)
        return true;
    // Our own handlers instead of SDL's: theirs are not installed when the signal was ignored at
    // start, and ours reach the loop however SDL was started before.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        error = std::string("No usable video driver: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool screenless =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // SDL falls back to a driver without a screen when it finds no display; the game would then
    // run where nobody can see it. Only a driver named on purpose (tests, the harness) may do that.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (screenless && (!asked || !*asked))
    {
        // VideoInitialized is still false here, so the destructor would not close the subsystem;
        // it has to be done on the spot.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = kNoDisplayText;
        return false;
    }
    VideoInitialized = true;
    // Nobody holds a pad to a game without a screen; the harness plugs its virtual one in
    // itself. Left closed there, SDL's controller machinery stays out of the sanitizer's
    // leak check at exit, which its threads have made crash.
    if (!screenless)
        Pad.Start();
    struct sigaction quit = {};
    quit.sa_handler = OnQuitSignal;
    sigemptyset(&quit.sa_mask);
    sigaction(SIGINT, &quit, &PreviousInterrupt);
    sigaction(SIGTERM, &quit, &PreviousTerminate);
    if (screenless)
        SetHeadless(true);
    return true;
}

bool TApplication::CreateMainWindow(const std::string& caption, int clientWidth, int clientHeight,
                                    std::string& error)
{
    if (!InitializeVideo(error))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool canvas = driver && std::strcmp(driver, "offscreen") == 0 &&
                        OffscreenCanvasWidth >= clientWidth && OffscreenCanvasHeight >= clientHeight;
    const int width = canvas ? OffscreenCanvasWidth : clientWidth;
    const int height = canvas ? OffscreenCanvasHeight : clientHeight;
    const Uint32 flags = SDL_WINDOW_RESIZABLE;
    // SDL asks for a 16-bit depth buffer by default; its renderer never tests depth, but on Mesa's
    // llvmpipe a window that has one pays for it in every pixel it fills (about three times the
    // cost of an unblended pixel without one).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    MainWindow = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags | SDL_WINDOW_OPENGL);
    if (!MainWindow)
    {
        // Some drivers (dummy) have no OpenGL; the software renderer needs none.
        MainWindow = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                      height, flags);
    }
    if (!MainWindow)
    {
        error = std::string("The window could not be created: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(MainWindow, kMinimumWindowWidth, kMinimumWindowHeight);
    if (canvas)
        SDL_SetWindowSize(MainWindow, clientWidth, clientHeight);
    SDL_StartTextInput();
    SetMessageBoxParent(MainWindow);
    return true;
}

void TApplication::SetCaption(const std::string& caption)
{
    if (MainWindow)
        SDL_SetWindowTitle(MainWindow, caption.c_str());
}

void TApplication::SetHeadless(bool headless)
{
    HeadlessMode = headless;
    SetMessageBoxesHeadless(headless);
}

// Hooks run in the order they were added. The returned id is the only handle for
// RemoveMessageHook, and the counter only goes up, so a removed hook's id is not handed out again.
int TApplication::AddMessageHook(THook hook)
{
    Hooks.emplace_back(NextHookId, std::move(hook));
    return NextHookId++;
}

void TApplication::RemoveMessageHook(int id)
{
    std::erase_if(Hooks, [id](const auto& entry) { return entry.first == id; });
}

void TApplication::ReportException(const std::string& text)
{
    if (OnException)
        OnException(text);
    else
        ShowMessageBox(text, Title);
}

void TApplication::Dispatch(TMessage& message)
{
    // A message the filter takes goes no further: no hook, no handler and no OnDispatched call.
    // DispatchReplayed is the way in that skips the filter.
    if (InputFilter && InputFilter(message))
        return;
    DispatchReplayed(message);
}

void TApplication::DispatchReplayed(TMessage& message)
{
    // consumed is true only when a hook took the message; one served by an On... handler reports
    // false.
    const bool consumed = DispatchToHandlers(message);
    if (OnDispatched)
        OnDispatched(message, consumed);
}

bool TApplication::DispatchToHandlers(TMessage& message)
{
    // The mouse position is noted before the hooks run, so it stays current even when a hook
    // consumes the message.
    switch (message.Kind)
    {
    case TMessageKind::MouseMove:
    case TMessageKind::LButtonDown:
    case TMessageKind::LButtonUp:
    case TMessageKind::LButtonDblClk:
    case TMessageKind::RButtonDown:
    case TMessageKind::RButtonUp:
    case TMessageKind::MButtonDown:
    case TMessageKind::MButtonUp:
        MouseX = message.X;
        MouseY = message.Y;
        break;
    default:
        break;
    }
    // A hook may remove itself (or another) while it runs: walk a copy.
    const auto hooks = Hooks;
    // Because of the copy, a hook removed by an earlier one still gets this message, and a hook
    // added meanwhile waits for the next.
    for (const auto& [id, hook] : hooks)
    {
        bool consumed = false;
        Guarded([&] { consumed = hook(message); });
        if (consumed)
            return true;
    }
    // Kinds without a case here, such as Char and the render resets, can reach hooks only.
    switch (message.Kind)
    {
    case TMessageKind::KeyDown:
        if (OnKeyDown)
            Guarded([&] { OnKeyDown(message.Key); });
        break;
    case TMessageKind::KeyUp:
        if (OnKeyUp)
            Guarded([&] { OnKeyUp(message.Key); });
        break;
    case TMessageKind::FocusLost:
    case TMessageKind::FocusGained:
        if (OnActivate)
            Guarded([&] { OnActivate(message.Kind == TMessageKind::FocusGained); });
        break;
    case TMessageKind::PadRemoved:
        if (OnPadRemoved)
            Guarded([&] { OnPadRemoved(); });
        break;
    case TMessageKind::Close:
        // An installed OnClose decides alone whether the program ends; without one, closing
        // terminates the loop.
        if (OnClose)
            Guarded([&] { OnClose(); });
        else
            Terminate();
        break;
    default:
        break;
    }
    return false;
}

void TApplication::TranslateEvent(const SDL_Event& event)
{
    // The pad sees each event first, and what it claims produces no message here.
    if (Pad.Translate(event))
        return;
    TMessage m;
    auto post = [this](TMessage msg) { Posted.push_back(msg); };
    switch (event.type)
    {
    case SDL_QUIT:
        m.Kind = TMessageKind::Close;
        post(m);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            m.Kind = TMessageKind::Close;
            post(m);
            break;
        // A minimised window may keep the keyboard focus on some desktops: it counts as lost.
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            m.Kind = TMessageKind::FocusLost;
            post(m);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m.Kind = TMessageKind::FocusGained;
            post(m);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const int vk = SdlKeyToVirtualKey(event.key.keysym.sym);
        if (vk == 0)
            break;
        m.Kind = event.type == SDL_KEYDOWN ? TMessageKind::KeyDown : TMessageKind::KeyUp;
        m.Key = vk;
        post(m);
        // For these keys the Char message is made here, right behind its KeyDown, and carries the
        // virtual key code; other characters come through SDL_TEXTINPUT.
        if (event.type == SDL_KEYDOWN && KeyProducesChar(vk))
        {
            TMessage c;
            c.Kind = TMessageKind::Char;
            c.Key = vk;
            post(c);
        }
        break;
    }
    case SDL_TEXTINPUT:
        for (char ch : Utf8ToCp1252(event.text.text))
        {
            m.Kind = TMessageKind::Char;
            // The cast keeps characters above 127 positive: byte 0xE9 becomes 233, not a negative
            // key.
            m.Key = static_cast<unsigned char>(ch);
            post(m);
        }
        break;
    case SDL_MOUSEMOTION:
        m.Kind = TMessageKind::MouseMove;
        m.X = event.motion.x;
        m.Y = event.motion.y;
        post(m);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        m.X = event.button.x;
        m.Y = event.button.y;
        if (event.button.button == SDL_BUTTON_LEFT)
        {
            // SDL counts on through fast clicks, so every second press is a double click: clicks 1
            // and 3 give LButtonDown, 2 and 4 give LButtonDblClk.
            if (down)
                m.Kind =
                    event.button.clicks % 2 == 0 ? TMessageKind::LButtonDblClk : TMessageKind::LButtonDown;
            else
                m.Kind = TMessageKind::LButtonUp;
        }
        else if (event.button.button == SDL_BUTTON_RIGHT)
            m.Kind = down ? TMessageKind::RButtonDown : TMessageKind::RButtonUp;
        else if (event.button.button == SDL_BUTTON_MIDDLE)
            m.Kind = down ? TMessageKind::MButtonDown : TMessageKind::MButtonUp;
        else
            break;
        post(m);
        break;
    }
    case SDL_RENDER_TARGETS_RESET:
        m.Kind = TMessageKind::RenderTargetsReset;
        post(m);
        break;
    case SDL_RENDER_DEVICE_RESET:
        m.Kind = TMessageKind::RenderDeviceReset;
        post(m);
        break;
    default:
        break;
    }
}

void TApplication::PostWindowMouse(Uint32 type, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION)
    {
        event.motion.windowID = SDL_GetWindowID(MainWindow);
        event.motion.x = x;
        event.motion.y = y;
    }
    else
    {
        event.button.windowID = SDL_GetWindowID(MainWindow);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        // A count of 1 makes a press come out as LButtonDown, however quickly presses follow each
        // other.
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    PostWindowEvent(event);
}

void TApplication::PostWindowEvent(SDL_Event event)
{
    // SDL_PushEvent shows the event to the filter and the watchers before queueing it; a result
    // other than 1 means it was filtered out or failed. What is read back below carries any change
    // a watcher made.
    if (!VideoInitialized || SDL_PushEvent(&event) != 1)
        return;
    // Taken straight back, with any of its kind queued before it: only the watchers had to see it.
    SDL_Event mapped;
    while (SDL_PeepEvents(&mapped, 1, SDL_GETEVENT, event.type, event.type) == 1)
        TranslateEvent(mapped);
}

void TApplication::ProcessMessages()
{
    if (QuitSignalled != 0)
    {
        QuitSignalled = 0;
        TMessage close;
        close.Kind = TMessageKind::Close;
        Posted.push_back(close);
    }
    if (VideoInitialized)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            TranslateEvent(event);
    }
    while (!Posted.empty())
    {
        // The message is copied and removed before it is dispatched, because a handler may post
        // more. The loop runs until those are handled too, including whatever was queued behind a
        // Close.
        TMessage m = Posted.front();
        Posted.pop_front();
        Dispatch(m);
    }
}

void TApplication::FireTimers()
{
    // Handlers may create or destroy timers and so change the list. The copy keeps the walk valid,
    // and the search below ensures that a pointer is used only while its timer is still
    // registered.
    const auto timers = Timers;
    for (TSystemTimer* timer : timers)
    {
        if (std::find(Timers.begin(), Timers.end(), timer) == Timers.end())
            continue; // destroyed by an earlier timer's handler
        timer->FireDue();
    }
}

void TApplication::DoIdle()
{
    if (!IdleHandler)
        return;
    bool done = true;
    auto handler = IdleHandler; // the handler may replace itself
    Guarded([&] { handler(done); });
}

void TApplication::FramePass()
{
    ProcessMessages();
    // Once a message has ended the program, no timer or idle handler may run any more.
    if (Terminated)
        return;
    FireTimers();
    DoIdle();
}

void TApplication::WaitForWork()
{
    const uint64_t now = ClockRef.Counter();
    const uint64_t freq = ClockRef.Frequency();
    // With nothing else due, the wait is capped at a tenth of a second. A timer or idle time
    // already past is raised to now, which makes the function return at once.
    uint64_t deadline = now + freq / 10;
    if (IdleHandler)
        deadline = std::min(deadline, std::max(IdleWakeAt, now));
    for (TSystemTimer* timer : Timers)
        if (timer->IsEnabled)
            deadline = std::min(deadline, std::max(timer->NextDue, now));
    // Waits for events are only millisecond-accurate: wait for them until about a millisecond
    // before the deadline, then sleep the last stretch. Polling through it instead kept a core
    // busy for a tenth of every frame.
    const uint64_t margin = freq / 1000;
    if (deadline <= now)
        return;
    if (deadline > now + margin && VideoInitialized)
    {
        // At 1,000,000 ticks per second and a deadline 16,000 ticks away, this waits (16,000 -
        // 1,000) * 1000 / 1,000,000 = 15 ms. The null pointer leaves an arriving event in the
        // queue for ProcessMessages.
        const int ms = static_cast<int>((deadline - now - margin) * 1000 / freq);
        if (ms > 0 && SDL_WaitEventTimeout(nullptr, ms) == 1)
            return; // an event: handle it now
    }
    // The wait took time, so the rest is measured afresh. Without video no event wait took place,
    // and this sleep covers the whole span.
    const uint64_t later = ClockRef.Counter();
    if (deadline > later)
        std::this_thread::sleep_for(std::chrono::nanoseconds((deadline - later) * 1'000'000'000 / freq));
}

void TApplication::Run()
{
    while (!Terminated)
    {
        FramePass();
        // In BusyLoop mode passes follow one another without a pause.
        if (!BusyLoop && !Terminated)
            WaitForWork();
    }
}

TSystemTimer::TSystemTimer(TApplication& application) : App(application), ClockRef(application.Clock())
{
    // The list holds a bare pointer, so a timer must stay at its address until its destructor
    // takes it off.
    App.Timers.push_back(this);
}

// Such a timer is not in the application's list: FireTimers does not fire it and WaitForWork does
// not wake for it. OwnClock tells the destructor that there is nothing to remove.
TSystemTimer::TSystemTimer(TApplication& application, TClock& clock)
    : App(application), ClockRef(clock), OwnClock(true)
{
}

TSystemTimer::~TSystemTimer()
{
    if (!OwnClock)
        std::erase(App.Timers, this);
}

void TSystemTimer::FireDue()
{
    const uint64_t freq = ClockRef.Frequency();
    const uint64_t interval = std::max<uint64_t>(1, freq * IntervalMs / 1000);
    // About one second's worth of ticks, and at least one. At 1000 clock ticks per second and 16
    // ms the limit is 62, so after a five-second stall 62 calls are made and the rest dropped.
    const int maxCatchUp = static_cast<int>(std::max<uint64_t>(1, freq / interval));
    int fired = 0;
    while (IsEnabled && ClockRef.Counter() >= NextDue)
    {
        // Counting on from the old due time keeps the rhythm when a tick comes late. It happens
        // before the handler so that a SetInterval or SetEnabled call inside it has the last word
        // on NextDue. The handler must not destroy this timer, as the loop reads it again
        // afterwards.
        NextDue += interval;
        if (OnTimer)
            App.Guarded([&] { OnTimer(); });
        if (++fired >= maxCatchUp)
        {
            NextDue = ClockRef.Counter() + interval;
            break;
        }
    }
}

void TSystemTimer::SetEnabled(bool enabled)
{
    // Enabling a running timer again must not postpone its next tick.
    if (enabled == IsEnabled)
        return;
    IsEnabled = enabled;
    if (enabled)
        NextDue = ClockRef.Counter() + ClockRef.Frequency() * IntervalMs / 1000;
}

void TSystemTimer::SetInterval(uint32_t milliseconds)
{
    IntervalMs = std::max<uint32_t>(1, milliseconds);
    // A running timer starts a full new interval from now, so the time already waited is lost. A
    // stopped one gets its due time from SetEnabled.
    if (IsEnabled)
        NextDue = ClockRef.Counter() + ClockRef.Frequency() * IntervalMs / 1000;
}
