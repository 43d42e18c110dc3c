/*
 * Draws text as textured quads, one for each visible glyph, taken either from a tile sheet in an
 * image list or from a texture it renders from a system font. Both sources fill the same tables:
 * CharIndex leads from a character byte to a slot, and GlyphSizes and GlyphRects hold that slot's
 * advance and texture rectangle. OwnTexture says which source is current and so which texture
 * DrawText binds. CreateResources sets this up once the screen has a renderer; after that
 * LayoutText moves the pen and DrawText builds, turns and scales the quads. The font's own texture
 * is tied to the screen's renderer and has to go before or with it.
 */
#include "engine/TavixBitmapFont.h"

#include "engine/TavixFont.h"
#include "engine/TavixImageList.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The 95 characters from space to tilde, built on first use. Their order decides the cell in a
// tile sheet: 'A' is code 65 and position 33.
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

// The smallest result is 2, so 1 gives 2 and 100 gives 128. Doubling stops at 2^30, since one step
// more would overflow int32_t.
int32_t PowerOfTwoAtLeast(int32_t value)
{
    int32_t p = 2;
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

// A glyph texture coordinate, kept inside the texture: glyphs that ran past the sheet's edge
// are cut off there instead of making the whole quad fail.
float SheetCoord(int32_t pixels, int32_t side)
{
    return std::clamp(static_cast<float>(pixels) / static_cast<float>(side), 0.0f, 1.0f);
}
} // namespace

int32_t RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which by default takes halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(value));
}

// Cells are counted across the picture, but the result is divided by the texture's size, which may
// be larger. With a 64 x 32 picture, 16 x 16 cells and a 64 x 64 texture, cell 5 starts at (16,
// 16) and gives 0.25 to 0.5 in both directions. Sizes of zero or less return the default
// rectangle.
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
    // A picture narrower than one cell has no columns; the test keeps the division below from
    // dividing by zero.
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
    // Fixed cells reserve twice the area of count squares of size + 1, rounded up to a power of
    // two. For 95 characters at size 12 that is sqrt(95 * 2 * 13 * 13), about 179, so 256. Other
    // styles ignore the count and go by size alone: 12 gives 256, 24 gives 512, 48 gives 1024.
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

// Also called with the Characters member itself as the argument, which works because the
// assignment is then a plain self-assignment. An empty set stands for the printable characters.
void TTavixBitmapFont::SetCharacters(const std::string& characters)
{
    Characters = characters.empty() ? PrintableAscii() : characters;
    CharIndex.fill(-1);
    // Runs from the back so that the first occurrence of a repeated character wins: in "ABA", A
    // maps to 0.
    for (size_t i = Characters.size(); i-- > 0;)
        CharIndex[static_cast<uint8_t>(Characters[i])] = static_cast<int32_t>(i);
    // A set without a space borrows slot 0 for its width; LayoutText moves the pen for a space but
    // does not draw it, so that glyph does not show.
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
    // Each channel keeps its low eight bits, so 256 becomes 0 and -1 becomes 255. Alpha 255, red
    // 255, green 128 and blue 0 give 0xFFFF8000 in all four corners.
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

// The height of a single line, whatever the text holds, and at least 1.
int32_t TTavixBitmapFont::TextHeight() const
{
    const int32_t h = RoundHalfEven(CellHeight * static_cast<double>(ScaleY));
    return h < 1 ? 1 : h;
}

// Works in unscaled pixels and hands each visible glyph to the callback; DrawText scales and turns
// the result afterwards. Reads the tables without changing them, so place gets a slot number it
// can use in GlyphRects.
void TTavixBitmapFont::LayoutText(float x, float y, const std::string& text,
                                  const std::function<void(const TGlyphPlacement&)>& place) const
{
    float penX = x;
    float penY = y;
    // Centring counts every byte as one CellWidth, whatever the glyphs' own widths: 5 characters
    // in cells of 10 move the pen 25 to the left. Vertically it moves up by a quarter of the cell
    // height, so 4 for a height of 16.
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
        // A character outside the set takes no room at all, not even the spacing.
        if (g < 0)
            continue;
        const TGlyphSize& size = GlyphSizes[static_cast<size_t>(g)];
        if (ch != kSpace)
            place(TGlyphPlacement{g, penX, penY, size.Width, size.Height});
        penX += static_cast<float>(size.Width + Spacing);
    }
}

