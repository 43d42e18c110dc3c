#pragma once

#include "engine/TavixRenderer.h"
#include "engine/TavixScreen.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

enum TFontStyle : uint8_t
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
using TFontStyles = uint8_t;

// A font file and the face inside it, as the system's font matching chose it.
struct TFontFace
{
    std::string File;
    int32_t Index = 0;
};

// The installed face for a family name, in the real bold and italic variants when asked for.
// Unknown names give the system's default face.
TFontFace FindSystemFontFace(const std::string& faceName, bool bold, bool italic);

// A face opened (the caller closes it), or none; with none, the problem when there was one.
struct TOpenedFont
{
    TTF_Font* Font = nullptr;
    TProblem Problem;
};

// Opens a face at a size in points as the original's system fonts had it: 96 pixels per inch.
// Bold and italic come from the face file; underline and strike-out are drawn by the library.
// A name no installed font matches is written with DejaVu Sans (by its path); without that file
// there is no face, and the problem says so ("No font can be found for ..."), titled "Error" with
// OK and Cancel. A size or resolution below 1 gives no face and no problem.
TOpenedFont OpenSystemFont(const std::string& faceName, int32_t size, TFontStyles style, int32_t dpi = 96);

// Code-page-1252 text as UTF-16 for the font library.
std::u16string Cp1252ToUtf16(const std::string& text);

// Plain coloured strings in a system font: greetings, level numbers, messages, HUD numbers.
class TTavixFont final : public TTavixResourceListener
{
public:
    TTavixFont();
    ~TTavixFont() override;
    TTavixFont(const TTavixFont&) = delete;
    TTavixFont& operator=(const TTavixFont&) = delete;

    TTavixScreen* GetTavixScreen() const { return TavixScreen; }
    void SetTavixScreen(TTavixScreen* screen);

    // Without a face (OpenSystemFont found none) the font writes nothing and keeps the problem.
    void SetFont(const std::string& faceName, int32_t size, TFontStyles style);
    // What the last font that could not be opened met, once: the font's owner decides what the player
    // sees. Nothing when every font opened since it was last taken.
    TProblem TakeProblem() { return std::exchange(Problem, {}); }
    // The display calls these around device resets.
    void CreateFont();
    void ReleaseFont();
    void SetColor(uint32_t argb);
    void TextOut(int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text);

    const std::string& FaceName() const { return FaceNameValue; }
    int32_t Size() const { return SizeValue; }
    TFontStyles Style() const { return StyleValue; }
    uint32_t Color() const { return ColorValue; }
    uint8_t Red = 255;
    uint8_t Green = 255;
    uint8_t Blue = 255;
    uint8_t Alpha = 255;
    bool HasFont() const { return Font != nullptr; }
    size_t CachedTexts() const { return Cache.size(); }
    // Strings rendered since the font was created; drawing a cached string renders nothing.
    int32_t RenderCount() const { return Renders; }

    // How many distinct strings keep their textures; texts that change every frame (the race
    // clock) push out the oldest.
    static constexpr size_t kCacheSize = 64;

    void ReleaseResources() override { ReleaseFont(); }
    void RestoreResources() override { CreateFont(); }
    void ScreenDestroyed() override;

private:
    struct TCachedText
    {
        SDL_Texture* Texture = nullptr;
        int32_t Width = 0;
        int32_t Height = 0;
        std::list<std::string>::iterator Age;
    };

    TCachedText* Rendered(const std::string& text);
    void ClearCache();

    TTavixScreen* TavixScreen = nullptr;
    TTavixRenderer Renderer;
    std::string FaceNameValue;
    int32_t SizeValue = 0;
    TFontStyles StyleValue = 0;
    uint32_t ColorValue = 0xFFFFFFFF;
    TTF_Font* Font = nullptr;
    std::unordered_map<std::string, TCachedText> Cache;
    std::list<std::string> CacheAge; // most recently drawn first
    int32_t Renders = 0;
    TProblem Problem;
    // Widths measured with this font: the race's panel measures the same few figures every step,
    // and shaping them anew was a tenth of what re-running a game cost. Emptied when full.
    std::unordered_map<std::string, int32_t> Widths;
    static constexpr size_t kWidthCacheSize = 256;
};
