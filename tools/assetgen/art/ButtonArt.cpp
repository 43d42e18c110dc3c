// Buttons (tile 0 normal, tile 1 under the mouse, tile 2 greyed out when not allowed), the
// volume bar and the text fields.
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <cmath>

namespace
{

// Paints the button, volume-bar and text-field tiles, one tile per call, on a context whose origin
// is the tile's top-left corner. PaintButton turns the tile index into a TState and the entry's
// variant into a call to one of the local painters. Those build the picture from back to front:
// body, rim and then caption, with a soft shadow or a glassy highlight in some of them. A fill or
// stroke consumes the current path, so each step builds its own outline or keeps the last one with
// cairo_fill_preserve.
enum TState
{
    // The values must stay equal to the tile indices, because PaintButton casts the index straight
    // to this type.
    kNormal = 0,
    kHover = 1,
    kGreyed = 2
};

// Turns a colour into its brightness, then mixes that half and half with a cool grey, so greyed
// buttons share one tint but keep their light and dark parts. For kOrange (242, 140, 40) the
// brightness is 0.3 * 242 + 0.59 * 140 + 0.11 * 40, about 160 of 255.
TRgb Grey(TRgb c)
{
    const double l = 0.3 * c.R + 0.59 * c.G + 0.11 * c.B;
    return Mix({l, l, l}, Hex(0x9098A4), 0.5);
}

void MenuButton(cairo_t* cr, double w, double h, const char* text, TState state)
{
    // Half the height makes the ends semicircles. Each inset below takes the same amount off the
    // radius, so the outlines stay concentric: at h = 40 the body is 36 high with radius 18.
    const double r = h / 2;
    TRgb base = state == kHover ? Hex(0x2E5FC0) : Hex(0x1B2C57);
    TRgb accent = state == kHover ? Palette::kAmber : Palette::kOrange;
    if (state == kGreyed)
    {
        base = Grey(base);
        accent = Grey(accent);
    }
    // The lambda must build its path on the context it is handed, not on cr, and leaves the
    // painting to SoftShadow.
    SoftShadow(cr, 3, 0, 1, 0.6, [&](cairo_t* c) { RoundedRect(c, 3, 3, w - 6, h - 6, r - 3); });
    RoundedRect(cr, 2, 2, w - 4, h - 4, r - 2);
    VerticalGradient(cr, 2, h - 2, Shade(base, 1.25), Shade(base, 0.7));
    cairo_fill(cr);
    // Glassy upper half.
    RoundedRect(cr, 5, 4, w - 10, h / 2 - 3, r - 5);
    cairo_set_source_rgba(cr, 1, 1, 1, state == kHover ? 0.22 : 0.12);
    cairo_fill(cr);
    // The accent cap on the left and the rim.
    cairo_save(cr);
    // The accent cap is a plain 14-pixel rectangle; clipping to the body's outline gives it the
    // round left end. The save and restore around it keep the clip from cutting the rim and the
    // caption.
    RoundedRect(cr, 2, 2, w - 4, h - 4, r - 2);
    cairo_clip(cr);
    cairo_rectangle(cr, 2, 2, 14, h - 4);
    VerticalGradient(cr, 2, h - 2, Shade(accent, 1.2), Shade(accent, 0.75));
    cairo_fill(cr);
    cairo_restore(cr);
    RoundedRect(cr, 2.5, 2.5, w - 5, h - 5, r - 2.5);
    SetColor(cr, state == kHover ? Palette::kAmber : Hex(0x6F8AC8), state == kGreyed ? 0.4 : 0.9);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    TTextStyle s;
    s.Size = 17;
    s.Color = state == kGreyed ? Hex(0xB8BCC4) : Hex(0xFFFFFF);
    s.ShadowAlpha = state == kGreyed ? 0 : 0.7;
    // The caption is centred in the space to the right of the cap, which runs from 16 to w - 2 and
    // so has its middle at w / 2 + 7.
    DrawTextCentered(cr, text, w / 2 + 7, h / 2, s);
}

void DialogButton(cairo_t* cr, double w, double h, const char* text, TState state)
{
    TRgb base = state == kHover ? Palette::kOrange : Palette::kBlue;
    if (state == kGreyed)
        base = Hex(0xA4A8B0);
    SoftShadow(cr, 2.5, 0, 1.5, 0.5, [&](cairo_t* c) { RoundedRect(c, 2, 2, w - 4, h - 4, 8); });
    // The body is one pixel shorter than its shadow, so a darker edge shows below it. The gradient
    // therefore ends at h - 3.
    RoundedRect(cr, 2, 2, w - 4, h - 5, 8);
    VerticalGradient(cr, 2, h - 3, Shade(base, 1.3), Shade(base, 0.72));
    cairo_fill(cr);
    RoundedRect(cr, 4, 3.5, w - 8, (h - 6) / 2, 6);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.2);
    cairo_fill(cr);
    RoundedRect(cr, 2.5, 2.5, w - 5, h - 6, 8);
    SetColor(cr, Shade(base, 0.45));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    TTextStyle s;
    // Tall buttons get the larger letters: a height of 36 still gives 14, 37 gives 17.
    s.Size = h > 36 ? 17 : 14;
    s.Color = state == kGreyed ? Hex(0xE4E6EA) : Hex(0xFFFFFF);
    s.ShadowAlpha = state == kGreyed ? 0 : 0.55;
    DrawTextCentered(cr, text, w / 2, h / 2 - 1, s);
}

