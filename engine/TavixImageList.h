#pragma once

#include "engine/OilFormat.h"
#include "engine/PngCodec.h"
#include "engine/TavixRenderer.h"
#include "engine/TavixScreen.h"
#include "platform/Geometry.h"
#include "platform/MessageBox.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TTavixImageList;
class TImageListCollection;
class TArchivePrefetch;

extern const char* const kArchiveFileErrorText;
extern const char* const kArchiveStreamErrorText;

enum class TPictureFormat
{
    None,
    Png,
    Bitmap,
};

// A picture as an item holds it: decoded pixels and the format it came in.
struct TPicture
{
    TPictureFormat Format = TPictureFormat::None;
    TRgbaImage Image;

    bool Empty() const { return Format == TPictureFormat::None || Image.Empty(); }
    int Width() const { return Image.Width; }
    int Height() const { return Image.Height; }
};

// The same ARGB colour at all four corners of a draw.
constexpr std::array<uint32_t, 4> AllCorners(uint32_t color)
{
    return {color, color, color, color};
}

// One draw of an item's picture, its settings by name. Every field starts as a plain Draw has it:
// the tile's size at (X, Y), white, upright, unscaled, unflipped, in bmAlpha.
struct TImageDraw
{
    int32_t X = 0;
    int32_t Y = 0;
    // The tile, numbered row by row from the top-left: -1 the whole picture; past the last tile,
    // the last tile.
    int32_t Pattern = 0;
    // The quad covers this rectangle moved by (X, Y) instead of the tile's size at (X, Y).
    std::optional<TRect> Stretch = std::nullopt;
    // These texels of the picture (pixels, right and bottom exclusive) at their own size at (X, Y),
    // instead of a tile (Pattern and Stretch are not used); the centre is then measured in
    // fractions of the part's size.
    std::optional<TRect> Part = std::nullopt;
    // Degrees, clockwise on screen, about the centre.
    float Angle = 0;
    // The centre of the turn and the scale, in fractions of the tile's size from its top-left
    // corner ((0.5, 0.5) is its middle).
    float RotationCenterX = 0;
    float RotationCenterY = 0;
    // 0 stands for 1.
    float ScaleX = 1;
    float ScaleY = 1;
    // ARGB colours that multiply the texels, at the corners top-left, top-right, bottom-right,
    // bottom-left.
    std::array<uint32_t, 4> Colors{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    TBlendMode BlendMode = bmAlpha;
    // When set, the destination factor of this draw alone: one (true) or inverse source alpha
    // (false), set directly before BlendMode applies (so a BlendMode that changes the mode
    // overrides it).
    std::optional<bool> Additive = std::nullopt;
};

// One named image: a picture cut into tiles (the animation frames), its texture and the
// draw operations that sprites, fonts, widgets and screens use.
class TImageListItem
{
public:
    explicit TImageListItem(TImageListCollection* collection = nullptr);
    ~TImageListItem();
    TImageListItem(const TImageListItem&) = delete;
    TImageListItem& operator=(const TImageListItem&) = delete;

    // 0 stands for the picture's width (height); the counts follow once the picture's size
    // is known.
    void SetTileWidth(int32_t value);
    void SetTileHeight(int32_t value);
    // Takes the picture's size as tile size, and as the texture's until the texture says.
    void SetPicture(const TPicture& picture);
    const TPicture& GetPicture() const { return Picture; }

    // A picture that cannot become a texture (the renderer refuses it) draws nothing, and its list
    // keeps "Error creating texture " and the item's name for its owner (TTavixImageList::TakeProblem);
    // its draws do not try that renderer again.
    void CreateTexture();
    // Readies the item for a texture made at its first draw, from the archive's copy, and lets its
    // decoded pixels go meanwhile. False (nothing done) for a picture without an archive's copy.
    bool DeferTexture();
    // Drops the device links; the texture stays unless the device objects are gone.
    void ReleaseTexture(bool destroy);
    // Destroys the texture alone; the next draw makes it again (a picture with an archive's copy).
    void DropTexture();

