/*
 * Draws through a real screen and compares what comes back with colours and positions worked out
 * by hand. In the picture tests an image list item gets a small generated picture and a texture, a
 * clear and BeginScene open a frame, and the item is drawn into it. The result is read by pixel,
 * as a block after RunDraws, or in the present hook that EndScene calls. Tint, blend mode,
 * filtering, transform and hooks are state of the one screen and stay in force from draw to draw,
 * so tests that go through several cases set them again for each. The rest covers starting,
 * resetting, resizing and ending the display, and the colour and vertex arithmetic that needs no
 * screen.
 */
#include "engine/TavixScreen.h"
#include "engine/TavixRenderer.h"
#include "platform/WindowSize.h"
#include "tests/engine/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

TEST(ColorHelpers, PackAndSwap)
{
    // The arguments go red, green, blue, alpha, while the packed value has alpha in its top byte:
    // 0x44 is passed last and comes out first.
    EXPECT_EQ(ARGB(0x11, 0x22, 0x33, 0x44), 0x44112233u);
    EXPECT_EQ(ColorToARGB(0x0000FF), 0xFFFF0000u); // clRed is stored blue-green-red
    EXPECT_EQ(ColorToARGB(0x123456), 0xFF563412u);
    EXPECT_EQ(ColorToARGB(-1), 0xFFFFFFFFu);
    // Comes back as it went in: the top byte stays 0x1F, whereas the plain colours above get an
    // alpha of 0xFF.
    EXPECT_EQ(ColorToARGB(0x1FFFFFFF), 0x1FFFFFFFu);
    // 0xFF0000 is blue in the stored order, so it ends in the low byte, and the alpha given beside
    // it fills the top one.
    EXPECT_EQ(ColorAlphaToARGB(0xFF0000, 0x80), 0x800000FFu);
    // A system colour is resolved before the swap: the button face of the classic desktop.
    EXPECT_EQ(ColorAlphaToARGB(static_cast<int32_t>(0x8000000F), 0xFF), 0xFFD4D0C8u);
    EXPECT_EQ(OpaqueBlack(), 0xFF000000u);
}

TEST_F(TDisplayTest, TheScreensColourTintsEachChannelOfEveryDraw)
{
    // A white quad laid over black with alpha blending: each channel c of the screen's colour
    // scales the quad's by c / 256, and the screen's alpha scales all three once more.
    StartScreen();
    Screen->BeginScene();
    Screen->SetBlendMode(bmAlpha);
    TTavixRenderer r;
    r.Attach(Screen.get());
    r.SetTexture(nullptr);
    // Clockwise from the top left. The pixel read later, (105, 105), lies in the middle of the
    // quad, so how its edges are rounded plays no part.
    r.SetPositions({99.5f, 99.5f}, {109.5f, 99.5f}, {109.5f, 109.5f}, {99.5f, 109.5f});
    struct TCase
    {
        const char* What;
        std::function<void(TTavixScreen&)> Tint;
        // The screen colour expected to be in force after Tint has run, channel by channel.
        uint8_t Red, Green, Blue, Alpha;
    };
    const TCase cases[] = {
        {"red", [](TTavixScreen& s) { s.SetRed(128); }, 128, 255, 255, 255},
        {"green", [](TTavixScreen& s) { s.SetGreen(64); }, 255, 64, 255, 255},
        {"blue", [](TTavixScreen& s) { s.SetBlue(32); }, 255, 255, 32, 255},
        {"alpha", [](TTavixScreen& s) { s.SetAlpha(128); }, 255, 255, 255, 128},
        {"the whole colour, alpha first", [](TTavixScreen& s) { s.SetColor(0x80C08040); }, 0xC0, 0x80, 0x40,
         0x80},
    };
    // Integer division, so a full channel loses a level: 255 gives 254, 128 gives 127 and 64 gives
    // 63.
    const auto arriving = [](uint8_t channel) { return 255 * channel / 256; };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        // A setter changes one channel and the others keep their values. Without going back to
        // white, the red of the first case would still be at 128 in the second.
        Screen->SetColor(0xFFFFFFFF);
        c.Tint(*Screen);
        // The same quad is flushed in every case, so the last one has to be wiped out first or
        // this one would blend with it instead of with black.
        Screen->Clear(0, 0, 0, 255);
        r.Flush();
        const int alpha = arriving(c.Alpha);
        // For the case with the whole colour, red 0xC0 arrives as 191 and alpha 0x80 as 127, so
        // over black 191 * 127 / 255 leaves 95. Nothing is added for the target because it is
        // black.
        const auto over = [&](uint8_t channel)
        { return static_cast<uint8_t>(arriving(channel) * alpha / 255); };
        EXPECT_TRUE(ColorNear(Pixel(105, 105), ARGB(over(c.Red), over(c.Green), over(c.Blue), 255)));
    }
}

TEST_F(TDisplayTest, InitializeCreatesARendererAndClearsTheFrame)
{
    StartScreen();
    EXPECT_TRUE(Screen->Ready);
    EXPECT_TRUE(Screen->Active);
    // No scene is open here: a clear alone must reach the target. 10, 20, 30 are 0x0A, 0x14, 0x1E.
    Screen->Clear(10, 20, 30, 255);
    EXPECT_EQ(Pixel(400, 300), 0xFF0A141Eu);
}

// Works on the vertices alone, with no screen attached. With y growing downwards, a quarter turn
// clockwise takes (x, y) to (-y, x): (10, 0) goes to (0, 10), and (0, 10) goes to (-10, 0).
TEST(TavixRenderer, RotateScaleTurnsClockwiseOnScreen)
{
    TTavixRenderer r;
    r.SetPositions({10, 0}, {-0.5f, 10}, {0, 0}, {0, 0});
    r.Vertices[1].X = 0; // SetPositions adds half a pixel to the right corners
    r.RotateScale(0, 0, 90, 1, 1);
    EXPECT_NEAR(r.Vertices[0].X, 0, 1e-5);
    EXPECT_NEAR(r.Vertices[0].Y, 10, 1e-5);
    EXPECT_NEAR(r.Vertices[1].X, -10, 1e-5);
    EXPECT_NEAR(r.Vertices[1].Y, 0, 1e-5);
}

namespace
{
// A screen with a frame begun on a known background, and a list of one item to draw with.
class TRenderTest : public TDisplayTest
{
protected:
    // The same colour that BeginFrame clears to. The two have to be changed together, or the tests
    // that look for untouched ground fail.
    static constexpr uint32_t kBackground = 0xFF204060;

    // The list is built on the raw screen pointer, so the screen has to be started before it.
    void SetUp() override
    {
        TDisplayTest::SetUp();
        StartScreen();
        List = std::make_unique<TTavixImageList>(Screen.get());
    }

