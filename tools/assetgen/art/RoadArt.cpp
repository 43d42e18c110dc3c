// The road: asphalt pieces, the ground beside them in three themes, walls, the median's
// end caps, roadside trees and the finish. Road pieces are drawn over the walls and trees,
// so their asphalt stops where the walls stand and is transparent everywhere else.
#include "engine/TavixRoadPieces.h"
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

double SmoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

constexpr double kNarrow = 142, kWide = 272, kVeryWide = 347;
constexpr double kMedian = 58; // the central barrier's walls stand at +-50

// Half-width of the asphalt at height h above the piece's bottom edge.
double OuterHalfWidth(int kind, double h)
{
    switch (kind)
    {
    case 0:
        return kNarrow;
    case 1:
        return kWide;
    case 2:
        return kVeryWide;
    case 3:
        return kNarrow + (kWide - kNarrow) * SmoothStep((h - 10) / 170);
    case 4:
        return kNarrow + (kWide - kNarrow) * SmoothStep((290 - h) / 170);
    case 5:
        return kNarrow + (kVeryWide - kNarrow) * SmoothStep((h - 10) / 190);
    default:
        return kNarrow + (kVeryWide - kNarrow) * SmoothStep((290 - h) / 180);
    }
}

// Half-width of the median hole at height h (0 where the road has no median). Its rounded
// ends match the end caps ("razdel") that stand there.
double MedianHalfWidth(int kind, double h)
{
    switch (kind)
    {
    case 2:
        return kMedian;
    case 5:
        return h > 262 ? kMedian * std::sqrt(std::min(1.0, (h - 262) / 26)) : 0;
    case 6:
        return h < 38 ? kMedian * std::sqrt(std::min(1.0, (38 - h) / 26)) : 0;
    default:
        return 0;
    }
}

// The road centre in picture coordinates: Left at the bottom edge, Right at the top edge.
double CentreX(int kind, double h)
{
    return kPieceWidths[static_cast<size_t>(kind)].Left +
           (kPieceWidths[static_cast<size_t>(kind)].Right - kPieceWidths[static_cast<size_t>(kind)].Left) *
               h / 300.0;
}

// The median cap of kinds 5 and 6 stands 4 pixels left of the piece's bottom centre.
double MedianCentreX(int kind, double h)
{
    return kind == 2 ? CentreX(kind, h) : kPieceWidths[static_cast<size_t>(kind)].Left - 4;
}

cairo_surface_t* AsphaltTexture()
{
    constexpr int kSize = 150;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const double n = FractalNoise(x / 15.0, y / 15.0, 11, 3, 10, 10);
            const double grain = HashUnit(x, y, 12);
            double v = 0.30 + 0.07 * (n - 0.5) + 0.05 * (grain - 0.5);
            if (grain > 0.985)
                v += 0.08;
            const auto c = static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255);
            const auto b = std::min<uint32_t>(255, c + 6);
            px[y * stride + x] = 0xFF000000u | (c << 16) | (c << 8) | b;
        }
    cairo_surface_mark_dirty(s);
    return s;
}

void TracePiece(cairo_t* cr, int kind, bool outer, double inset)
{
    // The median exists only over part of the transition pieces.
    double from = 0, to = 300;
    if (!outer && kind == 5)
        to = 300 - 262;
    if (!outer && kind == 6)
        from = 262;
    // Outline from bottom to top along the right edge, back down along the left edge.
    std::vector<std::pair<double, double>> right, left;
    for (double y = from; y <= to + 0.01; y += 2)
    {
        const double h = 300 - y;
        const double hw =
            outer ? OuterHalfWidth(kind, h) - inset : std::max(0.0, MedianHalfWidth(kind, h) + inset);
        const double c = outer ? CentreX(kind, h) : MedianCentreX(kind, h);
        right.emplace_back(c + hw, y);
        left.emplace_back(c - hw, y);
    }
    cairo_move_to(cr, right.front().first, right.front().second);
    for (const auto& p : right)
        cairo_line_to(cr, p.first, p.second);
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        cairo_line_to(cr, it->first, it->second);
    cairo_close_path(cr);
}

