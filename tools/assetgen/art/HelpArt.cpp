// The four help pages: keys, hazards, bonuses and opponents, each shown with the game's own
// pictures. The buttons Prev, Back and Next stand along the bottom (y 361 on the screen).
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <string>

namespace
{

// Paints one page of the help, chosen by the tile's Variant, on top of a dialog frame that is
// drawn first. The keyboard page is built from rows of drawn keys with an explanation beside them;
// the other pages place pictures from the art library over a title and a short text. Nothing is
// kept between calls, so the order of drawing alone decides what covers what. Positions are fixed
// numbers, partly counted from kTop and kBottom.
constexpr double kTop = 42, kBottom = 190; // the free area between the title and the buttons

// Returns a fresh style by value, so a caller can change the colour of its copy without affecting
// other text.
TTextStyle Caption(double size = 10.5, bool bold = true)
{
    TTextStyle s;
    s.Size = size;
    s.Bold = bold;
    s.Color = Hex(0x2A2F3C);
    return s;
}

void BlankKeycap(cairo_t* cr, double x, double y, double w, double h)
{
    RoundedRect(cr, x, y, w, h, 5);
    VerticalGradient(cr, y, y + h, Hex(0xFFFFFF), Hex(0xC8CED8));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x6A7488));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void Keycap(cairo_t* cr, double x, double y, double w, const char* text)
{
    SoftShadow(cr, 2, 0, 1.5, 0.5, [&](cairo_t* c) { RoundedRect(c, x, y, w, 22, 5); });
    BlankKeycap(cr, x, y, w, 22);
    TTextStyle s = Caption(11);
    s.Color = Palette::kDeepBlue;
    DrawTextCentered(cr, text, x + w / 2, y + 10.5, s);
}

// The keys run rightwards from x, but the explanation starts at x + 106 whatever their number, so
// the texts of a column line up. The keys of a row must therefore fit into 106 pixels.
void KeyRow(cairo_t* cr, double x, double y, std::initializer_list<const char*> keys, const char* what)
{
    double kx = x;
    for (const char* k : keys)
    {
        // The size counts bytes, not letters. An arrow takes three bytes in UTF-8 and gets the 44
        // pixel key, as "Space" does, while "F1" stays at 24. The steering row thus has keys at x
        // 24 and 72, ending at 116, before its text at 130.
        const double kw = std::string(k).size() > 2 ? 44 : 24;
        Keycap(cr, kx, y, kw, k);
        kx += kw + 4;
    }
    TTextStyle s = Caption(11, false);
    DrawText(cr, what, x + 106, y + 11 - TextHeight(what, s) / 2, s);
}

// A game picture with a caption under it.
void Exhibit(cairo_t* cr, const TArtLibrary& lib, const char* image, int tile, double cx, double cy,
             double scale, double degrees, const char* title, const char* text, double captionY = 0)
{
    lib.DrawTile(cr, image, TArtArchive::Race, tile, cx, cy, scale, degrees);
    // A captionY of zero or less means 24 below the picture's centre.
    const double y = captionY > 0 ? captionY : cy + 24;
    TTextStyle t = Caption(10);
    t.Color = Palette::kInk;
    DrawText(cr, title, cx, y, t, TAlign::Center);
    TTextStyle d = Caption(9, false);
    DrawText(cr, text, cx, y + 12, d, TAlign::Center, 104);
}

} // namespace

void PaintKeycap(cairo_t* cr, const TArtTile& t)
{
    // A key's cap without its name: the game stretches its middle to the name it writes on it.
    BlankKeycap(cr, 0.5, 0.5, t.Width() - 1, t.Height() - 1);
}

