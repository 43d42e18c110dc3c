// The menu pictures: the bitmap-font sheet, the pointer, the logo, the main menu's
// background with its arc of buttons, the backdrop behind the dialogs and the small sprites
// of the menus (lights, the player list's highlight).
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <cmath>
#include <string>

namespace
{

// A night road running into the distance towards (vpX, vpY), with a glowing horizon.
void NightRoad(cairo_t* cr, double w, double h, double vpX, double vpY, TRgb glow)
{
    // Cairo's set_source takes its own reference to the pattern, so the gradient can be destroyed
    // before the fill that uses it. The middle stop sits at vpY / h, which puts the lightest blue
    // exactly on the horizon: with vpY 210 and h 600 that is 0.35. vpY therefore has to lie
    // between 0 and h.
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.03, 0.05, 0.12);
    cairo_pattern_add_color_stop_rgb(sky, vpY / h, 0.1, 0.16, 0.32);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.03, 0.05, 0.1);
    cairo_set_source(cr, sky);
    cairo_pattern_destroy(sky);
    cairo_fill(cr);
    // The stars and the speed streaks further down draw from this one sequence, so changing the
    // number of stars or the draws per star also changes the streaks.
    TArtRandom rnd(77);
    for (int i = 0; i < 90; ++i)
    {
        // Separate declarators are evaluated left to right, which fixes the order of the draws; as
        // arguments of one call their order would be unspecified.
        const double x = rnd.Range(0, w), y = rnd.Range(0, vpY - 10), r = rnd.Range(0.4, 1.3);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        SetColor(cr, {1, 1, 1}, rnd.Range(0.3, 0.9));
        cairo_fill(cr);
    }
    // Painted before the hills and the road, so these cover the lower part of the glow and it
    // seems to rise from behind the horizon.
    RadialGlow(cr, vpX, vpY, 360, glow, 0.55);
    // Hills on the horizon.
    cairo_move_to(cr, 0, vpY + 10);
    // Two layers of noise shape the ridge, a broad one stretched over 70 pixels and a finer one
    // over 25. The path is then closed through the bottom corners, so the fill covers the ground
    // down to the lower edge.
    for (double x = 0; x <= w; x += 10)
        cairo_line_to(cr, x, vpY + 4 - 18 * ValueNoise(x / 70, 0.5, 78) - 8 * ValueNoise(x / 25, 0.5, 79));
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    VerticalGradient(cr, vpY - 20, h, Hex(0x101A30), Hex(0x05080F));
    cairo_fill(cr);
    // The road in perspective.
    const double bottomHalf = w * 0.55;
    // The road is 8 pixels wide at the horizon and 1.1 w at the bottom. With w 800 and vpX 560 it
    // spans x 120 to 1000 there, and the surface cuts off what lies outside.
    cairo_move_to(cr, vpX - 4, vpY);
    cairo_line_to(cr, vpX + 4, vpY);
    cairo_line_to(cr, vpX + bottomHalf, h);
    cairo_line_to(cr, vpX - bottomHalf, h);
    cairo_close_path(cr);
    VerticalGradient(cr, vpY, h, Hex(0x2A3040), Hex(0x14171F));
    cairo_fill(cr);
    for (int side = -1; side <= 1; side += 2)
    {
        cairo_move_to(cr, vpX + side * 4, vpY);
        // The factor 0.94 brings the line inside the road's edge at the bottom, while at the
        // horizon it starts on the road's corner.
        cairo_line_to(cr, vpX + side * bottomHalf * 0.94, h);
        cairo_set_line_width(cr, 3);
        SetColor(cr, Mix({1, 1, 1}, glow, 0.3), 0.7);
        cairo_stroke(cr);
    }
    // Centre dashes shrinking towards the horizon.
    for (double z = 1; z < 14; z += 1.3)
    {
        // z is a depth, and dividing by it gives the perspective; it starts at 1, the picture's
        // bottom edge. With vpY 210 and h 600 the first dash runs from y 600 to about 462 and the
        // next, at z 2.3, from about 380 to 347. The half widths shrink by the same rule, from 7
        // to about 4.5 along the first dash.
        const double y0 = vpY + (h - vpY) / z, y1 = vpY + (h - vpY) / (z + 0.55);
        const double half0 = 7 / z, half1 = 7 / (z + 0.55);
        cairo_move_to(cr, vpX - half0, y0);
        cairo_line_to(cr, vpX + half0, y0);
        cairo_line_to(cr, vpX + half1, y1);
        cairo_line_to(cr, vpX - half1, y1);
        cairo_close_path(cr);
        SetColor(cr, Hex(0xFFE9A8), 0.85);
        cairo_fill(cr);
    }
    // Speed streaks.
    for (int i = 0; i < 26; ++i)
    {
        const double a = rnd.Range(-kPi, kPi);
        const double r0 = rnd.Range(120, 260), r1 = r0 + rnd.Range(60, 200);
        // Both ends share the angle a, so the streak points away from the vanishing point; 0.7
        // flattens the circle of streaks into an ellipse.
        cairo_move_to(cr, vpX + r0 * std::cos(a), vpY + r0 * std::sin(a) * 0.7);
        cairo_line_to(cr, vpX + r1 * std::cos(a), vpY + r1 * std::sin(a) * 0.7);
        SetColor(cr, Mix({1, 1, 1}, glow, 0.5), rnd.Range(0.05, 0.18));
        cairo_set_line_width(cr, rnd.Range(1, 2.5));
        cairo_stroke(cr);
    }
}