    // Draws one quad of the picture through the list's renderer and the display.
    void Draw(const TImageDraw& draw);
    // The image list's draw operations, each one Draw with the settings it names.
    void Draw(int32_t x, int32_t y, int32_t pattern);
    void DrawRotated(int32_t x, int32_t y, float angle, float rotationCenterX, float rotationCenterY,
                     float scaleX, float scaleY, uint32_t color, bool flipVertical, bool flipHorizontal,
                     int32_t pattern, TBlendMode blendMode);
    void DrawColored(int32_t x, int32_t y, float angle, float rotationCenterX, float rotationCenterY,
                     float scaleX, float scaleY, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha,
                     bool additive, int32_t pattern, TBlendMode blendMode);
    void DrawSprite(int32_t x, int32_t y, float angle, float rotationCenterX, float rotationCenterY,
                    float scaleX, float scaleY, uint32_t color0, uint32_t color1, uint32_t color2,
                    uint32_t color3, bool flipVertical, bool flipHorizontal, int32_t pattern,
                    TBlendMode blendMode);
    void DrawStretched(const TRect& rect, int32_t x, int32_t y, float angle, float rotationCenterX,
                       float rotationCenterY, float scaleX, float scaleY, uint8_t red, uint8_t green,
                       uint8_t blue, uint8_t alpha, bool flipVertical, bool flipHorizontal, int32_t pattern,
                       TBlendMode blendMode);
    void DrawPart(const TRect& sourceRect, int32_t x, int32_t y, float angle, float rotationCenterX,
                  float rotationCenterY, float scaleX, float scaleY, uint8_t red, uint8_t green, uint8_t blue,
                  uint8_t alpha, bool flipVertical, bool flipHorizontal, int32_t pattern,
                  TBlendMode blendMode);

    // Whether the texel of the texture at (x, y), colour key applied, is anything but 0
    // (every bit clear); false outside the picture. For the sprites' pixel comparison, which
    // compares whole 32-bit texels with 0.
    bool TexelSet(int32_t x, int32_t y) const;
    // Bytes per texel of the texture's format (the texture is always 32-bit).
    int32_t TexelBytes() const { return Texture ? 4 : 0; }

    // Published properties (TileWidth and TileHeight through their setters).
    std::string Name;
    int32_t TileHeight = 1;
    int32_t TileWidth = 1;
    int32_t TransparentColor = 0;
    bool Transparent = false;
    std::string Filepath;

    // Internal state.
    int32_t Rows = 0;
    int32_t Columns = 0;
    TTavixRenderer* Renderer = nullptr;
    SDL_Renderer* Device = nullptr;
    SDL_Texture* Texture = nullptr;
    int32_t PictureHeight = 0;
    int32_t PictureWidth = 0;
    int32_t TextureHeight = 0;
    int32_t TextureWidth = 0;
    TImageListCollection* Collection;

private:
    friend class TImageListCollection;

    // Draw without the additive switch.
    void DrawQuad(const TImageDraw& draw);
    TTavixScreen* Screen() const;
    bool LoadPictureFromFile();
    void KeepTextureProblem();

    // The pixels come from the archive's encoded picture, which is kept (a fraction of their
    // size) so they can be decoded again; once they are in a texture only their size stays.
    TPicture Picture;
    TOilPicture Stored;
    // One bit per texel of the picture: set where the texture's texel is not 0.
    std::vector<uint64_t> SetTexels;
    // The same for the opaque texels, for the display (empty for an opaque picture).
    std::vector<uint64_t> OpaqueTexels;
    int32_t SetTexelsWidth = 0;
    // What the display knows of the texture's picture.
    TTavixTextureShape Shape;
    SDL_Renderer* TextureOwner = nullptr;
    // The renderer that could not make this picture's texture: drawing does not ask it again.
    SDL_Renderer* RefusedBy = nullptr;
};

// The items of an image list, in order, and their loading from an archive.
// What reading an archive gave: Ok when every item was read, else the problem the player is to
// see, which the list returns instead of showing it.
struct TArchiveLoad
{
    bool Ok = false;
    TProblem Problem;
    explicit operator bool() const { return Ok; }
};

class TImageListCollection
{
public:
    explicit TImageListCollection(TTavixImageList* owner = nullptr);
    TImageListCollection(const TImageListCollection&) = delete;
    TImageListCollection& operator=(const TImageListCollection&) = delete;

    // A file that cannot be read, a missing one included, gives "Cannot be loaded - file error
    // or file crypted!" followed by the file and the reason, and leaves the list empty; a
    // damaged archive gives the stream error with the file and the damage. Ok when every
    // item was read.
    // With a prefetch of the same file (and no LoadHook), its result is taken instead of reading
    // the file again; what the list holds and the problem are the same either way.
    TArchiveLoad LoadFromFile(const std::string& fileName, TArchivePrefetch* prefetch = nullptr);
    // A damaged archive gives the stream error; the items read before the damage stay.
    TArchiveLoad LoadFromStream(const std::vector<uint8_t>& stream);
    // Reads an archive's structure without decoding its pictures or keeping anything, with the
    // problems of LoadFromFile: a start-up check for an archive that is loaded later.
    static TArchiveLoad CheckFile(const std::string& fileName);
    TImageListItem* Items(int index) const;
    int Count() const { return static_cast<int>(List.size()); }
    // The first item with exactly this name, or none. Names asked for in vain are kept.
    TImageListItem* Find(const std::string& name);
    TImageListItem* Add();
    void Clear();
    // Copies every item (properties and picture, not the texture).
    void Assign(const TImageListCollection& other);
    // Names asked of Find that were not there, each once, in the order first asked.
    const std::vector<std::string>& MissingNames() const { return Missing; }

