#include "engine/TavixImageList.h"

#include "platform/MessageBox.h"
#include "platform/SafeFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>
#include <thread>

const char* const kArchiveFileErrorText = "Cannot be loaded - file error or file crypted!";
const char* const kArchiveStreamErrorText =
    "The stream could not be loaded, either it is corrupt or encrypted!";

namespace
{
// Larger files are not archives of this game; reading them whole would only waste memory.
constexpr std::uintmax_t kMaxArchiveFileSize = 512u << 20;

std::string Trim(const std::string& s)
{
    // For a string of blanks both searches give npos, and substr would throw, hence the early
    // return.
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Reason, when given, says why a file could not be read, in the system's words where it has any.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* reason = nullptr)
{
    std::string why;
    if (!ReadRegularFile(path, kMaxArchiveFileSize, bytes, why))
    {
        if (reason)
            *reason = std::move(why);
        return false;
    }
    if (bytes.size() > kMaxArchiveFileSize)
    {
        bytes.clear();
        if (reason)
            *reason = "larger than any archive of the game";
        return false;
    }
    return true;
}

// The stream error of the design, followed by the file and the damage when there is a file.
TProblem StreamProblem(const std::string& fileName, const TOilReadResult& result)
{
    std::string text = kArchiveStreamErrorText;
    if (!fileName.empty())
        text +=
            "\n\n" + fileName + ": " + result.Error + " (at byte " + std::to_string(result.ErrorOffset) + ")";
    return {text, "Error!", TMessageButtons::OkCancel};
}

// The file error of the design, followed by the file and the reason, under the application's title.
TProblem FileProblem(const std::string& fileName, const std::string& reason)
{
    return {std::string(kArchiveFileErrorText) + "\n\n" + fileName + ": " + reason, {}};
}

// An item's picture after decoding: Tried when the item carries one of the classes we read.
struct TDecodedPicture
{
    bool Tried = false;
    bool Ok = false;
    TPicture Picture;
};

// More threads than this gain little: the archives hold a few dozen pictures, and the largest
// one alone sets the time.
constexpr unsigned kMaxDecodeThreads = 4;

// Decodes every picture of the items, on as many threads as the machine has (up to
// kMaxDecodeThreads). Pictures are independent, so the order they are decoded in changes nothing
// but the time: the largest are taken first, so no thread is left with a big one at the end.
std::vector<TDecodedPicture> DecodeArchivePictures(const std::vector<TOilItem>& items, bool sizesOnly)
{
    if (sizesOnly)
    {
        // Headers only: far quicker than starting a thread.
        std::vector<TDecodedPicture> sized(items.size());
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Picture && !items[i].Picture->ClassName.empty())
            {
                sized[i].Tried = true;
                sized[i].Ok = ReadOilPictureSize(*items[i].Picture, sized[i].Picture);
            }
        return sized;
    }
    std::vector<TDecodedPicture> decoded(items.size());
    std::vector<size_t> order;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Picture && !items[i].Picture->ClassName.empty())
        {
            decoded[i].Tried = true;
            order.push_back(i);
        }
    std::stable_sort(order.begin(), order.end(),
                     [&items](size_t a, size_t b)
                     { return items[a].Picture->Data.size() > items[b].Picture->Data.size(); });
    std::atomic<size_t> next{0};
    const auto work = [&]
    {
        try
        {
            for (size_t k = next++; k < order.size(); k = next++)
            {
                TDecodedPicture& d = decoded[order[k]];
                d.Ok = DecodeOilPicture(*items[order[k]].Picture, d.Picture);
            }
        }
        catch (...) // out of memory, most likely: the others stop, the caller gets the exception
        {
            next = order.size();
            throw;
        }
    };
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    const size_t helperCount =
        std::min<size_t>(std::min(machine, kMaxDecodeThreads) - 1, order.empty() ? 0 : order.size() - 1);
    // Declared after what the work uses, so a failure here waits for the helpers before that goes.
    std::vector<std::future<void>> helpers;
    for (size_t i = 0; i < helperCount; ++i)
    {
        try
        {
            helpers.push_back(std::async(std::launch::async, work));
        }
        catch (const std::system_error&) // no thread to be had: the others do the work
        {
            break;
        }
    }
    work();
    for (std::future<void>& helper : helpers)
        helper.get();
    return decoded;
}
} // namespace

