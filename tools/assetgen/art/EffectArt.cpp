// Shots, explosions, muzzle flashes, smoke, flames and police lights. Shots point down the
// picture like the vehicles (the game turns them by their direction - 90); muzzle flashes
// point up the picture (the game turns them by the heading + 90).
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <algorithm>
#include <cmath>

namespace
{

// Paints projectiles, explosions, muzzle flashes, smoke, flames, police lights and the markers. In
// the public painters the variant chooses shape and colours, and the tile index, where it is used,
// chooses the animation stage or colour; most of the effects are built by laying translucent glows
// and gradients over each other from back to front. Random shapes come from TArtRandom with seeds
// made of constants, the variant and the index. Since each generator hands out its numbers in
// sequence, adding, removing or reordering a Range call changes every shape drawn from it
// afterwards.
void Tracer(cairo_t* cr, double w, double h, TRgb core, TRgb glow)
{
    // The gradient runs from nothing at the tail, through the glow colour at 60 percent, to the
    // solid core colour at the nose at the bottom.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, glow.R, glow.G, glow.B, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.6, glow.R, glow.G, glow.B, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, core.R, core.G, core.B, 1);
    cairo_set_source(cr, p);
    RoundedRect(cr, 0, 0, w, h, w / 2);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A near-white streak half as wide, over the lower 55 percent only, so the tail keeps its
    // colour.
    RoundedRect(cr, w * 0.25, h * 0.45, w * 0.5, h * 0.55, w / 4);
    SetColor(cr, {1, 1, 0.95});
    cairo_fill(cr);
}

void Rocket(cairo_t* cr, double w, double h, TRgb body)
{
    // Exhaust glow at the tail (top), fins, body and a red tip at the nose (bottom).
    RadialGlow(cr, w / 2, 3, w * 0.7, Hex(0xFFB040), 0.9);
    // The fins span the full width at 0.35 of the height and narrow to 2 pixels at 0.2. The body
    // is drawn after them and hides their middle.
    cairo_move_to(cr, 0, h * 0.35);
    cairo_line_to(cr, w, h * 0.35);
    cairo_line_to(cr, w / 2 + 1, h * 0.2);
    cairo_line_to(cr, w / 2 - 1, h * 0.2);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x3A3A3A));
    cairo_fill(cr);
    // The body is always 5 pixels wide, while lengths and fins scale with the tile. It ends at
    // 0.87 of the height and the tip starts at 0.86, so no gap shows between them.
    RoundedRect(cr, w / 2 - 2.5, h * 0.15, 5, h * 0.72, 2);
    SetColor(cr, body);
    cairo_fill(cr);
    cairo_move_to(cr, w / 2 - 2.5, h * 0.86);
    cairo_line_to(cr, w / 2, h);
    cairo_line_to(cr, w / 2 + 2.5, h * 0.86);
    cairo_close_path(cr);
    SetColor(cr, Hex(0xD83020));
    cairo_fill(cr);
}

// A fireball at stage k of 10: a bright core that swells and then breaks up into smoke.
void Fireball(cairo_t* cr, double size, int k, uint32_t seed, int puffs)
{
    const double c = size / 2;
    // The ball swells over the first four stages: 0.25, 0.5, 0.75, then 1 from k = 3 on.
    const double grow = std::min(1.0, (k + 1) / 4.0);
    // Full strength up to stage 5, then a fifth less with each stage, down to 0.2 at k = 9. The
    // formulas expect k from 0 to 9.
    const double fade = k < 5 ? 1.0 : 1.0 - (k - 5) / 5.0;
    // Smoke, flames and sparks each have their own generator, so changing how many numbers one
    // layer draws leaves the other two as they were.
    TArtRandom rnd(seed);
    // Smoke ring that grows late.
    for (int i = 0; i < puffs; ++i)
    {
        const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0.15, 0.38) * size * (0.5 + 0.5 * grow);
        const double r = size * rnd.Range(0.12, 0.2) * (0.6 + k * 0.06);
        const double sx = c + d * std::cos(a), sy = c + d * std::sin(a);
        // The smoke's strength starts at 0, reaches its full 0.5 at k = 4 and halves in the last
        // stage, where (10 - 9) / 2 is 0.5.
        RadialGlow(cr, sx, sy, r * 1.6, Hex(0x3A3430),
                   0.5 * std::min(1.0, k / 4.0) * (k < 8 ? 1 : (10 - k) / 2.0));
    }
    // Flames.
    TArtRandom fl(seed + 1);
    for (int i = 0; i < puffs; ++i)
    {
        const double a = fl.Range(0, 2 * kPi), d = fl.Range(0, 0.25) * size * grow;
        const double r = size * fl.Range(0.14, 0.24) * grow;
        const double fx = c + d * std::cos(a), fy = c + d * std::sin(a);
        RadialGlow(cr, fx, fy, r * 1.4, Hex(0xF2661E), 0.85 * fade);
    }
    RadialGlow(cr, c, c, size * 0.32 * grow, Hex(0xFFD34A), 0.95 * fade);
    // The white-hot centre shows only in the first four stages and does not fade; it simply ends.
    if (k < 4)
        RadialGlow(cr, c, c, size * 0.18 * grow, Hex(0xFFFFF0), 1.0);
    // Sparks flying out.
    TArtRandom sp(seed + 2);
    for (int i = 0; i < puffs; ++i)
    {
        // Sparks move outwards by 0.05 of the size per stage. The last visible ones, at k = 6,
        // reach 0.48 of the size, just inside the tile's edge.
        const double a = sp.Range(0, 2 * kPi), d0 = size * 0.1 + size * 0.05 * k, d1 = d0 + size * 0.08;
        cairo_move_to(cr, c + d0 * std::cos(a), c + d0 * std::sin(a));
        cairo_line_to(cr, c + d1 * std::cos(a), c + d1 * std::sin(a));
        // The strength falls to 0 at k = 7; without the lower bound it would turn negative in the
        // stages after that.
        SetColor(cr, Hex(0xFFE070), std::max(0.0, 1 - k / 7.0));
        cairo_set_line_width(cr, std::max(1.0, size / 60));
        cairo_stroke(cr);
    }
}