    // The list goes before the base class takes its own things down, because it was given the
    // screen's raw pointer. Where a test has already reset it, the second reset does nothing.
    void TearDown() override
    {
        List.reset();
        TDisplayTest::TearDown();
    }

    // Adds a picture cut into tiles of the given size and makes its texture, so the item can be
    // drawn at once. The picture and tile sizes have to be set before CreateTextures. All items
    // share one name, so a test tells them apart by the pointer returned, which must not be used
    // after List is reset.
    TImageListItem* AddItem(const TPicture& picture, int tileWidth, int tileHeight)
    {
        TImageListItem* item = List->ImageList.Add();
        item->Name = "item";
        item->SetPicture(picture);
        item->SetTileWidth(tileWidth);
        item->SetTileHeight(tileHeight);
        List->CreateTextures();
        return item;
    }

    // Leaves the scene open: the test draws, reads its pixels and calls EndScene itself where it
    // goes on to another frame.
    void BeginFrame()
    {
        Screen->Clear(0x20, 0x40, 0x60, 255);
        Screen->BeginScene();
    }

    std::unique_ptr<TTavixImageList> List;
};

// Made for a 4 x 4 picture: four flat blocks of 2 x 2 texels, no two alike, so the colour found in
// a corner tells which corner of the picture landed there.
uint32_t Quadrants(int x, int y)
{
    // Top-left red, top-right green, bottom-right blue, bottom-left yellow.
    if (y < 2)
        return x < 2 ? 0xFFFF0000 : 0xFF00FF00;
    return x < 2 ? 0xFFFFFF00 : 0xFF0000FF;
}
} // namespace

TEST_F(TDisplayTest, FullColourReachesTheTargetAs254)
{
    StartScreen();
    Screen->Clear(0, 0, 0, 255);
    Screen->BeginScene();
    // Additive onto black shows the colour as it arrives; alpha blending would scale it by
    // its own alpha, which is 254 too.
    Screen->SetBlendMode(bmAdd);
    TTavixRenderer r;
    r.Attach(Screen.get());
    r.SetTexture(nullptr);
    r.SetPositions({99.5f, 99.5f}, {109.5f, 99.5f}, {109.5f, 109.5f}, {99.5f, 109.5f});
    r.Flush();
    // 255 * 255 / 256 is 254, or 0xFE, in each channel.
    EXPECT_EQ(Pixel(105, 105), 0xFFFEFEFEu);
    // The mode is additive, so without this clear the second quad would be summed with the first
    // and its halved red could not be seen.
    Screen->Clear(0, 0, 0, 255);
    Screen->SetRed(128);
    r.Flush();
    EXPECT_EQ(Pixel(105, 105), 0xFF7FFEFEu); // 255 * 128 / 256
}

TEST_F(TRenderTest, TheQuadCoversExactlyItsBox)
{
    TImageListItem* item = AddItem(MakePicture(20, 12, [](int, int) { return 0xFFFFFFFFu; }), 20, 12);
    BeginFrame();
    item->Draw(100, 50, 0);
    // The scan goes at least two pixels past the box on every side, so a quad that is shifted, too
    // large or smeared at an edge fails as surely as one that is too small.
    for (int x = 98; x <= 122; ++x)
        for (int y = 48; y <= 64; ++y)
        {
            // The far edges are outside: 20 pixels from x = 100 end at 119, and 12 from y = 50 end
            // at 61.
            const bool inside = x >= 100 && x < 120 && y >= 50 && y < 62;
            ASSERT_EQ(Pixel(x, y) != kBackground, inside) << x << "," << y;
        }
}

TEST_F(TRenderTest, ARotatedScaledQuadLandsWhereRotateScaleSays)
{
    TImageListItem* item = AddItem(MakePicture(20, 10, [](int, int) { return 0xFFFF0000u; }), 20, 10);
    BeginFrame();
    // 90 degrees clockwise and twice the size about the top-left corner (100, 100): the box
    // (100..120, 100..110) turns into (80..100, 100..140).
    item->DrawRotated(100, 100, 90, 0, 0, 2, 2, 0xFFFFFFFF, false, false, 0, bmAlpha);
    // Vertex 1 is the top right corner. The numbers fit a start at (120, 99.5): that is (20, -0.5)
    // from the centre, doubled to (40, -1) and turned to (1, 40), which gives (101, 140).
    EXPECT_NEAR(List->Renderer->Vertices[1].X, 101, 1e-3);
    EXPECT_NEAR(List->Renderer->Vertices[1].Y, 140, 1e-3);
    // The middle of the turned box, then a point just inside its top left and one just inside its
    // bottom right corner.
    EXPECT_TRUE(ColorNear(Pixel(90, 120), OnScreen(0xFFFF0000)));
    EXPECT_TRUE(ColorNear(Pixel(82, 102), OnScreen(0xFFFF0000)));
    EXPECT_TRUE(ColorNear(Pixel(98, 138), OnScreen(0xFFFF0000)));
    EXPECT_EQ(Pixel(110, 105), kBackground); // where the unturned quad would be
    // Above, below, left and right of the turned box, three pixels or more away, so the half
    // pixels in the corner positions cannot decide the outcome.
    EXPECT_EQ(Pixel(90, 96), kBackground);
    EXPECT_EQ(Pixel(90, 143), kBackground);
    EXPECT_EQ(Pixel(77, 120), kBackground);
    EXPECT_EQ(Pixel(103, 120), kBackground);
}

TEST_F(TRenderTest, FlipsSwapTheRightCorners)
{
    TImageListItem* item = AddItem(MakePicture(4, 4, Quadrants), 4, 4);
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, yellow = 0xFFFFFF00;
    struct TCase
    {
        // Vertical comes first here and in the arguments of DrawRotated. A vertical flip exchanges
        // top and bottom: yellow, the bottom left block, then shows at the top left.
        bool FlipVertical;
        bool FlipHorizontal;
        uint32_t TopLeft, TopRight, BottomRight, BottomLeft;
    } cases[] = {
        {false, false, red, green, blue, yellow},
        {false, true, green, red, yellow, blue},
        {true, false, yellow, blue, green, red},
        {true, true, blue, yellow, red, green},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "vertical " << c.FlipVertical << " horizontal " << c.FlipHorizontal);
        BeginFrame();
        item->DrawRotated(200, 200, 0, 0, 0, 10, 10, 0xFFFFFFFF, c.FlipVertical, c.FlipHorizontal, 0,
                          bmAlpha);
        // Scaled by 10, the picture covers 200 to 240 both ways and each block is 20 pixels wide,
        // so 210 and 230 are the middles of the blocks.
        EXPECT_TRUE(ColorNear(Pixel(210, 210), OnScreen(c.TopLeft)));
        EXPECT_TRUE(ColorNear(Pixel(230, 210), OnScreen(c.TopRight)));
        EXPECT_TRUE(ColorNear(Pixel(230, 230), OnScreen(c.BottomRight)));
        EXPECT_TRUE(ColorNear(Pixel(210, 230), OnScreen(c.BottomLeft)));
        Screen->EndScene();
    }
}

