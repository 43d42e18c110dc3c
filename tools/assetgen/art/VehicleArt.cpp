// The bike and every car, seen from above with the nose pointing down the picture. The game
// turns them about a point 30 percent of the height from the rear (the top edge), so the
// guns and lights are placed from that point with the mounts the cars fire from.
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <array>
#include <cmath>

namespace
{

struct TPoint
{
    double X, Y;
};

TPoint Rotate(TPoint p, TPoint pivot, double degrees)
{
    const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    const double dx = p.X - pivot.X, dy = p.Y - pivot.Y;
    return {pivot.X + dx * c - dy * s, pivot.Y + dx * s + dy * c};
}

// A point at distance d and angle a (degrees, clockwise from +x) from the turning point of a
// nose-down picture of size w x h: how the game places gun mounts.
TPoint Mount(double w, double h, double d, double a)
{
    return {0.5 * w + d * std::cos(Radians(a)), 0.3 * h + d * std::sin(Radians(a))};
}

// Shading across a body seen from above: darker at both sides, a soft highlight left of the
// middle, so the same light reads right whichever way the sprite is turned.
void BodyGradient(cairo_t* cr, double x0, double x1, TRgb c)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    const TRgb dark = Shade(c, 0.55), mid = c, light = Shade(c, 1.35);
    cairo_pattern_add_color_stop_rgb(p, 0.0, dark.R, dark.G, dark.B);
    cairo_pattern_add_color_stop_rgb(p, 0.18, mid.R, mid.G, mid.B);
    cairo_pattern_add_color_stop_rgb(p, 0.42, light.R, light.G, light.B);
    cairo_pattern_add_color_stop_rgb(p, 0.7, mid.R, mid.G, mid.B);
    cairo_pattern_add_color_stop_rgb(p, 1.0, dark.R, dark.G, dark.B);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Outline of a car body: rear at the top (radius rr), front at the bottom (radius rf); the
// sides bow out by `bulge` at the middle.
void CarOutline(cairo_t* cr, double x, double y, double w, double h, double rr, double rf, double bulge = 1.0,
                double taper = 0)
{
    // The nose may be narrower than the tail by `taper` on each side.
    const double fl = x + taper, fr = x + w - taper;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + rr, y);
    cairo_line_to(cr, x + w - rr, y);
    cairo_curve_to(cr, x + w - rr * 0.45, y, x + w, y + rr * 0.45, x + w, y + rr);
    cairo_curve_to(cr, x + w + bulge, y + h * 0.4, fr + bulge, y + h * 0.6, fr, y + h - rf);
    cairo_curve_to(cr, fr, y + h - rf * 0.45, fr - rf * 0.45, y + h, fr - rf, y + h);
    cairo_line_to(cr, fl + rf, y + h);
    cairo_curve_to(cr, fl + rf * 0.45, y + h, fl, y + h - rf * 0.45, fl, y + h - rf);
    cairo_curve_to(cr, fl - bulge, y + h * 0.6, x - bulge, y + h * 0.4, x, y + rr);
    cairo_curve_to(cr, x, y + rr * 0.45, x + rr * 0.45, y, x + rr, y);
    cairo_close_path(cr);
}

