#pragma once

#include "engine/TavixBlendMode.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One corner of a quad, already in screen pixels: position, colour (ARGB) and texture
// coordinates. Z and Rhw stay 0 and 1; they keep the vertex layout the drawing code expects.
struct TTavixVertex
{
    float X = 0;
    float Y = 0;
    float Z = 0;
    float Rhw = 1;
    uint32_t Color = 0xFFFFFFFF;
    float U = 0;
    float V = 0;
};

enum TPoolType
{
    plManaged,
    plDefault,
};

enum TRenderMode
{
    rmHardware,
    rmReference,
    rmSoftware,
};

// Packs four bytes into ARGB, alpha in the top byte.
uint32_t ARGB(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// A colour stored blue-green-red below 0x1000000 becomes opaque ARGB; larger values are
// returned as they are (so -1 gives opaque white).
uint32_t ColorToARGB(int32_t color);
// Resolves a system colour, swaps red and blue and puts the given alpha on top.
uint32_t ColorAlphaToARGB(int32_t color, uint8_t alpha);
uint32_t OpaqueBlack();
// The blue-green-red value of a colour; system colours (top bit set) give the classic
// desktop's colour for their index.
int32_t ColorToRGB(int32_t color);

// What keeps the display from starting, in the player's words: no video system (it did not start,
// or Finalize ended it), no renderer for the window, or a renderer that says nothing of itself.
// Initialize returns it, titled "Error" with OK and Cancel; the game cannot go on without a display.
extern const char* const kDirect3DErrorText;
extern const char* const kDeviceErrorText;
extern const char* const kGenericErrorText;

// What the display may know of a texture's picture, kept by whoever made the texture and handed
// to the display as the texture's user data (TTavixScreen::SetTextureShape). An opaque picture is
// drawn without blending, and whatever it hides is left out; so is whatever lies under the
// interior, a rectangle of texels (right and bottom exclusive) that filtering can only ever show
// opaque. A texture without a shape is drawn as it always was.
struct TTavixTextureShape
{
    bool Opaque = false;
    SDL_Rect Interior{};
    // For a picture with clear or see-through texels: one bit per texel, set where the texel is
    // opaque, in rows of OpaqueWords 64-bit words; null when not known. The largest rectangle of a
    // drawn tile that filtering can only show opaque is drawn without blending, and what it hides
    // is left out, like an opaque picture.
    const uint64_t* OpaqueTexels = nullptr;
    int OpaqueWords = 0;
    int OpaqueWidth = 0;
    int OpaqueHeight = 0;
    // That rectangle for each tile asked for so far (empty when too small to be worth it).
    mutable std::vector<std::pair<SDL_Rect, SDL_Rect>> TileInteriors;
    // The texture's tiles as linear filtering shows them drawn upright at their own size (w texels
    // over w + 0.5 pixels), made by the display the first time such a draw comes and owned by it:
    // drawn nearest, one texel a pixel, it gives the same pixels for much less work. Its tiles are
    // ResampledGrid's size, from its origin; a draw of any other part of the texture, or of a
    // screen-sized texture, filters the texture itself.
    mutable SDL_Texture* Resampled = nullptr;
    mutable SDL_Rect ResampledGrid{};
    mutable bool ResampleFailed = false;
};

// What draws the display's frames. Whatever it is, every frame's logic runs the same: nothing the
// game decides depends on drawing.
enum TFrameRenderer
{
    // The device's renderer: frames are drawn and presented.
    frDevice,
    // The null renderer, for a game nobody looks at (the harness between its shots, the exporter
    // between its pictures): each frame runs, its scene and what ends it included, but nothing
    // reaches the device and nothing is presented.
    frNull,
    // No renderer: a step the display will not show (a catch-up step, or one between two
    // refreshes) makes no frame, not even a scene, so the picture on screen, the frame held for a
    // pause and the window's own checks all wait for the next step shown.
    frNone,
};

// A component that holds device resources (textures, fonts, glyphs): the screen tells it
// when to drop them and when to make them again.
class TTavixResourceListener
{
public:
    virtual ~TTavixResourceListener() = default;
    virtual void ReleaseResources() = 0;
    virtual void RestoreResources() = 0;
    // The screen is going away; forget it.
    virtual void ScreenDestroyed() {}
};

// The display: owns the renderer of the game window, clears, begins, ends and presents each
// frame, switches between window and full screen, survives device resets and applies a
// screen-wide colour, scale, rotation and offset to every quad.
class TTavixScreen
{
public:
    // The window is the application's main window (until SetWindow gives another).
    explicit TTavixScreen(TApplication& application);
    ~TTavixScreen();
    TTavixScreen(const TTavixScreen&) = delete;
    TTavixScreen& operator=(const TTavixScreen&) = delete;

    void SetWindow(SDL_Window* window);
    SDL_Window* Window() const { return CurrentWindow; }
    // Makes the device; on failure the problem (kDirect3DErrorText, kDeviceErrorText or
    // kGenericErrorText), and the display stays without a device, where every draw does nothing.
    [[nodiscard]] TProblem Initialize();
    void Finalize();
    void Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void BeginScene();
    void EndScene();
    void SetBlendMode(TBlendMode mode);
    // Sets the destination factor alone (one or inverse source alpha) without changing
    // CurrentBlendMode; DrawColored's additive switch.
    void SetDestBlendOne(bool one);
    // Puts back the factors of CurrentBlendMode after SetDestBlendOne changed one of them.
    void RestoreBlendFactors();
    void SetFiltering(bool on);
    bool GetFiltering() const { return Filtering; }
    void ToggleFullScreen();
    // The size the window has, or had before it went full screen: what a player would want back.
    void GetWindowedSize(int& width, int& height) const;
    // Gives the window that size (kept within the desktop's usable area), centred; a full-screen
    // window takes it when it goes back to a window.
    void SetWindowedSize(int width, int height);
    // Called when the display changed between window and full screen by itself: F11 or Alt+Enter,
    // which switch it on any screen, or a full screen the window system did not grant.
    std::function<void()> OnFullScreenChanged;
    // How the display learns the window's real size (RealWindowSize), replaceable for tests.
    std::function<bool(SDL_Window*, int&, int&)> QueryRealWindowSize;
    // 0 on success, otherwise SDL's error code.
    int Reset();
    // How many pictures a second the window's display shows: its mode's refresh rate, 60 when
    // the display does not say, 0 without a window.
    int RefreshRate() const;
    // Applies the screen-wide transform to count vertices (a multiple of four: quads in the
    // order top-left, top-right, bottom-right, bottom-left) and draws them with the bound texture.
    void SubmitQuad(const TTavixVertex* vertices, int count);
    // The shape lives as long as the texture and is not owned by the display.
    static void SetTextureShape(SDL_Texture* texture, const TTavixTextureShape* shape);
    static const TTavixTextureShape* TextureShape(SDL_Texture* texture);
    // Stage 0's texture, used by the next SubmitQuad.
    void SetTexture(SDL_Texture* texture) { BoundTexture = texture; }
    SDL_Texture* Texture() const { return BoundTexture; }

    void ReleaseResources();
    void RestoreResources();
    void AddResourceListener(TTavixResourceListener* listener);
    void RemoveResourceListener(TTavixResourceListener* listener);
    // True while the listeners are told to release resources because the device objects
    // themselves go away (shutdown, device reset): textures must then be destroyed too.
    bool DeviceObjectsLost() const { return ObjectsLost; }

    // Whether a picture that is not opaque has the opaque interior of a tile it draws upright drawn
    // unblended, leaving out what it hides (the picture changes by less than a level; tests compare).
    bool UnblendedInteriors = true;
    // Whether a filtered picture drawn upright at its own size is drawn from its resampled copy
    // without filtering (the picture changes by a level or two at most; tests compare).
    bool ResampledPictures = true;

    // What draws the frames from now on (frDevice at first); see TFrameRenderer.
    void UseRenderer(TFrameRenderer renderer) { UsedRenderer = renderer; }
    TFrameRenderer FrameRenderer() const { return UsedRenderer; }
    // Whether nothing of this frame reaches a device: another renderer than the device's, or no
    // device at all (a game without a window).
    bool DrawsNothing() const { return !Device || UsedRenderer != frDevice; }

    // The picture on screen may no longer be the last frame presented (a texture was made or
    // filled anew, the window was exposed or resized): the next frame is presented even when it
    // repeats the last one draw for draw.
    void Invalidate() { PictureStale = true; }
    // To be called before a texture is destroyed: draws of this frame already made with it
    // reach the renderer first.
    void ForgetTexture(SDL_Texture* texture);
    // Hands the draws made so far to the renderer, for reading the frame before it is
    // presented; that frame is then presented whatever it holds.
    void RunDraws();
    // Frames handed to the display, and frames not handed over because they repeated the one
    // on screen draw for draw.
    uint64_t PresentedFrames = 0;
    uint64_t RepeatedFrames = 0;
    // Waits until the frames presented so far are drawn. Without a window to show them (the
    // offscreen driver) llvmpipe queues some forty frames before it rasterises any; a window's
    // buffer swap waits like this for every frame. For measuring what a frame costs.
    void FinishDrawing()
    {
        if (FinishGl)
            FinishGl();
    }

    // Called in EndScene just before the frame is presented (screenshots).
    void SetPresentHook(std::function<void(SDL_Renderer*)> hook) { PresentHook = std::move(hook); }
    // Called by EndScene while the scene is still open, whatever screen drew it: what it draws
    // stands over every frame (a watched replay's bar).
    std::function<void()> OnEndScene;
    // Keeps the draws made so far in this scene as the held frame; DrawHeldFrame adds them to the
    // scene being drawn, so a frame can be shown again without drawing it anew (a paused replay
    // under its bar). False when there is none: never held, or a texture it used has gone.
    void HoldFrame();
    bool DrawHeldFrame();

    SDL_Renderer* Renderer() const { return Device; }
    TApplication& Application() const { return App; }

    void SetRed(uint8_t value);
    void SetGreen(uint8_t value);
    void SetBlue(uint8_t value);
    void SetAlpha(uint8_t value);
    uint8_t GetRed() const { return Red; }
    uint8_t GetGreen() const { return Green; }
    uint8_t GetBlue() const { return Blue; }
    uint8_t GetAlpha() const { return Alpha; }
    void SetColor(uint32_t argb);
    uint32_t GetColor() const { return Color; }

    void Setbpp(int32_t value);
    int32_t Getbpp() const { return bpp; }
    void SetFrequency(uint32_t value);
    uint32_t GetFrequency() const { return Frequency; }
    void SetBBCount(int32_t value);
    int32_t GetBBCount() const { return BBCount; }

    using TGammaRamp = std::array<std::array<uint16_t, 256>, 3>;
    // The ramp reaches the window when the window system allows it; where it does not, it is
    // kept and nothing else happens.
    void SetGammaRamp(const TGammaRamp& ramp);
    const TGammaRamp& GetGammaRamp() const { return GammaRamp; }

    // Published properties without setter rules.
    TPoolType Pool = plManaged;
    float ScaleX = 1;
    float ScaleY = 1;
    int32_t CenterX = 0;
    int32_t CenterY = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    float Rotation = 0;
    bool ShowMouseCursor = true;
    TRenderMode RenderMode = rmHardware;
    int32_t Width = 800;
    int32_t Height = 600;
    bool ZBuffer = true;
    bool FullScreen = false;
    bool VSYNC = false;
    bool BackBufferAccess = false;
    std::function<void(TTavixScreen*)> OnCreate;
    std::function<void(TTavixScreen*)> OnDestroy;
    std::function<void(TTavixScreen*)> OnInit;
    std::function<void(TTavixScreen*)> OnUnInit;

    // Internal state, readable for tests and tools.
    TBlendMode CurrentBlendMode = bmAlpha;
    bool InScene = false;
    bool Ready = false;
    bool Active = false;
    // Size of the drawing area of the last device creation or reset.
    int32_t BackBufferWidth = 0;
    int32_t BackBufferHeight = 0;
    // Called where the display would beep (a full-screen size it does not offer).
    std::function<void()> OnBeep;

private:
    TProblem CreateDevice();
    void DestroyDevice();
    void ApplyPresentation();
    void ApplyGamma();
    void ApplyWindowState();
    // Full screen that the window system did not grant is left again (see RealWindowSize).
    void LeaveRefusedFullScreen();
    bool HandleMessage(const TMessage& message);
    // F11 and Alt+Enter belong to the window: the widgets and the game never see them.
    bool HandleWindowKey(const TMessage& message);
    void ResetAfterDeviceLoss(bool objectsLost);
    SDL_BlendMode CurrentSdlBlendMode();
    static int WatchEvent(void* screen, SDL_Event* event);
    void RefuseBlendMode(SDL_BlendMode blend);

    // One draw of a frame: a clear of the drawing area, or a quad with its texture and states.
    struct TDraw;
    // The parts of the draws from first on that show in the finished picture, in order: what an
    // opaque draw after them covers is left out (a quad wholly, or a band of it).
    std::vector<TDraw> VisibleParts(size_t first) const;
    // The frame is drawn into the canvas, the size of the drawing area, when the window's own pixels
    // are another size: the quads are rasterised once at 800 x 600, and the canvas is scaled to the
    // window in one copy.
    void ChooseCanvas();
    void ShowCanvas();
    // Adds an upright quad of a picture that is not opaque as its opaque interior, drawn without
    // blending, and the blended rim around it; false (nothing added) when it has no such interior.
    bool AddWithOpaqueInterior(const TDraw& draw, const TTavixTextureShape& shape);
    // Draws the quad from the texture's resampled copy, unfiltered, when it shows a tile of it upright
    // at the tile's own size on whole pixels; makes the copy the first time. False: drawn as it was.
    bool UseResampledCopy(TDraw& draw, const TTavixTextureShape& shape);
    // The copy of the texture whose tiles are the grid's (origin and size), resampled; null when it
    // cannot be made.
    SDL_Texture* MakeResampledCopy(SDL_Texture* texture, const SDL_Rect& grid);
    struct TDraw
    {
        SDL_Texture* Texture = nullptr;
        SDL_BlendMode Blend = SDL_BLENDMODE_BLEND;
        SDL_ScaleMode Scale = SDL_ScaleModeNearest;
        bool IsClear = false;
        std::array<SDL_Vertex, 4> Vertices{};

        bool operator==(const TDraw& other) const;
    };

    TApplication& App;
    int HookId = 0;
    bool VideoStarted = false;
    SDL_Window* CurrentWindow = nullptr;
    SDL_Window* PreviousWindow = nullptr;
    SDL_Rect SavedWindowRect{};
    SDL_Renderer* Device = nullptr;
    SDL_Texture* BoundTexture = nullptr;
    std::vector<TTavixResourceListener*> Listeners;
    bool ObjectsLost = false;
    bool PendingReset = false;
    bool PendingObjectsLost = false;
    std::function<void(SDL_Renderer*)> PresentHook;
    std::vector<TDraw> HeldDraws;
    // Frames a window manager gets to grant full screen before the window's real size is checked.
    static constexpr int kFullScreenGraceFrames = 90;
    int FramesToFullScreenCheck = 0;
    bool AltHeld = false;
    // The window key that switched, while it is held: its repeats and its release are the window's.
    int WindowKeyHeld = 0;
    // glFlush and glFinish of an OpenGL renderer's context, or null.
    void (*FlushGl)() = nullptr;
    void (*FinishGl)() = nullptr;

    uint8_t Red = 255;
    uint8_t Green = 255;
    uint8_t Blue = 255;
    uint8_t Alpha = 255;
    uint32_t Color = 0xFFFFFFFF;
    int32_t bpp = 16;
    uint32_t Frequency = 0;
    int32_t BBCount = 0;
    bool Filtering = false;
    TGammaRamp GammaRamp{};
    bool GammaRampChanged = false;
    // The blend factors in force: a mode of the table, or DrawColored's direct change.
    SDL_BlendFactor SrcFactor = SDL_BLENDFACTOR_SRC_ALPHA;
    SDL_BlendFactor DstFactor = SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    std::vector<SDL_BlendMode> RefusedBlendModes;
    // A frame's draws are kept until it is presented: a menu that stands still repeats its
    // last frame draw for draw, and then the display keeps the picture it has instead of
    // drawing and presenting the same one again.
    std::vector<TDraw> Draws;
    std::vector<TDraw> ShownDraws;
    // How many of the frame's draws have reached the renderer (before a texture went away).
    size_t DrawsRun = 0;
    std::atomic<bool> PictureStale{true};
    // The drawing area in the quads' coordinates: a quad wholly outside it draws nothing.
    float VisibleWidth = 0;
    float VisibleHeight = 0;
    // The drawing area's pixels are the renderer's own (a canvas, or a window of the same size):
    // then what a quad hides is known pixel for pixel.
    bool PixelExact = false;
    SDL_Texture* Canvas = nullptr;
    bool CanvasInUse = false;
    TFrameRenderer UsedRenderer = frDevice;
};

// Writes the frame drawn so far (before it is presented) as a PNG file.
bool SaveRendererPng(SDL_Renderer* renderer, const std::string& path);
