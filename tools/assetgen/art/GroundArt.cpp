// The ground beside the road, in the three themes (summer, desert, winter): tiles that wrap, so
// the race can lay them edge to edge.
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Calls draw for the mark at x, y and for its copies one tile away on each side, so a mark cut by
// one edge comes back in at the opposite one. With w 100, x 98 and r 8, the copies at 98 and -2
// are drawn and the one at 198 is dropped. draw must keep within r of the point it gets, or a
// needed copy is skipped and a seam shows. It can run several times for one mark, so callers pick
// their random values before the call.
void ScatterWrapped(double w, double h, double x, double y, double r,
                    const std::function<void(double, double)>& draw)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
        {
            const double px = x + dx * w, py = y + dy * h;
            if (px + r < 0 || px - r > w || py + r < 0 || py - r > h)
                continue;
            draw(px, py);
        }
}

// Strokes the wind laid on sand or snow: Count of them at random places, each of a random length
// between Shortest and Longest, a curve whose handles stand a Handle-th of the length either side
// of its middle, lifted by FirstLift and SecondLift.
struct TWindWaves
{
    int Count;
    double Shortest, Longest;
    // A divisor, so never zero; a larger value pulls the handles towards the middle. A stroke 30
    // long with 6 here has them 5 either side.
    double Handle;
    // Added to y, which grows downwards, so negative values lift up the picture. Equal lifts give
    // a single arch, opposite ones an S.
    double FirstLift, SecondLift;
    TRgb Colour;
    double Alpha;
    double Width;
};

// Takes its numbers from the caller's generator, three for each stroke, so a change to Count also
// moves whatever the caller scatters afterwards.
void WindWaves(cairo_t* cr, TArtRandom& rnd, double w, double h, const TWindWaves& waves)
{
    for (int i = 0; i < waves.Count; ++i)
    {
        const double x = rnd.Range(0, w), y = rnd.Range(0, h), len = rnd.Range(waves.Shortest, waves.Longest);
        ScatterWrapped(w, h, x, y, len,
                       [&](double px, double py)
                       {
                           cairo_move_to(cr, px - len / 2, py);
                           cairo_curve_to(cr, px - len / waves.Handle, py + waves.FirstLift,
                                          px + len / waves.Handle, py + waves.SecondLift, px + len / 2, py);
                           SetColor(cr, waves.Colour, waves.Alpha);
                           cairo_set_line_width(cr, waves.Width);
                           cairo_stroke(cr);
                       });
    }
}

// Blends a, b and c by noise, pixel by pixel, and paints the result over cr from its origin. For a
// tile that wraps, w and h should be multiples of cell: 200 over 25 gives a period of 8, but 210
// is also cut to 8, short of the edge.
void GroundNoise(cairo_t* cr, int w, int h, TRgb a, TRgb b, TRgb c, uint32_t seed, double cell)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // The stride comes in bytes, while px steps in 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    const int periodX = static_cast<int>(w / cell), periodY = static_cast<int>(h / cell);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double n = FractalNoise(x / cell, y / cell, seed, 4, periodX, periodY);
            // Finer grain at a quarter of the cell. Its cells are four times smaller, so the
            // periods are four times larger to span the same width: 8 cells of 25 and 32 of 6.25
            // both make 200.
            const double m = ValueNoise(x / (cell / 4), y / (cell / 4), seed + 7, periodX * 4, periodY * 4);
            // Both ramps reach b at n 0.5, so the colour has no jump where the branches meet.
            TRgb col =
                n < 0.5 ? Mix(a, b, SmoothStep((n - 0.3) / 0.2)) : Mix(b, c, SmoothStep((n - 0.5) / 0.2));
            col = Shade(col, 0.94 + 0.1 * m);
            // The shade factor can go above 1, and without the clamp a channel over 255 would
            // spill into its neighbour when the three are packed.
            const auto r = static_cast<uint32_t>(std::clamp(col.R, 0.0, 1.0) * 255);
            const auto g = static_cast<uint32_t>(std::clamp(col.G, 0.0, 1.0) * 255);
            const auto bl = static_cast<uint32_t>(std::clamp(col.B, 0.0, 1.0) * 255);
            px[y * stride + x] = (r << 16) | (g << 8) | bl;
        }
    // Cairo must be told that the pixels were written behind its back before the surface serves as
    // a source.
    cairo_surface_mark_dirty(s);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(s);
}