void Glass(cairo_t* cr, const std::function<void()>& path)
{
    path();
    VerticalGradient(cr, 0, 100, Hex(0x3B4E66), Hex(0x1C2533));
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.75, 0.85, 1.0, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Quadrilateral window with the front edge wider or narrower than the rear edge.
void Window(cairo_t* cr, double cx, double yTop, double yBottom, double wTop, double wBottom, double r = 2)
{
    Glass(cr,
          [&]
          {
              cairo_new_sub_path(cr);
              cairo_move_to(cr, cx - wTop / 2 + r, yTop);
              cairo_line_to(cr, cx + wTop / 2 - r, yTop);
              cairo_line_to(cr, cx + wBottom / 2, yBottom);
              cairo_line_to(cr, cx - wBottom / 2, yBottom);
              cairo_close_path(cr);
          });
    // A streak of reflected sky.
    cairo_move_to(cr, cx - wTop / 2 + 3, yTop + 1);
    cairo_line_to(cr, cx - wTop / 2 + 7, yTop + 1);
    cairo_line_to(cr, cx - wBottom / 2 + 9, yBottom - 1);
    cairo_line_to(cr, cx - wBottom / 2 + 4, yBottom - 1);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_fill(cr);
}

void Wheel(cairo_t* cr, double x, double y, double w, double h)
{
    RoundedRect(cr, x, y, w, h, std::min(w, h) * 0.35);
    SetColor(cr, Hex(0x141414));
    cairo_fill(cr);
}

void Lamp(cairo_t* cr, double x, double y, double w, double h, TRgb c, double glow)
{
    RoundedRect(cr, x, y, w, h, std::min(w, h) / 2);
    SetColor(cr, c);
    cairo_fill(cr);
    if (glow > 0)
        RadialGlow(cr, x + w / 2, y + h / 2, std::max(w, h) * 1.2, c, glow);
}

void AmbientShadow(cairo_t* cr, const std::function<void(cairo_t*)>& shape)
{
    SoftShadow(cr, 5, 0, 0, 0.55, shape);
}

// A gun barrel from (x0, y0) to its muzzle (x1, y1), with a mount block at the start.
void Gun(cairo_t* cr, TPoint from, TPoint muzzle, double thickness, double mount)
{
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, from.X, from.Y);
    cairo_line_to(cr, muzzle.X, muzzle.Y);
    cairo_set_line_width(cr, thickness + 1.4);
    SetColor(cr, Hex(0x0A0A0A));
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, thickness);
    SetColor(cr, Hex(0x4A4F57));
    cairo_stroke(cr);
    if (mount > 0)
    {
        cairo_arc(cr, from.X, from.Y, mount, 0, 2 * kPi);
        SetColor(cr, Hex(0x2B2F36));
        cairo_fill_preserve(cr);
        SetColor(cr, Hex(0x0A0A0A));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_arc(cr, from.X - mount * 0.3, from.Y - mount * 0.3, mount * 0.4, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// ---- Cars ----

struct TCarShape
{
    double Inset;       // body inset from the tile edge
    double RearRadius;  // top corners
    double FrontRadius; // bottom corners
    double CabinTop;    // rear window start (fraction of height)
    double CabinBottom; // windscreen end
    double CabinWidth;  // fraction of width
    double RearGlass;   // depth of the rear window
    double FrontGlass;  // depth of the windscreen
    bool Spoiler;
    bool HoodScoop;
    bool Stripes;
    bool RoofRack;
    double Taper = 0; // the nose narrower than the tail
    bool SpareWheel = false;
};

void Camouflage(cairo_t* cr, double w, double h, uint32_t seed);

void CarDetails(cairo_t* cr, double w, double h, const TCarShape& s, TRgb paint, uint32_t camouflage = 0)
{
    const double x = s.Inset, y = s.Inset, bw = w - 2 * s.Inset, bh = h - 2 * s.Inset;
    AmbientShadow(cr, [&](cairo_t* c)
                  { CarOutline(c, x, y + 1, bw, bh, s.RearRadius, s.FrontRadius, 1, s.Taper); });
    // Wheels peek out at the sides.
    const double ww = 5, wl = bh * 0.17;
    Wheel(cr, x - 1.5, y + bh * 0.14, ww, wl);
    Wheel(cr, x + bw - ww + 1.5, y + bh * 0.14, ww, wl);
    Wheel(cr, x - 1.5, y + bh * 0.70, ww, wl);
    Wheel(cr, x + bw - ww + 1.5, y + bh * 0.70, ww, wl);

    CarOutline(cr, x, y, bw, bh, s.RearRadius, s.FrontRadius, 1, s.Taper);
    BodyGradient(cr, x, x + bw, paint);
    cairo_fill_preserve(cr);
    SetColor(cr, Shade(paint, 0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (camouflage != 0)
    {
        cairo_save(cr);
        CarOutline(cr, x, y, bw, bh, s.RearRadius, s.FrontRadius, 1, s.Taper);
        cairo_clip(cr);
        Camouflage(cr, w, h, camouflage);
        cairo_restore(cr);
    }

    if (s.Stripes)
    {
        cairo_rectangle(cr, w / 2 - 5, y + 1, 3, bh - 2);
        cairo_rectangle(cr, w / 2 + 2, y + 1, 3, bh - 2);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
        cairo_fill(cr);
    }

    // Cabin: roof between the rear window and the windscreen.
    const double cw = bw * s.CabinWidth, cx = w / 2;
    const double ct = y + bh * s.CabinTop, cb = y + bh * s.CabinBottom;
    RoundedRect(cr, cx - cw / 2, ct, cw, cb - ct, 4);
    BodyGradient(cr, cx - cw / 2, cx + cw / 2, Shade(paint, 1.08));
    cairo_fill(cr);
    Window(cr, cx, ct + 1, ct + s.RearGlass * bh, cw - 6, cw - 2);
    Window(cr, cx, cb - s.FrontGlass * bh, cb - 1, cw - 2, cw - 7);
    // Side windows as thin dark strips.
    cairo_rectangle(cr, cx - cw / 2 + 0.5, ct + s.RearGlass * bh + 2, 2,
                    (cb - ct) - (s.RearGlass + s.FrontGlass) * bh - 4);
    cairo_rectangle(cr, cx + cw / 2 - 2.5, ct + s.RearGlass * bh + 2, 2,
                    (cb - ct) - (s.RearGlass + s.FrontGlass) * bh - 4);
    SetColor(cr, Hex(0x26303D));
    cairo_fill(cr);
    // Mirrors at the front of the cabin.
    RoundedRect(cr, x - 2.5, cb - s.FrontGlass * bh - 1, 4, 3, 1);
    RoundedRect(cr, x + bw - 1.5, cb - s.FrontGlass * bh - 1, 4, 3, 1);
    SetColor(cr, Shade(paint, 0.6));
    cairo_fill(cr);

    // Hood lines from the windscreen to the nose.
    cairo_move_to(cr, cx - cw * 0.28, cb + 2);
    cairo_line_to(cr, cx - cw * 0.22, y + bh - 4);
    cairo_move_to(cr, cx + cw * 0.28, cb + 2);
    cairo_line_to(cr, cx + cw * 0.22, y + bh - 4);
    SetColor(cr, Shade(paint, 0.7), 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    if (s.HoodScoop)
    {
        RoundedRect(cr, cx - 5, cb + (y + bh - cb) * 0.3, 10, (y + bh - cb) * 0.35, 2);
        SetColor(cr, Hex(0x1A1A1A));
        cairo_fill(cr);
    }
    if (s.RoofRack)
    {
        for (int i = 0; i < 4; ++i)
        {
            const double ry = ct + s.RearGlass * bh + 3 + i * 5;
            cairo_move_to(cr, cx - cw / 2 + 2, ry);
            cairo_line_to(cr, cx + cw / 2 - 2, ry);
        }
        SetColor(cr, Hex(0x202020), 0.8);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    if (s.Spoiler)
    {
        RoundedRect(cr, x + 1, y + 2, bw - 2, 5, 2);
        SetColor(cr, Shade(paint, 0.45));
        cairo_fill(cr);
    }
    // Lights: head at the nose (bottom), tail at the rear (top).
    Lamp(cr, x + 3 + s.Taper, y + bh - 4, bw * 0.2, 3, Hex(0xFFF6C8), 0.35);
    Lamp(cr, x + bw - 3 - s.Taper - bw * 0.2, y + bh - 4, bw * 0.2, 3, Hex(0xFFF6C8), 0.35);
    if (s.SpareWheel)
    {
        cairo_arc(cr, w / 2, y + 7, 7, 0, 2 * kPi);
        SetColor(cr, Hex(0x161616));
        cairo_fill(cr);
        cairo_arc(cr, w / 2, y + 7, 3.5, 0, 2 * kPi);
        SetColor(cr, Hex(0x8A8E96));
        cairo_fill(cr);
    }
    Lamp(cr, x + 3, y + 1, bw * 0.2, 2.5, Hex(0xE02020), 0.2);
    Lamp(cr, x + bw - 3 - bw * 0.2, y + 1, bw * 0.2, 2.5, Hex(0xE02020), 0.2);
}

struct TCarModel
{
    TCarShape Shape;
    std::array<uint32_t, 4> Paints;
    uint32_t ArmedPaint;
};

const TCarModel kCarModels[] = {
    // car1: a round little hatchback.
    {{3, 12, 14, 0.08, 0.68, 0.86, 0.07, 0.13, false, false, false, false, 2},
     {0xF2C230, 0x5FB7E8, 0x6DBE45, 0xEDEDED},
     0x5C6B3A},
    // car2: a three-box saloon.
    {{3, 6, 9, 0.24, 0.64, 0.80, 0.08, 0.11, false, false, false, false},
     {0x8E1E2A, 0x23366E, 0xB9BEC6, 0xF08A1C},
     0x4D5A36},
    // car3: a wide muscle car with stripes and a scoop.
    {{3, 5, 7, 0.22, 0.58, 0.74, 0.07, 0.10, false, true, true, false},
     {0xE8731C, 0x2A2A2E, 0x6A2C8C, 0x9ACD32},
     0x3F4A2E},
    // car4: a low sports car with a spoiler and a long nose.
    {{3, 7, 14, 0.22, 0.52, 0.66, 0.06, 0.11, true, false, false, false, 7},
     {0xD81E1E, 0xF4F4F4, 0x1EC2D8, 0xFFD400},
     0x4A4F2E},
    // car5: a boxy off-roader with a roof rack.
    {{3, 4, 6, 0.16, 0.64, 0.84, 0.06, 0.09, false, false, false, true, 0, true},
     {0x2E5E3A, 0x6B4A2E, 0x7A8088, 0x2F6DB5},
     0x55502F},
};

// The armed paint of each car: the guns stand where the car fires from.
void CarGuns(cairo_t* cr, int kind, double w, double h)
{
    const TPoint pivot{0.5 * w, 0.3 * h};
    switch (kind)
    {
    case 1:
    {
        // One rear gun on the roof, firing backwards; its mount turns between -94, -90 and -82.
        const TPoint m = Mount(w, h, 26, -90);
        Gun(cr, {pivot.X, pivot.Y + 10}, {m.X, m.Y + 1}, 3, 6);
        break;
    }
    case 2:
    {
        const TPoint rear = Mount(w, h, 16, -90), front = Mount(w, h, 59, 92);
        Gun(cr, {pivot.X, pivot.Y + 8}, {rear.X, rear.Y - 6}, 3, 5.5);
        Gun(cr, {front.X, front.Y - 16}, {front.X, front.Y + 2}, 2.5, 3.5);
        break;
    }
    case 3:
    {
        // Twin rear turrets and a gun on each side.
        const TPoint a = Mount(w, h, 15, -125), b = Mount(w, h, 15, -55);
        const TPoint c = Mount(w, h, 30, 40), d = Mount(w, h, 30, -220);
        Gun(cr, {a.X, a.Y + 6}, {a.X, a.Y - 12}, 2.5, 4.5);
        Gun(cr, {b.X, b.Y + 6}, {b.X, b.Y - 12}, 2.5, 4.5);
        Gun(cr, {c.X - 12, c.Y}, {c.X + 3, c.Y}, 2.5, 3.5);
        Gun(cr, {d.X + 12, d.Y}, {d.X - 3, d.Y}, 2.5, 3.5);
        break;
    }
    case 4:
    {
        const TPoint rear = Mount(w, h, 13, -90), front = Mount(w, h, 59, 89);
        Gun(cr, {pivot.X, pivot.Y + 6}, {rear.X, rear.Y - 10}, 3, 5);
        Gun(cr, {front.X - 5, front.Y - 14}, {front.X - 5, front.Y + 2}, 2, 0);
        Gun(cr, {front.X + 5, front.Y - 14}, {front.X + 5, front.Y + 2}, 2, 3);
        break;
    }
    case 5:
    {
        // A rocket pod firing backwards and a triple gun at the front.
        const TPoint rear = Mount(w, h, 18, -90), front = Mount(w, h, 59, 89);
        RoundedRect(cr, rear.X - 9, rear.Y - 10, 18, 22, 3);
        SetColor(cr, Hex(0x2E3226));
        cairo_fill_preserve(cr);
        SetColor(cr, Hex(0x0A0A0A));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        for (int i = -1; i <= 1; i += 2)
            for (int j = 0; j < 2; ++j)
            {
                cairo_arc(cr, rear.X + i * 4, rear.Y - 5 + j * 8, 2.6, 0, 2 * kPi);
                SetColor(cr, Hex(0x0A0A0A));
                cairo_fill(cr);
                cairo_arc(cr, rear.X + i * 4, rear.Y - 5 + j * 8, 1.2, 0, 2 * kPi);
                SetColor(cr, Hex(0xD04020));
                cairo_fill(cr);
            }
        for (int i = -1; i <= 1; ++i)
            Gun(cr, {front.X + i * 5, front.Y - 14}, {front.X + i * 5 + i * 1.5, front.Y + 3}, 2, 0);
        RoundedRect(cr, front.X - 9, front.Y - 17, 18, 6, 2);
        SetColor(cr, Hex(0x2B2F36));
        cairo_fill(cr);
        break;
    }
    default:
        break;
    }
}

void Camouflage(cairo_t* cr, double w, double h, uint32_t seed)
{
    TArtRandom rnd(seed);
    for (int i = 0; i < 9; ++i)
    {
        const double cx = rnd.Range(4, w - 4), cy = rnd.Range(6, h - 6);
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rnd.Range(4, 9), rnd.Range(5, 11));
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        SetColor(cr, i % 2 ? Hex(0x2F3A22) : Hex(0x7A7048), 0.55);
        cairo_fill(cr);
    }
}

// ---- Bike ----

enum TBikeWeapon
{
    kNoWeapon = 0,
    kGun = 1,
    kShotgun = 2,
    kRifle = 3,
    kBazooka = 4
};

// Lean of each pattern: 0 full lean reached by steering right, 3 upright, 6 the other way.
constexpr double kLean[7] = {26, 18, 13, 0, -13, -18, -27};
// Muzzle angle of each weapon and its offset table (angle, distance) per pattern.
constexpr double kMuzzleAngle[5] = {0, 105, 102, 102, 103};
constexpr double kMuzzle[5][7][2] = {
    {},
    {{26, 47}, {18, 40}, {13, 40}, {0, 40}, {-13, 40}, {-18, 40}, {-27, 40}},
    {{23, 57}, {14, 50}, {10, 50}, {0, 50}, {-10, 50}, {-14, 50}, {-23, 50}},
    {{19, 63}, {10, 55}, {8, 55}, {0, 55}, {-10, 55}, {-14, 55}, {-23, 55}},
    {{28, 48}, {24, 45}, {15, 45}, {0, 45}, {-15, 45}, {-24, 45}, {-30, 45}},
};

constexpr TRgb kBikePaint = Hex(0xE0262B);
constexpr TRgb kSuit = Hex(0x2A2F3A);
constexpr TRgb kHelmet = Hex(0xF5F5F0);

void BikeBody(cairo_t* cr, double lean)
{
    const TPoint pivot{30, 27};
    cairo_save(cr);
    cairo_translate(cr, pivot.X, pivot.Y);
    cairo_rotate(cr, Radians(lean * 0.45));
    cairo_translate(cr, -pivot.X, -pivot.Y);
    // Wheels: narrow tyres seen from above.
    Wheel(cr, 26.5, 3, 7, 19);
    Wheel(cr, 26.5, 66, 7, 21);
    // Exhaust pipes at the rear.
    RoundedRect(cr, 20.5, 8, 4, 14, 2);
    RoundedRect(cr, 35.5, 8, 4, 14, 2);
    BodyGradient(cr, 20, 40, Hex(0xB8BCC4));
    cairo_fill(cr);
    // Tail, seat, tank and fairing.
    cairo_new_path(cr);
    cairo_move_to(cr, 30, 10);
    cairo_curve_to(cr, 37, 11, 38, 20, 37.5, 30);
    cairo_curve_to(cr, 41, 40, 41, 58, 38, 70);
    cairo_curve_to(cr, 36, 77, 33, 80, 30, 80);
    cairo_curve_to(cr, 27, 80, 24, 77, 22, 70);
    cairo_curve_to(cr, 19, 58, 19, 40, 22.5, 30);
    cairo_curve_to(cr, 22, 20, 23, 11, 30, 10);
    cairo_close_path(cr);
    BodyGradient(cr, 19, 41, kBikePaint);
    cairo_fill_preserve(cr);
    SetColor(cr, Shade(kBikePaint, 0.35));
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    // Racing stripe and the seat.
    cairo_rectangle(cr, 28.6, 44, 2.8, 32);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_fill(cr);
    RoundedRect(cr, 25, 14, 10, 18, 4);
    SetColor(cr, Hex(0x1C1C1C));
    cairo_fill(cr);
    // Windscreen and headlight at the nose.
    cairo_move_to(cr, 24, 68);
    cairo_curve_to(cr, 26, 73, 34, 73, 36, 68);
    cairo_line_to(cr, 34, 64);
    cairo_line_to(cr, 26, 64);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.55, 0.7, 0.85, 0.75);
    cairo_fill(cr);
    Lamp(cr, 27.5, 78, 5, 3, Hex(0xFFF3C0), 0.45);
    // Tail light.
    Lamp(cr, 28, 9.5, 4, 2, Hex(0xE02020), 0.3);
    cairo_restore(cr);
}

void Rider(cairo_t* cr, int pattern, TBikeWeapon weapon)
{
    const TPoint pivot{30, 27};
    const double lean = kLean[pattern];
    auto P = [&](double x, double y) { return Rotate({x, y}, pivot, lean); };
    auto limb = [&](TPoint a, TPoint b, double width, TRgb c)
    {
        cairo_move_to(cr, a.X, a.Y);
        cairo_line_to(cr, b.X, b.Y);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, width + 1.2);
        SetColor(cr, Shade(c, 0.4));
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, width);
        SetColor(cr, c);
        cairo_stroke(cr);
    };
    // Handlebar: turns with the lean so the grips follow the hands.
    const TPoint gripL = P(17, 60), gripR = P(43, 60);
    cairo_move_to(cr, gripL.X, gripL.Y);
    cairo_line_to(cr, gripR.X, gripR.Y);
    cairo_set_line_width(cr, 2.2);
    SetColor(cr, Hex(0x202226));
    cairo_stroke(cr);
    // Knees and boots at the tank.
    limb(P(23, 30), P(20, 42), 5, kSuit);
    limb(P(37, 30), P(40, 42), 5, kSuit);

    // Torso leaning forward from the seat.
    cairo_save(cr);
    cairo_translate(cr, pivot.X, pivot.Y);
    cairo_rotate(cr, Radians(lean));
    cairo_translate(cr, -pivot.X, -pivot.Y);
    cairo_new_path(cr);
    cairo_move_to(cr, 23, 22);
    cairo_curve_to(cr, 20, 30, 18, 36, 19, 42);
    cairo_curve_to(cr, 24, 46, 36, 46, 41, 42);
    cairo_curve_to(cr, 42, 36, 40, 30, 37, 22);
    cairo_curve_to(cr, 34, 19, 26, 19, 23, 22);
    cairo_close_path(cr);
    BodyGradient(cr, 18, 42, kSuit);
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x0E0F12));
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    // A blue stripe down the back.
    cairo_rectangle(cr, 28.5, 21, 3, 21);
    SetColor(cr, Hex(0x2F7FD8));
    cairo_fill(cr);
    cairo_restore(cr);

    // Arms: the left hand stays on the grip; the right one holds the weapon when firing.
    const TPoint shoulderL = P(21, 39), shoulderR = P(39, 39);
    limb(shoulderR, gripR, 3.6, kSuit);
    if (weapon == kNoWeapon)
    {
        limb(shoulderL, gripL, 3.6, kSuit);
    }
    else
    {
        const double t = kMuzzleAngle[weapon] + kMuzzle[weapon][pattern][0];
        const double d = kMuzzle[weapon][pattern][1];
        const TPoint muzzle{pivot.X + d * std::cos(Radians(t)), pivot.Y + d * std::sin(Radians(t))};
        const double length = weapon == kGun ? 13 : weapon == kShotgun ? 26 : weapon == kRifle ? 34 : 44;
        const double dx = muzzle.X - shoulderL.X, dy = muzzle.Y - shoulderL.Y;
        const double dl = std::hypot(dx, dy);
        const TPoint back{muzzle.X - dx / dl * length, muzzle.Y - dy / dl * length};
        const TPoint hand = weapon == kGun ? back : TPoint{back.X + dx / dl * 8, back.Y + dy / dl * 8};
        if (weapon == kBazooka)
        {
            // Carried on the shoulder: a fat tube reaching behind the rider.
            const TPoint rear{muzzle.X - dx / dl * 50, muzzle.Y - dy / dl * 50};
            limb(shoulderL, hand, 3.6, kSuit);
            Gun(cr, rear, muzzle, 5.5, 0);
            cairo_arc(cr, muzzle.X, muzzle.Y, 3, 0, 2 * kPi);
            SetColor(cr, Hex(0x3E4A2A));
            cairo_fill(cr);
        }
        else
        {
            limb(shoulderL, hand, 3.6, kSuit);
            Gun(cr, back, muzzle, weapon == kShotgun ? 3.2 : weapon == kRifle ? 2.2 : 2.6, 0);
            if (weapon != kGun)
            {
                // Wooden stock behind the hand.
                cairo_move_to(cr, back.X, back.Y);
                cairo_line_to(cr, back.X + dx / dl * 8, back.Y + dy / dl * 8);
                cairo_set_line_width(cr, 3.6);
                SetColor(cr, Hex(0x7A4A22));
                cairo_stroke(cr);
            }
        }
        cairo_arc(cr, hand.X, hand.Y, 2.2, 0, 2 * kPi);
        SetColor(cr, Hex(0x111111));
        cairo_fill(cr);
    }
    // Helmet ahead of the shoulders, with a dark visor towards the nose.
    const TPoint head = P(30, 45);
    SoftShadow(cr, 3, 0, 0, 0.45, [&](cairo_t* c) { cairo_arc(c, head.X, head.Y, 7.5, 0, 2 * kPi); });
    cairo_arc(cr, head.X, head.Y, 7.5, 0, 2 * kPi);
    cairo_pattern_t* p = cairo_pattern_create_radial(head.X - 2, head.Y - 3, 1, head.X, head.Y, 8);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(p, 1, kHelmet.R * 0.7, kHelmet.G * 0.7, kHelmet.B * 0.72);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, head.X, head.Y);
    cairo_rotate(cr, Radians(lean));
    cairo_arc(cr, 0, 0, 7.5, Radians(35), Radians(145));
    cairo_close_path(cr);
    SetColor(cr, Hex(0x1B2B44));
    cairo_fill(cr);
    cairo_rectangle(cr, -1.2, -7.5, 2.4, 8);
    SetColor(cr, Hex(0xE0262B));
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawBike(cairo_t* cr, int pattern, TBikeWeapon weapon)
{
    BikeBody(cr, kLean[pattern]);
    Rider(cr, pattern, weapon);
}

} // namespace

