#include "engine/TavixImageList.h"
#include "engine/OilFormat.h"
#include "tests/engine/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// What Clear(0, 0, 0x40, 255) leaves, in alpha-red-green-blue order. The tests compare it exactly
// to prove that a pixel was not drawn on, so it has to change together with those Clear calls.
constexpr uint32_t kBackground = 0xFF000040;

// A colour of its own for each tile of a 100 x 60 sheet of 30 x 30 tiles; the 10-pixel strip
// on the right that holds no tile is magenta.
uint32_t TileColor(int tile)
{
    // One entry per tile in reading order, three to a row. The index is not checked, so a caller
    // must pass 0 to 5.
    static constexpr uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                          0xFFFFFF00, 0xFF00FFFF, 0xFFFFFFFF};
    return colors[tile];
}

uint32_t SheetPixel(int x, int y)
{
    // The strip has to be handled first: x / 30 is 3 there, which would give the first tile of the
    // next row, or index 6 beyond the table in the lower row.
    if (x >= 90)
        return 0xFFFF00FF;
    // Whole rows count three tiles each. Pixel (40, 35) gives 35 / 30 * 3 + 40 / 30 = 3 + 1 = 4,
    // the middle tile of the lower row.
    return TileColor(y / 30 * 3 + x / 30);
}

// Fields not set here keep their defaults; a test that needs a colour key or a file path sets it
// on the returned item before the archive is written.
TOilItem PngItem(const std::string& name, const TRgbaImage& image, int32_t tileWidth, int32_t tileHeight)
{
    TOilItem item;
    item.Name = name;
    item.Picture = TOilPicture{kOilPngClass, EncodePng(image)};
    item.TileWidth = tileWidth;
    item.TileHeight = tileHeight;
    return item;
}

TRgbaImage Image(int w, int h, uint32_t (*pixel)(int, int))
{
    return MakePicture(w, h, [pixel](int x, int y) { return pixel(x, y); }).Image;
}

class TImageListTest : public TDisplayTest
{
protected:
    void SetUp() override
    {
        TDisplayTest::SetUp();
        List = std::make_unique<TTavixImageList>(Screen.get());
    }

    void TearDown() override
    {
        // The list was given the screen's pointer, so it goes while the screen still exists.
        List.reset();
        TDisplayTest::TearDown();
    }

    TArchiveLoad Load(const std::vector<TOilItem>& items)
    {
        return List->ImageList.LoadFromStream(WriteOilArchive(items));
    }

    void StartFrame()
    {
        StartScreen();
        Screen->Clear(0, 0, 0x40, 255);
        Screen->BeginScene();
    }

    std::unique_ptr<TTavixImageList> List;
};
} // namespace

