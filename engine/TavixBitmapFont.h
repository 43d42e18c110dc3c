#pragma once

#include "engine/TavixRenderer.h"
#include "engine/TavixScreen.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class TTavixImageList;
class TImageListItem;

enum TBitmapFontPositionMode : int32_t
{
    pmTopLeft,
    pmCenter,
};

// Style bits of CreateFromSystemFont.
enum TSystemFontStyle : int32_t
{
    sfsBold = 0x01,
    sfsItalic = 0x02,
    sfsUnderline = 0x04,
    sfsStrikeOut = 0x08,
    sfsNoAntialiasing = 0x10,
    sfsFixedCells = 0x20,
};

struct TGlyphRect
{
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
};

struct TGlyphSize
{
    int32_t Width = 0;
    int32_t Height = 0;
};

// One character quad of a laid-out text: glyph entry, pen position and size in pixels.
struct TGlyphPlacement
{
    int32_t Glyph = 0;
    float X = 0;
    float Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Draws text as one textured quad per character, cut from a glyph sheet: a grid image of an
// image list, or a texture the font renders itself from a system font.
class TTavixBitmapFont final : public TTavixResourceListener
{
public:
    TTavixBitmapFont();
    ~TTavixBitmapFont() override;
    TTavixBitmapFont(const TTavixBitmapFont&) = delete;
    TTavixBitmapFont& operator=(const TTavixBitmapFont&) = delete;

    const std::string& FontName() const { return FontNameValue; }

    TTavixScreen* GetTavixScreen() const { return TavixScreen; }
    void SetTavixScreen(TTavixScreen* screen);
    TTavixImageList* GetTavixImageList() const { return TavixImageList; }
    void SetTavixImageList(TTavixImageList* list);
    int32_t GetTavixImageIndex() const { return TavixImageIndex; }
    void SetTavixImageIndex(int32_t index);
    const std::string& GetCharacters() const { return Characters; }
    void SetCharacters(const std::string& characters);

    int32_t GetRed() const { return Red; }
    int32_t GetGreen() const { return Green; }
    int32_t GetBlue() const { return Blue; }
    int32_t GetAlpha() const { return Alpha; }
    void SetRed(int32_t value);
    void SetGreen(int32_t value);
    void SetBlue(int32_t value);
    void SetAlpha(int32_t value);

    int32_t LineSpace = 10;
    float CenterX = 0;
    float CenterY = 0;
    float ScaleX = 1;
    float ScaleY = 1;
    float Rotation = 0;
    float CharRotation = 0;
    int32_t Spacing = 0;
    TBitmapFontPositionMode PositionMode = pmTopLeft;

    // Renders the glyph sheet from a system font; false (tables unchanged) when the face
    // cannot be opened or there is no display to hold the texture.
    bool CreateFromSystemFont(const std::string& name, const std::string& characters, int32_t size,
                              int32_t style);
    // Why the last system font that could not be opened failed, once (OpenSystemFont's problem): the
    // font's owner decides what the player sees. Nothing when there was none since it was last taken.
    TProblem TakeProblem() { return std::exchange(Problem, {}); }

    void TextOut(float x, float y, const std::string& text, TBlendMode blendMode);
    void TextOutEx(float x, float y, float rotation, float scaleX, float scaleY, uint32_t color,
                   const std::string& text, TBlendMode blendMode);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight() const;

    // Re-creates the glyphs after the display's device was (re)created; the display calls it.
    void CreateResources();
    void ReleaseResources() override;
    void RestoreResources() override { CreateResources(); }
    void ScreenDestroyed() override;

    // Walks the text as TextOut draws it (line breaks, skipped characters, spaces), calling
    // place for every quad. Returns nothing; drawing and tests share it.
    void LayoutText(float x, float y, const std::string& text,
                    const std::function<void(const TGlyphPlacement&)>& place) const;
    // The glyph entry of a character code, -1 when the font has none.
    int32_t GlyphOf(uint8_t code) const { return CharIndex[code]; }
    bool HasCharacter(uint16_t code) const { return code < 256 && CharIndex[code] >= 0; }

    // Glyph tables: texture coordinates and pixel sizes by glyph entry.
    std::array<TGlyphRect, 256> GlyphRects{};
    std::array<TGlyphSize, 256> GlyphSizes{};
    std::array<int32_t, 256> CharIndex{};
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    float TextScale = 1;
    bool OwnTexture = false;
    std::array<uint32_t, 4> CornerColors{};
    // The texture rendered by CreateFromSystemFont; the font owns it.
    SDL_Texture* OwnGlyphTexture = nullptr;
    // The size of the own texture, kept for the texture coordinate rule and for tests.
    int32_t OwnTextureSize = 0;

private:
    TProblem Problem;
    void UpdateCornerColors();
    void DropOwnTexture();
    void SetImageGlyphs();
    void DrawText(float x, float y, float rotation, float scaleX, float scaleY,
                  const std::array<uint32_t, 4>& colors, const std::string& text, TBlendMode blendMode);

    TImageListItem* SheetItem() const;

    std::unique_ptr<TTavixRenderer> Renderer;
    std::string FontNameValue;
    TTavixScreen* TavixScreen = nullptr;
    TTavixImageList* TavixImageList = nullptr;
    int32_t TavixImageIndex = 0;
    std::string Characters;
    int32_t Red = 255;
    int32_t Green = 255;
    int32_t Blue = 255;
    int32_t Alpha = 255;
};

// Texture coordinates of cell i of a grid sheet of picture size width x height cut into cells,
// on a texture of textureWidth x textureHeight.
TGlyphRect CellTexCoords(int32_t i, int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight,
                         int32_t textureWidth, int32_t textureHeight);

// The side of the square glyph texture CreateFromSystemFont wants before any device limit.
int32_t SystemFontTextureSize(int32_t characterCount, int32_t size, int32_t style);

// Rounds to the nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double value);
