/*
 * Checks how TTavixFont picks an installed face, measures text, and renders and caches strings.
 * The plain tests need no display and work mostly through SetFont and TextWidth; those on the
 * fixture attach the font to a screen, call StartFrame, draw with TextOut and read the pixels
 * back. RenderCount and CachedTexts make the cache visible, so a test can tell a string drawn
 * again from one rendered again. The expected files and widths hold only on a machine with the
 * fonts named here.
 */
#include "engine/TavixFont.h"
#include "tests/engine/TextRenderSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(TavixFont, FindsTheInstalledFacesForTheGamesNames)
{
    const struct
    {
        const char* Name;
        bool Bold, Italic;
        const char* File;
    } cases[] = {
        {"Arial", false, false, "LiberationSans-Regular.ttf"},
        {"Arial", true, false, "LiberationSans-Bold.ttf"},
        {"Arial", false, true, "LiberationSans-Italic.ttf"},
        {"Arial", true, true, "LiberationSans-BoldItalic.ttf"},
        {"Verdana", false, false, "DejaVuSans.ttf"},
        {"Verdana", true, false, "DejaVuSans-Bold.ttf"},
        {"Tahoma", false, false, "DejaVuSans.ttf"},
        {"No Such Face", false, false, "DejaVuSans.ttf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Name << (c.Bold ? " bold" : "") << (c.Italic ? " italic" : ""));
        const TFontFace face = FindSystemFontFace(c.Name, c.Bold, c.Italic);
        // Only the file name is compared, so the fonts may lie in any directory. Without a slash,
        // find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole string.
        const std::string file = face.File.substr(face.File.find_last_of('/') + 1);
        EXPECT_EQ(file, c.File);
    }
}

TEST(TavixFont, MeasuresInPointsAt96Dpi)
{
    TTavixFont font;
    font.SetFont("Arial", 30, 0);
    ASSERT_TRUE(font.HasFont());
    // 30 points at 96 dpi are a 40-pixel em; Liberation Sans' M advances 1706/2048 em = 33.3 pixels.
    const int32_t tenM = font.TextWidth("MMMMMMMMMM");
    // Ten advances of 33.3 make 333. The range leaves room for each advance being rounded to a
    // whole pixel: ten of 33 give 330, ten of 34 give 340.
    EXPECT_GE(tenM, 325);
    EXPECT_LE(tenM, 340);
    EXPECT_EQ(font.TextWidth(""), 0);

    TTavixFont bold;
    bold.SetFont("Arial", 30, fsBold);
    EXPECT_GT(bold.TextWidth("Dravelo"), font.TextWidth("Dravelo"));
    // Verdana's stand-in is wider than Arial's at the same size.
    TTavixFont verdana;
    verdana.SetFont("Verdana", 30, 0);
    EXPECT_GT(verdana.TextWidth("Dravelo"), font.TextWidth("Dravelo"));
}

TEST(TavixFont, AWidthMeasuredBeforeIsTheNewFontsOnceTheFontChanges)
{
    TTavixFont font;
    font.SetFont("Arial", 12, 0);
    const int32_t small = font.TextWidth("Dravelo");
    EXPECT_EQ(font.TextWidth("Dravelo"), small);
    // Every change of face, size or style measures again: a width kept from the font before
    // would place the text wrongly.
    const struct
    {
        const char* Face;
        int32_t Size;
        TFontStyles Style;
    } changes[] = {{"Arial", 30, 0}, {"Arial", 30, fsBold}, {"Verdana", 30, fsBold}};
    // Each row must measure wider than the row before it, so the order of the changes matters:
    // larger, then bold, then the wider face.
    int32_t before = small;
    for (const auto& c : changes)
    {
        SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.Size) + " " + std::to_string(c.Style));
        font.SetFont(c.Face, c.Size, c.Style);
        // A font that has measured nothing yet cannot answer with a kept width, so it gives the
        // true value to compare with.
        TTavixFont fresh;
        fresh.SetFont(c.Face, c.Size, c.Style);
        EXPECT_EQ(font.TextWidth("Dravelo"), fresh.TextWidth("Dravelo"));
        EXPECT_GT(font.TextWidth("Dravelo"), before);
        before = font.TextWidth("Dravelo");
    }
    // More strings than the widths kept, then the first again.
    for (int n = 0; n < 600; ++n)
        EXPECT_GT(font.TextWidth(std::to_string(n)), 0);
    // `before` holds the width of the last row, Verdana 30 bold, which has to come out the same
    // after 600 other strings.
    EXPECT_EQ(font.TextWidth("Dravelo"), before);
}

TEST(TavixFont, SetFontResetsTheColourAndSetColorSplitsIt)
{
    TTavixFont font;
    font.SetColor(0x80112233);
    EXPECT_EQ(font.Alpha, 0x80);
    EXPECT_EQ(font.Red, 0x11);
    EXPECT_EQ(font.Green, 0x22);
    EXPECT_EQ(font.Blue, 0x33);
    font.SetFont("Verdana", 11, 0);
    // SetFont puts the colour back to opaque white, so a colour has to be set after the font, as
    // the drawing tests do.
    EXPECT_EQ(font.Color(), 0xFFFFFFFFu);
}