// Works from the left edge and never needs the tile's width: arrow up to x = 9, text from x = 13,
// underline as long as the text.
void LinkButton(cairo_t* cr, double h, const char* text, TState state)
{
    TTextStyle s;
    s.Size = 11;
    s.Color = state == kHover ? Hex(0xD86A10) : state == kGreyed ? Hex(0xA0A4AC) : Palette::kBlue;
    // Measured with the same style the text is drawn in, so size and weight must be settled before
    // this line or the underline will not match.
    const double tw = TextWidth(text, s);
    // A small arrow marks it as a link.
    cairo_move_to(cr, 4, h / 2 - 4);
    cairo_line_to(cr, 9, h / 2);
    cairo_line_to(cr, 4, h / 2 + 4);
    cairo_close_path(cr);
    SetColor(cr, s.Color);
    cairo_fill(cr);
    DrawText(cr, text, 13, h / 2 - TextHeight(text, s) / 2, s);
    // A greyed link loses its underline as well as its colour. At h - 1.5 a line one pixel wide
    // fills exactly one pixel row when h is whole.
    if (state != kGreyed)
    {
        cairo_move_to(cr, 13, h - 1.5);
        cairo_line_to(cr, 13 + tw, h - 1.5);
        SetColor(cr, s.Color, state == kHover ? 1 : 0.5);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// Both captions are fixed here; the entry's text is not used for this variant. The state changes
// the ring and text colours, while the dark panel stays the same.
void LogoButton(cairo_t* cr, double w, double h, TState state)
{
    const TRgb ring = state == kHover ? Palette::kAmber : state == kGreyed ? Hex(0x8A8F99) : Hex(0x6F8AC8);
    SoftShadow(cr, 3, 0, 1, 0.6, [&](cairo_t* c) { RoundedRect(c, 3, 3, w - 6, h - 6, 12); });
    RoundedRect(cr, 3, 3, w - 6, h - 6, 12);
    VerticalGradient(cr, 3, h - 3, Hex(0x1B2C57), Hex(0x0C1430), 0.95);
    // Keeps the path, so the ring below is stroked along the very outline that was filled.
    cairo_fill_preserve(cr);
    SetColor(cr, ring);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    TTextStyle s;
    s.Size = 24;
    s.Italic = true;
    s.Color = state == kGreyed ? Hex(0xB8BCC4) : Palette::kAmber;
    s.LetterSpacing = 1.5;
    s.ShadowAlpha = 0.6;
    DrawTextCentered(cr, "DRAVELO", w / 2, h / 2 - 6, s);
    TTextStyle t;
    t.Size = 9;
    t.Bold = false;
    t.Color = state == kHover ? Hex(0xFFFFFF) : Hex(0xB8C8E8);
    DrawTextCentered(cr, "visit the game's page", w / 2, h - 14, t);
}

// The radius h / 2 - 1 is half the inset height, which gives round ends. Greyed changes the body
// and its rim but leaves the caption white.
void SmallPill(cairo_t* cr, double w, double h, const char* text, TState state)
{
    const TRgb base = state == kHover ? Palette::kOrange : state == kGreyed ? Hex(0xA4A8B0) : Hex(0x2B3F74);
    RoundedRect(cr, 1, 1, w - 2, h - 2, h / 2 - 1);
    VerticalGradient(cr, 1, h - 1, Shade(base, 1.3), Shade(base, 0.8));
    cairo_fill_preserve(cr);
    SetColor(cr, Shade(base, 0.5));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    TTextStyle s;
    s.Size = 11;
    s.Color = Hex(0xFFFFFF);
    DrawTextCentered(cr, text, w / 2, h / 2, s);
}

// Only kGreyed matters in the state; hover looks like normal. On and off differ in track colour,
// knob side and caption.
void Toggle(cairo_t* cr, double w, double h, bool on, TState state)
{
    TRgb base = on ? Hex(0x2EA44A) : Hex(0x8A909C);
    if (state == kGreyed)
        base = Grey(base);
    const double r = h / 2 - 1;
    RoundedRect(cr, 1, 1, w - 2, h - 2, r);
    // Dark at the top and light at the bottom, the reverse of the raised buttons, so the track
    // looks sunken.
    VerticalGradient(cr, 1, h - 1, Shade(base, 0.75), Shade(base, 1.15));
    cairo_fill_preserve(cr);
    SetColor(cr, Shade(base, 0.45));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The knob's centre sits one track radius in from the end. For a 60 x 28 tile r is 13, so kx
    // is 46 when on and 14 when off.
    const double kx = on ? w - r - 1 : r + 1;
    SoftShadow(cr, 2, 0, 1, 0.5, [&](cairo_t* c) { cairo_arc(c, kx, h / 2, r - 2, 0, 2 * kPi); });
    cairo_arc(cr, kx, h / 2, r - 2, 0, 2 * kPi);
    // The inner circle lies up and to the left of the knob's centre, which puts the highlight
    // there.
    cairo_pattern_t* p = cairo_pattern_create_radial(kx - 3, h / 2 - 4, 1, kx, h / 2, r);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.78, 0.8, 0.84);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so ours can be dropped before the
    // fill.
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    TTextStyle s;
    s.Size = 11;
    s.Color = Hex(0xFFFFFF);
    // The caption goes in the part of the track the knob leaves free. With the 60 x 28 tile that
    // is x = 18 for ON and x = 42 for OFF.
    DrawTextCentered(cr, on ? "ON" : "OFF", on ? (w - 2 * r) / 2 + 1 : w - (w - 2 * r) / 2 - 1, h / 2, s);
}

void ArrowButton(cairo_t* cr, double w, double h, int direction, TState state)
{
    // direction: 0 left, 1 right, 2 up, 3 down
    const TRgb base = state == kHover ? Palette::kOrange : state == kGreyed ? Hex(0xA4A8B0) : Palette::kBlue;
    const double r = std::min(w, h) * 0.3;
    RoundedRect(cr, 1, 1, w - 2, h - 2, r);
    VerticalGradient(cr, 1, h - 1, Shade(base, 1.3), Shade(base, 0.75));
    cairo_fill_preserve(cr);
    SetColor(cr, Shade(base, 0.45));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double cx = w / 2, cy = h / 2, s = std::min(w, h) * 0.28;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The triangle is drawn pointing right and turned into place. Cairo's y axis runs down, so
    // positive angles turn clockwise and up is minus a quarter turn.
    cairo_rotate(cr, direction == 0 ? kPi : direction == 1 ? 0 : direction == 2 ? -kPi / 2 : kPi / 2);
    cairo_move_to(cr, s, 0);
    cairo_line_to(cr, -s * 0.7, -s);
    cairo_line_to(cr, -s * 0.7, s);
    cairo_close_path(cr);
    // The path was already transformed as it was built, so undoing the rotation here does not move
    // the arrow before it is filled.
    cairo_restore(cr);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
}

} // namespace

