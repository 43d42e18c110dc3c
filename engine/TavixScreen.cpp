#include "engine/TavixScreen.h"

#include "engine/PngCodec.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowSize.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
TTavixFatalHandler& FatalHandler()
{
    static TTavixFatalHandler handler;
    return handler;
}

// The classic desktop's colours for the system colour indices, blue-green-red; there is no
// system palette to ask on this platform.
constexpr uint32_t kSystemColors[31] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF, 0x000000, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xC56A31, 0xD8E9EC,
};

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

TBlendFactors BlendFactorsOf(int32_t mode)
{
    switch (mode)
    {
    case 1:
        return {SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE};
    case 2:
        return {SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE};
    case 3:
        return {SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR};
    case 4:
        return {SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDFACTOR_ONE};
    case 5:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_COLOR};
    case 6:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA};
    case 7:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR};
    case 8:
        return {SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA};
    case 9:
        return {SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ZERO};
    case 10:
        return {SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDFACTOR_SRC_COLOR};
    case 11:
        return {SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_DST_COLOR};
    case 12:
        return {SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR};
    case 13:
        return {SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR};
    default:
        return {SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA};
    }
}

constexpr double kPixelCentreShift = 0.5 - 1.0 / 64;

uint8_t Modulate(uint32_t color, int shift, uint8_t screen)
{
    return static_cast<uint8_t>(((color >> shift) & 0xFF) * screen / 256);
}
} // namespace

uint32_t ARGB(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
           static_cast<uint32_t>(green) << 8 | blue;
}