// Layers are painted from the bottom up: noise, tufts, flowers. Tufts and flowers share one
// generator with a fixed seed, so an extra draw from it anywhere shifts every later mark.
void SummerGround(cairo_t* cr, double w, double h)
{
    GroundNoise(cr, static_cast<int>(w), static_cast<int>(h), Hex(0x4B8A2E), Hex(0x5E9E3A), Hex(0x76B247), 21,
                25);
    TArtRandom rnd(22);
    // Grass tufts.
    for (int i = 0; i < 420; ++i)
    {
        const double x = rnd.Range(0, w), y = rnd.Range(0, h), len = rnd.Range(3, 7);
        const bool dark = rnd.Int(2) == 0;
        // A reach of 8 covers the longest blade, 7, plus half the line width.
        ScatterWrapped(w, h, x, y, 8,
                       [&](double px, double py)
                       {
                           for (int k = -1; k <= 1; ++k)
                           {
                               cairo_move_to(cr, px, py);
                               cairo_line_to(cr, px + k * 2.2, py - len);
                           }
                           // The three blades are stroked as one path, so the translucent colour
                           // doesn't build up where they meet at the root.
                           SetColor(cr, dark ? Hex(0x3C7424) : Hex(0x8CC45A), 0.7);
                           cairo_set_line_width(cr, 1);
                           cairo_stroke(cr);
                       });
    }
    // Flowers in small groups.
    constexpr uint32_t kFlowers[4] = {0xFFFFFF, 0xFFE04A, 0xF28AC0, 0xB0A0FF};
    for (int g = 0; g < 26; ++g)
    {
        const double gx = rnd.Range(0, w), gy = rnd.Range(0, h);
        const TRgb colour = Hex(kFlowers[rnd.Int(4)]);
        for (int i = 0; i < 7; ++i)
        {
            // A flower may land outside the tile, say at x -10; its copy one tile to the right is
            // then the one that shows.
            const double x = gx + rnd.Range(-14, 14), y = gy + rnd.Range(-10, 10);
            ScatterWrapped(w, h, x, y, 4,
                           [&](double px, double py)
                           {
                               cairo_arc(cr, px, py, 1.8, 0, 2 * kPi);
                               SetColor(cr, colour);
                               cairo_fill(cr);
                               cairo_arc(cr, px, py, 0.7, 0, 2 * kPi);
                               SetColor(cr, Hex(0xE8A020));
                               cairo_fill(cr);
                           });
        }
    }
}

void DesertGround(cairo_t* cr, double w, double h)
{
    GroundNoise(cr, static_cast<int>(w), static_cast<int>(h), Hex(0xC9A366), Hex(0xDDBB80), Hex(0xEBD3A0), 31,
                25);
    TArtRandom rnd(32);
    // Wind ripples: short wavy strokes.
    WindWaves(cr, rnd, w, h,
              {.Count = 150,
               .Shortest = 20,
               .Longest = 50,
               .Handle = 6,
               .FirstLift = -3,
               .SecondLift = 3,
               .Colour = Hex(0xB88F52),
               .Alpha = 0.35,
               .Width = 1.3});
    // Pebbles and dry tufts.
    for (int i = 0; i < 160; ++i)
    {
        // The radius is drawn for tufts too, though only pebbles use it, so the sequence of random
        // numbers doesn't depend on the kind of mark.
        const double x = rnd.Range(0, w), y = rnd.Range(0, h), r = rnd.Range(1, 2.6);
        const bool tuft = rnd.Int(4) == 0;
        ScatterWrapped(w, h, x, y, 8,
                       [&](double px, double py)
                       {
                           if (tuft)
                           {
                               for (int k = -2; k <= 2; ++k)
                               {
                                   cairo_move_to(cr, px, py);
                                   // The blades fan out with the middle one tallest: k 0 rises 5,
                                   // while k 2 goes 4 sideways and rises 3.
                                   cairo_line_to(cr, px + k * 2, py - 5 + std::abs(k));
                               }
                               SetColor(cr, Hex(0x8C7440), 0.8);
                               cairo_set_line_width(cr, 0.9);
                               cairo_stroke(cr);
                           }
                           else
                           {
                               cairo_arc(cr, px, py, r, 0, 2 * kPi);
                               SetColor(cr, Hex(0x9C8058), 0.8);
                               cairo_fill(cr);
                           }
                       });
    }
}

