// The road: asphalt pieces, walls, the median's end caps, the finish and what the race lays
// over the road (the fall's flash, the veil). Road pieces are drawn over the walls and trees,
// so their asphalt stops where the walls stand and is transparent everywhere else.
#include "engine/TavixRoadPieces.h"
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Half-widths in pixels, measured from the road centre to each asphalt edge. A wide piece with its
// centre at 275 therefore has its left edge at x = 3.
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
        // Narrow up to h = 10, fully wide from h = 180. Halfway, at h = 95, the half-width is 142
        // + 130 * 0.5 = 207. The constant stretch at each end lets the edge run straight into the
        // next piece.
        return kNarrow + (kWide - kNarrow) * SmoothStep((h - 10) / 170);
    case 4:
        // The mirrored ramp: wide up to h = 120, narrow from h = 290.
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
        // The square root opens the hole quickly at first, which gives a blunt, rounded nose: 0 at
        // h = 262, 29 at 268.5 and the full 58 from 288 to the top.
        return h > 262 ? kMedian * std::sqrt(std::min(1.0, (h - 262) / 26)) : 0;
    case 6:
        // The same nose upside down: the full 58 up to h = 12, closed from h = 38. TracePiece
        // repeats the limits 262 and 38 in picture coordinates, so they have to change together.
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

// Builds a small opaque tile of asphalt that PaintRoad repeats over the piece. The caller owns the
// returned surface and must destroy it. Its side of 150 goes twice into a piece's height of 300,
// so the texture also carries on from one piece to the next.
cairo_surface_t* AsphaltTexture()
{
    constexpr int kSize = 150;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // Cairo gives the row length in bytes and may pad it; the pixels are indexed as 32-bit words,
    // hence the division by 4.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // 150 pixels at 15 per noise cell make 10 cells, matching the period of 10 in both
            // directions, so the right and bottom edges join the left and top ones. A new tile
            // size or cell size needs a new period.
            const double n = FractalNoise(x / 15.0, y / 15.0, 11, 3, 10, 10);
            const double grain = HashUnit(x, y, 12);
            double v = 0.30 + 0.07 * (n - 0.5) + 0.05 * (grain - 0.5);
            // The highest grain values are lifted further and show up as scattered pale specks.
            if (grain > 0.985)
                v += 0.08;
            const auto c = static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255);
            // Blue gets 6 more than red and green for a cool grey: a value of 0.30 becomes 76, 76,
            // 82. The limit keeps it from spilling into the green byte.
            const auto b = std::min<uint32_t>(255, c + 6);
            px[y * stride + x] = 0xFF000000u | (c << 16) | (c << 8) | b;
        }
    // The pixels were written behind cairo's back, so it has to be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(s);
    return s;
}

// Adds one closed outline to the current path and leaves the painting to the caller: the asphalt's
// edge, or the median hole when outer is false. A positive inset makes the asphalt smaller and the
// hole larger; a negative one does the reverse.
void TracePiece(cairo_t* cr, int kind, bool outer, double inset)
{
    // The median exists only over part of the transition pieces.
    double from = 0, to = 300;
    // y counts down from the top and h up from the bottom, so the part of the median above h = 262
    // is y = 0 to 38.
    if (!outer && kind == 5)
        to = 300 - 262;
    if (!outer && kind == 6)
        from = 262;
    // Outline from bottom to top along the right edge, back down along the left edge.
    std::vector<std::pair<double, double>> right, left;
    // Points every 2 pixels, 151 on each side of a full piece, are close enough for the curved
    // edges to look smooth.
    for (double y = from; y <= to + 0.01; y += 2)
    {
        const double h = 300 - y;
        // Without the lower limit, a negative inset would give the median a negative width at its
        // tip, where it is 0, and the two sides would cross.
        const double hw =
            outer ? OuterHalfWidth(kind, h) - inset : std::max(0.0, MedianHalfWidth(kind, h) + inset);
        const double c = outer ? CentreX(kind, h) : MedianCentreX(kind, h);
        right.emplace_back(c + hw, y);
        left.emplace_back(c - hw, y);
    }
    cairo_move_to(cr, right.front().first, right.front().second);
    for (const auto& p : right)
        cairo_line_to(cr, p.first, p.second);
    // The left side is walked in reverse so the outline goes once round the shape; in the same
    // order as the right side it would cross itself.
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        cairo_line_to(cr, it->first, it->second);
    cairo_close_path(cr);
}