TTavixBitmapFont::TTavixBitmapFont() : Renderer(std::make_unique<TTavixRenderer>())
{
    // Paired with TTF_Quit in the destructor. SDL_ttf counts these calls, so several fonts can
    // live side by side.
    TTF_Init();
    // The property stays empty until set, but the tables already know the printable characters.
    SetCharacters("");
    Characters.clear();
    UpdateCornerColors();
}

TTavixBitmapFont::~TTavixBitmapFont()
{
    // The texture goes while the screen is still known, because DropOwnTexture needs its renderer.
    // Only then does the font leave the screen's listeners, so no notice can reach a destroyed
    // object.
    DropOwnTexture();
    SetTavixScreen(nullptr);
    TTF_Quit();
}

void TTavixBitmapFont::SetTavixScreen(TTavixScreen* screen)
{
    // Setting the same screen again must not register the font as a listener twice.
    if (screen == TavixScreen)
        return;
    if (TavixScreen)
    {
        // The own texture belongs to the old display's renderer.
        DropOwnTexture();
        TavixScreen->RemoveResourceListener(this);
    }
    TavixScreen = screen;
    if (TavixScreen)
        TavixScreen->AddResourceListener(this);
}

// Clears the pointers by hand instead of calling DropOwnTexture, which would reach into the screen
// that is going away. SDL destroys a renderer's textures along with it.
void TTavixBitmapFont::ScreenDestroyed()
{
    // The renderer and with it the own texture are gone already.
    OwnGlyphTexture = nullptr;
    OwnTextureSize = 0;
    TavixScreen = nullptr;
}

void TTavixBitmapFont::SetTavixImageList(TTavixImageList* list)
{
    const bool changed = list != TavixImageList;
    TavixImageList = list;
    // A new list brings new pictures, so the stored index is applied again to rebuild the tables.
    // Setting null leaves them as they were.
    if (changed && list)
        SetTavixImageIndex(TavixImageIndex);
}

// Looked up afresh at each use and not stored, so a changed list or index is noticed; null when
// there is no list or the index lies outside it.
TImageListItem* TTavixBitmapFont::SheetItem() const
{
    if (!TavixImageList || TavixImageIndex < 0 || TavixImageIndex >= TavixImageList->ImageList.Count())
        return nullptr;
    return TavixImageList->ImageList.Items(TavixImageIndex);
}

void TTavixBitmapFont::SetTavixImageIndex(int32_t index)
{
    if (index < 0)
        return;
    // The index is kept even when no item answers to it yet; SetTavixImageList and CreateResources
    // apply it again later.
    TavixImageIndex = index;
    TImageListItem* item = SheetItem();
    if (!item)
        return;
    // From here the tile sheet is the source: the rendered texture is dropped and the text scale
    // goes back to 1, as sheet cells are drawn at their own size.
    OwnTexture = false;
    FontNameValue = item->Name;
    TextScale = 1;
    DropOwnTexture();
    CellWidth = item->TileWidth;
    CellHeight = item->TileHeight;
    int32_t width = item->PictureWidth;
    int32_t height = item->PictureHeight;
    int32_t textureWidth = item->TextureWidth;
    int32_t textureHeight = item->TextureHeight;
    // Without a texture there are no texture dimensions to read, so they are worked out from the
    // picture, each side rounded up to a power of two: 100 x 60 counts as 128 x 64.
    if (!item->Texture)
    {
        width = item->GetPicture().Width();
        height = item->GetPicture().Height();
        textureWidth = PowerOfTwoAtLeast(width);
        textureHeight = PowerOfTwoAtLeast(height);
    }
    // All 256 slots are filled, not just those the character set uses, so a later SetCharacters
    // needs no new tables. Every glyph of a sheet has the same advance, the cell width.
    for (int32_t i = 0; i < 256; ++i)
    {
        GlyphSizes[static_cast<size_t>(i)] = TGlyphSize{CellWidth, CellHeight};
        GlyphRects[static_cast<size_t>(i)] =
            CellTexCoords(i, width, height, CellWidth, CellHeight, textureWidth, textureHeight);
    }
}

