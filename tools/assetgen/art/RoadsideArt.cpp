// The roadside objects: deciduous trees, bushes, rocks, palms, cacti and firs, one sheet per theme.
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Leaves a closed wavy outline as the current path and paints nothing, so the caller fills it. The
// circle is split into `lobes` sectors, each with its own random radius between r * (1 - wobble)
// and r * (1 + wobble): r = 20 with the default 0.18 gives 16.4 to 23.6. `lobes` must be at least
// 1, because the radius count is used as a divisor.
void Blob(cairo_t* cr, double cx, double cy, double r, int lobes, uint32_t seed, double wobble = 0.18)
{
    TArtRandom rnd(seed);
    std::vector<double> radii(static_cast<size_t>(lobes));
    for (auto& v : radii)
        v = r * (1 - wobble + 2 * wobble * rnd.Unit());
    // Four points per lobe. The loop runs to i == n inclusive, which lands on the starting angle
    // again.
    const int n = lobes * 4;
    for (int i = 0; i <= n; ++i)
    {
        const double a = 2 * kPi * i / n;
        const double f = static_cast<double>(i) / 4;
        // The modulo joins the last lobe to the first. With 9 lobes, i = 34 gives f = 8.5 and
        // blends radii[8] into radii[0]; i = 36 gives f = 9, which wraps to radii[0], so the
        // outline ends where it began.
        const auto i0 = static_cast<size_t>(std::floor(f)) % radii.size();
        const auto i1 = (i0 + 1) % radii.size();
        const double t = f - std::floor(f);
        const double rr = radii[i0] + (radii[i1] - radii[i0]) * SmoothStep(t);
        const double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The gradient's bright centre sits up and to the left of the blob, which makes the light seem to
// come from there. Lobes can reach 1.18 r while the gradient stops at 1.1 r; cairo pads gradients
// by default, so the tips beyond it keep the dark end colour.
void ShadedBlob(cairo_t* cr, double cx, double cy, double r, int lobes, uint32_t seed, TRgb c)
{
    Blob(cr, cx, cy, r, lobes, seed);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r * 1.1);
    const TRgb l = Shade(c, 1.3), d = Shade(c, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 0, l.R, l.G, l.B);
    cairo_pattern_add_color_stop_rgb(p, 0.6, c.R, c.G, c.B);
    cairo_pattern_add_color_stop_rgb(p, 1, d.R, d.G, d.B);
    cairo_set_source(cr, p);
    // The context holds its own reference to the source pattern, so dropping ours before the fill
    // is fine. The other painters here do the same.
    cairo_pattern_destroy(p);
    cairo_fill(cr);
}

void DeciduousTree(cairo_t* cr, int i)
{
    const double cx = 50, cy = 50, r = 26 + 4 * (i % 3);
    const TRgb leaf = i % 2 ? Hex(0x3F7F2A) : Hex(0x2F6E2E);
    // Shadow and crown get the same radius, lobe count and seed, so the shadow has the crown's
    // outline. Change them together.
    SoftShadow(cr, 6, 4, 5, 0.55, [&](cairo_t* c) { Blob(c, cx, cy, r, 9, 300u + i); });
    ShadedBlob(cr, cx, cy, r, 9, 300u + i, leaf);
    TArtRandom rnd(310u + static_cast<uint32_t>(i));
    // Lighter clumps give the crown depth. Their seeds step by 10 per tree and k stays below 7, so
    // neighbouring trees don't share clump shapes.
    for (int k = 0; k < 7; ++k)
    {
        const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0, r * 0.55);
        ShadedBlob(cr, cx + d * std::cos(a) - 2, cy + d * std::sin(a) - 2, r * rnd.Range(0.28, 0.42), 6,
                   320u + i * 10 + k, Shade(leaf, rnd.Range(1.05, 1.3)));
    }
    // The dots on trees from 4 up are drawn from the same generator after the clumps, so changing
    // the number of random draws above also moves them.
    if (i >= 4)
        for (int k = 0; k < 9; ++k)
        {
            const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0, r * 0.8);
            cairo_arc(cr, cx + d * std::cos(a), cy + d * std::sin(a), 2.2, 0, 2 * kPi);
            SetColor(cr, i == 4 ? Hex(0xD8302A) : Hex(0xF2E6A0));
            cairo_fill(cr);
        }
}

