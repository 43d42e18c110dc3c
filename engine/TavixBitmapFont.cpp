#include "engine/TavixBitmapFont.h"

#include <cmath>

namespace
{
const std::string& PrintableAscii()
{
    static const std::string printable = []
    {
        std::string s;
        for (int c = 32; c <= 126; ++c)
            s.push_back(static_cast<char>(c));
        return s;
    }();
    return printable;
}

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kSpace = 32;
} // namespace

int32_t RoundHalfEven(double value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}

TGlyphRect CellTexCoords(int32_t i, int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight,
                         int32_t textureWidth, int32_t textureHeight)
{
    TGlyphRect r;
    if (cellWidth <= 0 || cellHeight <= 0 || textureWidth <= 0 || textureHeight <= 0)
        return r;
    const int32_t columns = width / cellWidth;
    const int32_t rows = height / cellHeight;
    if (i > columns * rows)
        i = columns * rows;
    int32_t left = 0;
    int32_t top = 0;
    if (columns > 0)
    {
        left = (i % columns) * cellWidth;
        top = (i / columns) * cellHeight;
    }
    r.Left = static_cast<float>(left) / static_cast<float>(textureWidth);
    r.Top = static_cast<float>(top) / static_cast<float>(textureHeight);
    r.Right = static_cast<float>(left + cellWidth) / static_cast<float>(textureWidth);
    r.Bottom = static_cast<float>(top + cellHeight) / static_cast<float>(textureHeight);
    return r;
}

int32_t SystemFontTextureSize(int32_t characterCount, int32_t size, int32_t style)
{
    if (style & sfsFixedCells)
    {
        const double side =
            std::sqrt(static_cast<double>(characterCount) * 2.0 * (size + 1.0) * (size + 1.0));
        const int64_t wanted = std::llround(side);
        int64_t p = 1;
        while (p < wanted)
            p *= 2;
        return static_cast<int32_t>(p);
    }
    if (size > 40)
        return 1024;
    if (size <= 20)
        return 256;
    return 512;
}

void TTavixBitmapFont::SetCharacters(const std::string& characters)
{
    Characters = characters.empty() ? PrintableAscii() : characters;
    CharIndex.fill(-1);
    for (size_t i = Characters.size(); i-- > 0;)
        CharIndex[static_cast<uint8_t>(Characters[i])] = static_cast<int32_t>(i);
    if (CharIndex[kSpace] < 0)
        CharIndex[kSpace] = 0;
}

void TTavixBitmapFont::SetRed(int32_t value)
{
    Red = value;
    UpdateCornerColors();
}

void TTavixBitmapFont::SetGreen(int32_t value)
{
    Green = value;
    UpdateCornerColors();
}

void TTavixBitmapFont::SetBlue(int32_t value)
{
    Blue = value;
    UpdateCornerColors();
}

void TTavixBitmapFont::SetAlpha(int32_t value)
{
    Alpha = value;
    UpdateCornerColors();
}

void TTavixBitmapFont::UpdateCornerColors()
{
    const uint32_t c = (static_cast<uint32_t>(Alpha & 0xFF) << 24) |
                       (static_cast<uint32_t>(Red & 0xFF) << 16) |
                       (static_cast<uint32_t>(Green & 0xFF) << 8) | static_cast<uint32_t>(Blue & 0xFF);
    CornerColors.fill(c);
}

int32_t TTavixBitmapFont::TextWidth(const std::string& text) const
{
    int32_t sum = 0;
    for (char ch : text)
    {
        const int32_t g = CharIndex[static_cast<uint8_t>(ch)];
        if (g >= 0)
            sum += RoundHalfEven(GlyphSizes[static_cast<size_t>(g)].Width * static_cast<double>(ScaleX));
    }
    return sum == 0 ? 1 : sum;
}

int32_t TTavixBitmapFont::TextHeight() const
{
    const int32_t h = RoundHalfEven(CellHeight * static_cast<double>(ScaleY));
    return h < 1 ? 1 : h;
}

void TTavixBitmapFont::LayoutText(float x, float y, const std::string& text,
                                  const std::function<void(const TGlyphPlacement&)>& place) const
{
    float penX = x;
    float penY = y;
    if (PositionMode == pmCenter)
    {
        penX = x - static_cast<float>(RoundHalfEven(static_cast<double>(text.size()) * 0.5 * CellWidth));
        penY = y - static_cast<float>(RoundHalfEven(CellHeight * 0.25));
    }
    for (char c : text)
    {
        const auto ch = static_cast<uint8_t>(c);
        if (ch == kCarriageReturn)
        {
            // Later lines start at the given X, also when the first one was centred.
            penX = x;
            penY += static_cast<float>(CellHeight + LineSpace);
            continue;
        }
        const int32_t g = CharIndex[ch];
        if (g < 0)
            continue;
        const TGlyphSize& size = GlyphSizes[static_cast<size_t>(g)];
        if (ch != kSpace)
            place(TGlyphPlacement{g, penX, penY, size.Width, size.Height});
        penX += static_cast<float>(size.Width + Spacing);
    }
}

TTavixBitmapFont::TTavixBitmapFont()
{
    // The property stays empty until set, but the tables already know the printable characters.
    SetCharacters("");
    Characters.clear();
    UpdateCornerColors();
}

TTavixBitmapFont::~TTavixBitmapFont()
{
    DropOwnTexture();
}

void TTavixBitmapFont::DropOwnTexture()
{
    if (OwnGlyphTexture)
        SDL_DestroyTexture(OwnGlyphTexture);
    OwnGlyphTexture = nullptr;
    OwnTextureSize = 0;
}
