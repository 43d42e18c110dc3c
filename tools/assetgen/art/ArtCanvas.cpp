/*
 * Drawing helpers on top of Cairo and Pango, plus repeatable noise for textures. Text passes
 * through one layout builder for both measuring and drawing, so measured sizes fit what is drawn;
 * its shadow is recorded, blurred in an image of its own and painted before the glyphs. The noise
 * functions build on each other, from an integer hash over a unit value and smooth interpolation
 * to summed octaves. Nothing is shared between calls except the caller's Cairo context, and
 * several helpers leave a new source or path set on it.
 */
#include "tools/assetgen/art/ArtCanvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

// Linear in each channel: t = 0 gives a and t = 1 gives b. t is not clamped, so values outside
// that range run past the two colours.
TRgb Mix(TRgb a, TRgb b, double t)
{
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// A factor of 1 keeps the colour, less darkens it towards black, and more moves it towards white
// by the excess, which is capped at 1. A channel of 0.4 becomes 0.2 with factor 0.5 and 0.55 with
// factor 1.25.
TRgb Shade(TRgb c, double factor)
{
    if (factor >= 1)
        return Mix(c, {1, 1, 1}, std::min(1.0, factor - 1));
    return {c.R * factor, c.G * factor, c.B * factor};
}

void SetColor(cairo_t* cr, TRgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.R, c.G, c.B, alpha);
}

// Only adds the path; the caller fills or strokes it. The radius is held to half the shorter side,
// so a 100 by 20 box with r = 15 gets 10 and its corners cannot overlap.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path the first arc would be joined by a line to the current point. The
    // straight edges come from Cairo linking each arc to the next.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Sets the source and paints nothing. Above y0 and below y1 the end colours continue.
void VerticalGradient(cairo_t* cr, double y0, double y1, TRgb top, TRgb bottom, double alpha)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.R, top.G, top.B, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.R, bottom.G, bottom.B, alpha);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so ours can go.
    cairo_pattern_destroy(p);
}

// Paints at once, unlike the gradient above. Call it with an empty path, since the arc is added to
// whatever path is open and filled along with it. An alpha of 0.8 falls to 0.36 at 45% of the
// radius and to nothing at the rim.
void RadialGlow(cairo_t* cr, double cx, double cy, double r, TRgb c, double alpha)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.R, c.G, c.B, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.45, c.R, c.G, c.B, alpha * 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.R, c.G, c.B, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Blurs a 32-bit image surface in place with three rounds of a box blur, which together come close
// to a Gaussian. Rows and columns are done separately, and running sums keep the cost per pixel
// independent of the radius.
void BlurSurface(cairo_surface_t* surface, int radius)
{
    if (radius < 1)
        return;
    // Pending drawing must reach the pixels before they are touched directly; the mark at the end
    // tells Cairo that they changed.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // Cairo gives the stride in bytes. Dividing by 4 turns it into pixels, and it may be larger
    // than the width.
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // Black shadows (premultiplied colour all zero) need only their alpha blurred.
    bool alphaOnly = true;
    for (int y = 0; y < h && alphaOnly; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[y * stride + x] & 0x00FFFFFFu) != 0)
            {
                alphaOnly = false;
                break;
            }
    const int channels = alphaOnly ? 1 : 4;
    // In an ARGB32 pixel alpha is the top byte, which is channel 3 when counting from the lowest.
    const int firstChannel = alphaOnly ? 3 : 0;
    // Sized for the longer side, so the same two buffers serve rows and columns.
    std::vector<uint32_t> line(static_cast<size_t>(std::max(w, h)));
    std::vector<uint32_t> out(line.size());
    const int window = 2 * radius + 1;
    auto blurLine = [&](int n)
    {
        // Running sums per channel, clamping at the ends.
        uint32_t sum[4] = {0, 0, 0, 0};
        auto channel = [](uint32_t v, int c) { return (v >> (8 * c)) & 0xFF; };
        // Fills the window around pixel 0; positions before the start repeat the first pixel.
        for (int i = -radius; i <= radius; ++i)
        {
            const uint32_t v = line[static_cast<size_t>(std::clamp(i, 0, n - 1))];
            for (int c = firstChannel; c < firstChannel + channels; ++c)
                sum[c] += channel(v, c);
        }
        for (int i = 0; i < n; ++i)
        {
            uint32_t v = 0;
            for (int c = firstChannel; c < firstChannel + channels; ++c)
                v |= (sum[c] / window) << (8 * c);
            out[static_cast<size_t>(i)] = v;
            // The pixel that leaves must still have its old value, which is why results go to a
            // second buffer.
            const uint32_t leaving = line[static_cast<size_t>(std::max(i - radius, 0))];
            const uint32_t entering = line[static_cast<size_t>(std::min(i + radius + 1, n - 1))];
            for (int c = firstChannel; c < firstChannel + channels; ++c)
                sum[c] = sum[c] - channel(leaving, c) + channel(entering, c);
        }
    };
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < h; ++y)
        {
            std::copy(px + y * stride, px + y * stride + w, line.begin());
            blurLine(w);
            std::copy(out.begin(), out.begin() + w, px + y * stride);
        }
        for (int x = 0; x < w; ++x)
        {
            for (int y = 0; y < h; ++y)
                line[static_cast<size_t>(y)] = px[y * stride + x];
            blurLine(h);
            for (int y = 0; y < h; ++y)
                px[y * stride + x] = out[static_cast<size_t>(y)];
        }
    }
    cairo_surface_mark_dirty(surface);
}