TEST_F(TRenderTest, BlendModesCombineSourceAndTargetByTheirFactors)
{
    // Source: texel (0xC0, 0x80, 0x40) at alpha 0x80, vertex colour white (255 -> 254).
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0x80C08040u; }), 2, 2);
    // White arrives as 254, so a texel of 0xC0 counts as 192 * 254 / 255, about 191.2. The values
    // stay fractional here, to be rounded once at the end.
    const double src[3] = {0xC0 * 254 / 255.0, 0x80 * 254 / 255.0, 0x40 * 254 / 255.0};
    // Divided by 255 twice, once for the vertex colour's scale and once to make it a fraction: 128
    // * 254 / 255 / 255 is almost exactly 0.5.
    const double srcAlpha = 0x80 * 254 / 255.0 / 255.0;
    // The background of BeginFrame again, split into red, green and blue.
    const double dst[3] = {0x20, 0x40, 0x60};
    enum TFactor
    {
        Zero,
        One,
        SrcColor,
        InvSrcColor,
        SrcAlpha,
        InvSrcAlpha,
        DstColor,
        InvDstColor,
    };
    // The share, from 0 to 1, that a factor lets through in one channel. The colour factors differ
    // from channel to channel, while the alpha factors are the same for all three.
    const auto factor = [&](TFactor f, int channel)
    {
        switch (f)
        {
        case Zero:
            return 0.0;
        case One:
            return 1.0;
        case SrcColor:
            return src[channel] / 255;
        case InvSrcColor:
            return 1 - src[channel] / 255;
        case SrcAlpha:
            return srcAlpha;
        case InvSrcAlpha:
            return 1 - srcAlpha;
        case DstColor:
            return dst[channel] / 255;
        case InvDstColor:
            return 1 - dst[channel] / 255;
        }
        return 0.0;
    };
    // Each row says what the source and the target are multiplied by before they are added. The
    // last row is a number outside the named modes: it has to blend as bmAlpha does, although
    // CurrentBlendMode reports the number that was asked for.
    const struct
    {
        TBlendMode Mode;
        TFactor Src, Dst;
    } modes[] = {
        {bmAlpha, SrcAlpha, InvSrcAlpha},
        {bmAdd, One, One},
        {bmAddAlpha, SrcAlpha, One},
        {bmSrcColor, SrcColor, InvSrcColor},
        {bmAddSrcColor, SrcColor, One},
        {bmMultiply, Zero, SrcColor},
        {bmMultiplyAlpha, Zero, SrcAlpha},
        {bmMultiplyInvColor, Zero, InvSrcColor},
        {bmMultiplyInvAlpha, Zero, InvSrcAlpha},
        {bmInvert, InvDstColor, Zero},
        {bmSrcColorBoth, SrcColor, SrcColor},
        {bmDestColorBoth, DstColor, DstColor},
        {bmInvSrcColorBoth, InvSrcColor, InvSrcColor},
        {bmInvDestColorBoth, InvDstColor, InvDstColor},
        {static_cast<TBlendMode>(42), SrcAlpha, InvSrcAlpha},
    };
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.Mode);
        BeginFrame();
        item->DrawRotated(300, 300, 0, 0, 0, 4, 4, 0xFFFFFFFF, false, false, 0, m.Mode);
        EXPECT_EQ(Screen->CurrentBlendMode, m.Mode);
        uint32_t expected = 0xFF000000;
        for (int c = 0; c < 3; ++c)
        {
            // Red under bmAlpha: 191.2 * 0.5 + 32 * 0.5 is about 111.6, which rounds to 112.
            const double v = src[c] * factor(m.Src, c) + dst[c] * factor(m.Dst, c);
            // Clamped to a byte before it is shifted, so a sum over 255 could not spill into the
            // next channel. Channel 0 goes to bit 16, red, and channel 2 to bit 0, blue.
            expected |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << (16 - 8 * c);
        }
        // Two texels scaled by 4 cover 300 to 308, so 304 is in the middle. The tolerance of 3
        // leaves room for rounding in the blending.
        EXPECT_TRUE(ColorNear(Pixel(304, 304), expected, 3));
        Screen->EndScene();
    }
}

TEST_F(TRenderTest, BlendModeMinusOneAndTheCurrentModeChangeNothing)
{
    Screen->SetBlendMode(bmSrcColor);
    Screen->SetBlendMode(bmKeep);
    // 3 is the number of bmSrcColor: bmKeep left it in force.
    EXPECT_EQ(Screen->CurrentBlendMode, 3);
    // The additive switch of DrawColored changes the factor, not the mode number, so asking
    // for the same mode again leaves the factor as it is.
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0xFF404040u; }), 2, 2);
    Screen->SetBlendMode(bmAlpha);
    BeginFrame();
    item->DrawColored(10, 10, 0, 0, 0, 4, 4, 255, 255, 255, 255, true, 0, bmAlpha);
    EXPECT_EQ(Screen->CurrentBlendMode, 0);
    // Added onto the background rather than laid over it.
    EXPECT_TRUE(ColorNear(Pixel(12, 12), ARGB(0x20 + 0x3F, 0x40 + 0x3F, 0x60 + 0x3F, 255), 3));
    // Starts at 20, clear of the first quad, which covers 10 to 18. Without the additive switch
    // the picture lies over the background, and 0x3F is left in each channel with nothing of the
    // background added.
    item->DrawColored(20, 10, 0, 0, 0, 4, 4, 255, 255, 255, 255, false, 0, bmAlpha);
    EXPECT_TRUE(ColorNear(Pixel(22, 12), 0xFF3F3F3F, 3));
}

TEST_F(TRenderTest, AnAdditiveDrawAddsItselfAloneAndTheDrawsAfterItCoverAgain)
{
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0xFF404040u; }), 2, 2);
    // Each later draw in the mode in force, which the additive switch did not change.
    const std::vector<std::pair<const char*, std::function<void(int x)>>> laterDraws = {
        {"Draw", [&](int x) { item->Draw(x, 10, 0); }},
        {"DrawRotated",
         [&](int x) { item->DrawRotated(x, 10, 0, 0, 0, 1, 1, 0xFFFFFFFF, false, false, 0, bmAlpha); }},
        {"DrawPart",
         [&](int x) {
             item->DrawPart({0, 0, 2, 2}, x, 10, 0, 0, 0, 1, 1, 255, 255, 255, 255, false, false, 0, bmAlpha);
         }},
    };
    Screen->SetBlendMode(bmAlpha);
    BeginFrame();
    int x = 10;
    for (const auto& [name, draw] : laterDraws)
    {
        SCOPED_TRACE(name);
        // This quad is two pixels wide, the later one starts four to the right and the next pass
        // ten, so no draw touches another and each meets the bare background.
        item->DrawColored(x, 10, 0, 0, 0, 1, 1, 255, 255, 255, 255, true, 0, bmAlpha);
        EXPECT_TRUE(ColorNear(Pixel(x, 10), ARGB(0x20 + 0x3F, 0x40 + 0x3F, 0x60 + 0x3F, 255), 3));
        draw(x + 4);
        // Laid over the background: a leaked additive factor would give the sum above.
        EXPECT_TRUE(ColorNear(Pixel(x + 4, 10), 0xFF3F3F3F, 3)) << std::hex << Pixel(x + 4, 10);
        x += 10;
    }
}

