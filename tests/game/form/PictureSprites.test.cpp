/*
 * Checks the mouse cursor and menu picture sprites against a small image archive built in memory,
 * so no picture file is read. The fixture opens a window, creates the form, loads the archive into
 * the form's image list and makes the textures. The tests then construct sprites on the form's
 * sprite engine and read their fields.
 */
#include "game/form/PictureSprites.h"
#include "engine/OilFormat.h"
#include "engine/PngCodec.h"
#include "game/form/Form.h"

#include <gtest/gtest.h>

namespace
{
// The picture is one flat opaque grey, since the tests look at names, sizes and tile counts and
// not at colours. The tile size sets the patterns: 96 by 16 in tiles of 16 by 16 gives six.
TOilItem Item(const std::string& name, int width, int height, int tileWidth, int tileHeight)
{
    TRgbaImage picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.assign(static_cast<size_t>(width * height), 0xFF808080);
    TOilItem item;
    item.Name = name;
    item.Picture = TOilPicture{kOilPngClass, EncodePng(picture)};
    item.TileWidth = tileWidth;
    item.TileHeight = tileHeight;
    return item;
}

struct TPictureSpritesTest : ::testing::Test
{
    TVirtualClock Clock;
    TApplication App{Clock};
    std::string WindowError;
    // Tiles settle when the textures are made, which needs the display and so a window.
    bool HasWindow = TForm1::CreateWindow(App, WindowError);
    TForm1 Form{App};

    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(HasWindow) << WindowError;
        Form.FormCreate();
        const TArchiveLoad loaded = Form.TavixImageList1->ImageList.LoadFromStream(
            WriteOilArchive({Item("mousecursor", 96, 16, 16, 16), Item("scr_help", 468, 272, 468, 272)}));
        ASSERT_TRUE(loaded) << "the archive did not load: " << loaded.Problem.Text;
        Form.TavixImageList1->CreateTextures();
    }
};
} // namespace

TEST_F(TPictureSpritesTest, TheCursorStepsItsSixPatternsEveryFifthFrameAndFollowsTheMouse)
{
    auto* cursor = new TCursor(Form.TavixSprite1.get());
    EXPECT_EQ(cursor->Name, "cursor");
    EXPECT_EQ(cursor->Z, 90000);
    EXPECT_EQ(cursor->Width, 16);
    std::vector<int> patterns;
    for (int i = 0; i < 35; ++i)
    {
        cursor->DoMove(0);
        patterns.push_back(cursor->PatternIndex);
    }
    // Call n shows pattern n / 5 modulo 6, and index i holds call i + 1: index 24 is call 25, so
    // 5, and index 34 is call 35, so 7 modulo 6, which is 1.
    EXPECT_EQ(patterns[3], 0);
    EXPECT_EQ(patterns[4], 1); // the fifth call
    EXPECT_EQ(patterns[9], 2);
    EXPECT_EQ(patterns[24], 5);
    EXPECT_EQ(patterns[29], 0); // after 5 comes 0
    EXPECT_EQ(patterns[34], 1);

    App.PostMessage({TMessageKind::MouseMove, 0, 123, 456});
    App.ProcessMessages();
    cursor->DoMove(0);
    EXPECT_EQ(cursor->X, 123);
    EXPECT_EQ(cursor->Y, 456);
}

TEST_F(TPictureSpritesTest, AMenuPictureTakesItsImageAndAMissingOneIsRecordedNotFollowed)
{
    auto* picture = new TMenuScreen(Form.TavixSprite1.get(), 166, 164, 20, "scr_help", "help", 255, true);
    ASSERT_NE(picture->Image, nullptr);
    EXPECT_EQ(picture->X, 166);
    EXPECT_EQ(picture->Name, "help");

    auto* missing =
        new TGameMenuScreen(Form.TavixSprite1.get(), 166, 164, 2000, "scr_none", "dialog", 128, false);
    EXPECT_EQ(missing->Image, nullptr);
    EXPECT_FALSE(missing->Visible);
    EXPECT_EQ(missing->Alpha, 128);
    // The exact list also shows that finding scr_help left no entry.
    EXPECT_EQ(Form.GameImageList->MissingNames(), std::vector<std::string>{"scr_none"});
}