// All that can be prepared without touching a collection, so a prefetch can build it on its own
// thread and TakeArchive can take it over later.
struct TImageListCollection::TPreparedArchive
{
    // False with the reason when the file could not be read (a prefetch reads the file too).
    bool FileRead = true;
    std::string Reason;
    TOilReadResult Result;
    // Slot i belongs to Result.Items[i]. After a second reading the two may differ in length, so
    // the index is checked before use.
    std::vector<TDecodedPicture> Decoded;
};

namespace
{
void PrepareArchive(const std::vector<uint8_t>& bytes, TImageListCollection::TPreparedArchive& prepared,
                    bool sizesOnly = false)
{
    prepared.Result = ReadOilArchive(bytes.data(), bytes.size());
    prepared.Decoded = DecodeArchivePictures(prepared.Result.Items, sizesOnly);
    // A picture that does not decode stops the reading right there, like any other damage. The
    // archive is read again refusing the first such picture, which gives exactly what reading and
    // decoding one item after the other would give: the items up to it, the damage at its end.
    const auto firstBad = std::find_if(prepared.Decoded.begin(), prepared.Decoded.end(),
                                       [](const TDecodedPicture& d) { return d.Tried && !d.Ok; });
    if (firstBad != prepared.Decoded.end())
    {
        const auto bad = static_cast<size_t>(firstBad - prepared.Decoded.begin());
        prepared.Result = ReadOilArchive(bytes.data(), bytes.size(),
                                         [bad](size_t index, const TOilPicture&) { return index != bad; });
    }
}
} // namespace

bool DecodeOilPicture(const TOilPicture& stored, TPicture& picture)
{
    // Emptied first, so nothing of an earlier picture survives, not even for a class that is not
    // read.
    picture = {};
    if (stored.ClassName == kOilPngClass)
    {
        if (!DecodePng(stored.Data.data(), stored.Data.size(), picture.Image))
            return false;
        picture.Format = TPictureFormat::Png;
        return true;
    }
    if (stored.ClassName == kOilBitmapClass)
    {
        if (!DecodeBitmap(stored.Data.data(), stored.Data.size(), picture.Image))
            return false;
        picture.Format = TPictureFormat::Bitmap;
        return true;
    }
    return true; // a picture class we do not read: the picture stays empty
}