// Builds a bush from 2 to 4 overlapping blobs. `flower` is used only when `snow` is false. The
// furthest centre is 66 and the largest radius 19, so with the wobble an edge reaches at most
// about 88.
void Bush(cairo_t* cr, int i, TRgb leaf, TRgb flower, bool snow)
{
    TArtRandom rnd(400u + static_cast<uint32_t>(i) * 7 + (snow ? 50 : 0));
    const int count = 2 + i % 3;
    for (int k = 0; k < count; ++k)
    {
        const double cx = 50 + rnd.Range(-16, 16), cy = 50 + rnd.Range(-16, 16), r = rnd.Range(12, 19);
        // Each shadow is drawn just before its own blob, so it also falls on the blobs already
        // painted.
        SoftShadow(cr, 4, 3, 3, 0.5, [&](cairo_t* c) { Blob(c, cx, cy, r, 7, 410u + k + i * 5); });
        ShadedBlob(cr, cx, cy, r, 7, 410u + k + i * 5, leaf);
        if (snow)
        {
            // The snow cap is smaller and shifted towards the lit side, which leaves a rim of
            // leaves showing at the lower right.
            Blob(cr, cx - r * 0.2, cy - r * 0.2, r * 0.7, 6, 420u + k + i * 5, 0.3);
            SetColor(cr, Hex(0xF6FAFF), 0.95);
            cairo_fill(cr);
        }
        else
            for (int f = 0; f < 6; ++f)
            {
                const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0, r * 0.7);
                cairo_arc(cr, cx + d * std::cos(a), cy + d * std::sin(a), 2, 0, 2 * kPi);
                SetColor(cr, flower);
                cairo_fill(cr);
            }
    }
}

// The second, smaller blob is the lit face: a half-transparent lighter tone of the stone, or
// almost opaque white when `snow` is set. It takes seed + 1 so that it doesn't repeat the body's
// shape.
void Rock(cairo_t* cr, double cx, double cy, double r, uint32_t seed, TRgb c, bool snow)
{
    SoftShadow(cr, 4, 3, 4, 0.55, [&](cairo_t* s) { Blob(s, cx, cy, r, 6, seed, 0.3); });
    ShadedBlob(cr, cx, cy, r, 6, seed, c);
    Blob(cr, cx - r * 0.25, cy - r * 0.25, r * 0.45, 5, seed + 1, 0.3);
    SetColor(cr, snow ? Hex(0xF6FAFF) : Shade(c, 1.35), snow ? 0.95 : 0.5);
    cairo_fill(cr);
}