TEST_F(TRenderTest, APictureWithAnOpaqueInteriorLooksTheSameDrawnInPartsOverWhatItHides)
{
    // A clear rim, a see-through band, an opaque inside with detail up to its edges, over a
    // background with detail of its own: drawn in parts (the inside unblended, the ground under it
    // left out), the frame may differ by a level where the inside lies, nowhere by more.
    TImageListItem* ground = AddItem(
        MakePicture(64, 64, [](int x, int y) { return 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | 0x40; }),
        64, 64);
    TImageListItem* piece = AddItem(MakePicture(120, 100,
                                                [](int x, int y)
                                                {
                                                    // The distance to the nearest edge, 0 on the
                                                    // outermost texels. Below 6 is clear, 6 to 13 is
                                                    // half see-through, and the opaque inside covers x
                                                    // from 14 to 105 and y from 14 to 85.
                                                    const int rim = std::min({x, y, 119 - x, 99 - y});
                                                    if (rim < 6)
                                                        return 0u;
                                                    // 7x + 3y is odd exactly when x + y is, so the two
                                                    // inks form a chequerboard of single texels, and an
                                                    // inside shifted by even one texel shows.
                                                    const uint32_t ink =
                                                        (x * 7 + y * 3) % 2 ? 0xE0A030u : 0x2060C0u;
                                                    return (rim < 14 ? 0x80000000u : 0xFF000000u) | ink;
                                                }),
                                    120, 100);
    ASSERT_TRUE(ground && piece);
    const auto drawFrame = [&](bool parts)
    {
        Screen->UnblendedInteriors = parts;
        BeginFrame();
        // Tiles of 64 set 60 apart overlap by 4 and reach to 424 x 304, so the whole 400 x 300
        // area read below has ground under it.
        for (int y = 0; y < 300; y += 60)
            for (int x = 0; x < 400; x += 60)
                ground->DrawRotated(x, y, 0, 0, 0, 1, 1, 0xFFFFFFFF, false, false, 0, bmAlpha);
        piece->Draw(13, 11, 0);
        piece->DrawRotated(150, 20, 0, 0, 0, 1, 1, 0xFFFFFFFF, false, true, 0, bmAlpha); // mirrored
        piece->DrawRotated(20, 140, 0, 0, 0, 2.5f, 1.5f, 0xFFFFFFFF, true, false, 0,
                           bmAlpha); // stretched, flipped
        piece->DrawRotated(290, 150, 30, 0.5f, 0.5f, 1, 1, 0xFFFFFFFF, false, false, 0, bmAlpha); // turned
        std::vector<uint32_t> pixels(400 * 300);
        const SDL_Rect area{0, 0, 400, 300};
        // Brings the draws gathered so far into the target. The pixels are read straight from SDL,
        // so this has to come first, and the read has to come before EndScene, since the target's
        // contents cannot be relied on after presenting.
        Screen->RunDraws();
        EXPECT_EQ(
            SDL_RenderReadPixels(Screen->Renderer(), &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 400 * 4),
            0);
        Screen->EndScene();
        return pixels;
    };
    const std::vector<uint32_t> whole = drawFrame(false);
    const std::vector<uint32_t> inParts = drawFrame(true);
    int largest = 0;
    int changed = 0;
    for (size_t i = 0; i < whole.size(); ++i)
    {
        int difference = 0;
        // Blue, green and red in turn; the alpha of the target is not compared.
        for (int shift : {0, 8, 16})
            difference = std::max(difference, std::abs(static_cast<int>((whole[i] >> shift) & 0xFF) -
                                                       static_cast<int>((inParts[i] >> shift) & 0xFF)));
        largest = std::max(largest, difference);
        changed += difference > 0 ? 1 : 0;
        // Stops at the first pixel that is too far off, to keep the output short. The pixels are
        // stored row by row: index 805 is x = 5, y = 2.
        if (difference > 1)
        {
            ADD_FAILURE() << "pixel (" << i % 400 << ", " << i / 400 << ") differs by " << difference;
            break;
        }
    }
    EXPECT_LE(largest, 1);
    // The unblended insides do show: drawn at full alpha over the ground, a level away from blending.
    EXPECT_GT(changed, 0);
}