void PaintButton(cairo_t* cr, const TArtTile& t)
{
    const auto state = static_cast<TState>(t.Index);
    const double w = t.Width(), h = t.Height();
    switch (t.Entry.Variant)
    {
    case kButtonMenu:
        MenuButton(cr, w, h, t.Entry.Text, state);
        break;
    case kButtonDialog:
        DialogButton(cr, w, h, t.Entry.Text, state);
        break;
    case kButtonLink:
        LinkButton(cr, h, t.Entry.Text, state);
        break;
    case kButtonLogo:
        LogoButton(cr, w, h, state);
        break;
    case kButtonPressHere:
        SmallPill(cr, w, h, t.Entry.Text, state);
        break;
    case kButtonToggleOn:
    case kButtonToggleOff:
        // The options screen shows tile 1 at rest and has no mouse-over picture, so tiles 0
        // and 1 are the same switch.
        Toggle(cr, w, h, t.Entry.Variant == kButtonToggleOn, state == kGreyed ? kGreyed : kNormal);
        break;
    case kButtonArrowLeft:
        ArrowButton(cr, w, h, 0, state);
        break;
    case kButtonArrowRight:
        ArrowButton(cr, w, h, 1, state);
        break;
    case kButtonArrowUp:
        ArrowButton(cr, w, h, 2, state);
        break;
    // Takes the down arrow and also any variant that has no case of its own.
    default:
        ArrowButton(cr, w, h, 3, state);
        break;
    }
}