void Palm(cairo_t* cr, int i)
{
    const double cx = 50, cy = 50;
    const int fronds = 7 + i % 3;
    // This callback fills every wedge itself, while the other shadow callbacks leave a path
    // behind. The wedges use the same angles as the fronds below, with a fixed length of 40 in
    // place of the varying 31 to 41.
    SoftShadow(cr, 5, 5, 6, 0.5,
               [&](cairo_t* c)
               {
                   for (int k = 0; k < fronds; ++k)
                   {
                       const double a = 2 * kPi * k / fronds + i;
                       cairo_move_to(c, cx, cy);
                       cairo_line_to(c, cx + 40 * std::cos(a - 0.12), cy + 40 * std::sin(a - 0.12));
                       cairo_line_to(c, cx + 40 * std::cos(a + 0.12), cy + 40 * std::sin(a + 0.12));
                       cairo_close_path(c);
                       cairo_fill(c);
                   }
               });
    for (int k = 0; k < fronds; ++k)
    {
        const double a = 2 * kPi * k / fronds + i, len = 36 + 5 * std::sin(k * 1.7 + i);
        const double ex = cx + len * std::cos(a), ey = cy + len * std::sin(a);
        // Unit normal to the frond. The two curves run out on its positive side and back on its
        // negative side, bulging near 40% of the length and meeting in a point at the tip.
        const double nx = -std::sin(a), ny = std::cos(a);
        cairo_move_to(cr, cx, cy);
        cairo_curve_to(cr, cx + len * 0.4 * std::cos(a) + nx * 9, cy + len * 0.4 * std::sin(a) + ny * 9,
                       ex + nx * 4, ey + ny * 4, ex, ey);
        cairo_curve_to(cr, ex - nx * 4, ey - ny * 4, cx + len * 0.4 * std::cos(a) - nx * 9,
                       cy + len * 0.4 * std::sin(a) - ny * 9, cx, cy);
        cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy, ex, ey);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.25, 0.45, 0.15);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.5, 0.68, 0.25);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_fill(cr);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, ex, ey);
        SetColor(cr, Hex(0x2A4A18), 0.8);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    // Drawn last to cover the point where all the fronds meet.
    cairo_arc(cr, cx, cy, 5, 0, 2 * kPi);
    SetColor(cr, Hex(0x6B4A2A));
    cairo_fill(cr);
}

void Cactus(cairo_t* cr, int i)
{
    TArtRandom rnd(500u + static_cast<uint32_t>(i));
    const int count = 3 + i % 3;
    for (int k = 0; k < count; ++k)
    {
        const double cx = 50 + rnd.Range(-20, 20), cy = 50 + rnd.Range(-20, 20), r = rnd.Range(7, 12);
        SoftShadow(cr, 3, 3, 4, 0.5, [&](cairo_t* c) { cairo_arc(c, cx, cy, r, 0, 2 * kPi); });
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, 1, cx, cy, r);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.55, 0.75, 0.4);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.2, 0.42, 0.2);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_fill(cr);
        // Ribs run from 0.3 r to 0.95 r, keeping the middle clear and staying inside the edge.
        for (int s = 0; s < 8; ++s)
        {
            const double a = 2 * kPi * s / 8;
            cairo_move_to(cr, cx + r * 0.3 * std::cos(a), cy + r * 0.3 * std::sin(a));
            cairo_line_to(cr, cx + r * 0.95 * std::cos(a), cy + r * 0.95 * std::sin(a));
        }
        SetColor(cr, Hex(0x1E3A18), 0.6);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        // Only the first cactus of an even-numbered tile flowers; those drawn after it may overlap
        // the flower.
        if (k == 0 && i % 2 == 0)
        {
            cairo_arc(cr, cx, cy, 2.5, 0, 2 * kPi);
            SetColor(cr, Hex(0xF27AA0));
            cairo_fill(cr);
        }
    }
}