TEST(TavixFont, Cp1252TextReachesTheFontAsUnicode)
{
    const std::u16string wide = Cp1252ToUtf16(std::string("A\xC4\x80\x9F", 4));
    EXPECT_EQ(wide, std::u16string(u"A\u00C4\u20AC\u0178"));
    TTavixFont font;
    font.SetFont("Arial", 12, 0);
    // Ä is as wide as A in Liberation Sans; an unmapped glyph would measure differently.
    EXPECT_EQ(font.TextWidth("\xC4"), font.TextWidth("A"));
}

namespace
{
class TSystemFontRender : public TTextRenderTest
{
protected:
    void SetUp() override
    {
        TTextRenderTest::SetUp();
        StartScreen();
        Font.SetTavixScreen(Screen.get());
    }
    void TearDown() override
    {
        // Font is a member and lives on after TearDown, so it is taken off the screen before the
        // base class tears down.
        Font.SetTavixScreen(nullptr);
        TTextRenderTest::TearDown();
    }
    TTavixFont Font;
};
} // namespace

TEST_F(TSystemFontRender, CentredTextEndsWhereTextWidthSays)
{
    const struct
    {
        const char* Face;
        int32_t Size;
        TFontStyles Style;
        const char* Text;
    } cases[] = {
        {"Arial", 30, fsBold, "Dravelo"},
        {"Verdana", 23, fsBold, "HIGH SCORES"},
        {"Verdana", 11, 0, "Level 12"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Text);
        Font.SetFont(c.Face, c.Size, c.Style);
        const int32_t w = Font.TextWidth(c.Text);
        // A width of 101 gives x = 400 - 50 = 350, and the last column is then 350 + 101 - 1 =
        // 450.
        const int32_t x = 400 - w / 2;
        StartFrame();
        Font.TextOut(x, 200, c.Text);
        // The band spans all 800 columns, so ink that strays left or right of the text shows up as
        // well.
        const auto [first, last] = InkColumns(0, 190, 800, 80);
        // Side bearings are a few pixels at these sizes (D in Arial bold 30 has 3).
        EXPECT_NEAR(first, x, 5);
        EXPECT_NEAR(last, x + w - 1, 3);
        EXPECT_NEAR((first + last) / 2.0, 400, 2);
    }
}

TEST_F(TSystemFontRender, DrawsInItsColourAndRendersEachStringOnce)
{
    Font.SetFont("Arial", 30, fsBold);
    Font.SetColor(0xFFFF0000);
    StartFrame();
    Font.TextOut(100, 100, "Level 1");
    Font.TextOut(100, 300, "Level 1");
    // The position takes no part in finding a cached string: the same text at two places is
    // rendered once.
    EXPECT_EQ(Font.RenderCount(), 1);
    Font.TextOut(100, 400, "Level 2");
    EXPECT_EQ(Font.RenderCount(), 2);
    // Red ink only, on both lines drawn from the one texture.
    for (int top : {100, 300})
    {
        const std::vector<uint32_t> pixels = Read(100, top, 150, 40);
        // The brightest red proves that there is ink in the band; an empty black one would pass
        // the green and blue check below.
        uint32_t brightest = 0;
        for (uint32_t p : pixels)
            brightest = std::max(brightest, (p >> 16) & 0xFF);
        EXPECT_GT(brightest, 200u);
        for (uint32_t p : pixels)
            EXPECT_LT(((p >> 8) & 0xFF) + (p & 0xFF), 20u);
    }
}

TEST_F(TSystemFontRender, TheCacheKeepsTheNewestStrings)
{
    Font.SetFont("Arial", 12, 0);
    StartFrame();
    // Every string differs, and ten more are drawn than the cache holds, so the earliest ones have
    // to make room.
    for (size_t i = 0; i < TTavixFont::kCacheSize + 10; ++i)
        Font.TextOut(0, 0, "0:" + std::to_string(i));
    EXPECT_EQ(Font.CachedTexts(), TTavixFont::kCacheSize);
    const int32_t renders = Font.RenderCount();
    Font.TextOut(0, 0, "0:" + std::to_string(TTavixFont::kCacheSize + 9));
    EXPECT_EQ(Font.RenderCount(), renders);
    // The first string was dropped, so drawing it again costs one more render, while the newest
    // above cost none.
    Font.TextOut(0, 0, "0:0");
    EXPECT_EQ(Font.RenderCount(), renders + 1);
}

TEST_F(TSystemFontRender, ComesBackAfterADeviceReset)
{
    Font.SetFont("Arial", 30, fsBold);
    StartFrame();
    Font.TextOut(100, 100, "Dravelo");
    const int32_t width = Font.TextWidth("Dravelo");
    TMessage reset;
    reset.Kind = TMessageKind::RenderDeviceReset;
    App.PostMessage(reset);
    App.ProcessMessages();
    Screen->BeginScene(); // the frame after the loss renews the resources
    EXPECT_TRUE(Font.HasFont());
    EXPECT_EQ(Font.CachedTexts(), 0u);
    EXPECT_EQ(Font.TextWidth("Dravelo"), width);
    StartFrame();
    Font.TextOut(100, 100, "Dravelo");
    // The same text was drawn once before the reset, so a count of 1 shows that the counter
    // started again with the new resources.
    EXPECT_EQ(Font.RenderCount(), 1);
    const auto [first, last] = InkColumns(0, 90, 800, 60);
    EXPECT_NEAR(last, 100 + width - 1, 3);
}

TEST(TavixFont, DrawsNothingWithoutADisplay)
{
    TTavixFont font;
    font.SetFont("Arial", 12, 0);
    font.TextOut(0, 0, "x");
    EXPECT_EQ(font.RenderCount(), 0);
}