TEST_F(TImageListTest, TilesOfASheetAndThePatternRules)
{
    Load({PngItem("sheet", Image(100, 60, SheetPixel), 30, 30)});
    StartScreen();
    List->CreateTextures();
    TImageListItem* sheet = List->Find("sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Columns, 3);
    EXPECT_EQ(sheet->Rows, 2);
    EXPECT_EQ(sheet->TextureWidth, 100); // an opaque picture's texture is exactly its size
    EXPECT_EQ(sheet->TextureHeight, 60);
    EXPECT_EQ(sheet->PictureWidth, 100);

    struct TCase
    {
        int Pattern;
        uint32_t Expected;
    } cases[] = {{0, TileColor(0)}, {2, TileColor(2)}, {4, TileColor(4)},
                 {5, TileColor(5)}, {6, TileColor(5)}, {99, TileColor(5)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Pattern);
        Screen->Clear(0, 0, 0x40, 255);
        Screen->BeginScene();
        sheet->Draw(200, 100, c.Pattern);
        EXPECT_TRUE(ColorNear(Pixel(215, 115), OnScreen(c.Expected)));
        // The whole tile and nothing more: every texel column of it, none of its neighbours.
        EXPECT_TRUE(ColorNear(Pixel(200, 100), OnScreen(c.Expected)));
        EXPECT_TRUE(ColorNear(Pixel(229, 129), OnScreen(c.Expected)));
        EXPECT_EQ(Pixel(230, 115), kBackground);
        EXPECT_EQ(Pixel(215, 130), kBackground);
        EXPECT_EQ(Pixel(199, 115), kBackground);
        Screen->EndScene();
    }

    // Pattern -1 squeezes the whole picture, strip included, into one tile.
    Screen->Clear(0, 0, 0x40, 255);
    Screen->BeginScene();
    sheet->Draw(200, 100, -1);
    EXPECT_TRUE(ColorNear(Pixel(203, 103), OnScreen(TileColor(0))));
    EXPECT_TRUE(ColorNear(Pixel(220, 120), OnScreen(TileColor(5))));
    EXPECT_TRUE(ColorNear(Pixel(229, 110), OnScreen(0xFFFF00FF)));
    EXPECT_EQ(Pixel(231, 110), kBackground);
}

TEST_F(TImageListTest, TexturesAreSizedToTheirPicturesAndOnlyPicturesWithClearTexelsFadeAtTheirEdges)
{
    constexpr uint32_t kRed = 0xFFFF0000;
    const struct
    {
        const char* Name;
        uint32_t Corner; // the top-left texel; the rest is red
        int PictureSize;
        int TextureSize;
        bool Opaque;
        bool EdgeFades;
    } cases[] = {
        // Nothing to fade into: the edge repeats itself under filtering, and the picture covers
        // what is under it to its rim.
        {"opaque", kRed, 10, 10, true, false},
        // A transparent column and row beyond the right and bottom edges, as the padding of a
        // power-of-two texture was, for those edges to fade into.
        {"with a clear texel", 0, 10, 11, false, true},
        // A power-of-two size had no padding: its edge repeats itself as it did.
        {"with a clear texel, a power of two", 0, 8, 8, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        List = std::make_unique<TTavixImageList>(Screen.get());
        const uint32_t corner = c.Corner;
        Load({PngItem("p",
                      MakePicture(c.PictureSize, c.PictureSize,
                                  [corner](int x, int y) { return x + y == 0 ? corner : kRed; })
                          .Image,
                      c.PictureSize, c.PictureSize)});
        StartFrame();
        Screen->SetFiltering(true);
        List->CreateTextures();
        TImageListItem* item = List->Find("p");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->TextureWidth, c.TextureSize);
        EXPECT_EQ(item->TextureHeight, c.TextureSize);
        const TTavixTextureShape* shape = TTavixScreen::TextureShape(item->Texture);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->Opaque, c.Opaque);
        // Four times larger: the last screen pixels of the right edge lie past its last texel's centre.
        item->DrawRotated(100, 100, 0, 0, 0, 4, 4, 0xFFFFFFFF, false, false, 0, bmAlpha);
        const uint32_t edge = Pixel(100 + 4 * c.PictureSize - 1, 116);
        const int red = static_cast<int>(edge >> 16 & 0xFF);
        if (c.EdgeFades)
            EXPECT_LT(red, 240) << std::hex << edge;
        else
            EXPECT_TRUE(ColorNear(edge, OnScreen(kRed))) << std::hex << edge;
        EXPECT_TRUE(ColorNear(Pixel(116, 116), OnScreen(kRed)));
        Screen->EndScene();
    }
}

TEST_F(TImageListTest, TileSizeZeroMeansThePictureSize)
{
    Load({PngItem("wide", Image(100, 60, SheetPixel), 0, 30)});
    TImageListItem* item = List->Find("wide");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->TileWidth, 0); // settled only when the texture exists
    StartScreen();
    List->CreateTextures();
    // The zero width has become the picture's 100, which makes one column; the given height of 30
    // stays and makes 60 / 30 = 2 rows. The item found before the textures were made is updated in
    // place, so the pointer still serves.
    EXPECT_EQ(item->TileWidth, 100);
    EXPECT_EQ(item->Columns, 1);
    EXPECT_EQ(item->Rows, 2);
}

TEST_F(TImageListTest, FindReturnsTheFirstOfTwinsAndRemembersWhatWasMissing)
{
    auto a = PngItem("twin", Image(4, 4, SheetPixel), 4, 4);
    auto b = PngItem("twin", Image(8, 8, SheetPixel), 8, 8);
    Load({a, b});
    ASSERT_EQ(List->ImageList.Count(), 2);
    EXPECT_EQ(List->Find("twin"), List->ImageList.Items(0));
    // Names are compared with their case, so this lookup fails although "twin" is in the list.
    EXPECT_EQ(List->Find("Twin"), nullptr);
    EXPECT_EQ(List->Find("smoke"), nullptr);
    EXPECT_EQ(List->Find("Twin"), nullptr);
    // A missing name is noted once, at its first failed lookup: "Twin" was asked for twice and
    // stands here once, ahead of "smoke". The name that was found is not noted.
    EXPECT_EQ(List->MissingNames(), (std::vector<std::string>{"Twin", "smoke"}));
}