// A line `offset` pixels in from the asphalt edge on both sides (negative offset: the
// median side); dashed with a 60-pixel period that lines up across pieces.
void EdgeLines(cairo_t* cr, int kind, double offset, bool median)
{
    for (int side = -1; side <= 1; side += 2)
    {
        bool drawing = false;
        for (double y = 0; y <= 300; y += 2)
        {
            const double h = 300 - y;
            double x;
            if (median)
            {
                const double m = MedianHalfWidth(kind, h);
                if (m < 20)
                {
                    drawing = false;
                    continue;
                }
                x = MedianCentreX(kind, h) + side * (m + offset);
            }
            else
                x = CentreX(kind, h) + side * (OuterHalfWidth(kind, h) - offset);
            if (!drawing)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            drawing = true;
        }
    }
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0.95, 0.95, 0.92, 0.9);
    cairo_stroke(cr);
}

void LaneDashes(cairo_t* cr, int kind, double offsetFromCentre, double minHalfWidth)
{
    for (double y0 = 0; y0 < 300; y0 += 60)
    {
        for (int side = (offsetFromCentre == 0 ? 1 : -1); side <= 1; side += 2)
        {
            const double hTop = 300 - y0, hBottom = 300 - (y0 + 30);
            if (OuterHalfWidth(kind, hTop) < minHalfWidth || OuterHalfWidth(kind, hBottom) < minHalfWidth)
                continue;
            const double xTop = CentreX(kind, hTop) + side * offsetFromCentre;
            const double xBottom = CentreX(kind, hBottom) + side * offsetFromCentre;
            cairo_move_to(cr, xTop, y0 + 2);
            cairo_line_to(cr, xBottom, y0 + 28);
        }
    }
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgba(cr, 0.97, 0.97, 0.9, 0.85);
    cairo_stroke(cr);
}

// ---- Ground beside the road ----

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