// Outline and letter spacing are fractions of the size, so the name keeps its proportions wherever
// it is used: size 54 gives an outline of 3 and a spacing of 2.7, size 60 about 3.3 and 3.
void Wordmark(cairo_t* cr, double cx, double cy, double size)
{
    TTextStyle s;
    s.Size = size;
    s.Italic = true;
    s.Color = Palette::kAmber;
    s.Outline = size / 18;
    s.OutlineColor = Hex(0x2A1405);
    s.ShadowAlpha = 0.7;
    s.LetterSpacing = size / 20;
    DrawTextCentered(cr, "DRAVELO", cx, cy, s);
}

} // namespace

void PaintFontSheet(cairo_t* cr, const TArtTile& t)
{
    // Cell i holds character 32 + i: the printable ASCII characters, space to tilde.
    const std::string ch(1, static_cast<char>(32 + t.Index));
    // A monospaced face gives the characters one common advance, which suits a sheet of fixed
    // cells.
    TTextStyle s;
    s.Family = "DejaVu Sans Mono";
    s.Size = 17;
    s.Color = {1, 1, 1};
    s.Outline = 1.1;
    s.OutlineColor = Hex(0x101010);
    DrawTextCentered(cr, ch, t.Width() / 2, t.Height() / 2, s);
}

void PaintMouseCursor(cairo_t* cr, const TArtTile& t)
{
    // An arrow with its tip at the top-left corner; a light runs along its edge.
    auto arrow = [](cairo_t* c)
    {
        cairo_move_to(c, 1.5, 1.5);
        cairo_line_to(c, 1.5, 23);
        cairo_line_to(c, 7.5, 17.5);
        cairo_line_to(c, 12, 27);
        cairo_line_to(c, 16, 25);
        cairo_line_to(c, 11.5, 16);
        cairo_line_to(c, 19.5, 16);
        cairo_close_path(c);
    };
    // The same outline serves the shadow, the body and the clip below, so a change to its points
    // moves all three together.
    SoftShadow(cr, 2, 2, 2, 0.6, arrow);
    arrow(cr);
    VerticalGradient(cr, 0, 27, Hex(0xFFFFFF), Hex(0xC8D4EC));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x0E1A33));
    cairo_set_line_width(cr, 1.3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // The frame number moves the light down the arrow, swinging out to the right and back. Frame 0
    // puts gx, gy at 1.5, 1.5, frame 3 at 9.5, 11.5 and frame 6 at 1.5, 21.5. Dividing by 6.0
    // rather than 6 keeps the fraction.
    const double k = t.Index / 6.0;
    const double gx = 1.5 + 8 * std::sin(k * kPi), gy = 1.5 + 20 * k;
    // The clip holds the glow inside the arrow, and the restore lifts it again. As the rim is
    // already stroked, the glow also tints its inner half.
    cairo_save(cr);
    arrow(cr);
    cairo_clip(cr);
    RadialGlow(cr, gx + 3, gy + 2, 8, Palette::kOrange, 0.8);
    cairo_restore(cr);
}

