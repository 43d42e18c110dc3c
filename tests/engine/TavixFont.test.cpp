#include "engine/TavixFont.h"

#include <gtest/gtest.h>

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

TEST(TavixFont, SetFontResetsTheColourAndSetColorSplitsIt)
{
    TTavixFont font;
    font.SetColor(0x80112233);
    EXPECT_EQ(font.Alpha, 0x80);
    EXPECT_EQ(font.Red, 0x11);
    EXPECT_EQ(font.Green, 0x22);
    EXPECT_EQ(font.Blue, 0x33);
    font.SetFont("Verdana", 11, 0);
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