TEST_F(TImageListTest, ColourKeyTurnsExactlyTheKeyTexelsTransparent)
{
    // Red is the key (stored blue-green-red); a red texel with its own alpha is not the key.
    TOilItem item = PngItem("keyed",
                            MakePicture(3, 1,
                                        [](int x, int)
                                        {
                                            const uint32_t p[] = {0xFFFF0000, 0x80FF0000, 0xFF00FF00};
                                            return p[x];
                                        })
                                .Image,
                            3, 1);
    item.Transparent = true;
    item.TransparentColor = 0x0000FF;
    Load({item});
    StartScreen();
    List->CreateTextures();
    TImageListItem* keyed = List->Find("keyed");
    ASSERT_NE(keyed, nullptr);
    EXPECT_FALSE(keyed->TexelSet(0, 0));
    EXPECT_TRUE(keyed->TexelSet(1, 0));
    EXPECT_TRUE(keyed->TexelSet(2, 0));
    EXPECT_FALSE(keyed->TexelSet(3, 0)); // the texture's edge beyond the picture

    Screen->Clear(0, 0, 0x40, 255);
    Screen->BeginScene();
    keyed->DrawRotated(100, 100, 0, 0, 0, 10, 10, 0xFFFFFFFF, false, false, 0, bmAlpha);
    EXPECT_EQ(Pixel(105, 105), kBackground);
    EXPECT_TRUE(ColorNear(Pixel(125, 105), OnScreen(0xFF00FF00)));
}

// Once in a texture an archive's picture keeps only its encoded form; a texture made again
// (after the device's objects went away) or a copy of the list must still show every pixel,
// and the collision texels must stay the same.
TEST_F(TImageListTest, TexturesMadeAgainFromTheArchiveShowTheSamePixels)
{
    Load({PngItem("sheet", Image(100, 60, SheetPixel), 30, 30)});
    StartScreen();
    List->CreateTextures();
    TTavixImageList copy(Screen.get());
    // The copy is taken after the source has made its textures, so its own textures have to come
    // from what the source still keeps at that point.
    copy.SetImageList(List->ImageList);
    copy.CreateTextures();
    TImageListItem* sheet = List->Find("sheet");
    ASSERT_NE(sheet, nullptr);
    // Releasing takes the collision texels away as well, as the next check shows; CreateTextures
    // must bring back both the texture and the texels.
    sheet->ReleaseTexture(true);
    EXPECT_FALSE(sheet->TexelSet(0, 0));
    List->CreateTextures();
    for (TImageListItem* item : {sheet, copy.Find("sheet")})
    {
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->Texture, nullptr);
        EXPECT_EQ(item->PictureWidth, 100);
        // (99, 59) is the last texel of the picture. Column 100 exists in the 128 wide texture but
        // lies beyond the picture, so it must not count as set.
        EXPECT_TRUE(item->TexelSet(99, 59));
        EXPECT_FALSE(item->TexelSet(100, 0));
        Screen->Clear(0, 0, 0x40, 255);
        Screen->BeginScene();
        for (int tile = 0; tile < 6; ++tile)
        {
            // Tiles 30 wide at steps of 40 leave gaps of 10 pixels. Offset 15 is inside the tile
            // and offset 35 is in the gap after it, which would show a neighbour's texels if the
            // tile were drawn too wide.
            item->Draw(40 * tile, 0, tile);
            EXPECT_TRUE(ColorNear(Pixel(40 * tile + 15, 15), OnScreen(TileColor(tile)))) << tile;
            EXPECT_EQ(Pixel(40 * tile + 35, 15), kBackground) << tile;
        }
        Screen->EndScene();
    }
}

TEST_F(TImageListTest, AMissingFilepathKeepsTheEmbeddedPicture)
{
    TOilItem item = PngItem("file", Image(4, 4, SheetPixel), 4, 4);
    item.Filepath = "  Data/no such picture.png ";
    Load({item});
    StartScreen();
    List->CreateTextures();
    TImageListItem* file = List->Find("file");
    ASSERT_NE(file, nullptr);
    // A path that leads to no file is not fatal: the texture is still made, from the 4 x 4 picture
    // in the archive.
    EXPECT_NE(file->Texture, nullptr);
    EXPECT_EQ(file->PictureWidth, 4);
}