bool ReadOilPictureSize(const TOilPicture& stored, TPicture& picture)
{
    if (stored.ClassName != kOilPngClass)
    {
        // Bitmaps carry no compression worth skipping: decoded, then only their size kept.
        if (!DecodeOilPicture(stored, picture))
            return false;
        std::vector<uint32_t>().swap(picture.Image.Pixels);
        return true;
    }
    picture = {};
    if (!ReadPngSize(stored.Data.data(), stored.Data.size(), picture.Image))
        return false;
    picture.Format = TPictureFormat::Png;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TImageListItem

TImageListItem::TImageListItem(TImageListCollection* collection) : Collection(collection)
{
    // The setters also work out Columns and Rows, which plain assignments would leave behind.
    SetTileWidth(1);
    SetTileHeight(1);
}

TImageListItem::~TImageListItem()
{
    // Screen() goes through the collection and its owner, so an item with a texture must be
    // destroyed while both still exist. The screen forgets the texture before it is destroyed, so
    // it is not left holding a dead pointer.
    if (Texture)
    {
        if (TTavixScreen* screen = Screen())
            screen->ForgetTexture(Texture);
        SDL_DestroyTexture(Texture);
    }
}

void TImageListItem::SetTileWidth(int32_t value)
{
    // 0 means as wide as the picture. Without a picture TileWidth stays 0, and Columns keeps its
    // value rather than being divided by zero.
    TileWidth = value == 0 ? PictureWidth : value;
    if (TileWidth != 0)
        Columns = PictureWidth / TileWidth;
}

void TImageListItem::SetTileHeight(int32_t value)
{
    TileHeight = value == 0 ? PictureHeight : value;
    // Rounded down: a picture 100 high with tiles 32 high has 3 rows, and its last 4 pixel rows
    // belong to no tile.
    if (TileHeight != 0)
        Rows = PictureHeight / TileHeight;
}

void TImageListItem::SetPicture(const TPicture& picture)
{
    Picture = picture;
    RefusedBy = nullptr;
    PictureWidth = Picture.Width();
    PictureHeight = Picture.Height();
    SetTileWidth(PictureWidth);
    SetTileHeight(PictureHeight);
    if (TextureWidth == 0)
        TextureWidth = std::max(2, PictureWidth);
    if (TextureHeight == 0)
        TextureHeight = std::max(2, PictureHeight);
}

TTavixScreen* TImageListItem::Screen() const
{
    if (!Collection || !Collection->Owner)
        return nullptr;
    return Collection->Owner->GetTavixScreen();
}

// False leaves Picture as it was: it is replaced only once the file has been read and decoded.
bool TImageListItem::LoadPictureFromFile()
{
    std::string path = Trim(Filepath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty())
        return false;
    // A relative path counts from the program's folder, not the working directory. A colon marks a
    // path with a drive, which is left alone.
    if (path.front() != '/' && path.find(':') == std::string::npos)
    {
        char* base = SDL_GetBasePath();
        if (base)
        {
            path = std::string(base) + path;
            // SDL allocated the string, so SDL must free it.
            SDL_free(base);
        }
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    TPicture loaded;
    if (!DecodePicture(bytes.data(), bytes.size(), loaded.Image))
        return false;
    // A bitmap file begins with the letters BM; whatever else could be decoded is marked as Png.
    loaded.Format = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' ? TPictureFormat::Bitmap
                                                                            : TPictureFormat::Png;
    Picture = std::move(loaded);
    return true;
}

void TImageListItem::CreateTexture()
{
    const bool fromFile = !Trim(Filepath).empty();
    if (fromFile)
        LoadPictureFromFile();
    // Pictures loaded from a file are read again the next time; only embedded ones stay.
    struct TDropLoaded
    {
        TImageListItem* Item;
        bool Drop;
        ~TDropLoaded()
        {
            if (Drop)
                Item->Picture = {};
        }
    } dropLoaded{this, fromFile};

    if (Picture.Empty())
        return;
    TTavixScreen* screen = Screen();
    Device = screen ? screen->Renderer() : nullptr;
    Renderer = Collection && Collection->Owner ? Collection->Owner->Renderer.get() : nullptr;
    if (TileHeight < 1)
        TileHeight = Picture.Height();
    if (TileWidth < 1)
        TileWidth = Picture.Width();

    if (Texture && TextureOwner != Device)
    {
        // Made for another renderer, which destroyed it with itself.
        Texture = nullptr;
        SetTexels.clear();
    }
    PictureHeight = std::max(1, Picture.Height());
    PictureWidth = std::max(1, Picture.Width());
    Rows = PictureHeight / TileHeight;
    Columns = PictureWidth / TileWidth;
    if (!Texture)
    {
        const int32_t w = Picture.Width(), h = Picture.Height();
        if (!Device)
        {
            // No display device (the game's logic re-run headless): the pictures' sizes and tiles,
            // which the sprites' shapes and animations use, are all there is to prepare.
            TextureWidth = std::max(2, w);
            TextureHeight = std::max(2, h);
            return;
        }
        TPicture decoded;
        const TPicture* source = &Picture;
        if (Picture.Image.Pixels.size() != static_cast<size_t>(w) * h)
        {
            // Only the size was kept: the archive's picture is decoded again.
            if (!DecodeOilPicture(Stored, decoded) || decoded.Width() != w || decoded.Height() != h)
                return KeepTextureProblem();
            source = &decoded;
        }
        // The colour key and what the pixels say of themselves: which are set, whether all opaque.
        const size_t rowWords = (static_cast<size_t>(w) + 63) / 64;
        SetTexels.assign(rowWords * h, 0);
        SetTexelsWidth = w;
        const uint32_t key = ColorAlphaToARGB(TransparentColor, 0xFF);
        const uint32_t* pixels = source->Image.Pixels.data();
        std::vector<uint32_t> keyed;
        if (Transparent && std::find(pixels, pixels + static_cast<size_t>(w) * h, key) != pixels + w * h)
        {
            keyed.assign(pixels, pixels + static_cast<size_t>(w) * h);
            std::replace(keyed.begin(), keyed.end(), key, 0u);
            pixels = keyed.data();
        }
        bool opaque = true;
        OpaqueTexels.assign(rowWords * h, 0);
        for (int y = 0; y < h; ++y)
        {
            const uint32_t* row = pixels + static_cast<size_t>(y) * w;
            uint64_t* bits = &SetTexels[static_cast<size_t>(y) * rowWords];
            uint64_t* opaqueBits = &OpaqueTexels[static_cast<size_t>(y) * rowWords];
            for (int x = 0; x < w; ++x)
            {
                if (row[x] != 0)
                    bits[x / 64] |= uint64_t{1} << (x % 64);
                if (row[x] >> 24 == 0xFF)
                    opaqueBits[x / 64] |= uint64_t{1} << (x % 64);
                else
                    opaque = false;
            }
        }
        if (opaque)
            std::vector<uint64_t>().swap(OpaqueTexels);
        // Sized to the picture. Filtering at an edge reads beyond it: an opaque picture's texture
        // ends with the picture, so its edge repeats itself and the picture stays opaque to its
        // rim; any other gets a transparent column (row) beyond its right (bottom) edge, which that
        // edge fades into as it did into the padding of the power-of-two textures of old, unless
        // its width (height) is a power of two, which had no padding.
        const auto fadeRoom = [opaque](int32_t size)
        {
            // A power-of-two size had no padding, so its edge repeated itself; it still does.
            const bool powerOfTwo = size >= 2 && (size & (size - 1)) == 0;
            return opaque || powerOfTwo ? size : size + 1;
        };
        const int32_t tw = fadeRoom(w);
        const int32_t th = fadeRoom(h);
        Texture = SDL_CreateTexture(Device, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th);
        if (!Texture)
            return KeepTextureProblem();
        TextureOwner = Device;
        const SDL_Rect picture{0, 0, w, h};
        SDL_UpdateTexture(Texture, &picture, pixels, w * 4);
        if (!opaque)
        {
            const std::vector<uint32_t> clear(static_cast<size_t>(std::max(tw, th)), 0u);
            const SDL_Rect column{w, 0, 1, th};
            const SDL_Rect row{0, h, w, 1};
            SDL_UpdateTexture(Texture, &column, clear.data(), 4);
            SDL_UpdateTexture(Texture, &row, clear.data(), w * 4);
        }
        SDL_SetTextureBlendMode(Texture, SDL_BLENDMODE_BLEND);
        Shape = TTavixTextureShape{};
        Shape.Opaque = opaque;
        if (!opaque)
        {
            Shape.OpaqueTexels = OpaqueTexels.data();
            Shape.OpaqueWords = static_cast<int>(rowWords);
            Shape.OpaqueWidth = w;
            Shape.OpaqueHeight = h;
        }
        if (opaque)
            Shape.Interior = picture;
        TTavixScreen::SetTextureShape(Texture, &Shape);
        if (screen)
            screen->Invalidate();
    }
    int tw = 0, th = 0;
    SDL_QueryTexture(Texture, nullptr, nullptr, &tw, &th);
    TextureWidth = std::max(2, tw);
    TextureHeight = std::max(2, th);
    // The texture holds the pixels now; an archive's picture can give them again.
    if (!Stored.Data.empty())
        std::vector<uint32_t>().swap(Picture.Image.Pixels);
}

bool TImageListItem::DeferTexture()
{
    if (Texture || Stored.Data.empty() || !Trim(Filepath).empty() || Picture.Empty())
        return false;
    TTavixScreen* screen = Screen();
    Device = screen ? screen->Renderer() : nullptr;
    Renderer = Collection && Collection->Owner ? Collection->Owner->Renderer.get() : nullptr;
    if (TileHeight < 1)
        TileHeight = Picture.Height();
    if (TileWidth < 1)
        TileWidth = Picture.Width();
    PictureHeight = std::max(1, Picture.Height());
    PictureWidth = std::max(1, Picture.Width());
    Rows = PictureHeight / TileHeight;
    Columns = PictureWidth / TileWidth;
    std::vector<uint32_t>().swap(Picture.Image.Pixels);
    return true;
}

void TImageListItem::KeepTextureProblem()
{
    // Draws do not ask this renderer again. A draw cannot return the problem: the list keeps it
    // for its owner.
    RefusedBy = Device;
    if (Collection && Collection->Owner)
        Collection->Owner->Problem = {"Error creating texture " + Name, "Error"};
}

void TImageListItem::ReleaseTexture(bool destroy)
{
    Renderer = nullptr;
    Device = nullptr;
    if (destroy && Texture)
    {
        if (TTavixScreen* screen = Screen())
            screen->ForgetTexture(Texture);
        SDL_DestroyTexture(Texture);
        Texture = nullptr;
        TextureOwner = nullptr;
        SetTexels.clear();
        OpaqueTexels.clear();
    }
}

void TImageListItem::DropTexture()
{
    if (!Texture || Stored.Data.empty())
        return;
    if (TTavixScreen* screen = Screen())
        screen->ForgetTexture(Texture);
    SDL_DestroyTexture(Texture);
    Texture = nullptr;
    TextureOwner = nullptr;
    SetTexels.clear();
    OpaqueTexels.clear();
}

bool TImageListItem::TexelSet(int32_t x, int32_t y) const
{
    const size_t rowWords = (static_cast<size_t>(SetTexelsWidth) + 63) / 64;
    // Outside the picture nothing is set. ReleaseTexture clears the bits but not the width, so the
    // second test is what answers for a destroyed texture.
    if (x < 0 || y < 0 || x >= SetTexelsWidth ||
        static_cast<size_t>(y) * rowWords + x / 64 >= SetTexels.size())
        return false;
    // Texel 70 of a row is bit 6 of the row's second word.
    return (SetTexels[static_cast<size_t>(y) * rowWords + x / 64] >> (x % 64) & 1) != 0;
}

// ---------------------------------------------------------------------------------------------
// TImageListCollection

TImageListCollection::TImageListCollection(TTavixImageList* owner) : Owner(owner) {}

TImageListItem* TImageListCollection::Add()
{
    // The vector holds pointers, so an item keeps its address when the vector grows; the pointer
    // returned is good until Clear.
    List.push_back(std::make_unique<TImageListItem>(this));
    return List.back().get();
}

void TImageListCollection::Clear()
{
    List.clear();
}

TImageListItem* TImageListCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return List[static_cast<size_t>(index)].get();
}

TImageListItem* TImageListCollection::Find(const std::string& name)
{
    // Of several items with the same name the first is found.
    for (const auto& item : List)
        if (item->Name == name)
            return item.get();
    // Each missing name is noted once, however often it is asked for.
    if (std::find(Missing.begin(), Missing.end(), name) == Missing.end())
        Missing.push_back(name);
    return nullptr;
}

void TImageListCollection::Assign(const TImageListCollection& other)
{
    // Clear would delete the very items about to be copied.
    if (&other == this)
        return;
    Clear();
    for (const auto& source : other.List)
    {
        TImageListItem* item = Add();
        item->Name = source->Name;
        // Comes before the tile sizes, which SetPicture resets to the whole picture.
        item->SetPicture(source->GetPicture());
        // The source may have dropped its pixels after making its texture; the copy then needs the
        // stored bytes to decode them again. Textures are not copied, so CreateTextures must
        // follow.
        item->Stored = source->Stored;
        item->SetTileHeight(source->TileHeight);
        item->SetTileWidth(source->TileWidth);
        item->TransparentColor = source->TransparentColor;
        item->Transparent = source->Transparent;
        item->Filepath = source->Filepath;
    }
}

TArchiveLoad TImageListCollection::LoadFromFile(const std::string& fileName, TArchivePrefetch* prefetch)
{
    if (prefetch && prefetch->FileName == fileName && !LoadHook && !SizesOnly)
        if (const auto prepared = prefetch->Take())
        {
            Clear();
            return TakeArchive(*prepared, fileName);
        }
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(fileName, bytes, &reason))
    {
        Clear();
        return {false, FileProblem(fileName, reason)};
    }
    return LoadStream(bytes, fileName);
}