TEST_F(TRenderTest, AFilteredPictureDrawnAtItsOwnSizeLooksTheSameFromItsResampledCopy)
{
    // Texels that differ wildly from their neighbours show any texel read from the wrong place; a
    // clear rim and a see-through band show the edges and the blending; two tiles side by side show
    // that each is read from its own cell.
    const auto noise = [](int x, int y)
    {
        // Scrambles the position by a multiplication that wraps round at 32 bits, and the upper 24
        // bits become the colour. The same texel gives the same colour on every run, so a failure
        // can be repeated.
        const uint32_t n = static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u;
        return 0xFF000000u | (n >> 8);
    };
    // One picture of 74 x 29 holding two tiles of 37 x 29. At their shared edge, filtering that
    // reached into the neighbouring cell would bring in unrelated colours.
    TImageListItem* tiles = AddItem(MakePicture(2 * 37, 29, noise), 37, 29);
    TImageListItem* piece =
        AddItem(MakePicture(120, 100,
                            [&](int x, int y)
                            {
                                const int rim = std::min({x, y, 119 - x, 99 - y});
                                if (rim < 5)
                                    return 0u;
                                return (rim < 12 ? 0x80000000u : 0xFF000000u) | (noise(x, y) & 0xFFFFFF);
                            }),
                120, 100);
    ASSERT_TRUE(tiles && piece);
    Screen->SetFiltering(true);
    // Draws the same scene with or without the resampled copies. Besides plain draws it has a
    // mirrored, a stretched, a turned and a half transparent one, which must look alike either way
    // too.
    const auto drawFrame = [&](bool resampled)
    {
        Screen->ResampledPictures = resampled;
        BeginFrame();
        tiles->Draw({.X = 3, .Y = 4, .Pattern = 0});
        tiles->Draw({.X = 50, .Y = 4, .Pattern = 1});
        // Ten of the tile's 37 columns lie left of the area, so its first visible column is column
        // 10 of its own cell.
        tiles->Draw({.X = -10, .Y = 250, .Pattern = 1}); // cut by the screen's edge
        piece->Draw({.X = 13, .Y = 41});
        piece->Draw({.X = 150, .Y = 40, .FlipHorizontal = true});
        piece->Draw({.X = 20, .Y = 150, .ScaleX = 1.5f, .FlipVertical = true});
        piece->Draw({.X = 290, .Y = 160, .Angle = 30, .RotationCenterX = 0.5f, .RotationCenterY = 0.5f});
        piece->Draw({.X = 280, .Y = 20, .Colors = {0x80FFC080, 0x80FFC080, 0x80FFC080, 0x80FFC080}});
        std::vector<uint32_t> pixels(400 * 300);
        const SDL_Rect area{0, 0, 400, 300};
        Screen->RunDraws();
        EXPECT_EQ(
            SDL_RenderReadPixels(Screen->Renderer(), &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 400 * 4),
            0);
        Screen->EndScene();
        return pixels;
    };
    const std::vector<uint32_t> filtered = drawFrame(false);
    const std::vector<uint32_t> fromCopy = drawFrame(true);
    // Makes sure that the copies exist. Otherwise both frames could have come from the original
    // textures and would match for the wrong reason.
    for (TImageListItem* item : {tiles, piece})
    {
        const TTavixTextureShape* shape = TTavixScreen::TextureShape(item->Texture);
        ASSERT_NE(shape, nullptr);
        EXPECT_NE(shape->Resampled, nullptr);
    }
    int largest = 0;
    for (size_t i = 0; i < filtered.size(); ++i)
    {
        int difference = 0;
        for (int shift : {0, 8, 16})
            difference = std::max(difference, std::abs(static_cast<int>((filtered[i] >> shift) & 0xFF) -
                                                       static_cast<int>((fromCopy[i] >> shift) & 0xFF)));
        largest = std::max(largest, difference);
        // One level more than the test of unblended interiors allows, in any channel of any pixel.
        if (difference > 2)
        {
            ADD_FAILURE() << "pixel (" << i % 400 << ", " << i / 400 << ") differs by " << difference;
            break;
        }
    }
    EXPECT_LE(largest, 2);
}

TEST_F(TRenderTest, AClearIsLeftOutOnlyWhereOpaqueDrawsCoverTheWholeArea)
{
    // The last frame's picture stays where a frame draws nothing: a clear left out over a gap, however
    // thin, would show it there.
    TImageListItem* opaque = AddItem(MakePicture(8, 8, [](int, int) { return 0xFF30C030u; }), 8, 8);
    ASSERT_TRUE(opaque);
    struct TLayout
    {
        const char* Name;
        std::vector<SDL_Rect> Boxes; // in pixels of the 800 x 600 area
        SDL_Point Gap;               // a pixel no box covers, or {-1, -1}
    };
    const TLayout layouts[] = {
        {"one box over all", {{0, 0, 800, 600}}, {-1, -1}},
        {"bands and columns that meet",
         {{0, 0, 800, 250}, {0, 250, 300, 350}, {300, 250, 500, 350}},
         {-1, -1}},
        {"a column between two boxes", {{0, 0, 399, 600}, {400, 0, 400, 600}}, {399, 300}},
        {"a row between two bands", {{0, 0, 800, 299}, {0, 300, 800, 300}}, {500, 299}},
        {"the right edge", {{0, 0, 799, 600}}, {799, 10}},
        {"the bottom edge", {{0, 0, 800, 599}}, {10, 599}},
        {"overlapping boxes with a corner left", {{0, 0, 800, 400}, {0, 300, 600, 300}}, {700, 500}},
    };
    for (const TLayout& layout : layouts)
    {
        SCOPED_TRACE(layout.Name);
        // Presents a frame that is red all over. If the next clear were wrongly left out, a gap
        // would show this red instead of the background.
        Screen->Clear(255, 0, 0, 255);
        Screen->BeginScene();
        Screen->EndScene();
        Screen->Clear(0x20, 0x40, 0x60, 255);
        Screen->BeginScene();
        // Stretch takes the 8 x 8 picture to the size of the box, whatever that is.
        for (const SDL_Rect& box : layout.Boxes)
            opaque->Draw({.X = box.x, .Y = box.y, .Stretch = TRect{0, 0, box.w, box.h}});
        // The first two layouts cover everything and have no gap to look at. In the others a strip
        // of a single pixel counts: a box of 399 columns ends at 398 and the next starts at 400,
        // which leaves column 399.
        if (layout.Gap.x >= 0)
        {
            EXPECT_EQ(Pixel(layout.Gap.x, layout.Gap.y), kBackground);
        }
        EXPECT_TRUE(ColorNear(Pixel(layout.Boxes[0].x, layout.Boxes[0].y), 0xFF30C030u));
        Screen->EndScene();
    }
}

TEST_F(TRenderTest, TheScreenWideTransformMovesEveryQuad)
{
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0xFF00FF00u; }), 2, 2);
    Screen->CenterX = 400;
    Screen->CenterY = 300;
    Screen->Rotation = 180;
    Screen->OffsetX = 10;
    BeginFrame();
    // (100..120, 100..110) turned half round about the centre, then moved 10 to the right.
    item->DrawRotated(100, 100, 0, 0, 0, 10, 5, 0xFFFFFFFF, false, false, 0, bmAlpha);
    // x 100..120 turns into 680..700 and then moves to 690..710, and y 100..110 turns into
    // 490..500, so this is the middle of the quad.
    EXPECT_TRUE(ColorNear(Pixel(700, 495), OnScreen(0xFF00FF00)));
    EXPECT_EQ(Pixel(110, 105), kBackground);
    Screen->Rotation = 0;
    Screen->OffsetX = 0;
    Screen->ScaleX = 2;
    BeginFrame();
    // Twice as wide about x = 400: 100..120 becomes -200..-160, off the screen; 300 stays.
    item->DrawRotated(390, 200, 0, 0, 0, 10, 5, 0xFFFFFFFF, false, false, 0, bmAlpha);
    // 390..410 is stretched about x = 400 into 380..420: 385 and 415 lie in the parts gained, and
    // 425 lies past the right edge.
    EXPECT_TRUE(ColorNear(Pixel(385, 205), OnScreen(0xFF00FF00)));
    EXPECT_TRUE(ColorNear(Pixel(415, 205), OnScreen(0xFF00FF00)));
    EXPECT_EQ(Pixel(425, 205), kBackground);
}