void GroundNoise(cairo_t* cr, int w, int h, TRgb a, TRgb b, TRgb c, uint32_t seed, double cell)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    const int periodX = static_cast<int>(w / cell), periodY = static_cast<int>(h / cell);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double n = FractalNoise(x / cell, y / cell, seed, 4, periodX, periodY);
            const double m = ValueNoise(x / (cell / 4), y / (cell / 4), seed + 7, periodX * 4, periodY * 4);
            TRgb col =
                n < 0.5 ? Mix(a, b, SmoothStep((n - 0.3) / 0.2)) : Mix(b, c, SmoothStep((n - 0.5) / 0.2));
            col = Shade(col, 0.94 + 0.1 * m);
            const auto r = static_cast<uint32_t>(std::clamp(col.R, 0.0, 1.0) * 255);
            const auto g = static_cast<uint32_t>(std::clamp(col.G, 0.0, 1.0) * 255);
            const auto bl = static_cast<uint32_t>(std::clamp(col.B, 0.0, 1.0) * 255);
            px[y * stride + x] = (r << 16) | (g << 8) | bl;
        }
    cairo_surface_mark_dirty(s);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(s);
}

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
        ScatterWrapped(w, h, x, y, 8,
                       [&](double px, double py)
                       {
                           for (int k = -1; k <= 1; ++k)
                           {
                               cairo_move_to(cr, px, py);
                               cairo_line_to(cr, px + k * 2.2, py - len);
                           }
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
    for (int i = 0; i < 150; ++i)
    {
        const double x = rnd.Range(0, w), y = rnd.Range(0, h), len = rnd.Range(20, 50);
        ScatterWrapped(w, h, x, y, len,
                       [&](double px, double py)
                       {
                           cairo_move_to(cr, px - len / 2, py);
                           cairo_curve_to(cr, px - len / 6, py - 3, px + len / 6, py + 3, px + len / 2, py);
                           SetColor(cr, Hex(0xB88F52), 0.35);
                           cairo_set_line_width(cr, 1.3);
                           cairo_stroke(cr);
                       });
    }
    // Pebbles and dry tufts.
    for (int i = 0; i < 160; ++i)
    {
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
    for (int i = 0; i < 60; ++i)
    {
        const double x = rnd.Range(0, w), y = rnd.Range(0, h), len = rnd.Range(30, 70);
        ScatterWrapped(w, h, x, y, len,
                       [&](double px, double py)
                       {
                           cairo_move_to(cr, px - len / 2, py);
                           cairo_curve_to(cr, px - len / 4, py - 6, px + len / 4, py - 6, px + len / 2, py);
                           SetColor(cr, Hex(0xA9BCD3), 0.4);
                           cairo_set_line_width(cr, 2);
                           cairo_stroke(cr);
                       });
    }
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

// ---- Roadside objects ----

void Blob(cairo_t* cr, double cx, double cy, double r, int lobes, uint32_t seed, double wobble = 0.18)
{
    TArtRandom rnd(seed);
    std::vector<double> radii(static_cast<size_t>(lobes));
    for (auto& v : radii)
        v = r * (1 - wobble + 2 * wobble * rnd.Unit());
    const int n = lobes * 4;
    for (int i = 0; i <= n; ++i)
    {
        const double a = 2 * kPi * i / n;
        const double f = static_cast<double>(i) / 4;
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

void ShadedBlob(cairo_t* cr, double cx, double cy, double r, int lobes, uint32_t seed, TRgb c)
{
    Blob(cr, cx, cy, r, lobes, seed);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r * 1.1);
    const TRgb l = Shade(c, 1.3), d = Shade(c, 0.55);
    cairo_pattern_add_color_stop_rgb(p, 0, l.R, l.G, l.B);
    cairo_pattern_add_color_stop_rgb(p, 0.6, c.R, c.G, c.B);
    cairo_pattern_add_color_stop_rgb(p, 1, d.R, d.G, d.B);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
}

void DeciduousTree(cairo_t* cr, int i)
{
    const double cx = 50, cy = 50, r = 26 + 4 * (i % 3);
    const TRgb leaf = i % 2 ? Hex(0x3F7F2A) : Hex(0x2F6E2E);
    SoftShadow(cr, 6, 4, 5, 0.55, [&](cairo_t* c) { Blob(c, cx, cy, r, 9, 300u + i); });
    ShadedBlob(cr, cx, cy, r, 9, 300u + i, leaf);
    TArtRandom rnd(310u + static_cast<uint32_t>(i));
    for (int k = 0; k < 7; ++k)
    {
        const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0, r * 0.55);
        ShadedBlob(cr, cx + d * std::cos(a) - 2, cy + d * std::sin(a) - 2, r * rnd.Range(0.28, 0.42), 6,
                   320u + i * 10 + k, Shade(leaf, rnd.Range(1.05, 1.3)));
    }
    if (i >= 4)
        for (int k = 0; k < 9; ++k)
        {
            const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0, r * 0.8);
            cairo_arc(cr, cx + d * std::cos(a), cy + d * std::sin(a), 2.2, 0, 2 * kPi);
            SetColor(cr, i == 4 ? Hex(0xD8302A) : Hex(0xF2E6A0));
            cairo_fill(cr);
        }
}

void Bush(cairo_t* cr, int i, TRgb leaf, TRgb flower, bool snow)
{
    TArtRandom rnd(400u + static_cast<uint32_t>(i) * 7 + (snow ? 50 : 0));
    const int count = 2 + i % 3;
    for (int k = 0; k < count; ++k)
    {
        const double cx = 50 + rnd.Range(-16, 16), cy = 50 + rnd.Range(-16, 16), r = rnd.Range(12, 19);
        SoftShadow(cr, 4, 3, 3, 0.5, [&](cairo_t* c) { Blob(c, cx, cy, r, 7, 410u + k + i * 5); });
        ShadedBlob(cr, cx, cy, r, 7, 410u + k + i * 5, leaf);
        if (snow)
        {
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
        for (int s = 0; s < 8; ++s)
        {
            const double a = 2 * kPi * s / 8;
            cairo_move_to(cr, cx + r * 0.3 * std::cos(a), cy + r * 0.3 * std::sin(a));
            cairo_line_to(cr, cx + r * 0.95 * std::cos(a), cy + r * 0.95 * std::sin(a));
        }
        SetColor(cr, Hex(0x1E3A18), 0.6);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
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
        const double rr = r * (1 - layer * 0.28), rot = i * 0.3 + layer * 0.35;
        star(cr, rr, rot);
        SetColor(cr, Shade(Hex(0x1F4A34), 1 + layer * 0.12));
        cairo_fill(cr);
        // Snow caught on the branch tips.
        for (int k = 0; k < points; ++k)
        {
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

// ---- Walls ----

void ConcreteStrip(cairo_t* cr, double w, double h)
{
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.45, 0.46, 0.48);
    cairo_pattern_add_color_stop_rgb(p, 0.3, 0.86, 0.86, 0.84);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.94, 0.94, 0.92);
    cairo_pattern_add_color_stop_rgb(p, 0.7, 0.8, 0.8, 0.79);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.42, 0.43, 0.45);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x2E3036));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

} // namespace

void PaintRoad(cairo_t* cr, const TArtTile& t)
{
    const int kind = t.Entry.Variant;
    // Kerb shadow on the ground just outside the asphalt, then the asphalt itself.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    TracePiece(cr, kind, true, -1);
    if (kind == 2 || kind == 5 || kind == 6)
        TracePiece(cr, kind, false, -1);
    SetColor(cr, Hex(0x30302C), 0.55);
    cairo_fill(cr);

    TracePiece(cr, kind, true, 1);
    if (kind == 2 || kind == 5 || kind == 6)
        TracePiece(cr, kind, false, 1);
    cairo_surface_t* asphalt = AsphaltTexture();
    cairo_pattern_t* p = cairo_pattern_create_for_surface(asphalt);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(asphalt);

    // Worn wheel tracks in the lanes.
    cairo_save(cr);
    TracePiece(cr, kind, true, 1);
    if (kind == 2 || kind == 5 || kind == 6)
        TracePiece(cr, kind, false, 1);
    cairo_clip(cr);
    for (double y = 0; y < 300; y += 4)
    {
        const double h = 300 - y;
        const double hw = OuterHalfWidth(kind, h);
        const double c = CentreX(kind, h);
        for (int side = -1; side <= 1; side += 2)
        {
            const double lane = hw > 300 ? 208 : hw > 200 ? 115 : 42;
            for (double off : {lane - 14.0, lane + 14.0})
            {
                cairo_rectangle(cr, c + side * off - 4, y, 8, 4);
                if (lane == 42 && side == 1)
                    break;
            }
        }
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
    cairo_fill(cr);
    cairo_restore(cr);

    // Markings: solid edge lines, dashed lane lines.
    EdgeLines(cr, kind, 9, false);
    if (kind == 2 || kind == 5 || kind == 6)
        EdgeLines(cr, kind, 9, true);
    if (kind == 0 || kind == 1 || kind == 3 || kind == 4)
        LaneDashes(cr, kind, 0, 0);
    if (kind == 1 || kind == 3 || kind == 4)
        LaneDashes(cr, kind, 115, 230);
    if (kind == 2 || kind == 5 || kind == 6)
        LaneDashes(cr, kind, 208, 300);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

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
    cairo_scale(cr, 1, 1 / kBackStretch);
    cairo_set_source_surface(cr, ground, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_rectangle(cr, 0, 0, w, h * kBackStretch);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(ground);
}

void PaintWall(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    ConcreteStrip(cr, w, h);
    // Joints between the barrier blocks and a reflector on each.
    for (double y = 0; y < h; y += 50)
    {
        if (y > 0)
        {
            cairo_move_to(cr, 1, y);
            cairo_line_to(cr, w - 1, y);
            SetColor(cr, Hex(0x3A3C42));
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
        RoundedRect(cr, w / 2 - 2, y + 22, 4, 6, 1);
        SetColor(cr, (static_cast<int>(y) / 50) % 2 ? Hex(0xE03030) : Hex(0xF8D040));
        cairo_fill(cr);
    }
}

void PaintDivider(cairo_t* cr, const TArtTile& t)
{
    // A U of barrier around the median's end: pattern 0 where the median starts (its nose
    // facing the oncoming bike), pattern 1 where it ends.
    const double w = t.Width(), h = t.Height();
    cairo_save(cr);
    if (t.Index == 1)
    {
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
    }
    const double x0 = w / 2 - 50, x1 = w / 2 + 50, straight = 8;
    cairo_move_to(cr, x0, 0);
    cairo_line_to(cr, x0, straight);
    cairo_curve_to(cr, x0, h - 2, x1, h - 2, x1, straight);
    cairo_line_to(cr, x1, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, kWallWidth + 1);
    SetColor(cr, Hex(0x2E3036));
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, kWallWidth - 1);
    SetColor(cr, Hex(0xD8D8D4));
    cairo_stroke_preserve(cr);
    // Red and white chevrons on the nose.
    const double dashes[] = {6, 6};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_width(cr, 4);
    SetColor(cr, Hex(0xE03030));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // A reflector board across the nose, its black chevrons pointing both ways round: the tip
    // is what a rider holding the middle of the road meets first.
    const double boardW = 44, boardH = 11, boardX = w / 2 - boardW / 2, boardY = h - 2 - boardH - 1;
    RoundedRect(cr, boardX, boardY, boardW, boardH, 2);
    SetColor(cr, Hex(0xFFD21E));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x101010));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int side : {-1, 1})
        for (int k = 0; k < 2; ++k)
        {
            const double tipX = w / 2 + side * (7 + 9 * k);
            cairo_move_to(cr, tipX - side * 4, boardY + 2);
            cairo_line_to(cr, tipX + side * 1, boardY + boardH / 2);
            cairo_line_to(cr, tipX - side * 4, boardY + boardH - 2);
            SetColor(cr, Hex(0x101010));
            cairo_set_line_width(cr, 2.4);
            cairo_stroke(cr);
        }
    cairo_restore(cr);
}

