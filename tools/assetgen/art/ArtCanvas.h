#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Drawing helpers shared by every picture family: colours, shapes, soft shadows, text and
// deterministic noise. Everything here is a pure function of its arguments, so the archives
// come out byte for byte the same on every build.

struct TRgb
{
    double R, G, B;
};

constexpr TRgb Hex(uint32_t rgb)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

TRgb Mix(TRgb a, TRgb b, double t);
TRgb Shade(TRgb c, double factor); // factor > 1 lightens towards white, < 1 darkens
void SetColor(cairo_t* cr, TRgb c, double alpha = 1.0);

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A vertical gradient from top to bottom colour, as the current source.
void VerticalGradient(cairo_t* cr, double y0, double y1, TRgb top, TRgb bottom, double alpha = 1.0);
// A radial highlight: colour at the centre fading to transparent at radius r.
void RadialGlow(cairo_t* cr, double cx, double cy, double r, TRgb c, double alpha);

// Paints a blurred silhouette of whatever `shape` fills, offset by (dx, dy): the soft drop
// shadow that gives every picture the same lighting (light from the upper left).
void SoftShadow(cairo_t* cr, double blur, double dx, double dy, double alpha,
                const std::function<void(cairo_t*)>& shape, TRgb colour = {0, 0, 0});
// Box-blurs an ARGB32 surface in place (three passes approximate a gaussian).
void BlurSurface(cairo_surface_t* surface, int radius);

enum class TAlign
{
    Left,
    Center,
    Right
};

struct TTextStyle
{
    const char* Family = "DejaVu Sans";
    double Size = 14; // pixels
    bool Bold = true;
    bool Italic = false;
    TRgb Color = {1, 1, 1};
    double Alpha = 1.0;
    double Outline = 0; // stroke width of a dark outline, 0 for none
    TRgb OutlineColor = {0, 0, 0};
    double ShadowAlpha = 0; // soft drop shadow under the text
    double LetterSpacing = 0;
};

// Draws one line (or several, separated by '\n') with its top edge at y, aligned on x.
// Returns the width of the text in pixels.
double DrawText(cairo_t* cr, const std::string& text, double x, double y, const TTextStyle& style,
                TAlign align = TAlign::Left, double wrapWidth = 0);
// Text centred on (cx, cy) both ways.
double DrawTextCentered(cairo_t* cr, const std::string& text, double cx, double cy, const TTextStyle& style);
double TextWidth(const std::string& text, const TTextStyle& style);
double TextHeight(const std::string& text, const TTextStyle& style, double wrapWidth = 0);

// Deterministic pseudo-random numbers: a hash of integer coordinates and a seed.
uint32_t HashInts(int32_t x, int32_t y, uint32_t seed);
double HashUnit(int32_t x, int32_t y, uint32_t seed); // [0, 1)
// Smooth value noise in [0, 1], periodic with period (px, py) lattice cells when they are > 0.
double ValueNoise(double x, double y, uint32_t seed, int px = 0, int py = 0);
// Sum of octaves of value noise, each twice the frequency and half the amplitude; periodic
// when the base period is given.
double FractalNoise(double x, double y, uint32_t seed, int octaves, int px = 0, int py = 0);

// A small seeded generator for scattering details.
class TArtRandom
{
public:
    explicit TArtRandom(uint32_t seed) : State(seed * 2654435761u + 12345u) {}
    uint32_t Next();
    double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int Int(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t State;
};

constexpr double kPi = 3.14159265358979323846;
// 0 below 0, 1 above 1, an S-curve between: a soft edge.
inline double SmoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

inline double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}