// The callback either leaves a path, which is filled here, or paints for itself. It draws in plain
// coordinates with no transform, so one pixel of the layer is one user unit of the target context.
void SoftShadow(cairo_t* cr, double blur, double dx, double dy, double alpha,
                const std::function<void(cairo_t*)>& shape, TRgb colour)
{
    // Record the shape first, so only its own extent is blurred.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* rc = cairo_create(recording);
    cairo_set_source_rgba(rc, colour.R, colour.G, colour.B, 1);
    shape(rc);
    cairo_fill(rc);
    cairo_destroy(rc);
    double x0, y0, w0, h0;
    cairo_recording_surface_ink_extents(recording, &x0, &y0, &w0, &h0);
    // A shape without ink has no extent to make an image from and casts no shadow.
    if (w0 > 0 && h0 > 0)
    {
        // Room for the blur to fade out: a blur of 8 gives radius 4, whose three passes reach 12
        // pixels, within a margin of 18.
        const int margin = static_cast<int>(std::ceil(blur * 2)) + 2;
        // Rounding down to whole units keeps the recording's pixel grid aligned with the layer.
        const double left = std::floor(x0), top = std::floor(y0);
        const int w = static_cast<int>(std::ceil(x0 + w0 - left)) + 2 * margin;
        const int h = static_cast<int>(std::ceil(y0 + h0 - top)) + 2 * margin;
        cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* lc = cairo_create(layer);
        cairo_set_source_surface(lc, recording, margin - left, margin - top);
        cairo_paint(lc);
        cairo_destroy(lc);
        BlurSurface(layer, std::max(1, static_cast<int>(std::lround(blur / 2))));
        cairo_save(cr);
        // Undoes the shift made when filling the layer, then adds the shadow's offset. Save and
        // restore keep the caller's source.
        cairo_set_source_surface(cr, layer, dx + left - margin, dy + top - margin);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        cairo_surface_destroy(layer);
    }
    cairo_surface_destroy(recording);
}