// Six overlapping glows scattered around the centre. The largest offset plus the largest radius is
// 0.16 + 0.34 = 0.5 of the size, so the puff just fits a square tile. The alpha applies to each
// glow, so the middle where they overlap comes out denser than the value passed in.
void Puff(cairo_t* cr, double size, TRgb c, double alpha, uint32_t seed)
{
    TArtRandom rnd(seed);
    for (int i = 0; i < 6; ++i)
    {
        const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0, size * 0.16);
        RadialGlow(cr, size / 2 + d * std::cos(a), size / 2 + d * std::sin(a), size * rnd.Range(0.25, 0.34),
                   c, alpha);
    }
}

} // namespace

void PaintShotTrail(cairo_t* cr, const TArtTile& t)
{
    // The streak behind a bullet: warm white at its front (the bottom, where the bullet is)
    // fading to nothing at its tail; the race stretches it with the shot's speed.
    const double w = t.Width(), h = t.Height();
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.7, 0.2, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 0.85, 0.4, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.97, 0.8, 0.9);
    RoundedRect(cr, w * 0.15, 0, w * 0.7, h, w * 0.35);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void PaintShotCore(cairo_t* cr, const TArtTile& t)
{
    // The bright heart of a bullet, added over it.
    const double w = t.Width();
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, w / 2, 0, w / 2, w / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.4, 1, 0.95, 0.7, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.7, 0.2, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void PaintShot(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    switch (t.Entry.Variant)
    {
    case 0: // the bike's gun
        Tracer(cr, w, h, Hex(0xFFF4A0), Hex(0xFFB020));
        break;
    case 1: // a shotgun pellet
        // The pellet touches the bottom edge, the leading end of the picture; the half-transparent
        // trail runs from the top down to its centre.
        cairo_arc(cr, w / 2, h - w / 2, w / 2, 0, 2 * kPi);
        SetColor(cr, Hex(0xFFE080));
        cairo_fill(cr);
        RoundedRect(cr, w * 0.25, 0, w * 0.5, h - w / 2, w / 4);
        SetColor(cr, Hex(0xFFB020), 0.5);
        cairo_fill(cr);
        break;
    case 2: // the bazooka rocket
        Rocket(cr, w, h, Hex(0x4C5A2E));
        break;
    case 3: // opponents' bullets: red tracers
        Tracer(cr, w, h, Hex(0xFFD0C0), Hex(0xFF3020));
        break;
    case 4:
        Tracer(cr, w, h, Hex(0xFFE0F0), Hex(0xE020A0));
        break;
    // Takes variant 5 and above: the same rocket with a grey body.
    default:
        Rocket(cr, w, h, Hex(0x8A8E96));
        break;
    }
}

// Only the width is used, so the tile is taken to be square. The index is both the stage and part
// of the seed, which gives each stage its own arrangement of puffs. Variants are 31 seeds apart,
// more than the ten stages and the two extra layer seeds need, so no two variants share a
// generator.
void PaintExplosion(cairo_t* cr, const TArtTile& t)
{
    const int v = t.Entry.Variant;
    Fireball(cr, t.Width(), t.Index, 900u + static_cast<uint32_t>(v) * 31 + static_cast<uint32_t>(t.Index),
             v == 1   ? 5
             : v == 2 ? 8
                      : 11);
}

void PaintMuzzleFlash(cairo_t* cr, const TArtTile& t)
{
    // A burst at the muzzle (the picture's centre) with its long spike up the picture, the
    // firing direction; each of the three patterns is smaller than the one before.
    const double w = t.Width(), h = t.Height();
    // The scale for the three patterns is 1, 0.72 and 0.44.
    const double k = 1.0 - t.Index * 0.28;
    const int v = t.Entry.Variant;
    const double cx = w / 2, cy = h / 2;
    const TRgb outer = v == 4 ? Hex(0xFF7A28) : Hex(0xFFA82A);
    // Draws one tapering flame from the centre. The angle is in degrees with 0 pointing up the
    // picture and positive values turning to the right; width is half the thickness at the root,
    // as it is laid off to both sides.
    auto spike = [&](double degrees, double len, double width)
    {
        const double a = Radians(degrees - 90);
        const double tx = cx + len * std::cos(a), ty = cy + len * std::sin(a);
        const double nx = -std::sin(a) * width, ny = std::cos(a) * width;
        cairo_move_to(cr, cx + nx, cy + ny);
        // The second control point coincides with the end point, which draws the edge into a sharp
        // tip. The next curve mirrors it back to the other side of the root.
        cairo_curve_to(cr, cx + nx + (tx - cx) * 0.4, cy + ny + (ty - cy) * 0.4, tx, ty, tx, ty);
        cairo_curve_to(cr, tx, ty, cx - nx + (tx - cx) * 0.4, cy - ny + (ty - cy) * 0.4, cx - nx, cy - ny);
        cairo_close_path(cr);
        // The gradient follows the spike's own axis, from nearly white at the root to fully
        // transparent at the tip.
        cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy, tx, ty);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.85, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.45, outer.R, outer.G, outer.B, 0.9);
        cairo_pattern_add_color_stop_rgba(p, 1, outer.R, outer.G * 0.5, outer.B, 0);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    };
    // At full scale the main spike is half the height long, so its tip just reaches the top edge.
    const double len = h / 2 * k;
    RadialGlow(cr, cx, cy - len * 0.2, w * 0.55 * k, outer, 0.6);
    if (v == 2)
    {
        // The shotgun's spread.
        for (double a : {-28.0, -10.0, 10.0, 28.0})
            spike(a, len * 0.85, w * 0.07 * k + 1);
    }
    else
    {
        // The added pixel keeps the spike from getting too thin in the smaller patterns. Variant 4
        // has a thicker main spike as well as a redder colour.
        spike(0, len, w * (v == 4 ? 0.24 : 0.18) * k + 1);
        spike(-50, len * 0.45, w * 0.08 * k + 0.5);
        spike(50, len * 0.45, w * 0.08 * k + 0.5);
    }
    // Drawn last to cover the place where the roots of the spikes meet.
    RadialGlow(cr, cx, cy, w * 0.3 * k, Hex(0xFFFFE8), 0.95);
}