void PaintLogo(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    RadialGlow(cr, w / 2, h / 2, w * 0.55, Hex(0x2450A8), 0.35);
    // A road band sweeping under the name.
    cairo_move_to(cr, 20, 170);
    // The lower edge runs back from right to left with the same control points 35 pixels further
    // down, so the band has the same height throughout. Move both curves together.
    cairo_curve_to(cr, 140, 120, 260, 210, 380, 150);
    cairo_line_to(cr, 380, 185);
    cairo_curve_to(cr, 260, 245, 140, 155, 20, 205);
    cairo_close_path(cr);
    VerticalGradient(cr, 120, 245, Hex(0x3A4254), Hex(0x1A1E28));
    cairo_fill(cr);
    cairo_move_to(cr, 30, 186);
    cairo_curve_to(cr, 145, 138, 262, 228, 370, 168);
    const double dashes[] = {16, 12};
    cairo_set_dash(cr, dashes, 2, 0);
    SetColor(cr, Hex(0xFFE9A8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The dash pattern stays in the context after a stroke, so it is switched off here before the
    // tile and the texts are drawn.
    cairo_set_dash(cr, nullptr, 0, 0);
    // The hero on the road, heading up and right.
    t.Library.DrawTile(cr, "biker2", TArtArchive::Race, 2, 318, 150, 1.1, 200);
    Wordmark(cr, w / 2, 78, 60);
    TTextStyle tag;
    tag.Size = 14;
    tag.Color = Hex(0xC8D8F4);
    tag.LetterSpacing = 3;
    tag.ShadowAlpha = 0.6;
    DrawTextCentered(cr, "ROAD RACE WITH COMBAT", w / 2 - 30, 132, tag);
}

// Layers are painted back to front, so a later one covers an earlier one where they overlap. Tile
// 1 gets the orange horizon, any other the blue one.
void PaintMainBack(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    NightRoad(cr, w, h, 560, 210, t.Index == 1 ? Palette::kOrange : Hex(0x4FA3E8));
    // Traffic on the road: the hero and what he is up against.
    t.Library.DrawTile(cr, "car3", TArtArchive::Race, 4, 600, 300, 0.95, 182);
    t.Library.DrawTile(cr, "policecar", TArtArchive::Race, 0, 700, 410, 1.3, 176);
    t.Library.DrawTile(cr, "biker2", TArtArchive::Race, 3, 530, 400, 2.0, 180);
    t.Library.DrawTile(cr, "explose2", TArtArchive::Race, 3, 640, 250, 0.9);
    Wordmark(cr, 560, 70, 64);
    // The arc that carries the menu buttons (their left ends lie on it).
    const double pts[][2] = {{163, 174}, {54, 221}, {16, 275}, {16, 333}, {54, 389}, {163, 437}};
    // A stroke uses up its path, so the arc is built anew in each pass: first a wide faint glow,
    // then the thin bright line on top.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The arc starts at 223, 134 and ends at 223, 477, passing the four middle points 6 or 8
        // pixels to their left. The first and last points merely steer it. At the middle points
        // the control points lie straight above or below, so the pieces join with a vertical
        // tangent and show no kink.
        cairo_move_to(cr, pts[0][0] + 60, pts[0][1] - 40);
        cairo_curve_to(cr, pts[0][0] - 20, pts[0][1] - 10, pts[1][0] - 6, pts[1][1] - 20, pts[1][0] - 6,
                       pts[1][1]);
        cairo_curve_to(cr, pts[1][0] - 6, pts[1][1] + 20, pts[2][0] - 8, pts[2][1] - 20, pts[2][0] - 8,
                       pts[2][1]);
        cairo_line_to(cr, pts[3][0] - 8, pts[3][1]);
        cairo_curve_to(cr, pts[3][0] - 8, pts[3][1] + 20, pts[4][0] - 6, pts[4][1] - 20, pts[4][0] - 6,
                       pts[4][1]);
        cairo_curve_to(cr, pts[4][0] - 6, pts[4][1] + 20, pts[5][0] - 20, pts[5][1] + 10, pts[5][0] + 60,
                       pts[5][1] + 40);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        if (pass == 0)
        {
            cairo_set_line_width(cr, 14);
            SetColor(cr, Palette::kOrange, 0.18);
        }
        else
        {
            cairo_set_line_width(cr, 3);
            SetColor(cr, Palette::kAmber, 0.9);
        }
        cairo_stroke(cr);
    }
    // A dark glass plate behind the buttons.
    cairo_move_to(cr, 0, 120);
    // Painted after the arc, so it darkens the part of the arc it covers too. It reaches furthest
    // right, to x 300, at y 300, halfway between its ends.
    cairo_curve_to(cr, 200, 120, 300, 180, 300, 300);
    cairo_curve_to(cr, 300, 420, 200, 480, 0, 480);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x05080F), 0.45);
    cairo_fill(cr);
    // The greeting plate: "Hello, name!" is written centred on x 675 at y 520, the player
    // button stands below it.
    SoftShadow(cr, 5, 0, 2, 0.6, [&](cairo_t* c) { RoundedRect(c, 556, 506, 238, 68, 12); });
    // The plate is centred on the greeting's x: 556 + 238 / 2 = 675. The shadow above repeats
    // these numbers and the gradient ends at 506 + 68 = 574, so they change together.
    RoundedRect(cr, 556, 506, 238, 68, 12);
    VerticalGradient(cr, 506, 574, Palette::kPaper, Palette::kPaperShade);
    cairo_fill_preserve(cr);
    SetColor(cr, Palette::kOrange);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The line of the race's keys along the bottom is the game's to write: it names the keys
    // the player has now.
}