TArchiveLoad TImageListCollection::LoadFromStream(const std::vector<uint8_t>& stream)
{
    return LoadStream(stream, {});
}

TArchiveLoad TImageListCollection::CheckFile(const std::string& fileName)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(fileName, bytes, &reason))
        return {false, FileProblem(fileName, reason)};
    const TOilReadResult result = ReadOilArchive(bytes.data(), bytes.size());
    if (result.Ok)
        return {true, {}};
    return {false, StreamProblem(fileName, result)};
}

TArchiveLoad TImageListCollection::LoadStream(const std::vector<uint8_t>& stream, const std::string& fileName)
{
    Clear();
    std::vector<uint8_t> hooked;
    const std::vector<uint8_t>* source = &stream;
    if (LoadHook)
    {
        hooked = LoadHook(stream);
        source = &hooked;
    }
    TPreparedArchive prepared;
    PrepareArchive(*source, prepared, SizesOnly);
    return TakeArchive(prepared, fileName);
}

TArchiveLoad TImageListCollection::TakeArchive(TPreparedArchive& prepared, const std::string& fileName)
{
    if (!prepared.FileRead)
        return {false, FileProblem(fileName, prepared.Reason)};
    TOilReadResult& result = prepared.Result;
    std::vector<TDecodedPicture>& decoded = prepared.Decoded;
    for (size_t i = 0; i < result.Items.size(); ++i)
    {
        TOilItem& stored = result.Items[i];
        TImageListItem* item = Add();
        if (stored.Name)
            item->Name = *stored.Name;
        if (i < decoded.size() && decoded[i].Ok)
        {
            item->Picture = std::move(decoded[i].Picture);
            if (stored.Picture)
                item->Stored = std::move(*stored.Picture);
        }
        if (stored.TileHeight)
            item->SetTileHeight(*stored.TileHeight);
        if (stored.TileWidth)
            item->SetTileWidth(*stored.TileWidth);
        if (stored.TransparentColor)
            item->TransparentColor = *stored.TransparentColor;
        if (stored.Transparent)
            item->Transparent = *stored.Transparent;
        if (stored.Filepath)
            item->Filepath = *stored.Filepath;
    }
    if (result.Ok)
        return {true, {}};
    return {false, StreamProblem(fileName, result)};
}

