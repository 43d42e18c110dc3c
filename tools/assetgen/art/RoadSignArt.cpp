// The boards that announce a narrowing of the road and a split around the median.
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The board both signs share: reflective yellow in a black frame, on a grey post, with its shadow.
void PaintSignBoard(cairo_t* cr, double w, double h)
{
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
}
} // namespace

void PaintNarrowSign(cairo_t* cr, const TArtTile& t)
{
    // A roadside board before the road narrows, in the split board's colours: two lanes
    // closing into one, and under them a row of chevrons pointing in, the way to steer (tile 0
    // stands on the left of the road, tile 1 on the right).
    const double w = t.Width(), h = t.Height();
    PaintSignBoard(cr, w, h);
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
    PaintSignBoard(cr, w, h);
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