void PaintNarrowSign(cairo_t* cr, const TArtTile& t)
{
    // A roadside board before the road narrows, in the split board's colours: two lanes
    // closing into one, and under them a row of chevrons pointing in, the way to steer (tile 0
    // stands on the left of the road, tile 1 on the right).
    const double w = t.Width(), h = t.Height();
    SoftShadow(cr, 3, 3, 3, 0.45, [&](cairo_t* c) { RoundedRect(c, 2, 2, w - 4, h - 14, 4); });
    cairo_rectangle(cr, w / 2 - 2, h - 14, 4, 12);
    SetColor(cr, Hex(0x7A7E86));
    cairo_fill(cr);
    RoundedRect(cr, 2, 2, w - 4, h - 14, 4);
    SetColor(cr, Hex(0x101010));
    cairo_fill(cr);
    RoundedRect(cr, 4, 4, w - 8, h - 18, 3);
    SetColor(cr, Hex(0xFFD21E));
    cairo_fill(cr);
    // The two lane lines come up from the bottom and close into one.
    const double cx = w / 2, bottom = h - 27, close = bottom - 10, top = 8;
    for (int side : {-1, 1})
    {
        cairo_move_to(cr, cx + side * 10, bottom);
        cairo_line_to(cr, cx + side * 10, close);
        cairo_line_to(cr, cx + side * 3, close - 8);
        cairo_line_to(cr, cx + side * 3, top);
    }
    SetColor(cr, Hex(0x101010));
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // The chevrons: black on a white band, pointing towards the middle of the road.
    const double bandTop = h - 25, bandH = 7;
    cairo_rectangle(cr, 5, bandTop, w - 10, bandH);
    SetColor(cr, {1, 1, 1});
    cairo_fill(cr);
    const double point = t.Index == 0 ? 1 : -1;
    for (int k = 0; k < 3; ++k)
    {
        const double x = 10 + k * 10;
        cairo_move_to(cr, x - point * 3, bandTop + 1);
        cairo_line_to(cr, x + point * 2, bandTop + bandH / 2);
        cairo_line_to(cr, x - point * 3, bandTop + bandH - 1);
    }
    SetColor(cr, Hex(0xE03030));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void PaintSplitSign(cairo_t* cr, const TArtTile& t)
{
    // A roadside board before a split: one arrow forking round the central barrier, on
    // reflective yellow, on a post.
    const double w = t.Width(), h = t.Height();
    SoftShadow(cr, 3, 3, 3, 0.45, [&](cairo_t* c) { RoundedRect(c, 2, 2, w - 4, h - 14, 4); });
    cairo_rectangle(cr, w / 2 - 2, h - 14, 4, 12);
    SetColor(cr, Hex(0x7A7E86));
    cairo_fill(cr);
    RoundedRect(cr, 2, 2, w - 4, h - 14, 4);
    SetColor(cr, Hex(0x101010));
    cairo_fill(cr);
    RoundedRect(cr, 4, 4, w - 8, h - 18, 3);
    SetColor(cr, Hex(0xFFD21E));
    cairo_fill(cr);
    // The arrow comes up from the bottom (towards the rider's way) and forks.
    const double cx = w / 2, bottom = h - 18, fork = bottom - 14, top = 10;
    cairo_move_to(cr, cx, bottom);
    cairo_line_to(cr, cx, fork);
    cairo_move_to(cr, cx, fork);
    cairo_line_to(cr, cx - 11, top + 4);
    cairo_move_to(cr, cx, fork);
    cairo_line_to(cr, cx + 11, top + 4);
    SetColor(cr, Hex(0x101010));
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    for (int side : {-1, 1})
    {
        const double x = cx + side * 13, y = top + 1;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x - side * 9, y + 2);
        cairo_line_to(cr, x - side * 1, y + 9);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // The barrier's nose the arrow forks round.
    cairo_arc(cr, cx, fork - 7, 3, 0, 2 * kPi);
    SetColor(cr, Hex(0xE03030));
    cairo_fill(cr);
}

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
    default:
        if (i < 3)
            Bush(cr, i, Hex(0x2F5A3E), Hex(0xFFFFFF), true);
        else
            Rock(cr, 50, 50, 14 + 4 * (i - 3), 800u + i, Hex(0x7A808C), true);
        break;
    }
}