TEST_F(TRenderTest, QuadsOutsideASceneDrawNothing)
{
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0xFFFFFFFFu; }), 2, 2);
    Screen->Clear(0x20, 0x40, 0x60, 255);
    // Drawn after a clear but before any scene. The second draw below comes after a scene has been
    // closed, and neither may leave a mark.
    item->Draw(10, 10, 0);
    EXPECT_EQ(Pixel(10, 10), kBackground);
    Screen->BeginScene();
    Screen->EndScene();
    item->Draw(10, 10, 0);
    EXPECT_EQ(Pixel(10, 10), kBackground);
}

TEST_F(TRenderTest, EndScenePresentsThroughTheHookAndTheShotIsAPng)
{
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0xFFFFFFFFu; }), 2, 2);
    const auto path = (std::filesystem::temp_directory_path() / "dravelo-screen-shot.png").string();
    int presented = 0;
    // The hook gets the renderer while the finished frame can still be read, which is what lets it
    // save the shot.
    Screen->SetPresentHook(
        [&](SDL_Renderer* renderer)
        {
            ++presented;
            EXPECT_TRUE(SaveRendererPng(renderer, path));
        });
    BeginFrame();
    item->DrawRotated(100, 100, 0, 0, 0, 5, 5, 0xFFFFFFFF, false, false, 0, bmAlpha);
    Screen->EndScene();
    Screen->EndScene(); // no scene open: nothing presented
    EXPECT_EQ(presented, 1);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TRgbaImage shot;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), shot));
    EXPECT_EQ(shot.Width, 800);
    EXPECT_EQ(shot.Height, 600);
    // The clear colour comes back exactly, while the white picture comes back as 0xFE: only draws
    // go through the scaling by the screen's colour.
    EXPECT_EQ(shot.At(0, 0), kBackground);
    EXPECT_TRUE(ColorNear(shot.At(105, 105), 0xFFFEFEFE));
    std::filesystem::remove(path);
}

// What a frame of the repeat tests draws: a clear, then one sprite.
struct TRepeatFrame
{
    // The defaults describe the first frame of every case. A case alters one field at most, so
    // what makes the second frame differ is known.
    bool Clear = true;
    uint8_t ClearRed = 0x20;
    int32_t X = 100;
    uint8_t Alpha = 255;
    TBlendMode BlendMode = bmAlpha;
    bool Filtering = false;
};

TEST_F(TRenderTest, AFrameThatRepeatsThePictureOnScreenIsNotPresentedAgain)
{
    TImageListItem* item = AddItem(MakePicture(8, 8, [](int, int) { return 0xFFFF8000u; }), 8, 8);
    const auto drawFrame = [&](const TRepeatFrame& f)
    {
        Screen->SetFiltering(f.Filtering);
        if (f.Clear)
            Screen->Clear(f.ClearRed, 0x40, 0x60, 255);
        Screen->BeginScene();
        item->DrawColored(f.X, 50, 0, 0, 0, 1, 1, 255, 255, 255, f.Alpha, false, 0, f.BlendMode);
        Screen->EndScene();
    };
    const auto sameFrame = [](TRepeatFrame f) { return f; };
    struct TCase
    {
        const char* What;
        // Gets a copy of the first frame's description and returns the second's.
        std::function<TRepeatFrame(TRepeatFrame)> Next;
        // Run between the two frames; null where nothing happens there.
        std::function<void()> Between;
        // Whether the second frame must be presented. If not, it must be counted as repeated.
        bool Presented;
    };
    const TCase cases[] = {
        {"nothing changes", sameFrame, nullptr, false},
        {"the sprite moves a pixel",
         [](TRepeatFrame f)
         {
             f.X += 1;
             return f;
         },
         nullptr, true},
        {"its alpha steps by one",
         [](TRepeatFrame f)
         {
             f.Alpha -= 1;
             return f;
         },
         nullptr, true},
        {"its blend mode changes",
         [](TRepeatFrame f)
         {
             f.BlendMode = bmAddAlpha;
             return f;
         },
         nullptr, true},
        {"filtering is switched on",
         [](TRepeatFrame f)
         {
             f.Filtering = true;
             return f;
         },
         nullptr, true},
        {"the clear colour changes",
         [](TRepeatFrame f)
         {
             f.ClearRed += 1;
             return f;
         },
         nullptr, true},
        {"the frame draws over the last instead of clearing",
         [](TRepeatFrame f)
         {
             f.Clear = false;
             return f;
         },
         nullptr, true},
        {"a texture is made between the frames", sameFrame,
         [&] { AddItem(MakePicture(2, 2, [](int, int) { return 0xFFFFFFFFu; }), 2, 2); }, true},
        {"the window is exposed", sameFrame,
         []
         {
             SDL_Event event{};
             event.type = SDL_WINDOWEVENT;
             event.window.event = SDL_WINDOWEVENT_EXPOSED;
             SDL_PushEvent(&event);
             // SDL calls event watches from within SDL_PushEvent, so the event can be noticed at
             // the push. Emptying the queue straight after means that nothing can still pick it up
             // there later.
             SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
         },
         true},
        {"a shot is taken", sameFrame, [&] { Screen->SetPresentHook([](SDL_Renderer*) {}); }, true},
        {"the render targets are reset", sameFrame,
         []
         {
             SDL_Event event{};
             event.type = SDL_RENDER_TARGETS_RESET;
             SDL_PushEvent(&event);
             SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
         },
         true},
        {"the window is resized", sameFrame, [&] { Screen->SetWindowedSize(900, 700); }, true},
        {"full screen is toggled", sameFrame, [&] { Screen->ToggleFullScreen(); }, true},
    };
    // The new window size and the full screen of the last cases are not put back here, so a case
    // added after them would run in that state.
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        // A hook alone makes a repeated frame count as presented, so the one set by an earlier
        // case must not linger.
        Screen->SetPresentHook(nullptr);
        const TRepeatFrame first;
        drawFrame(first);
        // Taken after the first frame, because whether that one is presented depends on what the
        // previous case left on screen.
        const uint64_t presented = Screen->PresentedFrames, repeated = Screen->RepeatedFrames;
        // Calling an empty std::function throws, hence the check.
        if (c.Between)
            c.Between();
        drawFrame(c.Next(first));
        EXPECT_EQ(Screen->PresentedFrames - presented, c.Presented ? 1u : 0u);
        EXPECT_EQ(Screen->RepeatedFrames - repeated, c.Presented ? 0u : 1u);
    }
    Screen->SetPresentHook(nullptr);
}

