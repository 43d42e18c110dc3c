#include "engine/TavixBitmapFont.h"
#include "engine/TavixImageList.h"
#include "tests/engine/TextRenderSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An image-mode font over a sheet of 10 x 12 cells, as the image index setter leaves it.
struct TCellFont
{
    TTavixBitmapFont Font;
    std::vector<TGlyphPlacement> Placed;

    explicit TCellFont(const std::string& characters, int32_t cellWidth = 10, int32_t cellHeight = 12)
    {
        Font.CellWidth = cellWidth;
        Font.CellHeight = cellHeight;
        Font.GlyphSizes.fill(TGlyphSize{cellWidth, cellHeight});
        Font.SetCharacters(characters);
    }
    void Layout(float x, float y, const std::string& text)
    {
        Placed.clear();
        Font.LayoutText(x, y, text, [this](const TGlyphPlacement& p) { Placed.push_back(p); });
    }
};
} // namespace

TEST(TavixBitmapFont, CharactersMapCellsSkipUnknownAndAdvanceOverSpaces)
{
    TCellFont f("ABC");
    f.Layout(100, 50, "A CDB");
    // A at cell 0, the space moves the pen by a cell, C is cell 2, D is skipped without moving.
    ASSERT_EQ(f.Placed.size(), 3u);
    EXPECT_EQ(f.Placed[0].Glyph, 0);
    EXPECT_FLOAT_EQ(f.Placed[0].X, 100);
    EXPECT_EQ(f.Placed[1].Glyph, 2);
    EXPECT_FLOAT_EQ(f.Placed[1].X, 120);
    EXPECT_EQ(f.Placed[2].Glyph, 1);
    EXPECT_FLOAT_EQ(f.Placed[2].X, 130);
    EXPECT_FLOAT_EQ(f.Placed[2].Y, 50);
    EXPECT_EQ(f.Placed[2].Width, 10);
    EXPECT_EQ(f.Placed[2].Height, 12);
    EXPECT_EQ(f.Font.TextWidth("ABD"), 20);
    EXPECT_FALSE(f.Font.HasCharacter('D'));
    EXPECT_TRUE(f.Font.HasCharacter(' '));
}

TEST(TavixBitmapFont, EmptyCharactersMeanThePrintableAscii)
{
    TCellFont f("");
    EXPECT_EQ(f.Font.GetCharacters().size(), 95u);
    EXPECT_EQ(f.Font.GlyphOf(' '), 0);
    EXPECT_EQ(f.Font.GlyphOf('A'), 'A' - 32);
    EXPECT_EQ(f.Font.GlyphOf('~'), 94);
    EXPECT_EQ(f.Font.GlyphOf(196), -1);
    EXPECT_EQ(f.Font.GlyphOf(13), -1);
}