void Fir(cairo_t* cr, int i)
{
    const double cx = 50, cy = 50, r = 36 + 4 * (i % 3);
    const int points = 8 + i % 3;
    // Traces a star by alternating between the full radius at even k and 0.62 of it at odd k. The
    // caller fills the path.
    auto star = [&](cairo_t* c, double rr, double rot)
    {
        for (int k = 0; k <= points * 2; ++k)
        {
            const double a = kPi * k / points + rot;
            const double d = k % 2 == 0 ? rr : rr * 0.62;
            const double x = cx + d * std::cos(a), y = cy + d * std::sin(a);
            if (k == 0)
                cairo_move_to(c, x, y);
            else
                cairo_line_to(c, x, y);
        }
        cairo_close_path(c);
    };
    SoftShadow(cr, 6, 6, 7, 0.5, [&](cairo_t* c) { star(c, r, i * 0.3); });
    for (int layer = 0; layer < 3; ++layer)
    {
        // Layers shrink to 1, 0.72 and 0.44 of r and turn by 0.35 radians each, so lower tips show
        // between the upper ones. They must be painted from large to small.
        const double rr = r * (1 - layer * 0.28), rot = i * 0.3 + layer * 0.35;
        star(cr, rr, rot);
        SetColor(cr, Shade(Hex(0x1F4A34), 1 + layer * 0.12));
        cairo_fill(cr);
        // Snow caught on the branch tips.
        for (int k = 0; k < points; ++k)
        {
            // Matches the angle of the star's even points, which puts each snow dot on a branch,
            // at 0.8 of its length.
            const double a = 2 * kPi * k / points + rot;
            cairo_arc(cr, cx + rr * 0.8 * std::cos(a), cy + rr * 0.8 * std::sin(a), 3.2 - layer * 0.6, 0,
                      2 * kPi);
            SetColor(cr, Hex(0xF4F8FF), 0.95);
            cairo_fill(cr);
        }
    }
    cairo_arc(cr, cx, cy, 4, 0, 2 * kPi);
    SetColor(cr, Hex(0xF4F8FF));
    cairo_fill(cr);
}
} // namespace

// The variant picks the theme's sheet and the index the object within it. The painters work around
// (50, 50), so a tile of another size would need their coordinates changed.
void PaintTrees(cairo_t* cr, const TArtTile& t)
{
    const int i = t.Index;
    switch (t.Entry.Variant)
    {
    case 0:
        DeciduousTree(cr, i);
        break;
    case 1:
        if (i < 3)
            Bush(cr, i, Hex(0x3E7E2C), i == 1 ? Hex(0xF2E04A) : Hex(0xF27AA0), false);
        else if (i == 3)
        {
            // A hay bale.
            SoftShadow(cr, 4, 4, 4, 0.5, [&](cairo_t* c) { cairo_arc(c, 50, 50, 22, 0, 2 * kPi); });
            // Discs of radius 22, 18, 14, 10 and 6, each covering the middle of the last, leave
            // rings. r % 8 is 2 for 18 and 10 and 6 for the rest, so the two tones alternate.
            for (int r = 22; r > 2; r -= 4)
            {
                cairo_arc(cr, 50, 50, r, 0, 2 * kPi);
                SetColor(cr, r % 8 == 2 ? Hex(0xD8B050) : Hex(0xC89C40));
                cairo_fill(cr);
            }
        }
        else
            Rock(cr, 50, 50, 20 + 4 * (i - 4), 600u + i, Hex(0x8A8A84), false);
        break;
    case 2:
        if (i < 4)
            Palm(cr, i);
        else
            Cactus(cr, i);
        break;
    // In the stone ring the step of 1.05 radians is close to a sixth of a full turn, which spaces
    // the six stones evenly.
    case 3:
        if (i < 3)
        {
            Rock(cr, 46, 46, 18 + 4 * i, 700u + i, Hex(0xB0845A), false);
            Rock(cr, 66, 64, 8 + 2 * i, 710u + i, Hex(0x9C7450), false);
        }
        else if (i < 5)
            Bush(cr, i, Hex(0x8C8A4A), Hex(0xB0A060), false);
        else
        {
            // Bleached skull-white stones in a ring.
            for (int k = 0; k < 6; ++k)
                Rock(cr, 50 + 18 * std::cos(k * 1.05), 50 + 18 * std::sin(k * 1.05), 6, 720u + k,
                     Hex(0xC8B490), false);
        }
        break;
    case 4:
        Fir(cr, i);
        break;
    // Every variant other than 0 to 4 ends up here, with snow on both bushes and rocks. Rock radii
    // start at 14 for index 3 and grow by 4 per index.
    default:
        if (i < 3)
            Bush(cr, i, Hex(0x2F5A3E), Hex(0xFFFFFF), true);
        else
            Rock(cr, 50, 50, 14 + 4 * (i - 3), 800u + i, Hex(0x7A808C), true);
        break;
    }
}