void DrawEmblemBike(cairo_t* cr)
{
    DrawBike(cr, 3, kNoWeapon);
}

void PaintBiker(cairo_t* cr, const TArtTile& t)
{
    DrawBike(cr, t.Index, static_cast<TBikeWeapon>(t.Entry.Variant - 1));
}

void PaintBikerFall(cairo_t* cr, const TArtTile& t)
{
    // Patterns 0-2 lead into the fall the game shows from pattern 3 on: the bike goes down on
    // its side and slides ahead while the rider tumbles off it.
    const int i = t.Index;
    const double k = std::clamp((i - 2) / 7.0, 0.0, 1.0); // 0 upright .. 1 lying still
    // Dust kicked up by the fall, under the bike and the rider so it never veils them.
    if (i >= 4)
        for (int s = 0; s < 3; ++s)
            RadialGlow(cr, 18 + 12 * s, 30 + 16 * s + 2 * i, 9 + i, Hex(0xB8B0A0), 0.14);
    cairo_save(cr);
    // The bike: turning across as it slides, tipped onto its side (narrower from above).
    cairo_translate(cr, 30 + 3 * k, 44 + 6 * k);
    cairo_rotate(cr, Radians(4 * std::min(i, 2) + 62 * k));
    cairo_scale(cr, 0.9 - 0.2 * k, 0.9 - 0.12 * k);
    cairo_translate(cr, -30, -45);
    BikeBody(cr, 0);
    cairo_restore(cr);
    // Sparks and scrape marks while it slides.
    if (i >= 3 && i <= 8)
    {
        TArtRandom rnd(700 + static_cast<uint32_t>(i));
        for (int s = 0; s < 7; ++s)
        {
            const double sx = 34 + rnd.Range(-10, 10), sy = 66 + rnd.Range(-6, 8);
            cairo_move_to(cr, sx, sy);
            cairo_line_to(cr, sx + rnd.Range(-4, 4), sy + rnd.Range(3, 9));
            SetColor(cr, Hex(0xFFD060), 0.9);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
    }
    // The rider: thrown forward (down the picture) clear of the bike, arms and legs spread.
    const double ry = 36 + 36 * k, rx = 30 - 12 * k;
    const double spread = 0.3 + 0.7 * k;
    cairo_save(cr);
    cairo_translate(cr, rx, ry);
    cairo_rotate(cr, Radians(-38 * i));
    cairo_scale(cr, 0.85, 0.85);
    auto limb = [&](double ax, double ay, double bx, double by, double width)
    {
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, width + 1.2);
        SetColor(cr, Hex(0x0E0F12));
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, width);
        SetColor(cr, kSuit);
        cairo_stroke(cr);
    };
    limb(-4, 4, -6 - 6 * spread, 14 + 2 * spread, 4.5);
    limb(4, 4, 6 + 6 * spread, 14 + 2 * spread, 4.5);
    limb(-5, -6, -12 * spread - 4, -10 + 8 * spread, 3.5);
    limb(5, -6, 12 * spread + 4, -10 + 8 * spread, 3.5);
    RoundedRect(cr, -6.5, -9, 13, 16, 5);
    BodyGradient(cr, -7, 7, kSuit);
    cairo_fill(cr);
    cairo_rectangle(cr, -1.5, -9, 3, 16);
    SetColor(cr, Hex(0x2F7FD8));
    cairo_fill(cr);
    cairo_arc(cr, 0, -12, 6.5, 0, 2 * kPi);
    SetColor(cr, kHelmet);
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x777777));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, 0, -12, 6.5, Radians(200), Radians(340));
    cairo_close_path(cr);
    SetColor(cr, Hex(0x1B2B44));
    cairo_fill(cr);
    cairo_restore(cr);
}