// ---------------------------------------------------------------------------------------------
// TArchivePrefetch

TArchivePrefetch::TArchivePrefetch(std::string fileName) : FileName(std::move(fileName))
{
    try
    {
        // The lambda works on its own copy of the name, so the thread never touches this object.
        // Destroying the future waits for the thread to end.
        Reading = std::async(std::launch::async,
                             [fileName = FileName]
                             {
                                 auto prepared = std::make_unique<TImageListCollection::TPreparedArchive>();
                                 std::vector<uint8_t> bytes;
                                 prepared->FileRead = ReadWholeFile(fileName, bytes, &prepared->Reason);
                                 if (prepared->FileRead)
                                     PrepareArchive(bytes, *prepared);
                                 return prepared;
                             });
    }
    catch (const std::system_error&) // no thread to be had: LoadFromFile reads the file itself
    {
    }
}

// Blocks until the thread is done. get leaves the future invalid, so a second call gives null, as
// it does when no thread could be started.
std::unique_ptr<TImageListCollection::TPreparedArchive> TArchivePrefetch::Take()
{
    // What reading threw on the thread is thrown here, where the archive is taken.
    return Reading.valid() ? Reading.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TTavixImageList

TTavixImageList::TTavixImageList(TTavixScreen* screen)
    : ImageList(this), Renderer(std::make_unique<TTavixRenderer>())
{
    SetTavixScreen(screen);
}

TTavixImageList::~TTavixImageList()
{
    // The screen must not call back into a list that is being destroyed.
    if (TavixScreen)
        TavixScreen->RemoveResourceListener(this);
    // The items destroy their textures while the screen's renderer still exists.
    ImageList.Clear();
}

void TTavixImageList::SetTavixScreen(TTavixScreen* screen)
{
    // Setting the same screen again would otherwise destroy all textures for nothing.
    if (screen == TavixScreen)
        return;
    if (TavixScreen)
    {
        // Must run before TavixScreen changes: the items reach the old screen through it to have
        // their textures forgotten.
        for (int i = 0; i < ImageList.Count(); ++i)
            ImageList.Items(i)->ReleaseTexture(true);
        TavixScreen->RemoveResourceListener(this);
    }
    // No textures are made here; the items draw nothing until CreateTextures runs.
    TavixScreen = screen;
    if (TavixScreen)
        TavixScreen->AddResourceListener(this);
}

void TTavixImageList::ScreenDestroyed()
{
    // Nothing is destroyed here. Each item keeps its texture's owner, so a later CreateTexture can
    // tell that the device has changed.
    for (int i = 0; i < ImageList.Count(); ++i)
        ImageList.Items(i)->ReleaseTexture(false);
    TavixScreen = nullptr;
}

void TTavixImageList::CreateTextures(int64_t madeWhenDrawnFrom)
{
    MadeWhenDrawnFrom = madeWhenDrawnFrom;
    if (!TavixScreen)
        return;
    Renderer->Attach(TavixScreen);
    // Without a display device the items still take their pictures' sizes and tiles.
    for (int i = 0; i < ImageList.Count(); ++i)
    {
        TImageListItem* item = ImageList.Items(i);
        const int64_t pixels = static_cast<int64_t>(item->GetPicture().Width()) * item->GetPicture().Height();
        if (pixels < madeWhenDrawnFrom || !TavixScreen->Renderer() || !item->DeferTexture())
            item->CreateTexture();
    }
}

void TTavixImageList::DropTextures(int64_t minimumPixels)
{
    for (int i = 0; i < ImageList.Count(); ++i)
    {
        TImageListItem* item = ImageList.Items(i);
        if (static_cast<int64_t>(item->PictureWidth) * item->PictureHeight >= minimumPixels)
            item->DropTexture();
    }
}

void TTavixImageList::ReleaseTextures()
{
    // Textures are destroyed only when the screen reports its device objects lost; otherwise they
    // wait for the next CreateTextures.
    const bool destroy = TavixScreen && TavixScreen->DeviceObjectsLost();
    for (int i = 0; i < ImageList.Count(); ++i)
        ImageList.Items(i)->ReleaseTexture(destroy);
}