TEST_F(TImageListTest, AFilepathThatExistsReplacesTheEmbeddedPicture)
{
    const auto path = std::filesystem::temp_directory_path() / "dravelo-imagelist-filepath.png";
    // The file's picture is 8 x 2 and the embedded one 4 x 4, so the sizes checked below tell
    // which of them was used.
    ASSERT_TRUE(WritePngFile(path.string(), Image(8, 2, SheetPixel)));
    TOilItem item = PngItem("file", Image(4, 4, SheetPixel), 0, 0);
    item.Filepath = path.string();
    Load({item});
    StartScreen();
    List->CreateTextures();
    TImageListItem* file = List->Find("file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->PictureWidth, 8);
    EXPECT_EQ(file->PictureHeight, 2);
    EXPECT_TRUE(file->GetPicture().Empty()); // read again from the file next time
    std::filesystem::remove(path);
}

TEST_F(TImageListTest, ArchiveErrorsReturnTheirMessagesAndKeepWhatWasRead)
{
    const TArchiveLoad missing = List->LoadFromFile("Data/no such archive.oil");
    EXPECT_FALSE(missing);
    EXPECT_EQ(List->ImageList.Count(), 0);
    EXPECT_EQ(missing.Problem.Text, "Cannot be loaded - file error or file crypted!\n\n"
                                    "Data/no such archive.oil: No such file or directory");
    // Under the application's title, with the one button.
    EXPECT_EQ(missing.Problem.Title, "");
    EXPECT_EQ(missing.Problem.Buttons, TMessageButtons::Ok);

    auto bytes = WriteOilArchive(
        {PngItem("one", Image(4, 4, SheetPixel), 4, 4), PngItem("two", Image(4, 4, SheetPixel), 4, 4)});
    bytes.resize(bytes.size() - 4);
    const TArchiveLoad damaged = List->ImageList.LoadFromStream(bytes);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(damaged.Problem.Text, "The stream could not be loaded, either it is corrupt or encrypted!");
    EXPECT_EQ(damaged.Problem.Title, "Error!");
    EXPECT_EQ(damaged.Problem.Buttons, TMessageButtons::OkCancel);
    // The engine shows nothing itself: what the player sees is the form's to decide.
    EXPECT_TRUE(MessageBoxLog().empty());
    ASSERT_EQ(List->ImageList.Count(), 2);
    EXPECT_EQ(List->ImageList.Items(1)->Name, "two");
}

TEST_F(TImageListTest, APictureThatDoesNotDecodeStopsTheReading)
{
    TOilItem bad;
    bad.Name = "bad";
    bad.Picture = TOilPicture{kOilPngClass, {0x89, 'P', 'N', 'G', 1, 2, 3}};
    const TArchiveLoad loaded = Load({PngItem("good", Image(4, 4, SheetPixel), 4, 4), bad,
                                      PngItem("after", Image(4, 4, SheetPixel), 4, 4)});
    ASSERT_EQ(List->ImageList.Count(), 2);
    EXPECT_EQ(List->ImageList.Items(1)->Name, "bad");
    EXPECT_TRUE(List->ImageList.Items(1)->GetPicture().Empty());
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(loaded.Problem.Happened());
}

// The pictures of an archive are decoded together once it is read, on several threads where the
// machine has them. Whatever order they finish in, a damaged archive must read as if each picture
// were decoded the moment it is read: the items up to the first bad one, the damage named there.
TEST_F(TImageListTest, ADamagedArchiveReadsAsIfEachPictureWereDecodedInTurn)
{
    const auto noise = [](int x, int y)
    { return 0xFF000000u | ((x * 7919u + y * 104729u) * 2654435761u >> 8); };
    const auto item = [&](const std::string& name, int size)
    { return PngItem(name, MakePicture(size, size, noise).Image, 0, 0); };
    // A bad picture that fails at once, and a larger one that fails only at its image data (a
    // byte of it changed, so its checksum no longer matches): decoded first, it fails first.
    TOilItem truncated = item("truncated", 16);
    truncated.Picture->Data.resize(40);
    truncated.TileWidth = 4; // after the picture: never read
    TOilItem corrupt = item("corrupt", 160);
    corrupt.Picture->Data[corrupt.Picture->Data.size() / 2] ^= 0x55;

    const auto archiveOf = [](const std::vector<TOilItem>& items, size_t cut)
    {
        auto bytes = WriteOilArchive(items);
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    const std::vector<TOilItem> twoBad{item("a", 8),  item("big", 200), truncated,
                                       item("b", 64), corrupt,          item("c", 8)};
    const std::vector<TOilItem> lateBad{item("a", 8), item("big", 200), item("b", 64), corrupt};
    struct TCase
    {
        const char* Name;
        std::vector<uint8_t> Archive;
        std::vector<std::string> Names;
        const char* Error;
    } cases[] = {
        {"the first of two bad pictures",
         archiveOf(twoBad, 0),
         {"a", "big", "truncated"},
         "the picture cannot be decoded"},
        {"a bad picture at the end",
         archiveOf(lateBad, 0),
         {"a", "big", "b", "corrupt"},
         "the picture cannot be decoded"},
        // The archive ends inside the corrupt picture's item: the reading never gets to decode it.
        {"an archive cut before the bad picture",
         archiveOf(lateBad, corrupt.Picture->Data.size() / 2 + 20),
         {"a", "big", "b", "corrupt"},
         "length beyond the end of the stream"},
    };
    const auto path = (std::filesystem::temp_directory_path() / "dravelo-imagelist-damaged.oil").string();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // What decoding each picture as it is read gives.
        const TOilReadResult inTurn = ReadOilArchive(c.Archive.data(), c.Archive.size(),
                                                     [](size_t, const TOilPicture& stored)
                                                     {
                                                         TPicture picture;
                                                         return DecodeOilPicture(stored, picture);
                                                     });
        ASSERT_FALSE(inTurn.Ok);
        ASSERT_EQ(inTurn.Error, c.Error);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.Archive.data()),
                      static_cast<std::streamsize>(c.Archive.size()));
        }
        const TArchiveLoad loaded = List->LoadFromFile(path);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(loaded.Problem.Text, std::string(kArchiveStreamErrorText) + "\n\n" + path + ": " + c.Error +
                                           " (at byte " + std::to_string(inTurn.ErrorOffset) + ")");
        ASSERT_EQ(List->ImageList.Count(), static_cast<int>(c.Names.size()));
        for (size_t i = 0; i < c.Names.size(); ++i)
        {
            const TImageListItem* read = List->ImageList.Items(static_cast<int>(i));
            EXPECT_EQ(read->Name, c.Names[i]);
            // Every picture before the damage is there, decoded; the damaged item has none.
            const bool damaged =
                i + 1 == c.Names.size() && std::string(c.Error) == "the picture cannot be decoded";
            EXPECT_EQ(read->GetPicture().Empty(), damaged || !inTurn.Items[i].Picture);
        }
        // Nothing of the damaged item after the damage is read: its tile width stays the default.
        EXPECT_EQ(List->ImageList.Items(static_cast<int>(c.Names.size()) - 1)->TileWidth, 1);
    }
    std::filesystem::remove(path);
}