TEST_F(TRenderTest, TheNullRendererRunsEachFrameWithoutDrawingItAndNoRendererMakesNoFrame)
{
    TImageListItem* item = AddItem(MakePicture(4, 4, [](int, int) { return 0xFFFFFFFFu; }), 4, 4);
    int endings = 0, hooks = 0;
    // As a watched replay's bar does: each frame's end holds what it drew.
    Screen->OnEndScene = [&]
    {
        ++endings;
        Screen->HoldFrame();
    };
    Screen->SetPresentHook([&](SDL_Renderer*) { ++hooks; });
    const struct
    {
        TFrameRenderer Renderer;
        bool Scene;
        bool Presented;
        // Whether a frame is held after it: the device's, or the one held before.
        bool Held;
    } cases[] = {
        {frDevice, true, true, true},
        {frNull, true, false, false},
        {frNone, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.Renderer));
        // Every pass starts with a real frame, held by OnEndScene. That is the frame still held in
        // the frNone case, where no scene opens and the callback never runs. With frNull the
        // callback does run, and holding a frame that was not drawn leaves nothing to show.
        Screen->UseRenderer(frDevice);
        BeginFrame();
        item->Draw(10, 10, 0);
        Screen->EndScene();
        const uint64_t presented = Screen->PresentedFrames;
        endings = 0;
        hooks = 0;
        Screen->UseRenderer(c.Renderer);
        EXPECT_EQ(Screen->DrawsNothing(), c.Renderer != frDevice);
        BeginFrame();
        EXPECT_EQ(Screen->InScene, c.Scene);
        item->Draw(20, 10, 0);
        Screen->EndScene();
        EXPECT_EQ(endings, c.Scene ? 1 : 0);
        EXPECT_EQ(hooks, c.Presented ? 1 : 0);
        EXPECT_EQ(Screen->PresentedFrames - presented, c.Presented ? 1u : 0u);
        // The held frame is asked for on the device and inside a scene, whichever renderer was
        // just tested, so the answers can be compared.
        Screen->UseRenderer(frDevice);
        Screen->BeginScene();
        EXPECT_EQ(Screen->DrawHeldFrame(), c.Held);
        Screen->EndScene();
    }
    // Both callbacks refer to local variables of this test, so they have to go before it returns
    // and the fixture takes the screen down.
    Screen->OnEndScene = nullptr;
    Screen->SetPresentHook(nullptr);
}

TEST_F(TRenderTest, AFrameReadBeforeItIsPresentedIsPresentedEvenWhenItRepeats)
{
    TImageListItem* item = AddItem(MakePicture(4, 4, [](int, int) { return 0xFFFFFFFFu; }), 4, 4);
    for (int frame = 0; frame < 2; ++frame)
    {
        BeginFrame();
        item->Draw(10, 10, 0);
        // Reading in mid-frame is what this test is about. The second frame is identical to the
        // first and would otherwise be left unpresented, as the case where nothing changes shows
        // above.
        EXPECT_TRUE(ColorNear(Pixel(11, 11), 0xFFFEFEFE)) << frame;
        Screen->EndScene();
    }
    EXPECT_EQ(Screen->RepeatedFrames, 0u);
}

TEST_F(TRenderTest, QuadsReachingIntoTheDrawingAreaFromOutsideAreDrawnAtItsEdges)
{
    TImageListItem* item = AddItem(MakePicture(20, 20, [](int, int) { return 0xFFFFFFFFu; }), 20, 20);
    struct TCase
    {
        int32_t X, Y;   // where the 20 x 20 quad is drawn
        int32_t PX, PY; // a pixel at the edge it must cover
    };
    // In each case a single row, a single column or one corner pixel is left in view: at x = -19 a
    // quad 20 wide ends exactly in column 0, and at 799 only its first column is inside.
    const TCase cases[] = {
        {-19, 100, 0, 110},   {799, 100, 799, 110}, {100, -19, 110, 0},
        {100, 599, 110, 599}, {-19, -19, 0, 0},     {799, 599, 799, 599},
    };
    for (const TCase& c : cases)
    {
        BeginFrame();
        item->Draw(c.X, c.Y, 0);
        EXPECT_TRUE(ColorNear(Pixel(c.PX, c.PY), 0xFFFEFEFE)) << c.X << "," << c.Y;
        Screen->EndScene();
    }
    // A quad turned about a centre outside the area still reaches into it.
    BeginFrame();
    item->DrawRotated(-30, 300, 45, 1, 0.5f, 2, 2, 0xFFFFFFFF, false, false, 0, bmAlpha);
    // The centre is the middle of the right edge, (-10, 310). The top right corner is 10 above it,
    // doubled to 20, and turning by 45 degrees brings it to about (4.1, 295.9). Only this tip
    // crosses x = 0, and pixel 1 lies within it.
    EXPECT_TRUE(ColorNear(Pixel(1, 296), 0xFFFEFEFE));
    Screen->EndScene();
}

TEST_F(TRenderTest, ATextureDestroyedDuringAFrameStillShowsWhatWasDrawnWithIt)
{
    TImageListItem* item = AddItem(MakePicture(4, 4, [](int, int) { return 0xFF00FF00u; }), 4, 4);
    BeginFrame();
    item->Draw(30, 30, 0);
    // Destroys the texture while the frame that used it is still open, and the item with it, so
    // item must not be used below.
    List.reset();
    uint32_t shown = 0;
    // Reads the pixel at the moment of presenting, when the frame's draws have been carried out.
    Screen->SetPresentHook(
        [&](SDL_Renderer* renderer)
        {
            SDL_Rect r{31, 31, 1, 1};
            SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &shown, 4);
        });
    Screen->EndScene();
    Screen->SetPresentHook(nullptr);
    // The alpha read back is overridden, so only the colour is compared.
    EXPECT_TRUE(ColorNear(shown | 0xFF000000, OnScreen(0xFF00FF00)));
}

namespace
{
// Notes its calls in a log shared with other listeners, so the order between them can be checked
// as well as the calls. The log is held by reference and has to outlive the listener.
struct TCountingListener final : TTavixResourceListener
{
    explicit TCountingListener(std::vector<std::string>& log, std::string name)
        : Log(log), Name(std::move(name))
    {
    }
    void ReleaseResources() override { Log.push_back("release " + Name); }
    void RestoreResources() override { Log.push_back("restore " + Name); }
    std::vector<std::string>& Log;
    std::string Name;
};
} // namespace

TEST_F(TRenderTest, ResetTellsEveryListenerAndKeepsTheTextures)
{
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0xFFFFFFFFu; }), 2, 2);
    SDL_Texture* texture = item->Texture;
    std::vector<std::string> log;
    TCountingListener fonts(log, "fonts"), gui(log, "gui");
    Screen->AddResourceListener(&fonts);
    Screen->AddResourceListener(&gui);
    EXPECT_EQ(Screen->Reset(), 0);
    // Released in the reverse of the order in which they were added and restored in that order, so
    // a listener that builds on an earlier one never outlasts it.
    EXPECT_EQ(log,
              (std::vector<std::string>{"release gui", "release fonts", "restore fonts", "restore gui"}));
    EXPECT_EQ(item->Texture, texture);
    EXPECT_NE(item->Renderer, nullptr);
    // The listeners live on this function's stack, so the screen must have let go of them before
    // the test ends.
    Screen->RemoveResourceListener(&fonts);
    Screen->RemoveResourceListener(&gui);
}