TEST(TavixBitmapFont, TextWidthAndHeight)
{
    const struct
    {
        const char* Name;
        int32_t GlyphWidth;
        float Scale;
        const char* Text;
        int32_t Width;
    } cases[] = {
        {"empty text is 1 wide", 10, 1, "", 1},
        {"only unknown characters count as empty", 10, 1, "\x01\x02", 1},
        {"sum of glyph widths", 10, 1, "AB", 20},
        {"each product rounds, halves to even", 5, 0.5f, "AAA", 6},
        {"three halves round up to the even 2", 3, 0.5f, "AA", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TCellFont f("", c.GlyphWidth, 12);
        f.Font.ScaleX = c.Scale;
        f.Font.Spacing = 7; // never part of the width
        EXPECT_EQ(f.Font.TextWidth(c.Text), c.Width);
    }
    TCellFont f("", 10, 12);
    f.Font.ScaleY = 1.5f;
    EXPECT_EQ(f.Font.TextHeight(), 18);
    f.Font.CellHeight = 0;
    EXPECT_EQ(f.Font.TextHeight(), 1);
}

TEST(TavixBitmapFont, CenteredStartAndLineBreaks)
{
    TCellFont f("");
    f.Font.PositionMode = pmCenter;
    f.Layout(400, 300, "ABCDE");
    ASSERT_EQ(f.Placed.size(), 5u);
    // Five 10-pixel cells start 25 pixels left of X; a quarter of the 12-pixel cell height is 3.
    EXPECT_FLOAT_EQ(f.Placed[0].X, 375);
    EXPECT_FLOAT_EQ(f.Placed[0].Y, 297);

    f.Font.LineSpace = 10;
    f.Layout(400, 300, "AB\rCD");
    ASSERT_EQ(f.Placed.size(), 4u);
    // Five characters (the return counts): the first line starts at 400 - round(25) = 375.
    EXPECT_FLOAT_EQ(f.Placed[0].X, 375);
    // The second line starts at X itself, one cell height and the line space lower.
    EXPECT_FLOAT_EQ(f.Placed[2].X, 400);
    EXPECT_FLOAT_EQ(f.Placed[2].Y, 297 + 12 + 10);
    EXPECT_FLOAT_EQ(f.Placed[3].X, 410);
}

TEST(TavixBitmapFont, SpacingMovesThePenAfterEveryCharacter)
{
    TCellFont f("");
    f.Font.Spacing = 3;
    f.Layout(0, 0, "A B");
    ASSERT_EQ(f.Placed.size(), 2u);
    EXPECT_FLOAT_EQ(f.Placed[1].X, 26);
}

TEST(TavixBitmapFont, ColourSettersFillTheCornerColours)
{
    TTavixBitmapFont font;
    EXPECT_EQ(font.CornerColors[0], 0xFFFFFFFFu);
    font.SetRed(21);
    font.SetGreen(16);
    font.SetBlue(137);
    font.SetAlpha(128);
    for (uint32_t c : font.CornerColors)
        EXPECT_EQ(c, 0x80151089u);
}

TEST(TavixBitmapFont, CellTextureCoordinates)
{
    // A 160 x 36 sheet of 16 x 12 cells (10 columns, 3 rows) on a 256 x 64 texture.
    const TGlyphRect r = CellTexCoords(13, 160, 36, 16, 12, 256, 64);
    EXPECT_FLOAT_EQ(r.Left, 48.0f / 256);
    EXPECT_FLOAT_EQ(r.Top, 12.0f / 64);
    EXPECT_FLOAT_EQ(r.Right, 64.0f / 256);
    EXPECT_FLOAT_EQ(r.Bottom, 24.0f / 64);
    // Entries beyond the sheet are clamped to columns x rows.
    const TGlyphRect last = CellTexCoords(200, 160, 36, 16, 12, 256, 64);
    EXPECT_FLOAT_EQ(last.Left, 0);
    EXPECT_FLOAT_EQ(last.Top, 36.0f / 64);
    // A sheet narrower than one cell has no columns: every entry is the top-left cell.
    const TGlyphRect none = CellTexCoords(5, 8, 36, 16, 12, 256, 64);
    EXPECT_FLOAT_EQ(none.Left, 0);
    EXPECT_FLOAT_EQ(none.Top, 0);
}

TEST(TavixBitmapFont, SystemFontTextureSizeRule)
{
    const struct
    {
        int32_t Count, Size, Style, Side;
    } cases[] = {
        {95, 14, 0, 256}, {95, 20, 0, 256},  {95, 21, 0, 512},    {95, 28, 0, 512},
        {95, 40, 0, 512}, {95, 41, 0, 1024}, {95, 12, 0x20, 256}, // sqrt(95 * 2 * 13^2) = 179.2
        {4, 7, 0x20, 32},                                         // sqrt(4 * 2 * 64) = 22.6
        {1, 0, 0x20, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.Count << " characters, size " << c.Size << ", style " << c.Style);
        EXPECT_EQ(SystemFontTextureSize(c.Count, c.Size, c.Style), c.Side);
    }
}

namespace
{
std::string Printable()
{
    std::string s;
    for (int c = 32; c <= 126; ++c)
        s.push_back(static_cast<char>(c));
    return s;
}

// A display with a bitmap font on it, and an image list whose first image is a sheet of three
// 8 x 8 cells in red, green and blue.
class TBitmapFontRender : public TTextRenderTest
{
protected:
    void SetUp() override
    {
        TTextRenderTest::SetUp();
        StartScreen();
        List = std::make_unique<TTavixImageList>(Screen.get());
        TImageListItem* sheet = List->ImageList.Add();
        sheet->Name = "font";
        sheet->SetPicture(
            MakePicture(24, 8,
                        [](int x, int)
                        {
                            static constexpr uint32_t cells[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
                            return cells[x / 8];
                        }));
        sheet->SetTileWidth(8);
        sheet->SetTileHeight(8);
        List->CreateTextures();
        Font = std::make_unique<TTavixBitmapFont>();
        Font->SetTavixScreen(Screen.get());
    }
    void TearDown() override
    {
        Font.reset();
        List.reset();
        TTextRenderTest::TearDown();
    }
    uint32_t Rgb(int x, int y) { return Read(x, y, 1, 1)[0] & 0xFFFFFF; }

    std::unique_ptr<TTavixImageList> List;
    std::unique_ptr<TTavixBitmapFont> Font;
};

bool Near(uint32_t rgb, uint32_t expected)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) >
            8)
            return false;
    return true;
}
} // namespace