void PaintHelpPage(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width();
    const int page = t.Entry.Variant;
    static const char* const kTitles[5] = {"", "Help 1/4: riding", "Help 2/4: on the road",
                                           "Help 3/4: bonuses", "Help 4/4: opponents"};
    DrawDialogFrame(cr, w, t.Height(), kTitles[page], Palette::kBlue);
    const TArtLibrary& lib = t.Library;
    switch (page)
    {
    case 1:
    {
        // The keys a player can rebind have their caps drawn by the game, with the key each
        // action has now, left of these words; only Escape is fixed.
        KeyRow(cr, 24, kTop, {}, "accelerate");
        KeyRow(cr, 24, kTop + 27, {}, "brake, reverse");
        KeyRow(cr, 24, kTop + 54, {}, "steer");
        KeyRow(cr, 24, kTop + 81, {}, "handbrake, skid");
        KeyRow(cr, 246, kTop, {}, "fire");
        KeyRow(cr, 246, kTop + 27, {}, "horn");
        KeyRow(cr, 246, kTop + 54, {}, "pause");
        KeyRow(cr, 246, kTop + 81, {"Esc"}, "leave the race");
        TTextStyle s = Caption(10.5, false);
        DrawText(cr,
                 "Reach the finish before the clock runs out. Walls and hard knocks throw you off the bike: "
                 "each fall costs a life.",
                 w / 2, kTop + 112, s, TAlign::Center, w - 60);
        break;
    }
    case 2:
    {
        Exhibit(cr, lib, "luga", 0, 70, 70, 0.8, 0, "Puddle", "makes you skid");
        Exhibit(cr, lib, "kolodec2", 0, 180, 70, 0.8, 0, "Open manhole", "makes you skid");
        Exhibit(cr, lib, "bomb", 0, 290, 70, 1, 0, "Bomb", "explodes, spins you");
        Exhibit(cr, lib, "shipi", 0, 400, 70, 0.8, 0, "Spikes", "slow you down");
        Exhibit(cr, lib, "barier", 0, 70, 140, 0.8, 0, "Barrier", "breaks when hit");
        Exhibit(cr, lib, "boxes2", 0, 180, 140, 0.9, 0, "Boxes", "fly off the road");
        Exhibit(cr, lib, "mark", 0, 290, 140, 1, 0, "Cones", "knocked away");
        Exhibit(cr, lib, "can1", 0, 400, 140, 1, 0, "Cans", "knocked away");
        break;
    }
    case 3:
    {
        TTextStyle s = Caption(10.5, false);
        DrawText(cr, "Wreck a truck and whatever it carries is yours.", w / 2, kTop - 4, s, TAlign::Center);
        Exhibit(cr, lib, "money", 0, 70, 80, 0.85, 0, "Money", "100 points");
        Exhibit(cr, lib, "repair", 0, 180, 80, 0.85, 0, "Repair", "30 health back");
        Exhibit(cr, lib, "life", 0, 290, 80, 0.85, 0, "Life", "one more life");
        Exhibit(cr, lib, "oil", 0, 400, 80, 0.85, 0, "Time", "10 seconds more");
        Exhibit(cr, lib, "shield", 0, 70, 148, 0.85, 0, "Shield", "no damage");
        Exhibit(cr, lib, "shotgun", 0, 180, 148, 0.85, 0, "Shotgun", "four pellets");
        Exhibit(cr, lib, "rifle", 0, 290, 148, 0.85, 0, "Rifle", "rapid fire");
        Exhibit(cr, lib, "bazooka", 0, 400, 148, 0.85, 0, "Bazooka", "rockets");
        break;
    }
    default:
    {
        // Opponents drive up the road like the bike, so they are shown nose up.
        Exhibit(cr, lib, "car2", 1, 62, 88, 0.8, 180, "Cars", "ram and block you", 136);
        Exhibit(cr, lib, "car3", 4, 172, 88, 0.8, 180, "Armed cars", "shoot back at you", 136);
        Exhibit(cr, lib, "trucks", 0, 282, 86, 0.62, 180, "Trucks", "carry a bonus", 136);
        lib.DrawTile(cr, "money", TArtArchive::Race, 0, 282 - 5 * 0.62, 86 + 0.2 * 136 * 0.62, 0.62);
        Exhibit(cr, lib, "policecar", 0, 398, 88, 0.8, 180, "Police", "fast, aim at you", 136);
        TTextStyle s = Caption(10.5, false);
        DrawText(cr, "Every wreck scores points; armed cars score more.", w / 2, kBottom - 8, s,
                 TAlign::Center);
        break;
    }
    }
}