uint32_t ColorToARGB(int32_t color)
{
    const auto c = static_cast<uint32_t>(color);
    if (c >= 0x1000000)
        return c;
    return 0xFF000000 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

int32_t ColorToRGB(int32_t color)
{
    if (color < 0)
    {
        const uint32_t index = static_cast<uint32_t>(color) & 0xFF;
        return index < std::size(kSystemColors) ? static_cast<int32_t>(kSystemColors[index]) : 0;
    }
    return color;
}

uint32_t ColorAlphaToARGB(int32_t color, uint8_t alpha)
{
    const auto c = static_cast<uint32_t>(ColorToRGB(color));
    return static_cast<uint32_t>(alpha) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

uint32_t OpaqueBlack()
{
    return 0xFF000000;
}

void SetTavixFatalHandler(TTavixFatalHandler handler)
{
    FatalHandler() = std::move(handler);
}

void TavixFatalExit(int exitCode)
{
    if (FatalHandler())
        FatalHandler()(exitCode);
    else
        std::exit(exitCode);
}

void TavixFatalError(const std::string& text)
{
    SDL_ShowCursor(SDL_ENABLE);
    ShowMessageBox(text, "Error", TMessageButtons::OkCancel);
    ShowMessageBox("This application will now exit.", "Error", TMessageButtons::OkCancel);
    TavixFatalExit(1);
}

TTavixScreen::TTavixScreen(TApplication& application) : App(application)
{
    std::setlocale(LC_NUMERIC, "C");
    CurrentWindow = App.Window();
    QueryRealWindowSize = RealWindowSize;
    OnBeep = []
    {
        if (isatty(STDERR_FILENO))
            std::fputc('\a', stderr);
    };
    HookId = App.AddMessageHook([this](TMessage& m) { return m.TakenByWindow = HandleMessage(m); });
    SDL_AddEventWatch(WatchEvent, this);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        TavixFatalError(kDirect3DErrorText);
        return;
    }
    VideoStarted = true;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            GammaRamp[c][i] = static_cast<uint16_t>(i * 256);
    if (OnCreate)
        OnCreate(this);
}

TTavixScreen::~TTavixScreen()
{
    SDL_ShowCursor(SDL_ENABLE);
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
    return 1;
}

void TTavixScreen::SetWindow(SDL_Window* window)
{
    PreviousWindow = CurrentWindow;
    CurrentWindow = window;
}

void TTavixScreen::Initialize()
{
    if (!VideoStarted)
    {
        TavixFatalError(kDirect3DErrorText);
        return;
    }
    if (CurrentWindow)
    {
        SDL_GetWindowPosition(CurrentWindow, &SavedWindowRect.x, &SavedWindowRect.y);
        SDL_GetWindowSize(CurrentWindow, &SavedWindowRect.w, &SavedWindowRect.h);
    }
    if (CreateDevice())
    {
        SDL_ShowCursor(ShowMouseCursor ? SDL_ENABLE : SDL_DISABLE);
        Active = true;
    }
}

bool TTavixScreen::CreateDevice()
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
        RenderMode = rmSoftware;
        Device = create(RenderMode);
    }
    if (!Device)
    {
        if (VideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoStarted = false;
        TavixFatalError(kDeviceErrorText);
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(Device, &info) != 0)
    {
        DestroyDevice();
        if (VideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoStarted = false;
        TavixFatalError(kGenericErrorText);
        return false;
    }
    FlushGl = nullptr;
    FinishGl = nullptr;
    if (std::strncmp(info.name, "opengl", 6) == 0)
    {
        FlushGl = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
        FinishGl = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    }
    Ready = true;
    Active = true;
    CurrentBlendMode = 0;
    SrcFactor = SDL_BLENDFACTOR_SRC_ALPHA;
    DstFactor = SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    Filtering = false;
    RefusedBlendModes.clear();
    ApplyPresentation();
    RestoreResources();
    if (OnInit)
        OnInit(this);
    return true;
}

void TTavixScreen::DestroyDevice()
{
    if (!Device)
        return;
    BoundTexture = nullptr;
    FlushGl = nullptr;
    FinishGl = nullptr;
    Draws.clear();
    ShownDraws.clear();
    HeldDraws.clear();
    DrawsRun = 0;
    Invalidate();
    if (Canvas)
        SDL_DestroyTexture(Canvas);
    Canvas = nullptr;
    CanvasInUse = false;
    SDL_DestroyRenderer(Device);
    Device = nullptr;
}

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
    if (isFull != FullScreen)
    {
        SDL_SetWindowFullscreen(CurrentWindow, FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        FramesToFullScreenCheck = FullScreen ? kFullScreenGraceFrames : 0;
    }
}

void TTavixScreen::LeaveRefusedFullScreen()
{
    int realWidth = 0, realHeight = 0, width = 0, height = 0;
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
    width = std::clamp(width, TApplication::kMinimumWindowWidth,
                       std::max(area.Width, TApplication::kMinimumWindowWidth));
    height = std::clamp(height, TApplication::kMinimumWindowHeight,
                        std::max(area.Height, TApplication::kMinimumWindowHeight));
    SavedWindowRect.w = width;
    SavedWindowRect.h = height;
    if (SDL_GetWindowFlags(CurrentWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP)
        return;
    SDL_SetWindowSize(CurrentWindow, width, height);
    SDL_SetWindowPosition(CurrentWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_GetWindowPosition(CurrentWindow, &SavedWindowRect.x, &SavedWindowRect.y);
}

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

void TTavixScreen::Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (!Device || !Drawing || !DrawingEnabled)
        return;
    TDraw& draw = Draws.emplace_back();
    draw.IsClear = true;
    draw.Vertices[0].color = SDL_Color{red, green, blue, alpha};
}

void TTavixScreen::BeginScene()
{
    if (!Device || !Drawing)
        return;
    if (PendingReset)
    {
        // The device came back from a reset: renew everything, and skip this frame.
        ResetAfterDeviceLoss(PendingObjectsLost);
        return;
    }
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

void TTavixScreen::ChooseCanvas()
{
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(Device, &outputWidth, &outputHeight);
    const bool sameSize = outputWidth == BackBufferWidth && outputHeight == BackBufferHeight;
    // A frame drawn to no renderer (a long headless ride) needs no canvas either.
    CanvasInUse = !sameSize && DrawingEnabled && SDL_RenderTargetSupported(Device);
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
    if (Canvas && !CanvasInUse)
    {
        SDL_DestroyTexture(Canvas);
        Canvas = nullptr;
    }
    CanvasInUse = Canvas != nullptr;
    PixelExact = sameSize || CanvasInUse;
}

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
    SDL_RenderClear(Device);
    SDL_RenderCopy(Device, Canvas, nullptr, nullptr);
}

void TTavixScreen::EndScene()
{
    if (!InScene)
        return;
    if (OnEndScene)
        OnEndScene();
    InScene = false;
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
    PictureStale = false;
    RunDraws();
    std::swap(Draws, ShownDraws);
    Draws.clear();
    DrawsRun = 0;
    ShowCanvas();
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

void TTavixScreen::HoldFrame()
{
    if (InScene)
        HeldDraws = Draws;
}

bool TTavixScreen::DrawHeldFrame()
{
    if (!InScene || HeldDraws.empty())
        return false;
    Draws.insert(Draws.end(), HeldDraws.begin(), HeldDraws.end());
    return true;
}

void TTavixScreen::SetBlendMode(int32_t mode)
{
    if (mode == -1 || mode == CurrentBlendMode)
        return;
    const auto f = BlendFactorsOf(mode);
    SrcFactor = f.Src;
    DstFactor = f.Dst;
    CurrentBlendMode = mode;
}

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
    if (std::find(RefusedBlendModes.begin(), RefusedBlendModes.end(), mode) != RefusedBlendModes.end())
        return SDL_BLENDMODE_BLEND;
    return mode;
}

void TTavixScreen::SetFiltering(bool on)
{
    Filtering = on;
}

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
    HeldDraws.clear();
    // A renderer made anew took its textures, the canvas among them, with the old one.
    if (objectsLost)
    {
        Canvas = nullptr;
        CanvasInUse = false;
    }
    ObjectsLost = objectsLost;
    Reset();
    ObjectsLost = false;
}

bool TTavixScreen::HandleWindowKey(const TMessage& message)
{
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
    if (message.Key != 0 && message.Key == WindowKeyHeld)
        return true;
    if (!Device || !(message.Key == VK_F11 || (message.Key == VK_RETURN && AltHeld)))
        return false;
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
    if (std::find(Listeners.begin(), Listeners.end(), listener) == Listeners.end())
        Listeners.push_back(listener);
}

void TTavixScreen::RemoveResourceListener(TTavixResourceListener* listener)
{
    std::erase(Listeners, listener);
}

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

void TTavixScreen::SetFrequency(uint32_t value)
{
    static constexpr uint32_t accepted[] = {56,  60,  70,  72,  75,  85,  90,  100,
                                            120, 140, 144, 150, 160, 170, 200, 240};
    Frequency = std::find(std::begin(accepted), std::end(accepted), value) != std::end(accepted) ? value : 0;
}

void TTavixScreen::SetBBCount(int32_t value)
{
    BBCount = value < 1 ? 1 : value;
}

bool TTavixScreen::TDraw::operator==(const TDraw& other) const
{
    // SDL_Vertex has no padding: comparing its bytes compares positions, colours and texture
    // coordinates exactly.
    return Texture == other.Texture && Blend == other.Blend && Scale == other.Scale &&
           IsClear == other.IsClear &&
           std::memcmp(Vertices.data(), other.Vertices.data(), sizeof(Vertices)) == 0;
}

void TTavixScreen::SubmitQuad(const TTavixVertex* vertices, int count)
{
    // Draws outside a scene have no effect, as on a lost device.
    if (!Device || !InScene || !vertices || count < 4 || !DrawingEnabled)
        return;
    const double a = Rotation * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const SDL_BlendMode blend = CurrentSdlBlendMode();
    const SDL_ScaleMode scale = Filtering ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    const TTavixTextureShape* shape = BoundTexture ? TextureShape(BoundTexture) : nullptr;
    const bool opaqueTexture = shape && shape->Opaque;
    for (int q = 0; q + 4 <= count; q += 4)
    {
        TDraw draw;
        draw.Texture = BoundTexture;
        draw.Blend = blend;
        draw.Scale = scale;
        float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (int i = 0; i < 4; ++i)
        {
            const TTavixVertex& v = vertices[q + i];
            SDL_Vertex& out = draw.Vertices[static_cast<size_t>(i)];
            out.color.r = Modulate(v.Color, 16, Red);
            out.color.g = Modulate(v.Color, 8, Green);
            out.color.b = Modulate(v.Color, 0, Blue);
            out.color.a = Modulate(v.Color, 24, Alpha);
            const double dx = v.X - CenterX, dy = v.Y - CenterY;
            const double x = OffsetX + CenterX + ScaleX * c * dx - ScaleY * s * dy;
            const double y = OffsetY + CenterY + ScaleX * s * dx + ScaleY * c * dy;
            // Positions count pixel centres on whole numbers, SDL's lie half a pixel on. A quad's
            // right and bottom edges fall exactly on a pixel centre, which the drawing model
            // leaves out; a sliver less than the half pixel keeps them out whatever the fill
            // convention of the renderer.
            out.position.x = static_cast<float>(x + kPixelCentreShift);
            out.position.y = static_cast<float>(y + kPixelCentreShift);
            // SDL refuses the whole call when a coordinate leaves [0, 1].
            out.tex_coord.x = std::clamp(v.U, 0.0f, 1.0f);
            out.tex_coord.y = std::clamp(v.V, 0.0f, 1.0f);
            minX = std::min(minX, out.position.x);
            maxX = std::max(maxX, out.position.x);
            minY = std::min(minY, out.position.y);
            maxY = std::max(maxY, out.position.y);
        }
        // Most of a race's road and scenery lies above or below the screen at any time; a quad
        // that covers no pixel centre of the drawing area changes nothing on it.
        if (maxX <= 0 || maxY <= 0 || minX >= VisibleWidth || minY >= VisibleHeight)
            continue;
        const bool fullAlpha = std::all_of(draw.Vertices.begin(), draw.Vertices.end(),
                                           [](const SDL_Vertex& v) { return v.color.a >= 254; });
        if (UnblendedInteriors && shape && !opaqueTexture && shape->OpaqueTexels &&
            blend == SDL_BLENDMODE_BLEND && fullAlpha && AddWithOpaqueInterior(draw, *shape))
            continue;
        // An opaque picture at full alpha (254 here: the screen colour's 255/256 rule) covers what
        // is under it: it is drawn without blending, at full alpha, which changes its pixels by less
        // than a level and saves blending every one of them.
        if (opaqueTexture && blend == SDL_BLENDMODE_BLEND && fullAlpha)
        {
            draw.Blend = SDL_BLENDMODE_NONE;
            for (SDL_Vertex& v : draw.Vertices)
                v.color.a = 255;
        }
        Draws.push_back(draw);
    }
}

namespace
{
// Interiors smaller than this many texels are not worth drawing a quad as five.
constexpr int kMinInteriorTexels = 48 * 48;
constexpr size_t kMaxTileInteriors = 64;

bool OpaqueAt(const TTavixTextureShape& shape, int x, int y)
{
    return (shape.OpaqueTexels[static_cast<size_t>(y) * shape.OpaqueWords + x / 64] >> (x % 64) & 1) != 0;
}

// The largest rectangle of opaque texels in the tile, one texel in from its sides all round, so
// that filtering, which reads a texel's neighbours, only ever meets opaque ones inside it.
SDL_Rect FindInterior(const TTavixTextureShape& shape, const SDL_Rect& tile)
{
    const int x0 = std::max(tile.x, 0), y0 = std::max(tile.y, 0);
    const int x1 = std::min(tile.x + tile.w, shape.OpaqueWidth),
              y1 = std::min(tile.y + tile.h, shape.OpaqueHeight);
    SDL_Rect best{};
    if (x0 >= x1 || y0 >= y1)
        return best;
    // Row by row, how many opaque texels stand above and at each column; the largest rectangle
    // under that profile, with a stack of rising heights.
    std::vector<int> heights(static_cast<size_t>(x1 - x0), 0);
    std::vector<int> stack;
    long bestArea = 0;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            int& h = heights[static_cast<size_t>(x - x0)];
            h = OpaqueAt(shape, x, y) ? h + 1 : 0;
        }
        stack.clear();
        for (int i = 0; i <= x1 - x0; ++i)
        {
            const int h = i < x1 - x0 ? heights[static_cast<size_t>(i)] : 0;
            while (!stack.empty() && heights[static_cast<size_t>(stack.back())] >= h)
            {
                const int top = heights[static_cast<size_t>(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long area = static_cast<long>(top) * (i - left);
                if (area > bestArea)
                {
                    bestArea = area;
                    best = {x0 + left, y - top + 1, i - left, top};
                }
            }
            stack.push_back(i);
        }
    }
    best = {best.x + 1, best.y + 1, best.w - 2, best.h - 2};
    if (best.w <= 0 || best.h <= 0 || best.w * best.h < kMinInteriorTexels)
        return {};
    return best;
}
} // namespace

bool TTavixScreen::AddWithOpaqueInterior(const TDraw& draw, const TTavixTextureShape& shape)
{
    const std::array<SDL_Vertex, 4>& v = draw.Vertices;
    for (const SDL_Vertex& corner : v)
        if (std::memcmp(&corner.color, &v[0].color, sizeof corner.color) != 0)
            return false; // colours spread over the two triangles would spread otherwise over the parts
    // Upright on the screen, top-left, top-right, bottom-right, bottom-left, its texture
    // coordinates following its sides (mirrored or flipped, not turned).
    if (v[1].position.y != v[0].position.y || v[3].position.x != v[0].position.x ||
        v[2].position.x != v[1].position.x || v[2].position.y != v[3].position.y ||
        v[1].tex_coord.y != v[0].tex_coord.y || v[3].tex_coord.x != v[0].tex_coord.x ||
        v[2].tex_coord.x != v[1].tex_coord.x || v[2].tex_coord.y != v[3].tex_coord.y ||
        v[1].position.x == v[0].position.x || v[3].position.y == v[0].position.y ||
        v[1].tex_coord.x == v[0].tex_coord.x || v[3].tex_coord.y == v[0].tex_coord.y)
        return false;
    int textureWidth = 0, textureHeight = 0;
    if (SDL_QueryTexture(draw.Texture, nullptr, nullptr, &textureWidth, &textureHeight) != 0)
        return false;
    const float u0 = v[0].tex_coord.x * textureWidth, u1 = v[1].tex_coord.x * textureWidth;
    const float t0 = v[0].tex_coord.y * textureHeight, t1 = v[3].tex_coord.y * textureHeight;
    const int tileX = static_cast<int>(std::lround(std::min(u0, u1)));
    const int tileY = static_cast<int>(std::lround(std::min(t0, t1)));
    const SDL_Rect tile{tileX, tileY, static_cast<int>(std::lround(std::max(u0, u1))) - tileX,
                        static_cast<int>(std::lround(std::max(t0, t1))) - tileY};
    const auto known = std::find_if(shape.TileInteriors.begin(), shape.TileInteriors.end(),
                                    [&](const auto& entry)
                                    {
                                        return entry.first.x == tile.x && entry.first.y == tile.y &&
                                               entry.first.w == tile.w && entry.first.h == tile.h;
                                    });
    SDL_Rect interior;
    if (known != shape.TileInteriors.end())
        interior = known->second;
    else
    {
        interior = FindInterior(shape, tile);
        if (shape.TileInteriors.size() >= kMaxTileInteriors)
            shape.TileInteriors.clear();
        shape.TileInteriors.emplace_back(tile, interior);
    }
    if (interior.w <= 0 || interior.h <= 0)
        return false;
    // The parts' corners come from one lattice of four columns and four rows, so parts that meet
    // share their edges exactly: no pixel is drawn twice or missed.
    const auto along = [](float texel, float from, float to) { return (texel - from) / (to - from); };
    float s[4] = {0, along(static_cast<float>(interior.x), u0, u1),
                  along(static_cast<float>(interior.x + interior.w), u0, u1), 1};
    float t[4] = {0, along(static_cast<float>(interior.y), t0, t1),
                  along(static_cast<float>(interior.y + interior.h), t0, t1), 1};
    if (s[1] > s[2])
        std::swap(s[1], s[2]);
    if (t[1] > t[2])
        std::swap(t[1], t[2]);
    const SDL_FPoint p0 = v[0].position, p2 = v[2].position;
    const SDL_FPoint uv0 = v[0].tex_coord, uv2 = v[2].tex_coord;
    float xs[4], ys[4], us[4], vs[4];
    for (int k = 0; k < 4; ++k)
    {
        xs[k] = k == 0 ? p0.x : k == 3 ? p2.x : p0.x + s[k] * (p2.x - p0.x);
        ys[k] = k == 0 ? p0.y : k == 3 ? p2.y : p0.y + t[k] * (p2.y - p0.y);
        us[k] = k == 0 ? uv0.x : k == 3 ? uv2.x : std::clamp(uv0.x + s[k] * (uv2.x - uv0.x), 0.0f, 1.0f);
        vs[k] = k == 0 ? uv0.y : k == 3 ? uv2.y : std::clamp(uv0.y + t[k] * (uv2.y - uv0.y), 0.0f, 1.0f);
    }
    const auto add = [&](int i0, int i1, int j0, int j1, bool opaque)
    {
        if (xs[i0] == xs[i1] || ys[j0] == ys[j1])
            return;
        TDraw part = draw;
        part.Vertices = {SDL_Vertex{{xs[i0], ys[j0]}, v[0].color, {us[i0], vs[j0]}},
                         SDL_Vertex{{xs[i1], ys[j0]}, v[0].color, {us[i1], vs[j0]}},
                         SDL_Vertex{{xs[i1], ys[j1]}, v[0].color, {us[i1], vs[j1]}},
                         SDL_Vertex{{xs[i0], ys[j1]}, v[0].color, {us[i0], vs[j1]}}};
        if (opaque)
        {
            // As an opaque picture: unblended, at full alpha, which changes it by less than a level.
            part.Blend = SDL_BLENDMODE_NONE;
            for (SDL_Vertex& corner : part.Vertices)
                corner.color.a = 255;
        }
        Draws.push_back(part);
    };
    add(0, 3, 0, 1, false); // the rim above,
    add(0, 1, 1, 2, false); // left,
    add(1, 2, 1, 2, true);  // the interior,
    add(2, 3, 1, 2, false); // right
    add(0, 3, 2, 3, false); // and below
    return true;
}

void TTavixScreen::SetTextureShape(SDL_Texture* texture, const TTavixTextureShape* shape)
{
    if (texture)
        SDL_SetTextureUserData(texture, const_cast<TTavixTextureShape*>(shape));
}

const TTavixTextureShape* TTavixScreen::TextureShape(SDL_Texture* texture)
{
    return texture ? static_cast<const TTavixTextureShape*>(SDL_GetTextureUserData(texture)) : nullptr;
}

void TTavixScreen::ForgetTexture(SDL_Texture* texture)
{
    if (!texture)
        return;
    if (BoundTexture == texture)
        BoundTexture = nullptr;
    // A held frame that used it cannot be shown again.
    if (std::any_of(HeldDraws.begin(), HeldDraws.end(),
                    [texture](const TDraw& d) { return d.Texture == texture; }))
        HeldDraws.clear();
    const auto pending = Draws.begin() + static_cast<std::ptrdiff_t>(DrawsRun);
    // Draws already made with it must reach the renderer while it exists.
    if (std::any_of(pending, Draws.end(), [texture](const TDraw& d) { return d.Texture == texture; }))
        RunDraws();
    // Whatever texture is made next may get its address.
    Invalidate();
}

void TTavixScreen::RefuseBlendMode(SDL_BlendMode blend)
{
    // This renderer has no such mode: alpha blending stands in for it.
    if (std::find(RefusedBlendModes.begin(), RefusedBlendModes.end(), blend) == RefusedBlendModes.end())
        RefusedBlendModes.push_back(blend);
}

namespace
{
// Whole pixels of the drawing area, right and bottom exclusive.
struct TPixelBox
{
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
    bool Holds(const TPixelBox& b) const { return X0 <= b.X0 && Y0 <= b.Y0 && b.X1 <= X1 && b.Y1 <= Y1; }
};

// An axis-aligned quad: its edges and the affine map from a point to its texture coordinates and
// colour, read from its corners.
struct TFlatQuad
{
    float X0, Y0, X1, Y1;
    SDL_FPoint Uv0, UvX, UvY; // at (X0, Y0), and the change across the whole width and height
    SDL_Color Color;

    // The pixels whose centres it covers, within the area.
    TPixelBox Pixels(int width, int height) const
    {
        const auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
        return {std::max(0, first(X0)), std::max(0, first(Y0)), std::min(width, first(X1)),
                std::min(height, first(Y1))};
    }
    SDL_Vertex At(float x, float y) const
    {
        const float fx = (x - X0) / (X1 - X0), fy = (y - Y0) / (Y1 - Y0);
        return {{x, y}, Color, {Uv0.x + fx * UvX.x + fy * UvY.x, Uv0.y + fx * UvX.y + fy * UvY.y}};
    }
};

// The quad as a rectangle of the screen with one colour, when it is one.
bool AsFlatQuad(const std::array<SDL_Vertex, 4>& v, TFlatQuad& quad)
{
    float xs[2] = {v[0].position.x, v[0].position.x}, ys[2] = {v[0].position.y, v[0].position.y};
    for (const SDL_Vertex& p : v)
    {
        xs[0] = std::min(xs[0], p.position.x), xs[1] = std::max(xs[1], p.position.x);
        ys[0] = std::min(ys[0], p.position.y), ys[1] = std::max(ys[1], p.position.y);
    }
    const SDL_Vertex* corner[2][2] = {};
    for (const SDL_Vertex& p : v)
    {
        const int cx = p.position.x == xs[0] ? 0 : p.position.x == xs[1] ? 1 : -1;
        const int cy = p.position.y == ys[0] ? 0 : p.position.y == ys[1] ? 1 : -1;
        if (cx < 0 || cy < 0 || corner[cy][cx] || std::memcmp(&p.color, &v[0].color, sizeof p.color) != 0)
            return false;
        corner[cy][cx] = &p;
    }
    if (xs[0] == xs[1] || ys[0] == ys[1])
        return false;
    const auto uv = [](const SDL_Vertex* p) { return p->tex_coord; };
    quad = {xs[0],
            ys[0],
            xs[1],
            ys[1],
            uv(corner[0][0]),
            {uv(corner[0][1]).x - uv(corner[0][0]).x, uv(corner[0][1]).y - uv(corner[0][0]).y},
            {uv(corner[1][0]).x - uv(corner[0][0]).x, uv(corner[1][0]).y - uv(corner[0][0]).y},
            v[0].color};
    // The far corner must follow from the others, or the texture is not spread evenly.
    const SDL_FPoint far = uv(corner[1][1]);
    return std::fabs(far.x - (quad.Uv0.x + quad.UvX.x + quad.UvY.x)) < 1e-5f &&
           std::fabs(far.y - (quad.Uv0.y + quad.UvX.y + quad.UvY.y)) < 1e-5f;
}

// A part of a quad: its edges, each the quad's own or a cut along a pixel border.
struct TPart
{
    float X0, Y0, X1, Y1;
};

// What is left of the part once the pixels of the cover are taken out: up to four parts.
void Subtract(const TPart& part, const TPixelBox& cover, int width, int height, std::vector<TPart>& out)
{
    const TPixelBox pixels =
        TFlatQuad{part.X0, part.Y0, part.X1, part.Y1, {}, {}, {}, {}}.Pixels(width, height);
    const TPixelBox common{std::max(pixels.X0, cover.X0), std::max(pixels.Y0, cover.Y0),
                           std::min(pixels.X1, cover.X1), std::min(pixels.Y1, cover.Y1)};
    if (common.Empty())
    {
        out.push_back(part);
        return;
    }
    const auto f = [](int edge) { return static_cast<float>(edge); };
    if (common.Y0 > pixels.Y0)
        out.push_back({part.X0, part.Y0, part.X1, f(common.Y0)});
    if (common.Y1 < pixels.Y1)
        out.push_back({part.X0, f(common.Y1), part.X1, part.Y1});
    const float y0 = common.Y0 > pixels.Y0 ? f(common.Y0) : part.Y0;
    const float y1 = common.Y1 < pixels.Y1 ? f(common.Y1) : part.Y1;
    if (common.X0 > pixels.X0)
        out.push_back({part.X0, y0, f(common.X0), y1});
    if (common.X1 < pixels.X1)
        out.push_back({f(common.X1), y0, part.X1, y1});
}

// More parts than this and the quad is drawn whole: cutting it would cost more than it saves.
constexpr size_t kMaxParts = 8;
} // namespace

std::vector<TTavixScreen::TDraw> TTavixScreen::VisibleParts(size_t first) const
{
    std::vector<TDraw> shown;
    if (!PixelExact)
    {
        shown.assign(Draws.begin() + static_cast<std::ptrdiff_t>(first), Draws.end());
        return shown;
    }
    const int width = BackBufferWidth, height = BackBufferHeight;
    // The pixels that opaque draws later in the frame cover.
    std::vector<TPixelBox> covers;
    std::vector<TPart> parts, rest;
    for (size_t i = Draws.size(); i-- > first;)
    {
        const TDraw& draw = Draws[i];
        if (draw.IsClear)
        {
            // A clear hides every draw before it.
            shown.push_back(draw);
            break;
        }
        TFlatQuad quad{};
        if (!AsFlatQuad(draw.Vertices, quad))
        {
            shown.push_back(draw);
            continue;
        }
        const TPixelBox pixels = quad.Pixels(width, height);
        if (pixels.Empty() ||
            std::any_of(covers.begin(), covers.end(), [&](const TPixelBox& c) { return c.Holds(pixels); }))
            continue;
        parts.assign(1, {quad.X0, quad.Y0, quad.X1, quad.Y1});
        for (const TPixelBox& cover : covers)
        {
            rest.clear();
            for (const TPart& part : parts)
                Subtract(part, cover, width, height, rest);
            parts.swap(rest);
            if (parts.size() > kMaxParts)
                break;
        }
        if (parts.size() == 1 && parts[0].X0 == quad.X0 && parts[0].Y0 == quad.Y0 && parts[0].X1 == quad.X1 &&
            parts[0].Y1 == quad.Y1)
            shown.push_back(draw);
        else if (parts.size() > kMaxParts)
            shown.push_back(draw);
        else
            for (const TPart& part : parts)
            {
                TDraw cut = draw;
                cut.Vertices = {quad.At(part.X0, part.Y0), quad.At(part.X1, part.Y0),
                                quad.At(part.X1, part.Y1), quad.At(part.X0, part.Y1)};
                shown.push_back(cut);
            }
        if (draw.Blend == SDL_BLENDMODE_NONE && draw.Texture)
            covers.push_back(pixels);
    }
    std::reverse(shown.begin(), shown.end());
    return shown;
}

void TTavixScreen::RunDraws()
{
    static constexpr int indices[6] = {0, 1, 2, 0, 2, 3};
    if (DrawsRun >= Draws.size())
        return;
    if (CanvasInUse && SDL_GetRenderTarget(Device) != Canvas)
        SDL_SetRenderTarget(Device, Canvas);
    const std::vector<TDraw> shown = VisibleParts(DrawsRun);
    DrawsRun = Draws.size();
    for (const TDraw& draw : shown)
    {
        if (draw.IsClear)
        {
            const SDL_Color& c = draw.Vertices[0].color;
            SDL_SetRenderDrawColor(Device, c.r, c.g, c.b, c.a);
            SDL_RenderClear(Device);
            continue;
        }
        if (draw.Texture)
        {
            SDL_BlendMode have;
            if (SDL_GetTextureBlendMode(draw.Texture, &have) == 0 && have != draw.Blend &&
                SDL_SetTextureBlendMode(draw.Texture, draw.Blend) != 0)
            {
                RefuseBlendMode(draw.Blend);
                SDL_SetTextureBlendMode(draw.Texture, SDL_BLENDMODE_BLEND);
            }
            SDL_ScaleMode scale;
            if (SDL_GetTextureScaleMode(draw.Texture, &scale) == 0 && scale != draw.Scale)
                SDL_SetTextureScaleMode(draw.Texture, draw.Scale);
        }
        else if (SDL_SetRenderDrawBlendMode(Device, draw.Blend) != 0)
        {
            RefuseBlendMode(draw.Blend);
            SDL_SetRenderDrawBlendMode(Device, SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(Device, draw.Texture, draw.Vertices.data(), 4, indices, 6);
    }
}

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
        image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height);
        read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, image.Pixels.data(),
                                    image.Width * 4) == 0;
    }
    if (logicalWidth > 0 && logicalHeight > 0)
        SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
    if (!read)
        return false;
    // The window shows no alpha; blending leaves arbitrary values in it.
    for (auto& p : image.Pixels)
        p |= 0xFF000000;
    return WritePngFile(path, image);
}