TEST_F(TBitmapFontRender, ImageSheetCellsFollowTheCharacters)
{
    Font->SetTavixImageList(List.get());
    Font->SetCharacters("ABC");
    EXPECT_EQ(Font->FontName(), "font");
    EXPECT_EQ(Font->CellWidth, 8);
    EXPECT_FALSE(Font->OwnTexture);
    StartFrame();
    Font->TextOut(10, 10, "C AxB", bmAlpha);
    // C is the third cell, the space leaves a cell empty, A the first, x is skipped, B the second.
    EXPECT_TRUE(Near(Rgb(13, 13), 0x0000FF));
    EXPECT_TRUE(Near(Rgb(21, 13), 0x000000));
    EXPECT_TRUE(Near(Rgb(29, 13), 0xFF0000));
    EXPECT_TRUE(Near(Rgb(37, 13), 0x00FF00));
    EXPECT_TRUE(Near(Rgb(45, 13), 0x000000));
    // Cells end where they should: one pixel further is dark.
    EXPECT_TRUE(Near(Rgb(10, 17), 0x0000FF));
    EXPECT_TRUE(Near(Rgb(10, 18), 0x000000));
    EXPECT_TRUE(Near(Rgb(9, 13), 0x000000));
    // An index beyond the list changes nothing.
    Font->SetTavixImageIndex(5);
    EXPECT_EQ(Font->FontName(), "font");
}

TEST_F(TBitmapFontRender, ColoursAndScaleOfTextOutEx)
{
    Font->SetTavixImageList(List.get());
    Font->SetCharacters("ABC");
    StartFrame();
    // The green cell tinted yellow stays green; scaled 2 about the start it covers 16 x 16 pixels.
    Font->TextOutEx(100, 100, 0, 2, 2, 0xFFFFFF00, "B", bmAlpha);
    EXPECT_TRUE(Near(Rgb(114, 114), 0x00FF00));
    EXPECT_TRUE(Near(Rgb(117, 117), 0x000000));
}

TEST_F(TBitmapFontRender, SystemFontSheet)
{
    const struct
    {
        const char* Face;
        int32_t Size;
        int32_t Style;
        int32_t Side;
    } cases[] = {
        {"Verdana", 14, 0, 256},
        {"Verdana", 28, 0, 512},
        {"Arial", 12, sfsBold, 256},
        {"Arial", 20, sfsItalic, 256},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Face << " " << c.Size << " style " << c.Style);
        ASSERT_TRUE(Font->CreateFromSystemFont(c.Face, Printable(), c.Size, c.Style));
        EXPECT_TRUE(Font->OwnTexture);
        EXPECT_EQ(Font->OwnTextureSize, c.Side);
        EXPECT_EQ(Font->FontName(), c.Face);
        EXPECT_GT(Font->CellHeight, c.Size);
        // Indexed by the character code itself.
        EXPECT_EQ(Font->GlyphOf('A'), 'A');
        EXPECT_EQ(Font->GlyphOf(200), -1);
        const std::string text = "Options 14";
        const int32_t w = Font->TextWidth(text);
        const float x = 400.0f - static_cast<float>(w / 2);
        StartFrame();
        Font->TextOut(x, 300, text, bmAlpha);
        const auto [first, last] = InkColumns(0, 290, 800, 80);
        EXPECT_NEAR(first, x, 3);
        EXPECT_NEAR(last, x + static_cast<float>(w) - 1, 3);
    }
}

TEST_F(TBitmapFontRender, DeviceResetReturnsToTheSheet)
{
    Font->SetTavixImageList(List.get());
    ASSERT_TRUE(Font->CreateFromSystemFont("Verdana", Printable(), 14, 0));
    TMessage reset;
    reset.Kind = TMessageKind::RenderDeviceReset;
    App.PostMessage(reset);
    App.ProcessMessages();
    Screen->BeginScene();
    EXPECT_FALSE(Font->OwnTexture);
    EXPECT_EQ(Font->OwnGlyphTexture, nullptr);
    EXPECT_EQ(Font->FontName(), "font");
    EXPECT_EQ(Font->CellWidth, 8);
}

TEST_F(TBitmapFontRender, WithoutAnImageListResourcesComeFromArial)
{
    Font->CreateResources();
    EXPECT_TRUE(Font->OwnTexture);
    EXPECT_EQ(Font->FontName(), "Arial");
    EXPECT_EQ(Font->OwnTextureSize, 256);
    EXPECT_EQ(Font->GetCharacters(), Printable());
}