void PaintOptBar(cairo_t* cr, const TArtTile& t)
{
    // Tile 0 holds the thumb in its top-left 20 x 20 (the scroll bar cuts it from there);
    // tile 1 is the groove with six steps.
    const double w = t.Width(), h = t.Height();
    // The thumb has fixed coordinates whatever the tile's size, and the early return leaves the
    // rest of tile 0 unpainted.
    if (t.Index == 0)
    {
        SoftShadow(cr, 2, 0, 1, 0.5, [&](cairo_t* c) { RoundedRect(c, 2, 2, 16, 16, 5); });
        RoundedRect(cr, 2, 1, 16, 17, 5);
        VerticalGradient(cr, 1, 18, Shade(Palette::kOrange, 1.3), Shade(Palette::kOrange, 0.75));
        cairo_fill_preserve(cr);
        SetColor(cr, Hex(0x7A3A08));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // Three grip lines around x = 10, the thumb's middle, gathered into one path and stroked
        // together.
        for (double x : {7.5, 10.0, 12.5})
        {
            cairo_move_to(cr, x, 6);
            cairo_line_to(cr, x, 13);
        }
        SetColor(cr, {1, 1, 1}, 0.7);
        cairo_stroke(cr);
        return;
    }
    // The groove is inset 6 pixels above and below, so the tile must be more than 12 high; 20
    // gives a groove of 8.
    RoundedRect(cr, 1, 6, w - 2, h - 12, 4);
    VerticalGradient(cr, 6, h - 6, Hex(0x9AA4B8), Hex(0xDCE2EC));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x5A6478));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int i = 0; i < 6; ++i)
    {
        // Steps lie at x = 10, 30, 50, 70, 90 and 110 regardless of the tile's width. The first
        // matches the middle of the 20-pixel thumb picture placed at the left edge.
        const double x = 10 + i * 20;
        cairo_rectangle(cr, x - 1, h / 2 - 1, 2, 2);
        SetColor(cr, Hex(0x3A4458));
        cairo_fill(cr);
    }
}

void PaintEditField(cairo_t* cr, const TArtTile& t)
{
    // The outline is 1.2 wide and centred on the field's edge, so it reaches 0.6 outwards; the
    // one-pixel inset keeps it inside the tile.
    DrawInsetField(cr, 1, 1, t.Width() - 2, t.Height() - 2, 5);
}