    // Takes the loaded archive and returns the bytes to read (a decoded copy, for example).
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> LoadHook;
    // When set, an archive's pictures are not decoded: only their sizes are read from their
    // headers. The game's logic needs no more (sprites take their sizes and tiles), so a re-run
    // without a display reads both archives in a few milliseconds. A picture that becomes a
    // texture all the same is decoded then, from the archive's copy.
    bool SizesOnly = false;
    TTavixImageList* Owner;

    // An archive read and its pictures decoded, ready to become the items; defined with the reader.
    struct TPreparedArchive;

private:
    TArchiveLoad LoadStream(const std::vector<uint8_t>& stream, const std::string& fileName);
    TArchiveLoad TakeArchive(TPreparedArchive& prepared, const std::string& fileName);

    std::vector<std::unique_ptr<TImageListItem>> List;
    std::vector<std::string> Missing;
};

// An archive file read and its pictures decoded on a thread of its own, started early so that the
// work overlaps the rest of the start-up (opening the window and its display, which cannot leave
// the main thread). LoadFromFile of the same file then takes the result; the destructor waits for
// a result nobody took.
class TArchivePrefetch
{
public:
    explicit TArchivePrefetch(std::string fileName);

    const std::string FileName;

private:
    friend class TImageListCollection;
    // The result once the thread is done; empty when it was taken or no thread could be started.
    std::unique_ptr<TImageListCollection::TPreparedArchive> Take();

    std::future<std::unique_ptr<TImageListCollection::TPreparedArchive>> Reading;
};

// An image list component: the collection, its display and the renderer its items draw with.
class TTavixImageList final : public TTavixResourceListener
{
public:
    explicit TTavixImageList(TTavixScreen* screen = nullptr);
    ~TTavixImageList() override;
    TTavixImageList(const TTavixImageList&) = delete;
    TTavixImageList& operator=(const TTavixImageList&) = delete;

    void SetTavixScreen(TTavixScreen* screen);
    TTavixScreen* GetTavixScreen() const { return TavixScreen; }
    void SetImageList(const TImageListCollection& list) { ImageList.Assign(list); }

    TArchiveLoad LoadFromFile(const std::string& fileName) { return ImageList.LoadFromFile(fileName); }
    TImageListItem* Find(const std::string& name) { return ImageList.Find(name); }
    const std::vector<std::string>& MissingNames() const { return ImageList.MissingNames(); }

    // Pictures of at least madeWhenDrawnFrom pixels get their textures only when first drawn, and
    // hold no decoded pixels until then: an archive's pictures that a screen may never draw.
    void CreateTextures(int64_t madeWhenDrawnFrom = INT64_MAX);
    void ReleaseTextures();
    // Destroys the textures of the pictures with at least that many pixels, to save their memory
    // while nothing draws them; each is made again, from the archive's copy, when it is next drawn.
    void DropTextures(int64_t minimumPixels);
    void BeginDraw() {}
    void EndDraw() {}
    // The last picture that could not become a texture, made here or at its first draw, once: the
    // list's owner decides what the player sees. Nothing when every texture was made since.
    TProblem TakeProblem() { return std::exchange(Problem, {}); }

    void ReleaseResources() override { ReleaseTextures(); }
    void RestoreResources() override { CreateTextures(MadeWhenDrawnFrom); }
    void ScreenDestroyed() override;

    TImageListCollection ImageList;
    std::unique_ptr<TTavixRenderer> Renderer;

private:
    friend class TImageListItem;
    TTavixScreen* TavixScreen = nullptr;
    TProblem Problem;
    // What the last CreateTextures left for the first draw; a device reset keeps to it.
    int64_t MadeWhenDrawnFrom = INT64_MAX;
};

// Turns an archive item into a list item: properties through their setters, picture decoded.
// False when the picture cannot be decoded.
bool DecodeOilPicture(const TOilPicture& stored, TPicture& picture);
// The same with the picture's size alone, its pixels left empty (a PNG's header is all that is read).
bool ReadOilPictureSize(const TOilPicture& stored, TPicture& picture);
