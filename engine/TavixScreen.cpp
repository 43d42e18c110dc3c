/*
 * Owns the SDL renderer of one window and decides for each frame whether a new picture has to be
 * presented. Initialize builds the renderer through CreateDevice, and Finalize takes it down,
 * telling the registered listeners to drop or rebuild their textures around such changes. Between
 * BeginScene and EndScene a frame is gathered as a list of draws; EndScene compares it with the
 * list behind the picture on screen and either skips it or runs and presents it. Window keys and
 * renderer resets arrive through a message hook; a reset is only noted there and carried out by
 * the next BeginScene. The blend factors, gamma ramp and draw colour are state kept here between
 * calls.
 */
#include "engine/TavixScreen.h"

#include "engine/PngCodec.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowSize.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Returned by Initialize when SDL's video system is not running, which includes a call made after
// an earlier device failure.
const char* const kDirect3DErrorText = "Could not initialize Direct3D. You may\n"
                                       "want to check that the latest version of\n"
                                       "DirectX is correctly installed on your\n"
                                       "system.  Also make sure that this program\n"
                                       "was compiled with header files that match\n"
                                       "the installed DirectX DLLs.";
const char* const kDeviceErrorText = "Could not find any compatible Direct3D\ndevices.";
const char* const kGenericErrorText = "Generic application error.";

namespace
{
// The classic desktop's colours for the system colour indices, blue-green-red; there is no
// system palette to ask on this platform.
constexpr uint32_t kSystemColors[31] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF, 0x000000, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xC56A31, 0xD8E9EC,
};

// Matches exact pairs only, so 1024 x 600 is refused although both numbers occur in the table.
bool IsStandardSize(int w, int h)
{
    static constexpr int sizes[][2] = {{800, 600}, {640, 400}, {640, 480},  {1024, 768},
                                       {320, 200}, {320, 240}, {1280, 1024}};
    for (const auto& s : sizes)
        if (s[0] == w && s[1] == h)
            return true;
    return false;
}

struct TBlendFactors
{
    SDL_BlendFactor Src;
    SDL_BlendFactor Dst;
};

// Src multiplies the incoming colour and Dst the colour already in the picture, and the two
// products are added. bmAlpha has no case of its own and takes the default, the usual alpha blend.
TBlendFactors BlendFactorsOf(TBlendMode mode)
{
    switch (mode)
    {
    case bmAdd:
        return {SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE};
    case bmAddAlpha:
        return {SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE};
    case bmSrcColor:
        return {SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR};
    case bmAddSrcColor:
        return {SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDFACTOR_ONE};
    case bmMultiply:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_COLOR};
    case bmMultiplyAlpha:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA};
    case bmMultiplyInvColor:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR};
    case bmMultiplyInvAlpha:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA};
    case bmInvert:
        return {SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ZERO};
    case bmSrcColorBoth:
        return {SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDFACTOR_SRC_COLOR};
    case bmDestColorBoth:
        return {SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_DST_COLOR};
    case bmInvSrcColorBoth:
        return {SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR};
    case bmInvDestColorBoth:
        return {SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR};
    default:
        return {SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA};
    }
}

} // namespace

// The bytes are widened before the shift: an alpha of 128 or more shifted by 24 as a plain int
// would reach the sign bit.
uint32_t ARGB(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
           static_cast<uint32_t>(green) << 8 | blue;
}