// The seeds are constant and the index is not used, so each variant has one fixed picture.
void PaintSmoke(cairo_t* cr, const TArtTile& t)
{
    // Light exhaust smoke (the game tints it grey) or the dark smoke of a burning wreck.
    if (t.Entry.Variant == 0)
        Puff(cr, t.Width(), Hex(0xF2F2F2), 0.55, 1000);
    else
        Puff(cr, t.Width(), Hex(0x2A2624), 0.7, 1001);
}

void PaintTyreSmoke(cairo_t* cr, const TArtTile& t)
{
    // A skid puff that thins out over five patterns.
    const double s = t.Width();
    // Runs from 0 to 1 over the five patterns. The puff thins from 0.6 to 0.18, while the dark
    // streak goes from 0.35 to nothing.
    const double k = t.Index / 4.0;
    Puff(cr, s, Hex(0xE6E6E6), 0.6 * (1 - 0.7 * k), 1100u + static_cast<uint32_t>(t.Index));
    RoundedRect(cr, 2, s / 2 - 2, s * 0.4, 4, 2);
    SetColor(cr, Hex(0x202020), 0.35 * (1 - k));
    cairo_fill(cr);
}

void PaintFlame(cairo_t* cr, const TArtTile& t)
{
    // Fire on a wreck, seen from above: licking tongues around a white-hot core, different
    // in each of the nine patterns so the loop flickers.
    const double s = t.Width(), c = s / 2;
    // The index is part of the seed, so each pattern gets a different set of tongues but comes out
    // the same whenever it is painted.
    TArtRandom rnd(1200u + static_cast<uint32_t>(t.Index) * 17);
    RadialGlow(cr, c, c, s * 0.48, Hex(0xFF5A10), 0.45);
    // Long orange tongues come first, then short yellow ones on top, which makes the fire brighter
    // towards the middle. The longest is 0.44 of the size, so the tips stay inside the tile.
    for (int layer = 0; layer < 2; ++layer)
        for (int k = 0; k < 7; ++k)
        {
            const double a = rnd.Range(0, 2 * kPi);
            const double len = s * (layer == 0 ? rnd.Range(0.26, 0.44) : rnd.Range(0.14, 0.26));
            const double width = layer == 0 ? rnd.Range(6, 10) : rnd.Range(4, 7);
            const double tx = c + len * std::cos(a), ty = c + len * std::sin(a);
            const double nx = -std::sin(a) * width, ny = std::cos(a) * width;
            // Applied with opposite signs to the two edges near the tip: a positive value makes
            // the tongue blunter there, a negative one pinches it.
            const double bend = rnd.Range(-0.5, 0.5);
            cairo_move_to(cr, c + nx, c + ny);
            cairo_curve_to(cr, c + nx + (tx - c) * 0.5, c + ny + (ty - c) * 0.5, tx + nx * bend,
                           ty + ny * bend, tx, ty);
            cairo_curve_to(cr, tx - nx * bend, ty - ny * bend, c - nx + (tx - c) * 0.5,
                           c - ny + (ty - c) * 0.5, c - nx, c - ny);
            cairo_close_path(cr);
            // Runs from the shared root to this tongue's tip, so each tongue fades along its own
            // length.
            cairo_pattern_t* p = cairo_pattern_create_linear(c, c, tx, ty);
            if (layer == 0)
            {
                cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.55, 0.1, 0.95);
                cairo_pattern_add_color_stop_rgba(p, 1, 0.8, 0.15, 0.02, 0.1);
            }
            else
            {
                cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.6, 1);
                cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.6, 0.1, 0.3);
            }
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    // The bright core goes on last and hides the crossing roots of all fourteen tongues.
    RadialGlow(cr, c, c, s * 0.14, Hex(0xFFFBE0), 1.0);
}