TEST_F(TRenderTest, ADeviceResetRecreatesTheTexturesAndSkipsOneFrame)
{
    TImageListItem* item = AddItem(MakePicture(2, 2, [](int, int) { return 0xFFFF0000u; }), 2, 2);
    TMessage reset;
    reset.Kind = TMessageKind::RenderDeviceReset;
    App.PostMessage(reset);
    // The reset arrives as a message of the application and takes effect when the messages are
    // processed, not when it is posted.
    App.ProcessMessages();
    Screen->Clear(0x20, 0x40, 0x60, 255);
    // The first BeginScene after the reset opens no scene; the next one does. The texture must
    // already be there again by then.
    Screen->BeginScene();
    EXPECT_FALSE(Screen->InScene);
    ASSERT_NE(item->Texture, nullptr);
    BeginFrame();
    EXPECT_TRUE(Screen->InScene);
    item->Draw(50, 50, 0);
    // Red shows that the new texture has the picture in it and not merely the right size.
    EXPECT_TRUE(ColorNear(Pixel(51, 51), OnScreen(0xFFFF0000)));
}

TEST_F(TRenderTest, FullScreenWithAnOddSizeBeepsAndDrawsAt800x600)
{
    int beeps = 0;
    Screen->OnBeep = [&] { ++beeps; };
    // A size that full screen does not accept: it beeps once and falls back to 800 x 600 for the
    // back buffer and for the logical size that SDL scales from.
    Screen->Width = 808;
    Screen->Height = 634;
    Screen->ToggleFullScreen();
    EXPECT_TRUE(Screen->FullScreen);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Screen->BackBufferWidth, 800);
    EXPECT_EQ(Screen->BackBufferHeight, 600);
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(Screen->Renderer(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_TRUE(Screen->Ready && Screen->Active);
    Screen->Width = 640;
    Screen->Height = 480;
    // Back to a window, where 640 x 480 is taken as it is and causes no second beep.
    Screen->ToggleFullScreen();
    EXPECT_FALSE(Screen->FullScreen);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Screen->BackBufferWidth, 640);
}

TEST_F(TDisplayTest, BackFromFullScreenTheWindowHasTheSizeThePlayerLeftItAt)
{
    StartScreen();
    // Resized through SDL, as when the player drags the border, so the screen is not told by a
    // call of its own. It has to pick the size up when it leaves the window for full screen.
    SDL_SetWindowSize(App.Window(), 900, 700);
    Screen->ToggleFullScreen();
    int w = 0, h = 0;
    Screen->GetWindowedSize(w, h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 700);
    Screen->ToggleFullScreen();
    SDL_GetWindowSize(App.Window(), &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 700);

    // A remembered size never leaves the desktop's usable area nor goes below the window's minimum.
    TWindowSize area;
    ASSERT_TRUE(UsableDesktopArea(area));
    // Too wide and too low at once: the width is cut to the usable area and the height raised to
    // the minimum, each without regard to the other.
    Screen->SetWindowedSize(area.Width + 500, 100);
    SDL_GetWindowSize(App.Window(), &w, &h);
    EXPECT_EQ(w, area.Width);
    EXPECT_EQ(h, TApplication::kMinimumWindowHeight);
}

TEST_F(TDisplayTest, WhatKeepsTheDisplayFromStartingComesBackToTheCallerAndNothingIsShown)
{
    for (const bool windowless : {true, false})
    {
        SCOPED_TRACE(windowless ? "no window" : "a window with a renderer of its own");
        // A new screen for each pass. One that has failed to start answers with another text from
        // then on, and the second pass has to see the first failure again.
        Screen = std::make_unique<TTavixScreen>(App);
        // A window that already has a renderer gets none of ours, hardware or software.
        SDL_Renderer* taken =
            windowless ? nullptr : SDL_CreateRenderer(App.Window(), -1, SDL_RENDERER_SOFTWARE);
        if (windowless)
            Screen->SetWindow(nullptr);
        else
            ASSERT_NE(taken, nullptr) << SDL_GetError();
        // The failure is returned as text, title and buttons for the caller to show. The empty log
        // at the end confirms that Initialize opened no message box itself.
        const TProblem problem = Screen->Initialize();
        EXPECT_EQ(problem.Text, "Could not find any compatible Direct3D\ndevices.");
        EXPECT_EQ(problem.Title, "Error");
        EXPECT_EQ(problem.Buttons, TMessageButtons::OkCancel);
        EXPECT_EQ(Screen->Renderer(), nullptr);
        // Without a device a frame does nothing, and the caller can go on to end the game.
        Screen->Clear(0, 0, 0, 255);
        Screen->BeginScene();
        Screen->EndScene();
        EXPECT_FALSE(Screen->InScene);
        // The failed start gave the video system up: the display cannot start again.
        Screen->SetWindow(App.Window());
        EXPECT_EQ(Screen->Initialize().Text, kDirect3DErrorText);
        // The test made this renderer, so the test destroys it, after the last attempt that needed
        // the window to be taken.
        if (taken)
            SDL_DestroyRenderer(taken);
    }
    EXPECT_TRUE(MessageBoxLog().empty());
}

TEST_F(TDisplayTest, InitializeAfterFinalizeHasNoDisplayLeft)
{
    StartScreen();
    Screen->Finalize();
    EXPECT_EQ(Screen->Renderer(), nullptr);
    EXPECT_EQ(Screen->Initialize().Text, kDirect3DErrorText);
    // Forty characters reach just past the line break, so the place of the break is checked along
    // with the words.
    EXPECT_EQ(std::string(kDirect3DErrorText).substr(0, 40), "Could not initialize Direct3D. You may\nw");
    EXPECT_TRUE(MessageBoxLog().empty());
}

TEST_F(TDisplayTest, TheGammaRampStartsAsTheIdentity)
{
    const auto& ramp = Screen->GetGammaRamp();
    // Entry i of a channel is i * 256, so the last one is 65280. The ramp can be read before the
    // display has started.
    EXPECT_EQ(ramp[0][0], 0);
    EXPECT_EQ(ramp[1][1], 256);
    EXPECT_EQ(ramp[2][255], 255 * 256);
    StartScreen();
    // A copy to work on; the ramp the screen hands out is const.
    TTavixScreen::TGammaRamp darker = ramp;
    for (auto& channel : darker)
        for (auto& entry : channel)
            entry /= 2;
    Screen->SetGammaRamp(darker); // applied where the window system allows; kept either way
    // The last entry, 255 * 256, was halved.
    EXPECT_EQ(Screen->GetGammaRamp()[0][255], 255 * 128);
}