void PaintCar(cairo_t* cr, const TArtTile& t)
{
    const int kind = t.Entry.Variant;
    const TCarModel& model = kCarModels[kind - 1];
    const double w = t.Width(), h = t.Height();
    const bool armed = t.Index >= 4;
    const TRgb paint = Hex(armed ? model.ArmedPaint : model.Paints[static_cast<size_t>(t.Index)]);
    CarDetails(cr, w, h, model.Shape, paint, armed ? 40 + static_cast<uint32_t>(kind) : 0);
    if (armed)
        CarGuns(cr, kind, w, h);
}

void PaintTruck(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    constexpr uint32_t kCabs[4] = {0xC8322A, 0x2F62B0, 0x3C8A46, 0xE8B422};
    const TRgb cab = Hex(kCabs[t.Index]);
    const double bedTop = 3, bedBottom = h * 0.70, cabTop = bedBottom + 4;
    AmbientShadow(cr,
                  [&](cairo_t* c)
                  {
                      RoundedRect(c, 4, bedTop, w - 8, bedBottom - bedTop, 3);
                      RoundedRect(c, 6, cabTop - 2, w - 12, h - cabTop - 1, 7);
                  });
    // Wheels: double axles under the bed, one under the cab.
    for (double wy : {bedTop + 6.0, bedTop + 24.0, h - 26.0})
    {
        Wheel(cr, 2, wy, 6, 15);
        Wheel(cr, w - 8, wy, 6, 15);
    }
    // Cab at the front.
    CarOutline(cr, 7, cabTop, w - 14, h - cabTop - 2, 4, 9);
    BodyGradient(cr, 7, w - 7, cab);
    cairo_fill_preserve(cr);
    SetColor(cr, Shade(cab, 0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Window(cr, w / 2, h - 20, h - 9, w - 20, w - 24);
    RoundedRect(cr, 11, cabTop + 3, w - 22, 10, 2);
    SetColor(cr, Shade(cab, 0.8));
    cairo_fill(cr);
    Lamp(cr, 10, h - 5, 8, 3, Hex(0xFFF6C8), 0.35);
    Lamp(cr, w - 18, h - 5, 8, 3, Hex(0xFFF6C8), 0.35);
    RoundedRect(cr, 3, h - 22, 5, 4, 1);
    RoundedRect(cr, w - 8, h - 22, 5, 4, 1);
    SetColor(cr, Hex(0x222222));
    cairo_fill(cr);
    // Flat bed with side boards.
    RoundedRect(cr, 4, bedTop, w - 8, bedBottom - bedTop, 3);
    BodyGradient(cr, 4, w - 4, Hex(0x6E6A62));
    cairo_fill(cr);
    for (double y = bedTop + 4; y < bedBottom - 2; y += 6)
    {
        cairo_move_to(cr, 7, y);
        cairo_line_to(cr, w - 7, y);
    }
    SetColor(cr, Hex(0x4E4A44), 0.7);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    RoundedRect(cr, 4, bedTop, w - 8, bedBottom - bedTop, 3);
    SetColor(cr, Hex(0x2E2B27));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    Lamp(cr, 6, bedTop + 1, 7, 2.5, Hex(0xE02020), 0.2);
    Lamp(cr, w - 13, bedTop + 1, 7, 2.5, Hex(0xE02020), 0.2);

    // Cargo around a clear middle where the carried bonus rides (the truck's turning point).
    const double midY = 0.3 * h;
    auto crate = [&](double x, double y, double cw, double ch, TRgb c)
    {
        SoftShadow(cr, 2, 1, 1, 0.5, [&](cairo_t* s) { cairo_rectangle(s, x, y, cw, ch); });
        cairo_rectangle(cr, x, y, cw, ch);
        BodyGradient(cr, x, x + cw, c);
        cairo_fill_preserve(cr);
        SetColor(cr, Shade(c, 0.45));
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + cw, y + ch);
        cairo_move_to(cr, x + cw, y);
        cairo_line_to(cr, x, y + ch);
        SetColor(cr, Shade(c, 0.6), 0.6);
        cairo_stroke(cr);
    };
    auto barrel = [&](double x, double y, TRgb c)
    {
        cairo_arc(cr, x, y, 6, 0, 2 * kPi);
        cairo_pattern_t* p = cairo_pattern_create_radial(x - 2, y - 2, 1, x, y, 6);
        const TRgb l = Shade(c, 1.4), d = Shade(c, 0.6);
        cairo_pattern_add_color_stop_rgb(p, 0, l.R, l.G, l.B);
        cairo_pattern_add_color_stop_rgb(p, 1, d.R, d.G, d.B);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_fill(cr);
        cairo_arc(cr, x, y, 3.5, 0, 2 * kPi);
        SetColor(cr, Shade(c, 0.5));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    };
    switch (t.Index)
    {
    case 0: // wooden crates
        crate(8, midY + 24, 20, 18, Hex(0xB07A3E));
        crate(31, midY + 24, 21, 18, Hex(0xA06E36));
        crate(8, bedTop + 4, 16, 12, Hex(0xB88442));
        break;
    case 1: // oil drums
        for (int i = 0; i < 4; ++i)
            barrel(12 + 12 * i, midY + 30, Hex(i % 2 ? 0x2F62B0 : 0xC84A2A));
        barrel(13, bedTop + 10, Hex(0x3A7A3A));
        barrel(47, bedTop + 10, Hex(0x3A7A3A));
        break;
    case 2: // timber
        for (int i = 0; i < 5; ++i)
        {
            RoundedRect(cr, 8 + i * 9, midY + 22, 8, 40, 4);
            BodyGradient(cr, 8 + i * 9, 16 + i * 9, Hex(0x8A5A30));
            cairo_fill(cr);
            cairo_arc(cr, 12 + i * 9, midY + 58, 3, 0, 2 * kPi);
            SetColor(cr, Hex(0xD8B07A));
            cairo_fill(cr);
        }
        break;
    default: // a tarpaulin load strapped down
        RoundedRect(cr, 8, midY + 22, w - 16, 38, 5);
        BodyGradient(cr, 8, w - 8, Hex(0x4F7F5A));
        cairo_fill(cr);
        for (double y = midY + 28; y < midY + 60; y += 10)
        {
            cairo_move_to(cr, 8, y);
            cairo_line_to(cr, w - 8, y);
        }
        SetColor(cr, Hex(0xE0C040));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        break;
    }
    // A pallet marks where the bonus rides.
    RoundedRect(cr, w / 2 - 16, midY - 16, 32, 32, 4);
    SetColor(cr, Hex(0x000000), 0.18);
    cairo_fill(cr);
}

void PaintPoliceCar(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    const bool suv = t.Index == 1;
    const TCarShape shape =
        suv ? TCarShape{3, 4, 7, 0.14, 0.66, 0.84, 0.06, 0.09, false, false, false, false}
            : TCarShape{3, 6, 10, 0.24, 0.64, 0.80, 0.08, 0.11, false, false, false, false};
    const TRgb paint = suv ? Hex(0x1C2E5C) : Hex(0xF4F4F4);
    CarDetails(cr, w, h, shape, paint);
    if (!suv)
    {
        // Black bonnet and boot of the classic black-and-white.
        cairo_save(cr);
        CarOutline(cr, 3, 3, w - 6, h - 6, shape.RearRadius, shape.FrontRadius);
        cairo_clip(cr);
        cairo_rectangle(cr, 0, 0, w, h * 0.22);
        cairo_rectangle(cr, 0, h * 0.66, w, h);
        SetColor(cr, Hex(0x15171C), 0.92);
        cairo_fill(cr);
        cairo_restore(cr);
        Lamp(cr, 6, h - 7, 9, 3, Hex(0xFFF6C8), 0.35);
        Lamp(cr, w - 15, h - 7, 9, 3, Hex(0xFFF6C8), 0.35);
    }
    else
    {
        cairo_rectangle(cr, 4, h * 0.45, w - 8, 4);
        SetColor(cr, Hex(0xF4F4F4), 0.9);
        cairo_fill(cr);
    }
    // The light bar, where the flashing lights of the police car sit: across the roof of the
    // saloon, further forward over the cab of the off-roader.
    const double radius = suv ? 47 : 38, angle = suv ? 13 : 22;
    const double halfSpan = radius * std::sin(Radians(angle));
    const double barY = 0.3 * h + radius * std::cos(Radians(angle)) - kPoliceLightSize / 2.0;
    RoundedRect(cr, w / 2 - halfSpan - 4, barY - 3, 2 * halfSpan + 8, 6, 2.5);
    SetColor(cr, Hex(0x1A1A1A));
    cairo_fill(cr);
    RoundedRect(cr, w / 2 - halfSpan - 3, barY - 2, halfSpan + 2, 4, 2);
    SetColor(cr, Hex(0xE8202A));
    cairo_fill(cr);
    RoundedRect(cr, w / 2 + 1, barY - 2, halfSpan + 2, 4, 2);
    SetColor(cr, Hex(0x2A6AF0));
    cairo_fill(cr);
    // POLICE on the boot (on the roof of the off-roader), written to be read from behind.
    TTextStyle label;
    label.Size = 7;
    label.Color = Hex(0xF4F4F4);
    cairo_save(cr);
    cairo_translate(cr, w / 2, suv ? 0.3 * h + 4 : 0.12 * h);
    cairo_rotate(cr, kPi);
    DrawTextCentered(cr, "POLICE", 0, 0, label);
    cairo_restore(cr);
}