void PaintPoliceLights(cairo_t* cr, const TArtTile& t)
{
    const double s = t.Width();
    // Index 0 is the red light; every other index is blue.
    const TRgb c = t.Index == 0 ? Hex(0xFF2030) : Hex(0x2A70FF);
    RadialGlow(cr, s / 2, s / 2, s / 2, c, 0.85);
    RadialGlow(cr, s / 2, s / 2, s * 0.16, Hex(0xFFFFFF), 0.9);
}

void PaintMarker(cairo_t* cr, const TArtTile& t)
{
    // Pictures of sprites the game keeps invisible: its ground probes, heading markers,
    // formation lines and the finish line's trigger. Plain and recognisable when debugging.
    const double w = t.Width(), h = t.Height();
    switch (t.Entry.Variant)
    {
    case 0:
        cairo_rectangle(cr, 0, 0, w, h);
        SetColor(cr, Hex(0x40FF40));
        cairo_fill(cr);
        break;
    case 1:
    {
        constexpr uint32_t kColours[3] = {0x40FF40, 0xFF4040, 0x4080FF};
        cairo_move_to(cr, 0, h / 2);
        cairo_line_to(cr, w - 8, h / 2);
        // The index picks the colour directly, so this variant allows only indices 0 to 2.
        SetColor(cr, Hex(kColours[t.Index]));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_move_to(cr, w, h / 2);
        cairo_line_to(cr, w - 9, 0);
        // The head starts at w - 9 and the shaft ends at w - 8, so they overlap by a pixel. The
        // fill reuses the colour set for the shaft.
        cairo_line_to(cr, w - 9, h);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    }
    case 2:
        cairo_rectangle(cr, 0, h / 2 - 1, w, 2);
        SetColor(cr, Hex(0xFFFF40));
        cairo_fill(cr);
        break;
    default:
        // Two rows of squares 12 pixels wide, coloured by column plus row. If the width is not a
        // multiple of 12, the tile's edge cuts the last column.
        for (double x = 0; x < w; x += 12)
            for (int row = 0; row < 2; ++row)
            {
                cairo_rectangle(cr, x, row * h / 2, 12, h / 2);
                SetColor(cr, (static_cast<int>(x / 12) + row) % 2 ? Hex(0xFFFFFF) : Hex(0x111111));
                cairo_fill(cr);
            }
        break;
    }
}