// Swaps a blue-green-red colour into ARGB and makes it opaque: 0x0000FF becomes 0xFFFF0000. A
// value with anything in its top byte is taken as ARGB already and returned unchanged.
uint32_t ColorToARGB(int32_t color)
{
    const auto c = static_cast<uint32_t>(color);
    if (c >= 0x1000000)
        return c;
    return 0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// A negative value names a system colour by its low byte: 0x80000005 picks entry 5, 0xFFFFFF. An
// index past the table's 31 entries gives black, and other values pass through.
int32_t ColorToRGB(int32_t color)
{
    if (color < 0)
    {
        const uint32_t index = static_cast<uint32_t>(color) & 0xFF;
        return index < std::size(kSystemColors) ? static_cast<int32_t>(kSystemColors[index]) : 0;
    }
    return color;
}

// System colours are resolved first, then red and blue change places. With alpha 0x80, system
// colour 1 is 0xA56E3A in the table and comes out as 0x803A6EA5.
uint32_t ColorAlphaToARGB(int32_t color, uint8_t alpha)
{
    const auto c = static_cast<uint32_t>(ColorToRGB(color));
    return static_cast<uint32_t>(alpha) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

uint32_t OpaqueBlack()
{
    return 0xFF000000;
}

namespace
{
TProblem DisplayProblem(const char* text)
{
    return {text, "Error", TMessageButtons::OkCancel};
}
} // namespace

TTavixScreen::TTavixScreen(TApplication& application) : App(application)
{
    // Keeps the decimal point a point in C number reading and printing, whatever the user's
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    CurrentWindow = App.Window();
    QueryRealWindowSize = RealWindowSize;
    // The bell goes out only when stderr is a terminal, so a log file gets no control characters.
    OnBeep = []
    {
        if (isatty(STDERR_FILENO))
            std::fputc('\a', stderr);
    };
    // The answer is both stored in the message and returned to the application, so later readers
    // of the message can see that the window took it. The hook and the event watch hold this
    // object's address, and the destructor removes both.
    HookId = App.AddMessageHook([this](TMessage& m) { return m.TakenByWindow = HandleMessage(m); });
    SDL_AddEventWatch(WatchEvent, this);
    // Without the video system Initialize has nothing to start, and says so.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    // Remembers that one SDL_InitSubSystem is still to be matched by one SDL_QuitSubSystem.
    // Whichever path quits the video system clears the flag, so it is not quit twice.
    VideoStarted = true;
    // The identity ramp: entry i is i * 256, so 128 gives 32768. It is not sent to the display
    // until SetGammaRamp has been called.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            GammaRamp[c][i] = static_cast<uint16_t>(i * 256);
    if (OnCreate)
        OnCreate(this);
}

TTavixScreen::~TTavixScreen()
{
    SDL_ShowCursor(SDL_ENABLE);
    // The listeners release their textures while the renderer still exists; only afterwards are
    // they told that the screen itself is going.
    Finalize();
    if (OnDestroy)
        OnDestroy(this);
    if (CurrentWindow && (SDL_GetWindowFlags(CurrentWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP))
    {
        SDL_SetWindowFullscreen(CurrentWindow, 0);
        if (SavedWindowRect.w > 0)
        {
            SDL_SetWindowPosition(CurrentWindow, SavedWindowRect.x, SavedWindowRect.y);
            SDL_SetWindowSize(CurrentWindow, SavedWindowRect.w, SavedWindowRect.h);
        }
    }
    // The loop walks a copy, because a listener may take itself off the list during the call,
    // which would invalidate the iterators of the real one.
    const auto listeners = Listeners;
    for (auto* listener : listeners)
        listener->ScreenDestroyed();
    App.RemoveMessageHook(HookId);
    SDL_DelEventWatch(WatchEvent, this);
}

int TTavixScreen::WatchEvent(void* screen, SDL_Event* event)
{
    // Anything that happens to the window (shown, exposed, resized, moved to another display)
    // may leave its picture other than the last frame, and so may a renderer reset.
    if (event->type == SDL_WINDOWEVENT || event->type == SDL_RENDER_TARGETS_RESET ||
        event->type == SDL_RENDER_DEVICE_RESET)
        static_cast<TTavixScreen*>(screen)->Invalidate();
    // SDL ignores the result of an event watch; the event goes on to the queue either way.
    return 1;
}

// Only notes the window. An existing renderer stays bound to the window it was made for until
// CreateDevice makes a new one.
void TTavixScreen::SetWindow(SDL_Window* window)
{
    PreviousWindow = CurrentWindow;
    CurrentWindow = window;
}

TProblem TTavixScreen::Initialize()
{
    if (!VideoStarted)
        return DisplayProblem(kDirect3DErrorText);
    if (CurrentWindow)
    {
        // Read before CreateDevice, which may switch to full screen: this rectangle is what the
        // window returns to afterwards.
        SDL_GetWindowPosition(CurrentWindow, &SavedWindowRect.x, &SavedWindowRect.y);
        SDL_GetWindowSize(CurrentWindow, &SavedWindowRect.w, &SavedWindowRect.h);
    }
    TProblem problem = CreateDevice();
    if (!problem.Happened())
    {
        SDL_ShowCursor(ShowMouseCursor ? SDL_ENABLE : SDL_DISABLE);
        Active = true;
    }
    return problem;
}

// Can be called with a renderer already in place: the old one is released and destroyed first. On
// failure it also shuts the video system down, so a later Initialize stops at its first check.
TProblem TTavixScreen::CreateDevice()
{
    if (Device)
    {
        // Textures and fonts die with the renderer: their owners drop them first.
        ObjectsLost = true;
        ReleaseResources();
        ObjectsLost = false;
        DestroyDevice();
    }
    // Let SDL merge consecutive quads of one texture into one draw.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Vertical sync is asked for only in full screen; in a window the frames are not held to the
    // display's rate.
    auto create = [this](TRenderMode mode) -> SDL_Renderer*
    {
        if (!CurrentWindow)
            return nullptr;
        Uint32 flags = mode == rmHardware ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
        if (FullScreen && VSYNC)
            flags |= SDL_RENDERER_PRESENTVSYNC;
        return SDL_CreateRenderer(CurrentWindow, -1, flags);
    };
    Device = create(RenderMode);
    if (!Device && RenderMode == rmHardware)
    {
        // The fallback is kept in RenderMode, so later calls start with the software renderer and
        // do not try the hardware again.
        RenderMode = rmSoftware;
        Device = create(RenderMode);
    }
    if (!Device)
    {
        if (VideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoStarted = false;
        return DisplayProblem(kDeviceErrorText);
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(Device, &info) != 0)
    {
        DestroyDevice();
        if (VideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoStarted = false;
        return DisplayProblem(kGenericErrorText);
    }
    FlushGl = nullptr;
    FinishGl = nullptr;
    // The prefix covers "opengl" as well as "opengles" and "opengles2". For other renderers both
    // pointers stay null and EndScene skips the flush.
    if (std::strncmp(info.name, "opengl", 6) == 0)
    {
        FlushGl = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
        FinishGl = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    }
    Ready = true;
    Active = true;
    // The mode and its two factors are set together, since SetBlendMode returns early when the
    // mode seems unchanged and would not correct factors that disagree with it.
    CurrentBlendMode = bmAlpha;
    SrcFactor = SDL_BLENDFACTOR_SRC_ALPHA;
    DstFactor = SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    Filtering = false;
    // What one renderer refused another may accept, so the list starts empty for the new one.
    RefusedBlendModes.clear();
    // The window state and drawing size are settled before the listeners rebuild their resources,
    // and OnInit runs last, when those resources are back.
    ApplyPresentation();
    RestoreResources();
    if (OnInit)
        OnInit(this);
    return {};
}

void TTavixScreen::DestroyDevice()
{
    if (!Device)
        return;
    BoundTexture = nullptr;
    FlushGl = nullptr;
    FinishGl = nullptr;
    // The recorded frames belong to the old renderer. Dropping them keeps a held or compared frame
    // from being carried over to the next one.
    Draws.clear();
    ShownDraws.clear();
    HeldDraws.clear();
    DrawsRun = 0;
    Invalidate();
    // The canvas goes before the renderer: SDL_DestroyRenderer frees the textures it still has,
    // and destroying the canvas afterwards would touch freed memory.
    if (Canvas)
        SDL_DestroyTexture(Canvas);
    Canvas = nullptr;
    CanvasInUse = false;
    SDL_DestroyRenderer(Device);
    Device = nullptr;
}

// Works out the drawing size and applies it to window and renderer without making the renderer
// anew. In full screen a size outside the standard list, such as 1920 x 1080, beeps and is drawn
// at 800 x 600; in a window any size is kept. Width and Height themselves stay as asked.
void TTavixScreen::ApplyPresentation()
{
    Invalidate();
    BackBufferWidth = Width;
    BackBufferHeight = Height;
    if (FullScreen && !IsStandardSize(Width, Height))
    {
        if (OnBeep)
            OnBeep();
        BackBufferWidth = 800;
        BackBufferHeight = 600;
    }
    ApplyWindowState();
    if (Device)
    {
        // The drawing area keeps its size and aspect whatever the window's size; SDL scales
        // it and maps the mouse back into it.
        SDL_RenderSetLogicalSize(Device, BackBufferWidth, BackBufferHeight);
        SDL_RenderSetVSync(Device, FullScreen && VSYNC ? 1 : 0);
    }
}

void TTavixScreen::ApplyWindowState()
{
    if (!CurrentWindow)
        return;
    const bool isFull = (SDL_GetWindowFlags(CurrentWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // The window is touched only when its state differs from the wanted one, so repeated calls
    // neither flicker nor restart the countdown.
    if (isFull != FullScreen)
    {
        SDL_SetWindowFullscreen(CurrentWindow, FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // The window system may need some time to carry out the switch, so BeginScene checks the
        // result only after this many frames. Going back to a window sets 0, which cancels a
        // pending check.
        FramesToFullScreenCheck = FullScreen ? kFullScreenGraceFrames : 0;
    }
}

void TTavixScreen::LeaveRefusedFullScreen()
{
    int realWidth = 0, realHeight = 0, width = 0, height = 0;
    // Without a window or a way to learn its real size there is no proof of a refusal, and full
    // screen is left as it is.
    if (!CurrentWindow || !QueryRealWindowSize || !QueryRealWindowSize(CurrentWindow, realWidth, realHeight))
        return;
    SDL_GetWindowSize(CurrentWindow, &width, &height);
    if (realWidth == width && realHeight == height)
        return;
    // The window system kept the window as it was (no window manager to grant full screen),
    // while SDL draws for the size it asked for: a zoomed corner in the small window, and
    // clicks that land beside what the player sees. Back to the window SDL really has, and the
    // display no longer claims full screen, so what the game shows of it tells the truth.
    SDL_SetWindowFullscreen(CurrentWindow, 0);
    FullScreen = false;
    if (SavedWindowRect.w > 0)
        SDL_SetWindowSize(CurrentWindow, SavedWindowRect.w, SavedWindowRect.h);
    if (OnBeep)
        OnBeep();
    if (OnFullScreenChanged)
        OnFullScreenChanged();
}

// In full screen the live size would be the desktop's, so the saved one is given; in a window the
// live size includes any resizing the player has done since.
void TTavixScreen::GetWindowedSize(int& width, int& height) const
{
    width = SavedWindowRect.w;
    height = SavedWindowRect.h;
    if (CurrentWindow && !(SDL_GetWindowFlags(CurrentWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP))
        SDL_GetWindowSize(CurrentWindow, &width, &height);
}

void TTavixScreen::SetWindowedSize(int width, int height)
{
    if (!CurrentWindow)
        return;
    TWindowSize area{width, height};
    UsableDesktopArea(area);
    // The upper limit is raised to at least the minimum, because std::clamp is undefined when its
    // upper bound lies below its lower one. On a very small desktop the minimum therefore wins.
    width = std::clamp(width, TApplication::kMinimumWindowWidth,
                       std::max(area.Width, TApplication::kMinimumWindowWidth));
    height = std::clamp(height, TApplication::kMinimumWindowHeight,
                        std::max(area.Height, TApplication::kMinimumWindowHeight));
    SavedWindowRect.w = width;
    SavedWindowRect.h = height;
    // In full screen the size is only stored, and takes effect when the window comes back.
    if (SDL_GetWindowFlags(CurrentWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP)
        return;
    SDL_SetWindowSize(CurrentWindow, width, height);
    SDL_SetWindowPosition(CurrentWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    // Centring was given as a request, so the actual position is read back for the next return
    // from full screen.
    SDL_GetWindowPosition(CurrentWindow, &SavedWindowRect.x, &SavedWindowRect.y);
}

// Listeners release first, then OnUnInit runs with the renderer still alive, then the renderer
// goes, and the video system last. A second call finds no device and no started video, and just
// clears the flags again.
void TTavixScreen::Finalize()
{
    Ready = false;
    Active = false;
    InScene = false;
    if (Device)
    {
        ObjectsLost = true;
        ReleaseResources();
        ObjectsLost = false;
        if (OnUnInit)
            OnUnInit(this);
        DestroyDevice();
    }
    if (VideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    VideoStarted = false;
}

// Records the clear instead of doing it, with the colour carried in the first vertex. This lets
// EndScene see whether a frame begins with a clear and compare its colour like the rest of the
// frame.
void TTavixScreen::Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (!Device || UsedRenderer != frDevice)
        return;
    TDraw& draw = Draws.emplace_back();
    draw.IsClear = true;
    draw.Vertices[0].color = SDL_Color{red, green, blue, alpha};
}

void TTavixScreen::BeginScene()
{
    if (!Device || UsedRenderer == frNone)
        return;
    if (PendingReset)
    {
        // The device came back from a reset: renew everything, and skip this frame.
        ResetAfterDeviceLoss(PendingObjectsLost);
        // InScene is not set on this path, so the matching EndScene returns at once.
        return;
    }
    // Counts down one per frame and checks once, on the frame that reaches 0: a count of 3 checks
    // in the third BeginScene.
    if (FramesToFullScreenCheck > 0 && --FramesToFullScreenCheck == 0)
        LeaveRefusedFullScreen();
    if (Ready && Active)
        InScene = true;
    SDL_Rect viewport{};
    SDL_RenderGetViewport(Device, &viewport);
    // The viewport is given in whole units; one more keeps a cut fraction of a pixel in.
    VisibleWidth = static_cast<float>(viewport.w + 1);
    VisibleHeight = static_cast<float>(viewport.h + 1);
    ChooseCanvas();
}

// Picks where the frame is drawn. When the window's pixels match the drawing size it goes straight
// to the window; otherwise, say 800 x 600 in a 1600 x 1200 window, it goes to a texture of the
// drawing size that is scaled once as a whole. Quads scaled one by one could show seams at their
// edges.
void TTavixScreen::ChooseCanvas()
{
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(Device, &outputWidth, &outputHeight);
    const bool sameSize = outputWidth == BackBufferWidth && outputHeight == BackBufferHeight;
    // A frame drawn to no renderer (a long headless ride) needs no canvas either.
    CanvasInUse = !sameSize && UsedRenderer == frDevice && SDL_RenderTargetSupported(Device);
    if (CanvasInUse && !Canvas)
    {
        Canvas = SDL_CreateTexture(Device, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   BackBufferWidth, BackBufferHeight);
        if (Canvas)
        {
            // Its pixels replace the window's; what blending left in its alpha means nothing.
            SDL_SetTextureBlendMode(Canvas, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(Canvas, SDL_ScaleModeLinear);
        }
    }
    // Once the sizes match again, the texture is given back rather than kept for later.
    if (Canvas && !CanvasInUse)
    {
        SDL_DestroyTexture(Canvas);
        Canvas = nullptr;
    }
    // If the texture could not be made, the frame is drawn directly with SDL's scaling, and
    // PixelExact then stays false.
    CanvasInUse = Canvas != nullptr;
    PixelExact = sameSize || CanvasInUse;
}

// Relies on EndScene having swapped the lists already: ShownDraws holds the frame just drawn. The
// first clear in it decides the bars' colour, and a frame without one gets black bars.
void TTavixScreen::ShowCanvas()
{
    if (!CanvasInUse || SDL_GetRenderTarget(Device) != Canvas)
        return;
    SDL_SetRenderTarget(Device, nullptr);
    // The bars around the drawing area take the colour the frame was cleared with.
    SDL_Color bars{0, 0, 0, 255};
    for (const TDraw& draw : ShownDraws)
        if (draw.IsClear)
        {
            bars = draw.Vertices[0].color;
            break;
        }
    SDL_SetRenderDrawColor(Device, bars.r, bars.g, bars.b, bars.a);
    // SDL_RenderClear ignores the viewport and so reaches the bars; the copy after it fills only
    // the drawing area.
    SDL_RenderClear(Device);
    SDL_RenderCopy(Device, Canvas, nullptr, nullptr);
}

void TTavixScreen::EndScene()
{
    if (!InScene)
        return;
    // Called while the scene is still open, so the handler can add last draws or hold the frame.
    if (OnEndScene)
        OnEndScene();
    InScene = false;
    if (UsedRenderer == frNull)
    {
        // Nothing was drawn and nothing is presented: the picture on screen stays the one it was.
        Draws.clear();
        DrawsRun = 0;
        return;
    }
    // A frame that clears the whole picture and then draws exactly what the picture on screen
    // was drawn from would present the same picture again.
    const bool repeated = !PresentHook && !PictureStale && DrawsRun == 0 && !Draws.empty() &&
                          Draws.front().IsClear && Draws == ShownDraws;
    if (repeated)
    {
        ++RepeatedFrames;
        Draws.clear();
        return;
    }
    // Taken back before the draws run, so that a mark set while this frame is being drawn or
    // presented still forces the next one.
    PictureStale = false;
    RunDraws();
    // Keeps this frame for the next comparison without copying it; ShowCanvas also reads it from
    // there.
    std::swap(Draws, ShownDraws);
    Draws.clear();
    DrawsRun = 0;
    ShowCanvas();
    // The hook runs before the present, because the back buffer's contents are undefined once it
    // has been presented.
    if (PresentHook)
        PresentHook(Device);
    SDL_RenderPresent(Device);
    ++PresentedFrames;
    // A window without a screen (the offscreen driver's pbuffer) ignores the buffer swap, and
    // with it the flush it implies: the driver then keeps every frame's commands, about a
    // quarter of a megabyte a frame. Flushing is what a real swap does anyway.
    if (FlushGl)
        FlushGl();
}

// Copies what has been recorded up to this point, so the place of the call within the frame
// decides what is held. A later call replaces the earlier copy.
void TTavixScreen::HoldFrame()
{
    if (InScene)
        HeldDraws = Draws;
}

// Appends the held draws behind those already recorded and keeps them for further frames. False
// means nothing was added and the caller has to draw the picture itself.
bool TTavixScreen::DrawHeldFrame()
{
    if (!InScene || HeldDraws.empty())
        return false;
    Draws.insert(Draws.end(), HeldDraws.begin(), HeldDraws.end());
    return true;
}

void TTavixScreen::SetBlendMode(TBlendMode mode)
{
    // Asking for the current mode changes nothing, even if SetDestBlendOne has altered the factors
    // since; RestoreBlendFactors is the way back from that.
    if (mode == bmKeep || mode == CurrentBlendMode)
        return;
    const auto f = BlendFactorsOf(mode);
    SrcFactor = f.Src;
    DstFactor = f.Dst;
    CurrentBlendMode = mode;
}

// Changes the destination factor alone and leaves CurrentBlendMode as it was. Passing false sets
// the alpha blend's factor, not the one belonging to the current mode.
void TTavixScreen::SetDestBlendOne(bool one)
{
    DstFactor = one ? SDL_BLENDFACTOR_ONE : SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
}

void TTavixScreen::RestoreBlendFactors()
{
    const auto f = BlendFactorsOf(CurrentBlendMode);
    SrcFactor = f.Src;
    DstFactor = f.Dst;
}

SDL_BlendMode TTavixScreen::CurrentSdlBlendMode()
{
    SDL_BlendMode mode;
    // SDL's own modes have the same colour factors and work on every renderer.
    if (SrcFactor == SDL_BLENDFACTOR_SRC_ALPHA && DstFactor == SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA)
        return SDL_BLENDMODE_BLEND;
    if (SrcFactor == SDL_BLENDFACTOR_SRC_ALPHA && DstFactor == SDL_BLENDFACTOR_ONE)
        return SDL_BLENDMODE_ADD;
    if (SrcFactor == SDL_BLENDFACTOR_ZERO && DstFactor == SDL_BLENDFACTOR_SRC_COLOR)
        return SDL_BLENDMODE_MOD;
    mode = SDL_ComposeCustomBlendMode(SrcFactor, DstFactor, SDL_BLENDOPERATION_ADD, SrcFactor, DstFactor,
                                      SDL_BLENDOPERATION_ADD);
    // A combination the renderer has refused is drawn as an ordinary alpha blend instead.
    if (std::find(RefusedBlendModes.begin(), RefusedBlendModes.end(), mode) != RefusedBlendModes.end())
        return SDL_BLENDMODE_BLEND;
    return mode;
}

void TTavixScreen::SetFiltering(bool on)
{
    Filtering = on;
}

// Saves the window's rectangle on the way in and puts it back on the way out, with Reset doing the
// switch in between. Active is off meanwhile, so no scene can open halfway through.
void TTavixScreen::ToggleFullScreen()
{
    Active = false;
    // The window as the player left it (moved, resized) is the one to come back to.
    if (!FullScreen && CurrentWindow && !(SDL_GetWindowFlags(CurrentWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP))
    {
        SDL_GetWindowPosition(CurrentWindow, &SavedWindowRect.x, &SavedWindowRect.y);
        SDL_GetWindowSize(CurrentWindow, &SavedWindowRect.w, &SavedWindowRect.h);
    }
    FullScreen = !FullScreen;
    Reset();
    if (!FullScreen && CurrentWindow)
    {
        if (SavedWindowRect.w > 0)
        {
            // Reset has already left full screen through ApplyWindowState, so size and position
            // now apply to the ordinary window.
            SDL_SetWindowSize(CurrentWindow, SavedWindowRect.w, SavedWindowRect.h);
            SDL_SetWindowPosition(CurrentWindow, SavedWindowRect.x, SavedWindowRect.y);
        }
        SDL_SetWindowAlwaysOnTop(CurrentWindow, SDL_FALSE);
        SDL_ShowWindow(CurrentWindow);
        SDL_RaiseWindow(CurrentWindow);
    }
    Ready = true;
    Active = true;
}

// Renews everything that hangs on the renderer but keeps the renderer itself. The steps mirror
// each other: listeners release, OnUnInit, new presentation, listeners restore, OnInit. Returns -1
// without a renderer, otherwise 0.
int TTavixScreen::Reset()
{
    if (!Device)
        return -1;
    ReleaseResources();
    if (OnUnInit)
        OnUnInit(this);
    BoundTexture = nullptr;
    ApplyPresentation();
    SDL_ShowCursor(ShowMouseCursor ? SDL_ENABLE : SDL_DISABLE);
    RestoreResources();
    if (OnInit)
        OnInit(this);
    return 0;
}

// Gives 0 without a window, and 60 when SDL cannot name the rate, which it may report as 0.
int TTavixScreen::RefreshRate() const
{
    if (!CurrentWindow)
        return 0;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(CurrentWindow);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return 60;
    return mode.refresh_rate;
}

void TTavixScreen::ResetAfterDeviceLoss(bool objectsLost)
{
    PendingReset = false;
    PendingObjectsLost = false;
    // A held frame may refer to textures that the reset is about to renew.
    HeldDraws.clear();
    // A renderer made anew took its textures, the canvas among them, with the old one.
    if (objectsLost)
    {
        Canvas = nullptr;
        CanvasInUse = false;
    }
    // Set only around the reset, so that listeners can tell textures already lost from textures
    // they still have to free.
    ObjectsLost = objectsLost;
    Reset();
    ObjectsLost = false;
}

// Takes F11 and Alt+Enter for the full-screen switch and returns true for what it took. For
// Alt+Enter, Alt goes down and only sets AltHeld; Enter goes down, switches and is taken; its
// repeats and its release are taken as well. Alt's own messages pass through to the game.
bool TTavixScreen::HandleWindowKey(const TMessage& message)
{
    // While input is being replayed, keys must not change the player's window.
    if (App.ReplayingInput)
        return false;
    if (message.Kind == TMessageKind::KeyUp)
    {
        if (message.Key == VK_MENU)
            AltHeld = false;
        if (message.Key == 0 || message.Key != WindowKeyHeld)
            return false;
        WindowKeyHeld = 0;
        return true;
    }
    if (message.Key == VK_MENU)
        AltHeld = true;
    // A held key repeats its key-down; without this test the display would switch back and forth
    // until the key is let go.
    if (message.Key != 0 && message.Key == WindowKeyHeld)
        return true;
    if (!Device || !(message.Key == VK_F11 || (message.Key == VK_RETURN && AltHeld)))
        return false;
    // Noted before the switch, so that messages arriving during it are already recognised as the
    // same key press.
    WindowKeyHeld = message.Key;
    ToggleFullScreen();
    if (OnFullScreenChanged)
        OnFullScreenChanged();
    return true;
}

bool TTavixScreen::HandleMessage(const TMessage& message)
{
    if (message.Kind == TMessageKind::KeyDown || message.Kind == TMessageKind::KeyUp)
        return HandleWindowKey(message);
    // The character Alt+Enter's key-down brings is the window's too.
    if (message.Kind == TMessageKind::Char && message.Key == VK_RETURN && WindowKeyHeld == VK_RETURN)
        return true;
    // Resets are only noted and the message is passed on. BeginScene does the work, at a point
    // where no frame is half recorded.
    if (message.Kind == TMessageKind::RenderTargetsReset)
        PendingReset = true;
    else if (message.Kind == TMessageKind::RenderDeviceReset)
    {
        // The renderer was re-created under us: its textures are gone.
        PendingReset = true;
        PendingObjectsLost = true;
    }
    return false;
}

// Goes through the listeners in reverse of the order they registered, so one that builds on an
// earlier one lets go first; RestoreResources goes forward. Both walk a copy, as a listener may
// change the list.
void TTavixScreen::ReleaseResources()
{
    BoundTexture = nullptr;
    const auto listeners = Listeners;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->ReleaseResources();
}

void TTavixScreen::RestoreResources()
{
    BoundTexture = nullptr;
    ApplyGamma();
    const auto listeners = Listeners;
    for (auto* listener : listeners)
        listener->RestoreResources();
}

void TTavixScreen::AddResourceListener(TTavixResourceListener* listener)
{
    // A listener registered twice is kept once, so it is called once for each release and restore.
    if (std::find(Listeners.begin(), Listeners.end(), listener) == Listeners.end())
        Listeners.push_back(listener);
}

void TTavixScreen::RemoveResourceListener(TTavixResourceListener* listener)
{
    std::erase(Listeners, listener);
}

// Without a renderer the ramp is only stored, and RestoreResources applies it when one is made.
void TTavixScreen::SetGammaRamp(const TGammaRamp& ramp)
{
    GammaRamp = ramp;
    GammaRampChanged = true;
    if (Device)
        ApplyGamma();
}

void TTavixScreen::ApplyGamma()
{
    // The identity ramp is the display's own state: leave the desktop's calibration alone
    // until the game asks for something else.
    if (!GammaRampChanged || !CurrentWindow)
        return;
    SDL_SetWindowGammaRamp(CurrentWindow, GammaRamp[0].data(), GammaRamp[1].data(), GammaRamp[2].data());
}

// The four channel setters rebuild Color from the separate channels, and SetColor splits it the
// other way, so both forms stay in agreement.
void TTavixScreen::SetRed(uint8_t value)
{
    Red = value;
    Color = ARGB(Red, Green, Blue, Alpha);
}

void TTavixScreen::SetGreen(uint8_t value)
{
    Green = value;
    Color = ARGB(Red, Green, Blue, Alpha);
}

void TTavixScreen::SetBlue(uint8_t value)
{
    Blue = value;
    Color = ARGB(Red, Green, Blue, Alpha);
}

void TTavixScreen::SetAlpha(uint8_t value)
{
    Alpha = value;
    Color = ARGB(Red, Green, Blue, Alpha);
}

// Each cast keeps the low byte of the shifted value: 0x80FF4000 gives alpha 0x80, red 0xFF, green
// 0x40 and blue 0.
void TTavixScreen::SetColor(uint32_t argb)
{
    Color = argb;
    Alpha = static_cast<uint8_t>(argb >> 24);
    Red = static_cast<uint8_t>(argb >> 16);
    Green = static_cast<uint8_t>(argb >> 8);
    Blue = static_cast<uint8_t>(argb);
}

void TTavixScreen::Setbpp(int32_t value)
{
    bpp = value == 32 ? 32 : 16;
}

// A rate outside the list is stored as 0, not rounded to a neighbour: 59 gives 0, not 60.
void TTavixScreen::SetFrequency(uint32_t value)
{
    static constexpr uint32_t accepted[] = {56,  60,  70,  72,  75,  85,  90,  100,
                                            120, 140, 144, 150, 160, 170, 200, 240};
    Frequency = std::find(std::begin(accepted), std::end(accepted), value) != std::end(accepted) ? value : 0;
}

// Zero and negative counts become 1.
void TTavixScreen::SetBBCount(int32_t value)
{
    BBCount = value < 1 ? 1 : value;
}

// Reads the renderer's current target, so it has to run after drawing and before the present.
// Returns false without a renderer, on an empty output, or when reading or writing fails.
bool SaveRendererPng(SDL_Renderer* renderer, const std::string& path)
{
    if (!renderer)
        return false;
    // The whole window, bars and all: without its logical size SDL reads every output pixel.
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    TRgbaImage image;
    const bool sized = SDL_GetRendererOutputSize(renderer, &image.Width, &image.Height) == 0 &&
                       image.Width > 0 && image.Height > 0;
    bool read = false;
    if (sized)
    {
        // The width is widened first so that the product is computed in size_t and cannot overflow
        // an int.
        image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height);
        read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, image.Pixels.data(),
                                    image.Width * 4) == 0;
    }
    // Restored before the failure return below, so a failed read does not leave the renderer
    // without its logical size. A size of 0 means none was set.
    if (logicalWidth > 0 && logicalHeight > 0)
        SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
    if (!read)
        return false;
    // The window shows no alpha; blending leaves arbitrary values in it.
    for (auto& p : image.Pixels)
        p |= 0xFF000000;
    return WritePngFile(path, image);
}