// A line `offset` pixels in from the asphalt edge on both sides (negative offset: the
// median side); dashed with a 60-pixel period that lines up across pieces.
void EdgeLines(cairo_t* cr, int kind, double offset, bool median)
{
    // Each side is traced as a connected line and no dash is set here, so the lines are solid. The
    // flag, not the sign of the offset, selects the median: a positive offset goes outward from
    // the median but inward from the asphalt edge.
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
                // Stops the line short of the median's tip, where it would bend sharply round the
                // nose. On kind 5 the last row drawn is y = 34, with a half-width of 22.7; the
                // next, at 16.1, is skipped. Clearing the flag makes a later row start a new line
                // and not bridge the gap.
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
    // Each dash owns the first 30 of every 60 pixels and is trimmed by 2 at both ends, so 26 show.
    // Five periods fill a piece exactly, which keeps the rhythm across joints.
    for (double y0 = 0; y0 < 300; y0 += 60)
    {
        // With no offset both sides would be the same line, so only one is drawn; twice would make
        // the translucent paint heavier.
        for (int side = (offsetFromCentre == 0 ? 1 : -1); side <= 1; side += 2)
        {
            const double hTop = 300 - y0, hBottom = 300 - (y0 + 30);
            // Drops a dash unless the road is wide enough at both of its ends. On kind 3 with a
            // minimum of 230, the three upper dashes stay; the fourth reaches down to h = 90,
            // where the half-width is about 201, and is dropped.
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

// Works in layers: dark rim, asphalt, wheel tracks, markings. The even-odd rule set below is what
// turns the median outline inside the road outline into a hole, both for the fills and for the
// clip. Whatever lies outside the outlines stays transparent.
void PaintRoad(cairo_t* cr, const TArtTile& t)
{
    const int kind = t.Entry.Variant;
    // Kerb shadow on the ground just outside the asphalt, then the asphalt itself.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // This shape is one pixel larger than the road and the asphalt one pixel smaller, so a
    // translucent rim of 2 pixels remains, round the median as well.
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
    // The texture covers only 150 by 150 pixels; without repeating, the rest of the piece would
    // stay unpainted.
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
    // Slices 4 pixels high let the tracks follow the drifting centre. They are gathered on one
    // path and filled once, so the faint black has the same strength throughout.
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
    // Pieces with a median have no centre line; the others get one along their full height.
    if (kind == 0 || kind == 1 || kind == 3 || kind == 4)
        LaneDashes(cr, kind, 0, 0);
    // The extra lane lines, 115 from the centre, start only where the half-width reaches 230, so
    // they do not run close to the edge on a road that is still widening.
    if (kind == 1 || kind == 3 || kind == 4)
        LaneDashes(cr, kind, 115, 230);
    // On median pieces the lane lines lie 208 from the centre and need a half-width of 300.
    if (kind == 2 || kind == 5 || kind == 6)
        LaneDashes(cr, kind, 208, 300);
    // Puts back cairo's default fill rule, as the even-odd rule set above would otherwise stay on
    // the context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void PaintWall(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    ConcreteStrip(cr, w, h);
    // Joints between the barrier blocks and a reflector on each.
    for (double y = 0; y < h; y += 50)
    {
        // The first block begins at the tile's edge, so no joint is drawn at 0.
        if (y > 0)
        {
            cairo_move_to(cr, 1, y);
            cairo_line_to(cr, w - 1, y);
            SetColor(cr, Hex(0x3A3C42));
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
        RoundedRect(cr, w / 2 - 2, y + 22, 4, 6, 1);
        // Reflectors alternate by block: yellow at y = 0, red at 50, yellow at 100.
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
        // Flips the picture top to bottom, so all that follows is written only for pattern 0, with
        // the nose at the bottom.
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
    }
    // The legs stand 50 to each side of the middle, in line with the median's walls.
    const double x0 = w / 2 - 50, x1 = w / 2 + 50, straight = 8;
    cairo_move_to(cr, x0, 0);
    cairo_line_to(cr, x0, straight);
    // Both control points lie at h - 2, but the curve only reaches three quarters of the way
    // towards them: its lowest point is at 0.75 h + 0.5.
    cairo_curve_to(cr, x0, h - 2, x1, h - 2, x1, straight);
    cairo_line_to(cr, x1, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // The same path is stroked three times. Dark and one pixel wider than the wall, then light and
    // one pixel narrower, leaves a dark edge of one pixel on each side; the red dashes then run
    // along the middle.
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
    // Back to solid lines, or the board's outline and chevrons would come out dashed.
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
            // The chevrons point outward, at 7 and 16 pixels either side of the middle.
            // Multiplying by side mirrors them, so the board looks the same after the flip for
            // pattern 1.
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

void PaintFinishBanner(cairo_t* cr, const TArtTile& t)
{
    // The finish: a filling station beside the road with flags at the line. The road is drawn
    // over this picture, so everything stands outside the narrow road (the road's centre is
    // 105 pixels right of the picture's centre, the line 130 pixels below it).
    const double w = t.Width();
    const double roadX = w / 2 + 105, lineY = 150 + 130;
    // The road's edges in this picture's coordinates, w/2 - 37 and w/2 + 247. The strips, poles
    // and board are placed from these, while the shop and canopy have fixed positions, so changing
    // the width moves only the first group.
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
    // A darker rectangle 6 pixels inside the first makes the lighter one read as a raised rim
    // round the roof.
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
    // Red bands of 18 pixels lie flush with the canopy's top and bottom edges, at 120 and 222.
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
        // The pumps start at 243, just below the canopy's lower edge at 240, so they stay in
        // sight.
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
                // The last column is cut to what is left of the strip, so squares do not run onto
                // the road: with 7 pixels to go it is 7 wide.
                cairo_rectangle(cr, x, lineY - 10 + row * 10, std::min(10.0, x1 - x), 10);
                // The sum of column and row alternates along both directions, so neighbouring
                // squares always differ. The first square of each strip's upper row is black.
                const bool black = (static_cast<int>((x - x0) / 10) + row) % 2 == 0;
                SetColor(cr, black ? Hex(0x151515) : Hex(0xF8F8F8));
                cairo_fill(cr);
            }
    };
    checker(leftEdge - 100, leftEdge);
    checker(rightEdge, w);
    for (double px : {leftEdge - 6, rightEdge + 6})
    {
        // The poles have a radius of 6 and stand 6 pixels outside the road, so they just touch its
        // edge.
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
    // The middle of the board: 14 + 94/2 = 61 from the road's edge, and 120 + 130/2 = 185 down.
    // Rotating about this point makes the word read from bottom to top and stay centred.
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
    // The radii follow the tile's size, so the glare keeps its look if the picture is resized. It
    // is faint within 0.15 of the height and reaches its full 0.7 opacity at 0.62 of the width,
    // beyond which cairo keeps the last colour.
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
    // These radii are in pixels and do not follow the tile's size: the veil is 0.45 opaque within
    // 80 of the centre and 0.78 from 520 outward.
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 80, w / 2, h / 2, 520);
    // Index 0 gives a bluish veil, any other a reddish one; both are nearly black.
    const TRgb c = t.Index == 0 ? Hex(0x0A1020) : Hex(0x200A0A);
    cairo_pattern_add_color_stop_rgba(p, 0, c.R, c.G, c.B, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.R, c.G, c.B, 0.78);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}