void PaintUnderMenu(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    NightRoad(cr, w, h, 400, 170, t.Index == 1 ? Palette::kOrange : Hex(0x4FA3E8));
    // Soften everything, so the dialog in front stands out.
    cairo_rectangle(cr, 0, 0, w, h);
    SetColor(cr, Hex(0x060A16), 0.35);
    cairo_fill(cr);
    // Drawn after the dark veil, so the name keeps its full brightness.
    Wordmark(cr, 400, 80, 54);
    // A glow where the dialogs stand: rings fading outwards from the dialog's edge.
    const TRgb glow = t.Index == 1 ? Palette::kOrange : Palette::kSky;
    for (int i = 0; i < 14; ++i)
    {
        // Ring 0 lies 2 pixels outside a 468 x 272 box at 166, 164, and each further ring 2 pixels
        // beyond the last; ring 13 starts at 138, 136 and is 524 wide. The line width of 2.2 makes
        // neighbours overlap slightly, leaving no gaps, while the alpha falls from 0.2 to about
        // 0.014.
        RoundedRect(cr, 166 - 2 - 2 * i, 164 - 2 - 2 * i, 468 + 4 + 4 * i, 272 + 4 + 4 * i, 16 + 2 * i);
        SetColor(cr, glow, 0.2 * (1 - i / 14.0));
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
    }
}

void PaintLoading(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    DrawGlossyPanel(cr, 2, 2, w - 4, h - 4, 12, Hex(0x1B2C57));
    RoundedRect(cr, 2.5, 2.5, w - 5, h - 5, 12);
    SetColor(cr, Palette::kOrange);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    TTextStyle s;
    s.Size = 18;
    s.Color = {1, 1, 1};
    s.ShadowAlpha = 0.6;
    DrawTextCentered(cr, "Loading...", w / 2, 20, s);
    RoundedRect(cr, 16, 36, w - 32, 9, 4.5);
    SetColor(cr, Hex(0x0A1020));
    cairo_fill(cr);
    cairo_save(cr);
    // The fill is a fixed 70 percent of the slot, part of the picture and not a measure of
    // progress. The clip gives the slanted stripes their rounded ends.
    RoundedRect(cr, 16, 36, (w - 32) * 0.7, 9, 4.5);
    cairo_clip(cr);
    // Stripes 6 pixels wide repeat every 12 and lean 6 pixels to the right. They start at x 0,
    // left of the slot at 16, so its left end is striped too.
    for (double x = 0; x < w; x += 12)
    {
        cairo_move_to(cr, x, 45);
        cairo_line_to(cr, x + 6, 45);
        cairo_line_to(cr, x + 12, 36);
        cairo_line_to(cr, x + 6, 36);
        cairo_close_path(cr);
    }
    SetColor(cr, Palette::kAmber);
    cairo_fill(cr);
    cairo_restore(cr);
}

void PaintLight(cairo_t* cr, const TArtTile& t)
{
    // A flare anchored at its left end (the game turns it about there).
    const double w = t.Width(), h = t.Height();
    cairo_save(cr);
    cairo_translate(cr, 0, h / 2);
    // From here x runs from 0 to 1 over the width and y from -1 to 1 over the height, so the round
    // gradient becomes an ellipse. Its core lies at 0.12 of the width and it fades out at 1.02,
    // just past the right edge; the left side is cut off by the picture.
    cairo_scale(cr, w, h / 2);
    cairo_pattern_t* p = cairo_pattern_create_radial(0.12, 0, 0, 0.12, 0, 0.9);
    const TRgb c = t.Entry.Variant == 0 ? Hex(0xFFE2A0) : Hex(0xBFE0FF);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 0.15, c.R, c.G, c.B, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, c.R, c.G, c.B, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0.12, 0, 0.9, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    // Drawn after the restore, in plain pixels, because the scale above would distort the line's
    // width.
    cairo_move_to(cr, 2, h / 2);
    cairo_line_to(cr, w, h / 2);
    cairo_pattern_t* streak = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(streak, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(streak, 1, 1, 1, 1, 0);
    cairo_set_source(cr, streak);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_pattern_destroy(streak);
}

void PaintChooseLine(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    // The highlight is faint at both ends and even between 15 and 85 percent of the width, for
    // example from x 30 to 170 when w is 200.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.95, 0.55, 0.16, 0.1);
    cairo_pattern_add_color_stop_rgba(p, 0.15, 0.95, 0.55, 0.16, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 0.85, 0.95, 0.55, 0.16, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.95, 0.55, 0.16, 0.1);
    RoundedRect(cr, 0, 0, w, h, 4);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The half pixel inset puts the 1 pixel line on pixel centres, so its straight sides stay
    // sharp and inside the picture.
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    SetColor(cr, Palette::kOrange, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}