// A prefetched archive, read and decoded on another thread while the program does other things,
// must leave the list and the messages exactly as reading the file then would.
TEST_F(TImageListTest, APrefetchedArchiveLoadsAsTheFileWould)
{
    const auto dir = std::filesystem::temp_directory_path();
    const auto write = [](const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    TOilItem bad;
    bad.Name = "bad";
    bad.Picture = TOilPicture{kOilPngClass, {0x89, 'P', 'N', 'G', 1, 2, 3}};
    const std::string good = (dir / "dravelo-prefetch-good.oil").string();
    const std::string damaged = (dir / "dravelo-prefetch-damaged.oil").string();
    const std::string missing = (dir / "dravelo-prefetch-missing.oil").string();
    write(good, WriteOilArchive({PngItem("one", Image(4, 4, SheetPixel), 2, 2),
                                 PngItem("two", Image(100, 60, SheetPixel), 30, 30)}));
    write(damaged, WriteOilArchive({PngItem("one", Image(4, 4, SheetPixel), 2, 2), bad,
                                    PngItem("after", Image(4, 4, SheetPixel), 4, 4)}));
    std::filesystem::remove(missing);

    struct TLoaded
    {
        bool Ok;
        std::string Messages;
        std::vector<std::string> Names;
        std::vector<TRgbaImage> Pictures;
        std::vector<int32_t> Tiles;
    };
    const auto load = [this](const std::string& path, TArchivePrefetch* prefetch)
    {
        const TArchiveLoad result = List->ImageList.LoadFromFile(path, prefetch);
        TLoaded loaded{result.Ok, result.Problem.Text, {}, {}, {}};
        for (int i = 0; i < List->ImageList.Count(); ++i)
        {
            const TImageListItem* item = List->ImageList.Items(i);
            loaded.Names.push_back(item->Name);
            loaded.Pictures.push_back(item->GetPicture().Image);
            loaded.Tiles.push_back(item->TileWidth);
        }
        return loaded;
    };
    for (const std::string& path : {good, damaged, missing})
    {
        SCOPED_TRACE(path);
        const TLoaded direct = load(path, nullptr);
        TArchivePrefetch prefetch(path);
        const TLoaded prefetched = load(path, &prefetch);
        EXPECT_EQ(prefetched.Ok, direct.Ok);
        EXPECT_EQ(prefetched.Messages, direct.Messages);
        EXPECT_EQ(prefetched.Names, direct.Names);
        EXPECT_EQ(prefetched.Pictures, direct.Pictures);
        EXPECT_EQ(prefetched.Tiles, direct.Tiles);
        // Taken once: loading again reads the file, with the same result.
        const TLoaded again = load(path, &prefetch);
        EXPECT_EQ(again.Names, direct.Names);
        EXPECT_EQ(again.Messages, direct.Messages);
    }
    EXPECT_TRUE(load(good, nullptr).Ok);
    EXPECT_FALSE(load(damaged, nullptr).Ok);
    EXPECT_EQ(load(missing, nullptr).Messages,
              std::string(kArchiveFileErrorText) + "\n\n" + missing + ": No such file or directory");

    // A prefetch of another file is no help: the file asked for is read.
    TArchivePrefetch other(damaged);
    EXPECT_EQ(load(good, &other).Names, (std::vector<std::string>{"one", "two"}));
    std::filesystem::remove(good);
    std::filesystem::remove(damaged);
}

TEST_F(TImageListTest, AnArchiveReadForSizesAloneGivesTheGameWhatDecodingWouldAndPixelsOnlyForATexture)
{
    TOilItem bad;
    bad.Name = "bad";
    bad.Picture = TOilPicture{kOilPngClass, {0x89, 'P', 'N', 'G', 1, 2, 3}};
    const std::vector<TOilItem> items{PngItem("sheet", Image(100, 60, SheetPixel), 30, 30),
                                      PngItem("whole", Image(7, 5, SheetPixel), 0, 0), bad,
                                      PngItem("after", Image(4, 4, SheetPixel), 4, 4)};
    struct TShape
    {
        std::string Name;
        int32_t Width, Height, TileWidth, TileHeight, Rows, Columns;
        bool operator==(const TShape&) const = default;
    };
    const auto shapes = [](TTavixImageList& list)
    {
        list.CreateTextures(); // no display device yet: sizes and tiles only
        std::vector<TShape> out;
        for (int i = 0; i < list.ImageList.Count(); ++i)
        {
            const TImageListItem* item = list.ImageList.Items(i);
            out.push_back({item->Name, item->PictureWidth, item->PictureHeight, item->TileWidth,
                           item->TileHeight, item->Rows, item->Columns});
        }
        return out;
    };
    TTavixImageList decoded(Screen.get());
    const TArchiveLoad decodedLoad = decoded.ImageList.LoadFromStream(WriteOilArchive(items));
    EXPECT_FALSE(decodedLoad);
    List->ImageList.SizesOnly = true;
    // The damaged picture stops the reading where decoding it would.
    const TArchiveLoad sizesLoad = List->ImageList.LoadFromStream(WriteOilArchive(items));
    EXPECT_FALSE(sizesLoad);
    EXPECT_EQ(sizesLoad.Problem.Text, decodedLoad.Problem.Text);
    // The damaged one is kept without a picture, as every item read before the damage is.
    const std::vector<TShape> expected{
        {"sheet", 100, 60, 30, 30, 2, 3}, {"whole", 7, 5, 7, 5, 1, 1}, {"bad", 0, 0, 1, 1, 0, 0}};
    EXPECT_EQ(shapes(decoded), expected);
    EXPECT_EQ(shapes(*List), expected);
    TImageListItem* sheet = List->Find("sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->GetPicture().Image.Pixels.empty());

    // Given a display after all, the pictures are decoded for their textures.
    StartFrame();
    List->CreateTextures();
    for (int tile = 0; tile < 6; ++tile)
    {
        sheet->Draw(40 * tile, 0, tile);
        EXPECT_TRUE(ColorNear(Pixel(40 * tile + 15, 15), OnScreen(TileColor(tile)))) << tile;
    }
    Screen->EndScene();
}

TEST_F(TImageListTest, LargePicturesGiveUpTheirTexturesUntilTheyAreDrawnAgain)
{
    Load({PngItem("small", Image(4, 4, SheetPixel), 4, 4),
          PngItem("sheet", Image(100, 60, SheetPixel), 30, 30)});
    StartFrame();
    List->CreateTextures();
    TImageListItem* small = List->Find("small");
    TImageListItem* sheet = List->Find("sheet");
    ASSERT_TRUE(small && sheet);
    SDL_Texture* kept = small->Texture;
    List->DropTextures(100 * 60);
    EXPECT_EQ(small->Texture, kept);
    EXPECT_EQ(sheet->Texture, nullptr);
    for (int tile = 0; tile < 6; ++tile)
    {
        sheet->Draw(40 * tile, 0, tile);
        EXPECT_TRUE(ColorNear(Pixel(40 * tile + 15, 15), OnScreen(TileColor(tile)))) << tile;
    }
    EXPECT_NE(sheet->Texture, nullptr);
    Screen->EndScene();
}

TEST_F(TImageListTest, LargePicturesCanWaitForTheirFirstDrawWithoutTheirPixels)
{
    StartFrame();
    Load({PngItem("small", Image(4, 4, SheetPixel), 4, 4),
          PngItem("sheet", Image(100, 60, SheetPixel), 30, 30)});
    List->CreateTextures(100 * 60);
    TImageListItem* small = List->Find("small");
    TImageListItem* sheet = List->Find("sheet");
    ASSERT_TRUE(small && sheet);
    EXPECT_NE(small->Texture, nullptr);
    EXPECT_EQ(sheet->Texture, nullptr);
    // Nothing decoded is held meanwhile, and the game still has the sizes and tiles it uses.
    EXPECT_TRUE(sheet->GetPicture().Image.Pixels.empty());
    EXPECT_EQ(sheet->PictureWidth, 100);
    EXPECT_EQ(sheet->Columns, 3);
    EXPECT_EQ(sheet->Rows, 2);
    for (int tile = 0; tile < 6; ++tile)
    {
        sheet->Draw(40 * tile, 0, tile);
        EXPECT_TRUE(ColorNear(Pixel(40 * tile + 15, 15), OnScreen(TileColor(tile)))) << tile;
    }
    EXPECT_NE(sheet->Texture, nullptr);
    Screen->EndScene();
    // Textures made again after a device loss keep to the same rule.
    List->ReleaseTextures();
    sheet->DropTexture();
    List->RestoreResources();
    EXPECT_NE(small->Texture, nullptr);
    EXPECT_EQ(sheet->Texture, nullptr);
}

TEST_F(TImageListTest, LoadHookGivesTheBytesToRead)
{
    auto archive = WriteOilArchive({PngItem("hooked", Image(4, 4, SheetPixel), 4, 4)});
    for (auto& b : archive)
        b ^= 0x5A;
    List->ImageList.LoadHook = [](const std::vector<uint8_t>& in)
    {
        auto out = in;
        for (auto& b : out)
            b ^= 0x5A;
        return out;
    };
    const TArchiveLoad loaded = List->ImageList.LoadFromStream(archive);
    EXPECT_NE(List->Find("hooked"), nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(loaded.Problem.Happened());
}

TEST_F(TImageListTest, LoadsAnArchiveFileWithABitmapPicture)
{
    const TArchiveLoad loaded =
        List->LoadFromFile(std::string(DRAVELO_TEST_DATA) + "/fuzz/OilArchive/bitmap-item.oil");
    EXPECT_TRUE(loaded) << loaded.Problem.Text;
    TImageListItem* item = List->Find("bitmap");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetPicture().Format, TPictureFormat::Bitmap);
    EXPECT_EQ(item->GetPicture().Width(), 3);
    EXPECT_EQ(item->GetPicture().Image.At(2, 1), 0xFF00FF00u);
    EXPECT_EQ(item->TileWidth, 300);
    EXPECT_EQ(item->TileHeight, 70000);
    StartScreen();
    List->CreateTextures();
    // A tile larger than the picture leaves no whole tile: drawing falls back to tile 0.
    EXPECT_EQ(item->Columns, 0);
    EXPECT_EQ(item->Rows, 0);
    Screen->BeginScene();
    item->Draw(0, 0, 3);
}

TEST_F(TImageListTest, APictureWithoutATextureComesBackWithItsNameOnceAndDrawsNothing)
{
    StartScreen();
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(Screen->Renderer(), &info), 0);
    ASSERT_GT(info.max_texture_width, 0);
    for (const bool atFirstDraw : {false, true})
    {
        SCOPED_TRACE(atFirstDraw ? "made when next drawn" : "made with the list's textures");
        List = std::make_unique<TTavixImageList>(Screen.get());
        ASSERT_TRUE(Load({PngItem("toowide", Image(30, 30, SheetPixel), 0, 0)}));
        TImageListItem* item = List->Find("toowide");
        // Wider than any texture the renderer makes (and than an archive's picture may be).
        const TPicture wide =
            MakePicture(info.max_texture_width + 1, 1, [](int, int) { return 0xFFFFFFFFu; });
        if (!atFirstDraw)
            item->SetPicture(wide);
        List->CreateTextures();
        if (atFirstDraw)
        {
            // Its texture went to save memory, and is made again when it is next drawn.
            item->DropTexture();
            item->SetPicture(wide);
        }
        TProblem problem = List->TakeProblem();
        EXPECT_EQ(problem.Happened(), !atFirstDraw);
        Screen->Clear(0, 0, 0x40, 255);
        Screen->BeginScene();
        item->Draw(0, 0, 0);
        EXPECT_EQ(item->Texture, nullptr);
        EXPECT_TRUE(ColorNear(Pixel(0, 0), kBackground))
            << "no texture: nothing to draw, nothing to crash on";
        Screen->EndScene();
        if (atFirstDraw)
            problem = List->TakeProblem();
        EXPECT_EQ(problem.Text, "Error creating texture toowide");
        EXPECT_EQ(problem.Title, "Error");
        EXPECT_EQ(problem.Buttons, TMessageButtons::Ok);
        EXPECT_FALSE(List->TakeProblem().Happened()) << "handed over once";
    }
    EXPECT_TRUE(MessageBoxLog().empty()) << "the list shows nothing itself";
    EXPECT_FALSE(App.IsTerminated()) << "nor does it end the program: its owner decides";
}

TEST_F(TImageListTest, ThePictureSetterTakesTheSizesFromThePicture)
{
    TImageListItem* item = List->ImageList.Add();
    item->SetPicture(MakePicture(1, 33, [](int, int) { return 0xFFFFFFFFu; }));
    EXPECT_EQ(item->TileWidth, 1);
    EXPECT_EQ(item->TileHeight, 33);
    EXPECT_EQ(item->TextureWidth, 2);
    EXPECT_EQ(item->TextureHeight, 33);
    item->SetTileHeight(0);
    EXPECT_EQ(item->TileHeight, 33);
    EXPECT_EQ(item->Rows, 1);
    item->SetTileHeight(11);
    EXPECT_EQ(item->Rows, 3);
}

TEST_F(TImageListTest, DrawPartAndDrawStretchedTakeTheirRectangles)
{
    Load({PngItem("sheet", Image(100, 60, SheetPixel), 30, 30)});
    StartScreen();
    List->CreateTextures();
    TImageListItem* sheet = List->Find("sheet");
    ASSERT_NE(sheet, nullptr);
    Screen->Clear(0, 0, 0x40, 255);
    Screen->BeginScene();
    // The texels of (80..100, 0..10): the end of tile 2 and the strip, at their own size.
    sheet->DrawPart({80, 0, 100, 10}, 300, 300, 0, 0, 0, 1, 1, 255, 255, 255, 255, false, false, 0, bmAlpha);
    EXPECT_TRUE(ColorNear(Pixel(305, 305), OnScreen(TileColor(2))));
    EXPECT_TRUE(ColorNear(Pixel(315, 305), OnScreen(0xFFFF00FF)));
    EXPECT_EQ(Pixel(321, 305), kBackground);
    EXPECT_EQ(Pixel(305, 311), kBackground);
    // Tile 4 stretched over (10..70, 20..40) moved by (100, 100).
    sheet->DrawStretched({10, 20, 70, 40}, 100, 100, 0, 0, 0, 1, 1, 255, 255, 255, 255, false, false, 4,
                         bmAlpha);
    EXPECT_TRUE(ColorNear(Pixel(111, 121), OnScreen(TileColor(4))));
    EXPECT_TRUE(ColorNear(Pixel(168, 138), OnScreen(TileColor(4))));
    EXPECT_EQ(Pixel(171, 130), kBackground);
    EXPECT_EQ(Pixel(140, 141), kBackground);
}
