/*
 * Finds an installed face for a family name, opens it, and draws and measures strings with it. A
 * string goes from Windows-1252 bytes to UTF-16, is rendered in white to a texture, and is drawn
 * as one quad tinted by its corner colours. Textures are cached by string with the most recently
 * drawn first, and widths have a cache of their own; both belong to the open face and are emptied
 * when it is released. Textures also depend on the screen's renderer, so they must be let go
 * before the screen is changed and are only forgotten when the screen has already gone.
 */
#include "engine/TavixFont.h"

#include "platform/Cp1252.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <set>

// Gives one UTF-16 unit per byte, because every Windows-1252 character lies below U+10000 and
// needs no surrogate pair. The result has as many units as the text has bytes.
std::u16string Cp1252ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // Where char is signed, bytes from 0x80 up are negative. The cast turns -128 back into 128
        // before the lookup, which is the euro sign in this code page.
        const auto b = static_cast<uint8_t>(c);
        out.push_back(static_cast<char16_t>(Cp1252::CodePoint(b)));
    }
    return out;
}

// An empty File in the result means that nothing was found, and OpenSystemFont then goes on to the
// fallback files.
TFontFace FindSystemFontFace(const std::string& faceName, bool bold, bool italic)
{
    TFontFace face;
    if (!FcInit())
        return face;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Fontconfig needs both substitutions before a match: the first applies the configured aliases
    // and rules, the second fills in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The match is the closest installed face, not necessarily the family asked for, so an unknown
    // name usually still gives a file.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match)
    {
        FcChar8* file = nullptr;
        // The string belongs to the match pattern, so it is copied into File before
        // FcPatternDestroy frees it.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            face.File = reinterpret_cast<const char*>(file);
        int index = 0;
        // A collection file holds several faces, and the index tells which one to open. Without
        // the property the index stays 0, the first face.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            face.Index = index;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}

namespace
{
// Installed by the project's setup (fonts-dejavu-core, fonts-liberation2), so they are there
// even when the system's font matching finds nothing (no configuration, an empty cache).
constexpr const char* kFallbackFontFiles[2][2] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
     "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
};

// A face by its path when no installed font matches the name. Which name was looked for and
// what stands in for it is told once per name; with no file at all there is nothing to write
// any text with, and the problem says so.
TOpenedFont OpenFallbackFont(const std::string& faceName, bool bold, int32_t size, int32_t dpi)
{
    // Lasts as long as the program, so a name asked for again at another size or after a device
    // reset is not reported twice.
    static std::set<std::string> told;
    for (const char* file : kFallbackFontFiles[bold ? 1 : 0])
    {
        // The files are tried in order and the first that opens is used. The dpi goes in for both
        // directions, which keeps the letters unstretched.
        TTF_Font* font =
            TTF_OpenFontIndexDPI(file, size, 0, static_cast<unsigned>(dpi), static_cast<unsigned>(dpi));
        if (!font)
            continue;
        // Reported only after a file has opened, so the message names the file really in use.
        // insert gives true in second just for a name not yet in the set.
        if (told.insert(faceName).second)
            std::fprintf(stderr, "No installed font matches \"%s\"; its text is written with %s.\n",
                         faceName.c_str(), file);
        return {font, {}};
    }
    return {nullptr,
            {"No font can be found for \"" + faceName + "\": no installed font matches it, and " +
                 kFallbackFontFiles[bold ? 1 : 0][0] + " is missing. Install the package fonts-dejavu-core.",
             "Error", TMessageButtons::OkCancel}};
}
} // namespace

// The caller owns the returned font and must close it with TTF_CloseFont before the library is
// shut down.
TOpenedFont OpenSystemFont(const std::string& faceName, int32_t size, TFontStyles style, int32_t dpi)
{
    if (size <= 0 || dpi <= 0)
        return {};
    const bool bold = (style & fsBold) != 0;
    const TFontFace face = FindSystemFontFace(faceName, bold, (style & fsItalic) != 0);
    TTF_Font* font = face.File.empty()
                         ? nullptr
                         : TTF_OpenFontIndexDPI(face.File.c_str(), size, face.Index,
                                                static_cast<unsigned>(dpi), static_cast<unsigned>(dpi));
    // Reached both when no file was matched and when the matched file would not open.
    if (!font)
    {
        TOpenedFont fallback = OpenFallbackFont(faceName, bold, size, dpi);
        if (!fallback.Font)
            return fallback;
        font = fallback.Font;
    }
    // Bold and italic are left out here because they were already asked for when the face was
    // chosen; setting them too would thicken or slant a real bold or italic face a second time.
    int ttfStyle = TTF_STYLE_NORMAL;
    if (style & fsUnderline)
        ttfStyle |= TTF_STYLE_UNDERLINE;
    if (style & fsStrikeOut)
        ttfStyle |= TTF_STYLE_STRIKETHROUGH;
    TTF_SetFontStyle(font, ttfStyle);
    return {font, {}};
}

TTavixFont::TTavixFont()
{
    // SDL_ttf counts its initialisations, so each font object can pair its own TTF_Init with the
    // TTF_Quit in the destructor.
    TTF_Init();
}

// The order matters: the face is closed while the library is still running, and the textures are
// destroyed while the screen is still known.
TTavixFont::~TTavixFont()
{
    ReleaseFont();
    SetTavixScreen(nullptr);
    TTF_Quit();
}

void TTavixFont::SetTavixScreen(TTavixScreen* screen)
{
    if (screen == TavixScreen)
        return;
    if (TavixScreen)
    {
        // The textures belong to the old screen's renderer, so they are destroyed before the
        // pointer to it is replaced. The face and the measured widths do not depend on a screen
        // and stay.
        ClearCache();
        TavixScreen->RemoveResourceListener(this);
    }
    TavixScreen = screen;
    if (TavixScreen)
        TavixScreen->AddResourceListener(this);
}

void TTavixFont::ScreenDestroyed()
{
    // The cached textures went with the renderer.
    Cache.clear();
    CacheAge.clear();
    TavixScreen = nullptr;
}

// Also sets the colour back to opaque white, so a caller that wants another colour must call
// SetColor afterwards.
void TTavixFont::SetFont(const std::string& faceName, int32_t size, TFontStyles style)
{
    FaceNameValue = faceName;
    SizeValue = size;
    StyleValue = style;
    SetColor(0xFFFFFFFF);
    ReleaseFont();
    CreateFont();
}

void TTavixFont::CreateFont()
{
    ReleaseFont();
    TOpenedFont opened = OpenSystemFont(FaceNameValue, SizeValue, StyleValue);
    Font = opened.Font;
    // A successful opening leaves an earlier problem in place, so it is not lost before
    // TakeProblem collects it.
    if (opened.Problem.Happened())
        Problem = std::move(opened.Problem);
    Renders = 0;
}

// May be called repeatedly or without a face. The widths go too, since they hold for one face and
// size only.
void TTavixFont::ReleaseFont()
{
    ClearCache();
    Widths.clear();
    if (Font)
        TTF_CloseFont(Font);
    Font = nullptr;
}

void TTavixFont::SetColor(uint32_t argb)
{
    ColorValue = argb;
    Alpha = static_cast<uint8_t>(argb >> 24);
    Red = static_cast<uint8_t>(argb >> 16);
    Green = static_cast<uint8_t>(argb >> 8);
    Blue = static_cast<uint8_t>(argb);
}

int32_t TTavixFont::TextWidth(const std::string& text)
{
    if (!Font || text.empty())
        return 0;
    if (const auto known = Widths.find(text); known != Widths.end())
        return known->second;
    const std::u16string wide = Cp1252ToUtf16(text);
    int w = 0;
    int h = 0;
    // The library returns non-zero when it cannot measure. That 0 is not stored, so the next call
    // tries again.
    if (TTF_SizeUNICODE(Font, reinterpret_cast<const Uint16*>(wide.c_str()), &w, &h) != 0)
        return 0;
    // The whole table is emptied at 256 entries instead of tracking ages; the widths still in use
    // are simply measured again.
    if (Widths.size() >= kWidthCacheSize)
        Widths.clear();
    Widths.emplace(text, w);
    return w;
}

// Needs an open face and a screen with a renderer, which TextOut checks first. The returned entry
// stays owned by the cache and may be evicted by a later call.
TTavixFont::TCachedText* TTavixFont::Rendered(const std::string& text)
{
    auto found = Cache.find(text);
    if (found != Cache.end())
    {
        // Moves the string to the front without copying it. splice keeps iterators valid, so the
        // Age stored in the entry still points at it.
        CacheAge.splice(CacheAge.begin(), CacheAge, found->second.Age);
        return &found->second;
    }
    const std::u16string wide = Cp1252ToUtf16(text);
    // White text: the colour comes from the quad's corners, so one texture serves every colour.
    SDL_Surface* surface = TTF_RenderUNICODE_Blended(Font, reinterpret_cast<const Uint16*>(wide.c_str()),
                                                     SDL_Color{255, 255, 255, 255});
    if (!surface)
        return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(TavixScreen->Renderer(), surface);
    const int32_t width = surface->w;
    const int32_t height = surface->h;
    SDL_FreeSurface(surface);
    if (!texture)
        return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    TavixScreen->Invalidate();
    ++Renders;
    // Makes room before inserting, so the cache never exceeds kCacheSize. The back of CacheAge is
    // the string drawn longest ago.
    if (Cache.size() >= kCacheSize)
    {
        // The entry is looked up while its key is still in the list; pop_back comes last because
        // it destroys that string.
        auto oldest = Cache.find(CacheAge.back());
        TavixScreen->ForgetTexture(oldest->second.Texture);
        SDL_DestroyTexture(oldest->second.Texture);
        Cache.erase(oldest);
        CacheAge.pop_back();
    }
    CacheAge.push_front(text);
    TCachedText& entry = Cache[text];
    entry.Texture = texture;
    entry.Width = width;
    entry.Height = height;
    entry.Age = CacheAge.begin();
    return &entry;
}

void TTavixFont::TextOut(int32_t x, int32_t y, const std::string& text)
{
    if (!Font || !TavixScreen || !TavixScreen->Renderer() || text.empty())
        return;
    TCachedText* entry = Rendered(text);
    if (!entry)
        return;
    // The device is compared as well as the screen, because the same screen can hold a new
    // renderer after its device was recreated.
    if (Renderer.Screen != TavixScreen || Renderer.Device != TavixScreen->Renderer())
        Renderer.Attach(TavixScreen);
    // For example, a text 20 wide at x 100 has right = 120; the quad is given as 99.5 to 119 and
    // ends at 119.5 after SetPositions, exactly 20 pixels.
    const auto left = static_cast<float>(x);
    const auto top = static_cast<float>(y);
    const auto right = static_cast<float>(x + entry->Width);
    const auto bottom = static_cast<float>(y + entry->Height);
    Renderer.SetColors(ColorValue, ColorValue, ColorValue, ColorValue);
    Renderer.SetTexCoords({0, 0}, {1, 0}, {1, 1}, {0, 1});
    // Pixel centres lie on whole coordinates: the quad runs from half a pixel before the text's
    // corner to half a pixel before its far edge (SetPositions adds the last half pixel), which
    // puts every texel on exactly one pixel, so the text stays as crisp as it was rendered.
    Renderer.SetPositions({left - 0.5f, top - 0.5f}, {right - 1.0f, top - 0.5f},
                          {right - 1.0f, bottom - 1.0f}, {left - 0.5f, bottom - 1.0f});
    Renderer.SetTexture(entry->Texture);
    TavixScreen->SetBlendMode(bmAlpha);
    Renderer.Flush();
}

void TTavixFont::ClearCache()
{
    // Without a renderer there is nothing left to destroy the textures with, so the entries are
    // only dropped.
    const bool alive = TavixScreen && TavixScreen->Renderer();
    for (auto& [text, entry] : Cache)
        if (entry.Texture && alive)
        {
            TavixScreen->ForgetTexture(entry.Texture);
            SDL_DestroyTexture(entry.Texture);
        }
    Cache.clear();
    CacheAge.clear();
}