void PaintFinishBanner(cairo_t* cr, const TArtTile& t)
{
    // The finish: a filling station beside the road with flags at the line. The road is drawn
    // over this picture, so everything stands outside the narrow road (the road's centre is
    // 105 pixels right of the picture's centre, the line 130 pixels below it).
    const double w = t.Width();
    const double roadX = w / 2 + 105, lineY = 150 + 130;
    const double leftEdge = roadX - kNarrow, rightEdge = roadX + kNarrow;
    // Forecourt paving from the station to the road.
    RoundedRect(cr, 8, 10, leftEdge - 2, 286, 10);
    SetColor(cr, Hex(0x9A9C9E));
    cairo_fill(cr);
    for (double y = 30; y < 290; y += 40)
    {
        cairo_move_to(cr, 14, y);
        cairo_line_to(cr, leftEdge, y);
    }
    SetColor(cr, Hex(0xFFFFFF), 0.35);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The shop with a flat roof.
    SoftShadow(cr, 6, 6, 6, 0.5, [&](cairo_t* c) { cairo_rectangle(c, 20, 18, 130, 80); });
    cairo_rectangle(cr, 20, 18, 130, 80);
    SetColor(cr, Hex(0xE8E2D6));
    cairo_fill(cr);
    cairo_rectangle(cr, 26, 24, 118, 68);
    SetColor(cr, Hex(0xCFC8BA));
    cairo_fill(cr);
    for (int k = 0; k < 3; ++k)
    {
        RoundedRect(cr, 36 + k * 34, 34, 22, 16, 2);
        SetColor(cr, Hex(0x8C9096));
        cairo_fill(cr);
    }
    TTextStyle shop;
    shop.Size = 15;
    shop.Color = Hex(0xD83A3A);
    DrawTextCentered(cr, "SHOP", 85, 74, shop);
    // The canopy over the pumps, with the game's name on it.
    SoftShadow(cr, 8, 8, 8, 0.5, [&](cairo_t* c) { RoundedRect(c, 24, 120, 200, 120, 6); });
    RoundedRect(cr, 24, 120, 200, 120, 6);
    VerticalGradient(cr, 120, 240, Hex(0xF4F4F4), Hex(0xCCCCCC));
    cairo_fill(cr);
    RoundedRect(cr, 24, 120, 200, 18, 6);
    SetColor(cr, Palette::kRed);
    cairo_fill(cr);
    RoundedRect(cr, 24, 222, 200, 18, 6);
    SetColor(cr, Palette::kRed);
    cairo_fill(cr);
    TTextStyle sign;
    sign.Size = 26;
    sign.Color = Palette::kBlue;
    sign.LetterSpacing = 2;
    DrawTextCentered(cr, "FUEL", 124, 180, sign);
    // Pumps peeking out at the canopy's edge.
    for (int k = 0; k < 3; ++k)
    {
        RoundedRect(cr, 46 + k * 60, 243, 18, 12, 2);
        SetColor(cr, Hex(0x2450A8));
        cairo_fill(cr);
    }
    // Checkered strips on both shoulders and flag poles at the line.
    auto checker = [&](double x0, double x1)
    {
        for (double x = x0; x < x1; x += 10)
            for (int row = 0; row < 2; ++row)
            {
                cairo_rectangle(cr, x, lineY - 10 + row * 10, std::min(10.0, x1 - x), 10);
                const bool black = (static_cast<int>((x - x0) / 10) + row) % 2 == 0;
                SetColor(cr, black ? Hex(0x151515) : Hex(0xF8F8F8));
                cairo_fill(cr);
            }
    };
    checker(leftEdge - 100, leftEdge);
    checker(rightEdge, w);
    for (double px : {leftEdge - 6, rightEdge + 6})
    {
        SoftShadow(cr, 3, 3, 3, 0.6, [&](cairo_t* c) { cairo_arc(c, px, lineY, 6, 0, 2 * kPi); });
        cairo_arc(cr, px, lineY, 6, 0, 2 * kPi);
        SetColor(cr, Hex(0xE8E8E8));
        cairo_fill_preserve(cr);
        SetColor(cr, Hex(0x333333));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // A big FINISH board on the right shoulder.
    SoftShadow(cr, 5, 5, 5, 0.5, [&](cairo_t* c) { RoundedRect(c, rightEdge + 14, 120, 94, 130, 6); });
    RoundedRect(cr, rightEdge + 14, 120, 94, 130, 6);
    SetColor(cr, Palette::kDeepBlue);
    cairo_fill(cr);
    TTextStyle finish;
    finish.Size = 20;
    finish.Color = Palette::kAmber;
    cairo_save(cr);
    cairo_translate(cr, rightEdge + 61, 185);
    cairo_rotate(cr, -kPi / 2);
    DrawTextCentered(cr, "FINISH", 0, 0, finish);
    cairo_restore(cr);
}

void PaintFallFlash(cairo_t* cr, const TArtTile& t)
{
    // A red glare round the edges of the view as the rider hits the ground; the race stretches
    // it over the whole screen, so a small picture does.
    const double w = t.Width(), h = t.Height();
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, h * 0.15, w / 2, h / 2, w * 0.62);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.2, 0.12, 0.08);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.12, 0.08, 0.7);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void PaintRaceVeil(cairo_t* cr, const TArtTile& t)
{
    // Dims the frozen race behind a dialog: darker towards the corners.
    const double w = t.Width(), h = t.Height();
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 80, w / 2, h / 2, 520);
    const TRgb c = t.Index == 0 ? Hex(0x0A1020) : Hex(0x200A0A);
    cairo_pattern_add_color_stop_rgba(p, 0, c.R, c.G, c.B, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.R, c.G, c.B, 0.78);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}