void WinterGround(cairo_t* cr, double w, double h)
{
    GroundNoise(cr, static_cast<int>(w), static_cast<int>(h), Hex(0xD0DCEA), Hex(0xE3EBF4), Hex(0xF6F9FC), 41,
                25);
    TArtRandom rnd(42);
    // Drift shadows and sparkles.
    WindWaves(cr, rnd, w, h,
              {.Count = 60,
               .Shortest = 30,
               .Longest = 70,
               .Handle = 4,
               .FirstLift = -6,
               .SecondLift = -6,
               .Colour = Hex(0xA9BCD3),
               .Alpha = 0.4,
               .Width = 2});
    for (int i = 0; i < 300; ++i)
    {
        const double x = rnd.Range(0, w), y = rnd.Range(0, h);
        ScatterWrapped(w, h, x, y, 2,
                       [&](double px, double py)
                       {
                           cairo_rectangle(cr, px, py, 1.2, 1.2);
                           SetColor(cr, {1, 1, 1}, 0.9);
                           cairo_fill(cr);
                       });
    }
    // Twigs poking out of the snow.
    for (int i = 0; i < 40; ++i)
    {
        // The angle is fixed here, outside the lambda, so both halves of a twig cut by an edge
        // line up.
        const double x = rnd.Range(0, w), y = rnd.Range(0, h), a = rnd.Range(0, 2 * kPi);
        ScatterWrapped(w, h, x, y, 8,
                       [&](double px, double py)
                       {
                           cairo_move_to(cr, px, py);
                           cairo_line_to(cr, px + 6 * std::cos(a), py + 6 * std::sin(a));
                           SetColor(cr, Hex(0x6B5A48), 0.7);
                           cairo_set_line_width(cr, 1);
                           cairo_stroke(cr);
                       });
    }
}
} // namespace

void PaintBackground(cairo_t* cr, const TArtTile& t)
{
    // The race stretches each tile 10 percent taller than the piece it lies under and stacks
    // the tiles one piece apart, so neighbours overlap. The ground is painted as it appears on
    // the screen, wrapping every piece height, and squeezed into the picture: wherever two tiles
    // overlap they show the same row of ground, and no edge is left to see.
    const double w = t.Width(), h = t.Height();
    const int pieceHeight = static_cast<int>(h);
    cairo_surface_t* ground =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), pieceHeight);
    cairo_t* g = cairo_create(ground);
    switch (t.Entry.Variant)
    {
    case 0:
        SummerGround(g, w, pieceHeight);
        break;
    case 1:
        DesertGround(g, w, pieceHeight);
        break;
    default:
        WinterGround(g, w, pieceHeight);
        break;
    }
    cairo_destroy(g);
    cairo_save(cr);
    // The scale has to come before the source is set, because cairo fixes the pattern to the
    // transformation in force at that moment.
    cairo_scale(cr, 1, 1 / kBackStretch);
    cairo_set_source_surface(cr, ground, 0, 0);
    // Rows past the ground's height start again from its top. With a stretch of 1.1 and a height
    // of 200, the picture holds rows 0 to 220, the last 20 repeating the first 20. Without the
    // repeat that strip would stay unpainted.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    // Under the scale this height comes back to exactly h, so the picture is filled to its bottom
    // edge.
    cairo_rectangle(cr, 0, 0, w, h * kBackStretch);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(ground);
}
