// Road hazards, the bonus icons that trucks carry and the start words.
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <cmath>

namespace
{

// Fixes the three numbers after the blur for the hazards in this file, so their shadows share one
// look. The shape callback must trace into the context it is handed, not into the caller's own,
// which is why the lambdas below name their parameter differently from cr.
void Shadowed(cairo_t* cr, double blur, const std::function<void(cairo_t*)>& shape)
{
    SoftShadow(cr, blur, 2, 2, 0.5, shape);
}

// Moves the origin to the box's centre and turns the axes, so everything after that is drawn as an
// upright square from -size/2 to size/2. The gradient is set after the rotation and so turns with
// the box: the light corner is a corner of the box, not of the picture.
void Box(cairo_t* cr, double cx, double cy, double size, double degrees, TRgb c, bool wooden)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, Radians(degrees));
    cairo_rectangle(cr, -size / 2, -size / 2, size, size);
    cairo_pattern_t* p = cairo_pattern_create_linear(-size / 2, -size / 2, size / 2, size / 2);
    const TRgb l = Shade(c, 1.25), d = Shade(c, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0, l.R, l.G, l.B);
    cairo_pattern_add_color_stop_rgb(p, 1, d.R, d.G, d.B);
    cairo_set_source(cr, p);
    // The context holds its own reference to the source it was given, so dropping this one leaves
    // the gradient alive for the fill. The same pair of calls recurs through the file.
    cairo_pattern_destroy(p);
    // Keeps the square on the path for the dark outline; a plain fill would clear it and the
    // stroke would draw nothing.
    cairo_fill_preserve(cr);
    SetColor(cr, Shade(c, 0.4));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (wooden)
    {
        // Seams between the planks, a quarter of the size apart. For size 26 they fall at -6.5, 0
        // and 6.5, and the loop stops before 13, which is the box's own edge, so three seams make
        // four planks.
        for (double y = -size / 2 + size / 4; y < size / 2; y += size / 4)
        {
            cairo_move_to(cr, -size / 2, y);
            cairo_line_to(cr, size / 2, y);
        }
        // The diagonal brace joins the seams on one path, so a single translucent stroke paints
        // them all and crossings do not come out darker.
        cairo_move_to(cr, -size / 2, -size / 2);
        cairo_line_to(cr, size / 2, size / 2);
        SetColor(cr, Shade(c, 0.5), 0.8);
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
    }
    else
    {
        // Tape across a cardboard box.
        cairo_rectangle(cr, -size / 2, -1.5, size, 3);
        SetColor(cr, Hex(0xD8C8A0), 0.9);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Pattern 0 is the standing cone seen from above and returns early; the other patterns are the
// fallen cone at different angles. Only the base plate of the standing view grows with s, the rest
// has fixed sizes around the centre.
void Cone(cairo_t* cr, double s, int pattern)
{
    const double c = s / 2;
    if (pattern == 0)
    {
        Shadowed(cr, 2, [&](cairo_t* sc) { cairo_rectangle(sc, 3, 3, s - 6, s - 6); });
        RoundedRect(cr, 3, 3, s - 6, s - 6, 2);
        SetColor(cr, Hex(0x2A2A2A));
        cairo_fill(cr);
        // The radii must run from large to small, because each disc covers the middle of the one
        // before: orange to 9, white to 6.5, orange again to 4.
        for (double r : {9.0, 6.5, 4.0})
        {
            cairo_arc(cr, c, c, r, 0, 2 * kPi);
            SetColor(cr, r == 6.5 ? Hex(0xF4F4F4) : Hex(0xF26A1B));
            cairo_fill(cr);
        }
        cairo_arc(cr, c - 1, c - 1, 1.5, 0, 2 * kPi);
        SetColor(cr, Hex(0xFFD0A0));
        cairo_fill(cr);
        return;
    }
    // Knocked over: the cone on its side, turning as it rolls.
    cairo_save(cr);
    cairo_translate(cr, c, c);
    // Steps of 72 degrees divide a turn by five: pattern 1 lies at 72, pattern 4 at 288, and a
    // pattern 5 would be back at 360.
    cairo_rotate(cr, Radians(pattern * 72));
    cairo_move_to(cr, -10, -6);
    cairo_line_to(cr, 9, -1.5);
    cairo_line_to(cr, 9, 1.5);
    cairo_line_to(cr, -10, 6);
    cairo_close_path(cr);
    SetColor(cr, Hex(0xF26A1B));
    cairo_fill(cr);
    cairo_rectangle(cr, -3, -4.5, 4, 9);
    SetColor(cr, Hex(0xF4F4F4));
    cairo_fill(cr);
    // The base plate comes last and overlaps the cone's wide end by one pixel (it spans -12 to -9,
    // the cone starts at -10), which hides the joint.
    cairo_rectangle(cr, -12, -8, 3, 16);
    SetColor(cr, Hex(0x2A2A2A));
    cairo_fill(cr);
    cairo_restore(cr);
}

// Works like Cone: pattern 0 shows the can end on and returns, the others show its side, turned by
// 72 degrees a pattern. The caller's two colours are all that tells one can from another.
void Can(cairo_t* cr, double s, int pattern, TRgb body, TRgb band)
{
    const double c = s / 2;
    if (pattern == 0)
    {
        Shadowed(cr, 2, [&](cairo_t* sc) { cairo_arc(sc, c, c, 10, 0, 2 * kPi); });
        cairo_arc(cr, c, c, 10, 0, 2 * kPi);
        // The inner circle sits 3 pixels up and left of the centre, which puts the highlight there
        // and lets the shade deepen towards the opposite rim.
        cairo_pattern_t* p = cairo_pattern_create_radial(c - 3, c - 3, 1, c, c, 10);
        const TRgb l = Shade(body, 1.35), d = Shade(body, 0.6);
        cairo_pattern_add_color_stop_rgb(p, 0, l.R, l.G, l.B);
        cairo_pattern_add_color_stop_rgb(p, 1, d.R, d.G, d.B);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_fill(cr);
        cairo_arc(cr, c, c, 8, 0, 2 * kPi);
        SetColor(cr, band);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        cairo_arc(cr, c + 3, c - 3, 1.8, 0, 2 * kPi);
        SetColor(cr, Hex(0x202020));
        cairo_fill(cr);
        return;
    }
    // Rolling on its side.
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, Radians(pattern * 72));
    RoundedRect(cr, -11, -8, 22, 16, 2);
    {
        // Runs across the can's short side, dark at both edges and lightest at 0.35, that is at y
        // = -8 + 0.35 * 16 = -2.4, a little off the axis. That makes the flat rectangle look
        // round.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, -8, 0, 8);
        const TRgb l = Shade(body, 1.35), d = Shade(body, 0.55);
        cairo_pattern_add_color_stop_rgb(p, 0, d.R, d.G, d.B);
        cairo_pattern_add_color_stop_rgb(p, 0.35, l.R, l.G, l.B);
        cairo_pattern_add_color_stop_rgb(p, 1, d.R, d.G, d.B);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    }
    cairo_fill(cr);
    for (double x : {-5.0, 5.0})
    {
        cairo_rectangle(cr, x - 1, -8, 2, 16);
        SetColor(cr, band);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Stages 0 and 1 draw one whole plank and differ by the splinters. From stage 2 the loop runs
// twice and draws two halves that move apart and tilt more with every stage.
void Barrier(cairo_t* cr, double w, double h, int stage)
{
    // A striped wooden barrier that breaks apart over its five patterns.
    const double gap = stage < 2 ? 0 : (stage - 1) * 7.0;
    for (int half = 0; half < (stage < 2 ? 1 : 2); ++half)
    {
        // At stage 3 the gap is 14: before tilting, the left half runs from -1 to w/2 - 7 and the
        // right half from w/2 + 7 to w + 1, each w/2 - 6 long.
        const double x0 = stage < 2 ? 6 : (half == 0 ? 6 - gap / 2 : w / 2 + gap / 2);
        const double len = stage < 2 ? w - 12 : w / 2 - 6;
        // Opposite signs tilt the halves as mirror images, 15 degrees each at stage 3, and both
        // broken inner ends swing towards the top of the picture.
        const double rot = stage < 2 ? 0 : (half == 0 ? -1 : 1) * stage * 5.0;
        cairo_save(cr);
        cairo_translate(cr, x0 + len / 2, h / 2);
        cairo_rotate(cr, Radians(rot));
        Shadowed(cr, 2, [&](cairo_t* sc) { cairo_rectangle(sc, -len / 2, -5, len, 10); });
        cairo_rectangle(cr, -len / 2, -5, len, 10);
        SetColor(cr, Hex(0xF4F4F4));
        cairo_fill(cr);
        // The stripes run past the plank's ends and need a clip. A clip can only shrink, so this
        // inner save is what lets the restore below lift it again.
        cairo_save(cr);
        cairo_rectangle(cr, -len / 2, -5, len, 10);
        cairo_clip(cr);
        // Each stripe is 8 wide and leans 8 sideways over the plank's height, with 8 of white
        // before the next. Starting 20 left of the plank fills its corner in spite of the lean.
        // The right half is shifted by 6 so that its stripes do not copy the left half's.
        for (double x = -len / 2 - 20 + (half ? 6 : 0); x < len / 2 + 10; x += 16)
        {
            cairo_move_to(cr, x, 5);
            cairo_line_to(cr, x + 8, 5);
            cairo_line_to(cr, x + 16, -5);
            cairo_line_to(cr, x + 8, -5);
            cairo_close_path(cr);
        }
        SetColor(cr, Hex(0xD82A2A));
        cairo_fill(cr);
        cairo_restore(cr);
        // The clip used up the earlier rectangle, so it is traced again. Stroking after the
        // restore keeps the outer half of the line, which the clip would have cut away.
        cairo_rectangle(cr, -len / 2, -5, len, 10);
        SetColor(cr, Hex(0x3A2A20));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (stage >= 1)
    {
        // Splinters.
        TArtRandom rnd(1300u + static_cast<uint32_t>(stage));
        // Both the number of splinters and their spread grow with the stage: stage 1 has 3 within
        // 12 pixels of the middle, stage 4 has 12 within 24.
        for (int i = 0; i < stage * 3; ++i)
        {
            const double x = w / 2 + rnd.Range(-8 - stage * 4, 8 + stage * 4), y = h / 2 + rnd.Range(-10, 10);
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + rnd.Range(-5, 5), y + rnd.Range(-3, 3));
            SetColor(cr, rnd.Int(2) ? Hex(0xD82A2A) : Hex(0xE8E0D0));
            cairo_set_line_width(cr, 1.6);
            cairo_stroke(cr);
        }
    }
    // The legs at both ends (they stay where they stood).
    for (double x : {4.0, w - 4})
    {
        // Drawn last and outside the tilted axes, so the legs cover the plank's ends. The left leg
        // spans x = 1 to 7 and the whole plank begins at 6.
        cairo_rectangle(cr, x - 3, h / 2 - 9, 6, 18);
        SetColor(cr, Hex(0x4A4A4A));
        cairo_fill(cr);
    }
}

// The badge of a bonus icon: a coloured disc with a shine that sweeps around it.
void Badge(cairo_t* cr, double s, TRgb c, int pattern)
{
    const double m = s / 2;
    // The disc swells and shrinks by 4 percent over eight patterns: 1.04 times its size at pattern
    // 2, 0.96 at pattern 6, and its plain size at 0 and 4.
    const double pulse = 1 + 0.04 * std::sin(pattern * kPi / 4);
    RadialGlow(cr, m, m, m, Shade(c, 1.4), 0.55);
    cairo_arc(cr, m, m, (m - 4) * pulse, 0, 2 * kPi);
    cairo_pattern_t* p = cairo_pattern_create_radial(m - 5, m - 6, 2, m, m, m);
    const TRgb l = Shade(c, 1.45), d = Shade(c, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 0, l.R, l.G, l.B);
    cairo_pattern_add_color_stop_rgb(p, 0.7, c.R, c.G, c.B);
    cairo_pattern_add_color_stop_rgb(p, 1, d.R, d.G, d.B);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill_preserve(cr);
    SetColor(cr, {1, 1, 1}, 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// Drawn after the symbol so that the light passes over it. The glow moves 45 degrees a pattern,
// from the right at 0 to the bottom at 2, and the clip cuts off whatever reaches beyond a radius
// of m - 5.
void BadgeShine(cairo_t* cr, double s, int pattern)
{
    const double m = s / 2, a = pattern * kPi / 4;
    cairo_save(cr);
    cairo_arc(cr, m, m, m - 5, 0, 2 * kPi);
    cairo_clip(cr);
    RadialGlow(cr, m + (m - 8) * std::cos(a), m + (m - 8) * std::sin(a), 9, {1, 1, 1}, 0.55);
    cairo_restore(cr);
}

// Only traces the symbol around (m, m); PaintBonusIcon strokes and fills it. A kind without a case
// leaves the path empty, so its badge stays bare. Money is such a kind, since it is drawn as text.
void IconPath(cairo_t* cr, int kind, double m)
{
    switch (kind)
    {
    case kBonusShotgun:
    case kBonusRifle:
    {
        // The length is split 62 to 38 between the thick rear part and the thinner barrel, so the
        // rifle at 28 and the shotgun at 22 share the same construction.
        const double len = kind == kBonusRifle ? 28 : 22;
        cairo_rectangle(cr, m - len / 2, m - 4, len * 0.62, 4.5);
        cairo_rectangle(cr, m - len / 2 + len * 0.62, m - 3, len * 0.38, kind == kBonusShotgun ? 4 : 2.5);
        cairo_move_to(cr, m - len / 2, m - 4);
        cairo_line_to(cr, m - len / 2 - 6, m + 5);
        cairo_line_to(cr, m - len / 2 + 1, m + 6);
        cairo_line_to(cr, m - len / 2 + 4, m + 0.5);
        cairo_close_path(cr);
        cairo_rectangle(cr, m - 2, m + 0.5, 3, 5);
        if (kind == kBonusRifle)
            cairo_rectangle(cr, m - 6, m - 7.5, 9, 2.5);
        break;
    }
    case kBonusBazooka:
        cairo_rectangle(cr, m - 13, m - 3.5, 24, 7);
        cairo_move_to(cr, m + 11, m - 3.5);
        cairo_line_to(cr, m + 16, m);
        cairo_line_to(cr, m + 11, m + 3.5);
        cairo_close_path(cr);
        cairo_rectangle(cr, m - 3, m + 3.5, 3, 5);
        cairo_rectangle(cr, m - 15, m - 5, 3, 10);
        break;
    case kBonusRepair:
    {
        // A spanner.
        cairo_save(cr);
        cairo_translate(cr, m, m);
        cairo_rotate(cr, Radians(-45));
        cairo_rectangle(cr, -2.5, -9, 5, 18);
        cairo_arc(cr, 0, -10, 6, 0, 2 * kPi);
        cairo_arc(cr, 0, 11, 4.5, 0, 2 * kPi);
        // Points are transformed as they are added and the path is not part of the saved state, so
        // the tilted spanner stays on the path after the axes return to normal.
        cairo_restore(cr);
        break;
    }
    case kBonusLife:
        // Two mirrored curves: from the tip at the bottom up to the notch at m - 5, and back down
        // the other side.
        cairo_move_to(cr, m, m + 10);
        cairo_curve_to(cr, m - 16, m - 2, m - 8, m - 14, m, m - 5);
        cairo_curve_to(cr, m + 8, m - 14, m + 16, m - 2, m, m + 10);
        cairo_close_path(cr);
        break;
    case kBonusOil:
        // A stopwatch: more time on the clock.
        cairo_arc(cr, m, m + 2, 10, 0, 2 * kPi);
        cairo_rectangle(cr, m - 3, m - 13, 6, 4);
        break;
    case kBonusShield:
        cairo_move_to(cr, m, m - 12);
        cairo_line_to(cr, m + 10, m - 8);
        cairo_curve_to(cr, m + 10, m + 4, m + 5, m + 9, m, m + 12);
        cairo_curve_to(cr, m - 5, m + 9, m - 10, m + 4, m - 10, m - 8);
        cairo_close_path(cr);
        break;
    default:
        break;
    }
}

} // namespace

// The variant picks the hazard and the tile's index picks its pattern, which the breaking and
// rolling hazards turn into a stage or an angle. A variant without a case is drawn as the blue
// can.
void PaintHazard(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    switch (t.Entry.Variant)
    {
    case kHazardPuddle:
    {
        cairo_save(cr);
        cairo_translate(cr, w / 2, h / 2);
        // A unit circle under unequal scales gives the ellipse. The axes are restored before
        // painting so the scale does not distort the gradient. Width and height must exceed 6,
        // because a zero scale puts the context into an error state.
        cairo_scale(cr, w / 2 - 3, h / 2 - 3);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_pattern_t* p = cairo_pattern_create_radial(w / 2 - 8, h / 2 - 6, 2, w / 2, h / 2, w / 2);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.55, 0.7, 0.85, 0.9);
        cairo_pattern_add_color_stop_rgba(p, 0.8, 0.22, 0.32, 0.45, 0.85);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.15, 0.2, 0.28, 0.6);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_fill(cr);
        for (int i = 0; i < 3; ++i)
        {
            cairo_save(cr);
            cairo_translate(cr, w / 2 + 6 - i * 8, h / 2 - 4 + i * 5);
            // Ripples get shorter as they step left and down: 10, 8 and 6 pixels to each side.
            // Restoring before the stroke keeps the pen round; under this scale the line would be
            // thicker sideways than up and down.
            cairo_scale(cr, 10 - i * 2, 3);
            cairo_arc(cr, 0, 0, 1, Radians(200), Radians(340));
            cairo_restore(cr);
            SetColor(cr, {1, 1, 1}, 0.45);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
        break;
    }
    case kHazardManholeClosed:
    case kHazardManholeOpen:
    {
        // The centre and radius come from the width alone and serve for both axes, so the tile has
        // to be square for the manhole to sit in its middle.
        const double c = w / 2, r = w / 2 - 3;
        cairo_arc(cr, c, c, r + 1.5, 0, 2 * kPi);
        SetColor(cr, Hex(0x3A3A3C));
        cairo_fill(cr);
        // The dark disc below reaches r + 1.5 and both the hole and the lid stop at r - 1, which
        // leaves a rim of 2.5 pixels.
        if (t.Entry.Variant == kHazardManholeOpen)
        {
            cairo_arc(cr, c, c, r - 1, 0, 2 * kPi);
            cairo_pattern_t* p = cairo_pattern_create_radial(c, c, 1, c, c, r);
            cairo_pattern_add_color_stop_rgb(p, 0, 0.02, 0.02, 0.03);
            cairo_pattern_add_color_stop_rgb(p, 1, 0.18, 0.18, 0.2);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
            cairo_fill(cr);
            // Rungs of the ladder inside.
            for (int i = 0; i < 3; ++i)
            {
                cairo_rectangle(cr, c - 6, c - 10 + i * 7, 12, 1.5);
                SetColor(cr, Hex(0x5A5A5A), 0.8);
                cairo_fill(cr);
            }
        }
        else
        {
            cairo_arc(cr, c, c, r - 1, 0, 2 * kPi);
            cairo_pattern_t* p = cairo_pattern_create_radial(c - 5, c - 5, 2, c, c, r);
            cairo_pattern_add_color_stop_rgb(p, 0, 0.52, 0.5, 0.48);
            cairo_pattern_add_color_stop_rgb(p, 1, 0.28, 0.27, 0.26);
            cairo_set_source(cr, p);
            cairo_pattern_destroy(p);
            cairo_fill(cr);
            cairo_save(cr);
            cairo_arc(cr, c, c, r - 4, 0, 2 * kPi);
            cairo_clip(cr);
            for (double d = -r; d < r; d += 5)
            {
                cairo_move_to(cr, c + d, c - r);
                cairo_line_to(cr, c + d, c + r);
                cairo_move_to(cr, c - r, c + d);
                cairo_line_to(cr, c + r, c + d);
            }
            SetColor(cr, Hex(0x222222), 0.6);
            cairo_set_line_width(cr, 1.3);
            // One stroke for the whole grid: drawn line by line, the translucent crossings would
            // come out darker.
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        break;
    }
    case kHazardBomb:
    {
        const double c = w / 2;
        Shadowed(cr, 2, [&](cairo_t* s) { cairo_arc(s, c, c + 1, 12, 0, 2 * kPi); });
        cairo_arc(cr, c, c + 1, 12, 0, 2 * kPi);
        cairo_pattern_t* p = cairo_pattern_create_radial(c - 4, c - 3, 1, c, c + 1, 12);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.5, 0.5, 0.55);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.05, 0.06);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_fill(cr);
        cairo_rectangle(cr, c - 12, c, 24, 3);
        SetColor(cr, Hex(0xD83020));
        cairo_fill(cr);
        cairo_move_to(cr, c + 6, c - 9);
        cairo_curve_to(cr, c + 9, c - 14, c + 13, c - 12, c + 14, c - 15);
        SetColor(cr, Hex(0xC8B090));
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        RadialGlow(cr, c + 14, c - 15, 5, Hex(0xFFD040), 1);
        break;
    }
    case kHazardSpikes:
    {
        Shadowed(cr, 2, [&](cairo_t* s) { cairo_rectangle(s, 2, h / 2 - 4, w - 4, 8); });
        cairo_rectangle(cr, 2, h / 2 - 4, w - 4, 8);
        VerticalGradient(cr, h / 2 - 4, h / 2 + 4, Hex(0x8A8E96), Hex(0x3A3C42));
        cairo_fill(cr);
        // Spikes stand every 7 pixels along both sides. Their bases start 3 pixels from the middle
        // line, inside the bar's 4, so no gap shows between bar and spike.
        for (double x = 5; x < w - 4; x += 7)
            for (int side = -1; side <= 1; side += 2)
            {
                cairo_move_to(cr, x - 3, h / 2 + side * 3);
                cairo_line_to(cr, x, h / 2 + side * 12);
                cairo_line_to(cr, x + 3, h / 2 + side * 3);
                cairo_close_path(cr);
                SetColor(cr, Hex(0xD8DCE2));
                cairo_fill_preserve(cr);
                SetColor(cr, Hex(0x2A2C30));
                cairo_set_line_width(cr, 0.7);
                cairo_stroke(cr);
            }
        break;
    }
    case kHazardBarrier:
        Barrier(cr, w, h, t.Index);
        break;
    case kHazardBoxes:
    case kHazardBoxes2:
    {
        const bool wooden = t.Entry.Variant == kHazardBoxes2;
        const TRgb c = wooden ? Hex(0xB8823E) : Hex(0xC8A06A);
        // Five steps of 18 degrees make 90, after which a square's outline repeats.
        const double turn = t.Index * 18.0;
        Shadowed(cr, 2,
                 [&](cairo_t* s)
                 {
                     cairo_translate(s, w / 2, h / 2);
                     cairo_rotate(s, Radians(turn));
                     cairo_rectangle(s, -14, -14, 28, 28);
                 });
        if (wooden)
            Box(cr, w / 2, h / 2, 26, turn, c, true);
        else
        {
            // The smaller box is drawn second, so it lies on top, and it is turned 20 degrees
            // further and shaded darker to stand apart from the first.
            Box(cr, w / 2 - 4, h / 2 - 3, 18, turn, c, false);
            Box(cr, w / 2 + 6, h / 2 + 5, 15, turn + 20, Shade(c, 0.92), false);
        }
        break;
    }
    case kHazardCone:
        Cone(cr, w, t.Index);
        break;
    case kHazardCan1:
        Can(cr, w, t.Index, Hex(0xC8302A), Hex(0xF0F0F0));
        break;
    default:
        Can(cr, w, t.Index, Hex(0x2F62B0), Hex(0xF2C230));
        break;
    }
}

// Layers the icon from the back: badge, symbol, shine. The badge colour chosen here also gives the
// dark outline and details, so a new kind needs one colour and a shape in IconPath.
void PaintBonusIcon(cairo_t* cr, const TArtTile& t)
{
    const double s = t.Width(), m = s / 2;
    const int kind = t.Entry.Variant;
    TRgb c;
    switch (kind)
    {
    case kBonusMoney:
        c = Hex(0x2E9E4A);
        break;
    case kBonusShotgun:
        c = Hex(0xE07A1E);
        break;
    case kBonusRifle:
        c = Hex(0x7A3EC0);
        break;
    case kBonusRepair:
        c = Hex(0x2F7FD8);
        break;
    case kBonusLife:
        c = Hex(0xD8303A);
        break;
    case kBonusOil:
        c = Hex(0xE0A81E);
        break;
    case kBonusBazooka:
        c = Hex(0x5E6E2E);
        break;
    default:
        c = Hex(0x1EB8C8);
        break;
    }
    Badge(cr, s, c, t.Index);
    if (kind == kBonusMoney)
    {
        TTextStyle dollar;
        dollar.Size = 24;
        dollar.Color = {1, 1, 1};
        dollar.Outline = 1.2;
        dollar.OutlineColor = Shade(c, 0.4);
        DrawTextCentered(cr, "$", m, m, dollar);
    }
    else
    {
        IconPath(cr, kind, m);
        // Under the winding rule, parts that overlap and run the same way round, such as the
        // bazooka's tube and the flange behind it, fill as one shape; even-odd would leave the
        // overlap open.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        SetColor(cr, Shade(c, 0.35));
        cairo_set_line_width(cr, 2.4);
        // The stroke goes first and the white fill then covers its inner half, leaving 1.2 pixels
        // of outline outside and hiding the lines between overlapping parts.
        cairo_stroke_preserve(cr);
        SetColor(cr, {1, 1, 1});
        cairo_fill(cr);
        if (kind == kBonusOil)
        {
            // The clock hand starts at the centre IconPath gave the dial, 2 below m. Subtracting a
            // quarter turn makes it point up at pattern 0 and right at pattern 2.
            cairo_move_to(cr, m, m + 2);
            cairo_line_to(cr, m + 6 * std::cos(t.Index * kPi / 4 - kPi / 2),
                          m + 2 + 6 * std::sin(t.Index * kPi / 4 - kPi / 2));
            SetColor(cr, Shade(c, 0.4));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
        if (kind == kBonusRepair)
        {
            // Cut the spanner's jaws.
            cairo_save(cr);
            cairo_translate(cr, m, m);
            // The same origin and tilt as in IconPath, so the cut lands on the spanner's upper
            // head. It is painted in the badge colour, not made transparent.
            cairo_rotate(cr, Radians(-45));
            cairo_rectangle(cr, -2, -17, 4, 7);
            SetColor(cr, c);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    BadgeShine(cr, s, t.Index);
}

void PaintStartWords(cairo_t* cr, const TArtTile& t)
{
    // A dark ring round the coloured letters and a white one round that: whatever lies under
    // a word (dark asphalt, a white lane mark, grass or snow) meets a ring it stands apart from.
    static const char* const kWords[3] = {"READY", "STEADY", "GO!"};
    // In the order of the words: red for READY, amber for STEADY, green for GO!. The index picks
    // from both arrays unchecked and must be 0 to 2.
    static const uint32_t kColours[3] = {0xFF5A46, 0xF2B21E, 0x3CC84A};
    TTextStyle style;
    style.Family = "DejaVu Sans";
    style.Size = 74;
    style.Color = Hex(0xFFFFFF);
    style.Outline = 7;
    style.OutlineColor = Hex(0xFFFFFF);
    style.ShadowAlpha = 0.6;
    style.LetterSpacing = 2;
    // The first pass lays the wide white ring and the shadow. The second uses the same place, size
    // and spacing with half the outline, so the rings line up, and it turns the shadow off to keep
    // the white ring clean of it.
    DrawTextCentered(cr, kWords[t.Index], t.Width() / 2, t.Height() / 2, style);
    style.Color = Hex(kColours[t.Index]);
    style.Outline = 3.5;
    style.OutlineColor = Hex(0x101522);
    style.ShadowAlpha = 0;
    DrawTextCentered(cr, kWords[t.Index], t.Width() / 2, t.Height() / 2, style);
}