namespace
{

// The caller owns the layout and must unref it. Hinting is off, so glyph shapes and advances are
// not snapped to whole pixels.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& text, const TTextStyle& style, double wrapWidth)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    // Needed after changing the context's font options, because a layout does not notice such
    // changes by itself.
    pango_layout_context_changed(layout);
    cairo_font_options_destroy(options);

    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.Family);
    pango_font_description_set_weight(desc, style.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, style.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in device units rather than points, so no resolution setting enters into
    // it.
    pango_font_description_set_absolute_size(desc, style.Size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (style.LetterSpacing != 0)
    {
        PangoAttrList* attrs = pango_attr_list_new();
        // The list takes over the attribute, and the layout keeps its own reference to the list,
        // so only the list is released here.
        pango_attr_list_insert(
            attrs, pango_attr_letter_spacing_new(static_cast<int>(style.LetterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // A width of zero or less leaves the text unwrapped, with breaks only where it contains them.
    if (wrapWidth > 0)
    {
        pango_layout_set_width(layout, static_cast<int>(wrapWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// Uses the logical box, not the ink, so the height follows the font's line height and does not
// jump with the letters used.
void LayoutSize(PangoLayout* layout, double& w, double& h)
{
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    w = logical.width / static_cast<double>(PANGO_SCALE);
    h = logical.height / static_cast<double>(PANGO_SCALE);
}

} // namespace

// x is the left edge, centre or right edge according to the alignment, and y is the top of the
// logical box. Returns the width of the laid-out text, which can be less than wrapWidth.
double DrawText(cairo_t* cr, const std::string& text, double x, double y, const TTextStyle& style,
                TAlign align, double wrapWidth)
{
    PangoLayout* layout = MakeLayout(cr, text, style, wrapWidth);
    if (wrapWidth > 0)
        pango_layout_set_alignment(layout, align == TAlign::Center  ? PANGO_ALIGN_CENTER
                                           : align == TAlign::Right ? PANGO_ALIGN_RIGHT
                                                                    : PANGO_ALIGN_LEFT);
    double w, h;
    LayoutSize(layout, w, h);
    double left = x;
    // Wrapped text is placed by its column, and Pango aligns the lines inside it. Centred on x =
    // 200, a column of 100 starts at 150, while an unwrapped text 60 wide starts at 170.
    if (wrapWidth > 0)
        left = align == TAlign::Center ? x - wrapWidth / 2 : align == TAlign::Right ? x - wrapWidth : x;
    else
        left = align == TAlign::Center ? x - w / 2 : align == TAlign::Right ? x - w : x;

    if (style.ShadowAlpha > 0)
    {
        const double blur = std::max(2.0, style.Size / 8);
        // The shape is drawn at (2, 2) in the recording, so 2 is taken off the offset again. At
        // size 56 the shadow falls 4 to the right and 5.6 down.
        SoftShadow(cr, blur, left + style.Size / 14 - 2, y + style.Size / 10 - 2, style.ShadowAlpha,
                   [&](cairo_t* sc)
                   {
                       cairo_move_to(sc, 2, 2);
                       PangoLayout* shadow = MakeLayout(sc, text, style, wrapWidth);
                       pango_layout_set_alignment(shadow, pango_layout_get_alignment(layout));
                       pango_cairo_show_layout(sc, shadow);
                       g_object_unref(shadow);
                   });
    }
    cairo_save(cr);
    cairo_move_to(cr, left, y);
    // The stroke is centred on the glyph edge, so twice the width leaves the wanted outline
    // outside; the fill drawn afterwards covers the inner half.
    if (style.Outline > 0)
    {
        pango_cairo_layout_path(cr, layout);
        SetColor(cr, style.OutlineColor, style.Alpha);
        cairo_set_line_width(cr, style.Outline * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        // Stroking cleared the path and the current point with it, and the fill starts from there.
        cairo_move_to(cr, left, y);
    }
    SetColor(cr, style.Color, style.Alpha);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    // The path is not part of what restore brings back, so it is cleared here to keep it out of
    // the caller's next shape.
    cairo_new_path(cr);
    g_object_unref(layout);
    return w;
}

// Centres on the logical height: with cy = 100 and a height of 30 the text starts at y = 85.
double DrawTextCentered(cairo_t* cr, const std::string& text, double cx, double cy, const TTextStyle& style)
{
    const double h = TextHeight(text, style);
    return DrawText(cr, text, cx, cy - h / 2, style, TAlign::Center);
}

double TextWidth(const std::string& text, const TTextStyle& style)
{
    // One pixel is enough, as the surface only supplies a context for the layout and nothing is
    // drawn.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = MakeLayout(cr, text, style, 0);
    double w, h;
    LayoutSize(layout, w, h);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return w;
}

// Pass the same wrapWidth as for drawing, since the number of wrapped lines decides the height.
double TextHeight(const std::string& text, const TTextStyle& style, double wrapWidth)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = MakeLayout(cr, text, style, wrapWidth);
    double w, h;
    LayoutSize(layout, w, h);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return h;
}

// The casts to unsigned make negative coordinates valid and let the products wrap in a defined
// way. The result depends on nothing but the arguments, and all zeros give zero.
uint32_t HashInts(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h =
        seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Keeps the upper 24 bits and divides by 2 to the 24th, so the result is at least 0 and always
// below 1.
double HashUnit(int32_t x, int32_t y, uint32_t seed)
{
    return (HashInts(x, y, seed) >> 8) * (1.0 / 16777216.0);
}

// Blends the hash values of the four surrounding grid corners. A positive px or py makes the noise
// repeat after that many cells: with px = 4, x = 3.5 blends columns 3 and 0, so tiles join without
// a seam.
double ValueNoise(double x, double y, uint32_t seed, int px, int py)
{
    const double fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double tx = x - fx, ty = y - fy;
    // Smooths the fractions so that the slope is zero at grid lines and no creases show; 0.25
    // becomes 0.15625.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    // The remainder of a negative number is negative in C++, hence the second step: -1 with period
    // 4 gives 3.
    auto wrap = [](int v, int p) { return p > 0 ? ((v % p) + p) % p : v; };
    const int x1 = wrap(x0 + 1, px), y1 = wrap(y0 + 1, py);
    x0 = wrap(x0, px);
    y0 = wrap(y0, py);
    const double a = HashUnit(x0, y0, seed), b = HashUnit(x1, y0, seed);
    const double c = HashUnit(x0, y1, seed), d = HashUnit(x1, y1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Needs at least one octave, because the sum is divided by the total weight. Three octaves weigh
// 0.5, 0.25 and 0.125, and dividing by 0.875 brings the result back to the range of a single
// layer.
double FractalNoise(double x, double y, uint32_t seed, int octaves, int px, int py)
{
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o)
    {
        sum += amp * ValueNoise(x, y, seed + static_cast<uint32_t>(o) * 101u, px, py);
        norm += amp;
        x *= 2;
        y *= 2;
        // The periods double with the coordinates, so every octave repeats over the same stretch;
        // a period of 0 stays 0.
        px *= 2;
        py *= 2;
        amp *= 0.5;
    }
    return sum / norm;
}

// A xorshift step whose result is also the next state, so equal starting states give equal
// sequences. The state must not be zero, as zero only ever yields zero.
uint32_t TArtRandom::Next()
{
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
}