// Does nothing useful before the screen has a renderer, apart from attaching the quad renderer to
// it.
void TTavixBitmapFont::CreateResources()
{
    if (!TavixScreen || !Renderer)
        return;
    Renderer->Attach(TavixScreen);
    if (!TavixScreen->Renderer())
        return;
    OwnTexture = false;
    SetTavixImageIndex(TavixImageIndex);
    // Rebuilds CharIndex as positions in the set, which a sheet needs; CreateFromSystemFont may
    // have left character codes there.
    SetCharacters(Characters);
    // The fallback applies when no list is set at all. A list whose index finds no item gets no
    // system font.
    if (!TavixImageList)
        CreateFromSystemFont("Arial", PrintableAscii(), 12, sfsBold);
}

void TTavixBitmapFont::ReleaseResources()
{
    // The texture would survive a reset of the original's managed pool; ours dies with the
    // renderer, so it goes when the device objects do.
    if (TavixScreen && TavixScreen->DeviceObjectsLost())
    {
        DropOwnTexture();
        OwnTexture = false;
    }
}

// Measures and draws each character into a square sheet and fills the tables by character code.
// Failing before the old texture is dropped returns false and leaves the current font usable.
bool TTavixBitmapFont::CreateFromSystemFont(const std::string& name, const std::string& characters,
                                            int32_t size, int32_t style)
{
    SDL_Renderer* device = TavixScreen ? TavixScreen->Renderer() : nullptr;
    if (!device)
        return false;
    const int32_t count = static_cast<int32_t>(characters.size());
    int32_t side = SystemFontTextureSize(count, size, style);
    float textScale = 1;
    SDL_RendererInfo info{};
    // A sheet larger than the renderer allows is cut to the limit and the font shrinks with it. If
    // 1024 is wanted and 512 allowed, textScale is 0.5, the font is opened at 48 dpi instead of
    // 96, and DrawText doubles the quads again.
    if (SDL_GetRendererInfo(device, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_width < side)
    {
        textScale = static_cast<float>(info.max_texture_width) / static_cast<float>(side);
        side = info.max_texture_width;
    }
    if (side <= 0)
        return false;
    // The glyphs are rendered at the size that fits: the pixels per inch shrink with TextScale.
    const int32_t dpi = static_cast<int32_t>(std::trunc(96 * textScale));
    TFontStyles fontStyle = 0;
    if (style & sfsBold)
        fontStyle |= fsBold;
    if (style & sfsItalic)
        fontStyle |= fsItalic;
    if (style & sfsUnderline)
        fontStyle |= fsUnderline;
    if (style & sfsStrikeOut)
        fontStyle |= fsStrikeOut;
    TOpenedFont opened = OpenSystemFont(name, size, fontStyle, dpi);
    TTF_Font* font = opened.Font;
    if (!font)
    {
        // Kept in the Problem member, so the caller can learn more than the false returned here.
        if (opened.Problem.Happened())
            Problem = std::move(opened.Problem);
        return false;
    }

    const bool fixedCells = (style & sfsFixedCells) != 0;
    const bool italic = (style & sfsItalic) != 0;
    const bool antialiased = (style & sfsNoAntialiasing) == 0;
    // SDL_ttf expects zero-terminated UTF-16, hence the two-element array. The sizes are set to 0
    // first so that a failed measurement does not leave old numbers behind.
    auto extent = [font](char16_t ch, int& w, int& h)
    {
        const char16_t text[2] = {ch, 0};
        w = 0;
        h = 0;
        TTF_SizeUNICODE(font, reinterpret_cast<const Uint16*>(text), &w, &h);
    };

    DropOwnTexture();
    FontNameValue = name;
    TextScale = textScale;
    int cellW = 0;
    int cellH = 0;
    // Fixed cells take the size of W, a wide letter, for every glyph. Otherwise the size of a is
    // just the nominal cell, used for centring and line height, and each glyph is measured in the
    // loop.
    extent(fixedCells ? u'W' : u'a', cellW, cellH);
    CellWidth = cellW;
    CellHeight = cellH;

    // Coverage of white text on black, one byte per pixel; only its top four bits survive.
    std::vector<uint8_t> coverage(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    // The loop reads wide[i] beside characters[i], so this relies on one UTF-16 unit for each byte
    // of the set.
    const std::u16string wide = Cp1252ToUtf16(characters);
    int32_t x = 0;
    int32_t y = 0;
    for (size_t i = 0; i < characters.size(); ++i)
    {
        const auto code = static_cast<uint8_t>(characters[i]);
        int w = cellW;
        int h = cellH;
        if (!fixedCells)
        {
            // Slanted glyphs lean out of their measured box, so an italic one gets one more texel
            // in width and two in height.
            extent(wide[i], w, h);
            if (italic)
            {
                w += 1;
                h += 2;
            }
        }
        // The two extra texels are the gap between neighbours, which keeps one glyph's edge out of
        // the next one's rectangle. On a 256 sheet a glyph 10 wide still fits at x = 244 and moves
        // to a new row at 245.
        if (x + w + 2 > side)
        {
            x = 0;
            y += h + 2;
        }
        const char16_t text[2] = {wide[i], 0};
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* glyph =
            antialiased ? TTF_RenderUNICODE_Blended(font, reinterpret_cast<const Uint16*>(text), white)
                        : TTF_RenderUNICODE_Solid(font, reinterpret_cast<const Uint16*>(text), white);
        // A character that cannot be rendered still gets its size and rectangle below, so it
        // leaves a blank instead of shifting the text.
        if (glyph)
        {
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb && SDL_LockSurface(argb) == 0)
            {
                // Opaque drawing: the glyph's own box, clipped to its extent and the sheet.
                const int32_t gw = std::min(argb->w, w);
                const int32_t gh = std::min(argb->h, h);
                // Rows and columns beyond the sheet are left out, which keeps the writes inside
                // coverage when the characters need more room than the sheet has.
                for (int32_t py = 0; py < gh && y + py < side; ++py)
                {
                    const auto* row = reinterpret_cast<const uint32_t*>(
                        static_cast<const uint8_t*>(argb->pixels) + py * argb->pitch);
                    for (int32_t px = 0; px < gw && x + px < side; ++px)
                        coverage[static_cast<size_t>(y + py) * static_cast<size_t>(side) +
                                 static_cast<size_t>(x + px)] = static_cast<uint8_t>(row[px] >> 24);
                }
                SDL_UnlockSurface(argb);
            }
            SDL_FreeSurface(argb);
            SDL_FreeSurface(glyph);
        }
        // The rectangle reaches one texel past the advance, or stays one short of it for italics,
        // whose width was already enlarged. A glyph measured 8 wide gets 9 texels when upright; in
        // italics its advance is 9 and its rectangle 8.
        const int32_t e = italic && !fixedCells ? -1 : 1;
        // Stored under the character's code and not its position, so a repeated character simply
        // overwrites its earlier entry.
        GlyphSizes[code] = TGlyphSize{w, h};
        GlyphRects[code] = TGlyphRect{SheetCoord(x, side), SheetCoord(y, side), SheetCoord(x + w + e, side),
                                      SheetCoord(y + h + 1, side)};
        x += w + 2;
    }
    TTF_CloseFont(font);

    std::vector<uint32_t> texels(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i)
    {
        // Sixteen levels of alpha remain, and 17 spreads them over 0 to 255. Coverage 200 becomes
        // 12, then 12 * 17 = 204, so the texel is 0xCCFFFFFF; anything below 16 becomes fully
        // transparent.
        const uint32_t a = coverage[i] >> 4;
        texels[i] = a == 0 ? 0 : ((a * 17) << 24) | 0x00FFFFFF;
    }
    OwnGlyphTexture =
        SDL_CreateTexture(device, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, side, side);
    if (OwnGlyphTexture)
    {
        SDL_UpdateTexture(OwnGlyphTexture, nullptr, texels.data(), side * 4);
        SDL_SetTextureBlendMode(OwnGlyphTexture, SDL_BLENDMODE_BLEND);
        OwnTextureSize = side;
        TavixScreen->Invalidate();
    }
    OwnTexture = true;
    // SetCharacters writes positions, which the loop below then replaces: A, position 33 in the
    // printable set, ends up as 65, where its size and rectangle were stored.
    SetCharacters(characters);
    // In this mode the tables are indexed by the character code itself.
    for (int32_t c = 0; c < 256; ++c)
        if (CharIndex[static_cast<size_t>(c)] >= 0)
            CharIndex[static_cast<size_t>(c)] = c;
    return true;
}

void TTavixBitmapFont::TextOut(float x, float y, const std::string& text, TBlendMode blendMode)
{
    DrawText(x, y, Rotation, ScaleX, ScaleY, CornerColors, text, blendMode);
}

// Rotation, scale and colour come from the arguments here, but the font's CenterX, CenterY,
// CharRotation, Spacing and PositionMode still apply.
void TTavixBitmapFont::TextOutEx(float x, float y, float rotation, float scaleX, float scaleY, uint32_t color,
                                 const std::string& text, TBlendMode blendMode)
{
    DrawText(x, y, rotation, scaleX, scaleY, {color, color, color, color}, text, blendMode);
}

void TTavixBitmapFont::DrawText(float x, float y, float rotation, float scaleX, float scaleY,
                                const std::array<uint32_t, 4>& colors, const std::string& text,
                                TBlendMode blendMode)
{
    if (!TavixScreen || !TavixScreen->Renderer() || text.empty())
        return;
    SDL_Texture* texture = nullptr;
    // The two sources never mix: when the own texture is chosen but missing, nothing is drawn,
    // even if a sheet is set.
    if (OwnTexture)
        texture = OwnGlyphTexture;
    else if (TImageListItem* item = SheetItem())
        texture = item->Texture;
    if (!texture)
        return;
    // The screen may have been exchanged or given a new renderer since the last draw, so the quad
    // renderer is attached again when either differs.
    if (Renderer->Screen != TavixScreen || Renderer->Device != TavixScreen->Renderer())
        Renderer->Attach(TavixScreen);
    // Glyphs rendered smaller than wanted are drawn larger again, so text keeps its size.
    const float sx = TextScale > 0 ? scaleX / TextScale : scaleX;
    const float sy = TextScale > 0 ? scaleY / TextScale : scaleY;
    Renderer->SetTexture(texture);
    // bmKeep leaves the screen's current blend mode in force.
    if (blendMode != bmKeep)
        TavixScreen->SetBlendMode(blendMode);
    LayoutText(x, y, text,
               [&](const TGlyphPlacement& p)
               {
                   const TGlyphRect& r = GlyphRects[static_cast<size_t>(p.Glyph)];
                   const auto w = static_cast<float>(p.Width);
                   const auto h = static_cast<float>(p.Height);
                   // The quad covers as many pixels as its rectangle has texels, so every texel
                   // lands on one pixel and the glyphs stay crisp; a system-font glyph's
                   // rectangle is one texel wider and taller than its advance.
                   float qw = w;
                   float qh = h;
                   if (OwnTexture && OwnTextureSize > 0)
                   {
                       // Multiplying by the sheet's side turns the rectangle back into whole
                       // texels, and rounding removes the float error. A glyph cut off by
                       // SheetCoord at the sheet's edge gets a correspondingly smaller quad and is
                       // not stretched.
                       qw = std::round((r.Right - r.Left) * static_cast<float>(OwnTextureSize));
                       qh = std::round((r.Bottom - r.Top) * static_cast<float>(OwnTextureSize));
                   }
                   // Pixel centres lie on whole coordinates, so the quad runs from half a pixel
                   // before the pen to half a pixel before its far edge (SetPositions adds the
                   // last half pixel to the right and bottom corners itself).
                   const float left = p.X - 0.5f;
                   const float top = p.Y - 0.5f;
                   // With the pen at 100 and a quad 11 wide, left is 99.5 and right is 110; the
                   // half pixel added later makes it 110.5, exactly 11 pixels.
                   const float right = p.X + qw - 1.0f;
                   const float bottom = p.Y + qh - 1.0f;
                   Renderer->SetColors(colors[0], colors[1], colors[2], colors[3]);
                   // Corners run clockwise from the top left, in the same order as the positions
                   // below; a different order in one of them would twist the picture.
                   Renderer->SetTexCoords({r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom},
                                          {r.Left, r.Bottom});
                   Renderer->SetPositions({left, top}, {right, top}, {right, bottom}, {left, bottom});
                   // First the glyph turns about its own middle, then the second call turns and
                   // scales it about a point shared by the whole text. That common point keeps the
                   // glyphs in line, and scaling there widens the gaps between them as well.
                   Renderer->Rotate(p.X + w / 2, p.Y + h / 2, CharRotation);
                   Renderer->RotateScale(x + CenterX, y + CenterY, rotation, sx, sy);
                   Renderer->Flush();
               });
}
// May be called repeatedly or without a texture. The screen is told to forget the texture before
// it is destroyed, so it does not go on holding a dead pointer. Without a renderer only the
// members are cleared.
void TTavixBitmapFont::DropOwnTexture()
{
    if (OwnGlyphTexture && TavixScreen && TavixScreen->Renderer())
    {
        TavixScreen->ForgetTexture(OwnGlyphTexture);
        SDL_DestroyTexture(OwnGlyphTexture);
    }
    OwnGlyphTexture = nullptr;
    OwnTextureSize = 0;
}
