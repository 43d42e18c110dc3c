// The dialog pictures, drawn at (166, 164) over the menus and the frozen race. The buttons,
// edits and texts the screens place on them fall into the spaces left here; every position
// below is the screen position less the dialog's corner.
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <cmath>
#include <memory>
#include <string>

using namespace ArtLayout;

namespace
{

// Measured from the top of the picture, not of the frame. With the frame's margin of 5 the band
// shows 27 pixels, the lowest 3 of them orange.
constexpr double kBand = 32; // height of the title band

// Screen coordinates to dialog coordinates.
constexpr double DX(double x)
{
    return x - kDialogX;
}
// Screen y 200 becomes 36 here. Keeping the screen numbers in the calls lets them be compared
// directly with the positions the screens use.
constexpr double DY(double y)
{
    return y - kDialogY;
}

// Sets size and colour only; the family and the bold weight come from the defaults of TTextStyle,
// which Body below switches to regular.
TTextStyle Heading(double size, TRgb colour = Palette::kInk)
{
    TTextStyle s;
    s.Size = size;
    s.Color = colour;
    return s;
}

TTextStyle Body(double size = 12)
{
    TTextStyle s;
    s.Size = size;
    s.Bold = false;
    s.Color = Hex(0x3A3F4C);
    return s;
}

// Here y and height describe the control beside the label, not the text. The text is centred on
// it: at y 36 with height 28, its middle falls on 50.
void FieldLabel(cairo_t* cr, const char* text, double x, double y, double height)
{
    TTextStyle s = Heading(13, Hex(0x2A2F3C));
    DrawText(cr, text, x, y + height / 2 - TextHeight(text, s) / 2, s);
}

// A stopwatch, a flag, a warning sign: small pictures that give each dialog its mood.
void Stopwatch(cairo_t* cr, double cx, double cy, double r, TRgb c)
{
    // This and the other small drawings leave their line width, cap and join set on the context.
    // That is harmless for other tiles because TArtLibrary::Paint restores the context after each
    // tile.
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    SetColor(cr, Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    SetColor(cr, c);
    cairo_set_line_width(cr, r * 0.16);
    cairo_stroke(cr);
    // The knob ends 1.05 r above the centre while the rim's outer edge reaches 1.08 r, so the two
    // overlap and no gap shows.
    RoundedRect(cr, cx - r * 0.2, cy - r * 1.35, r * 0.4, r * 0.3, 2);
    SetColor(cr, c);
    cairo_fill(cr);
    // Twelve marks 30 degrees apart gather in one path and are stroked together.
    for (int i = 0; i < 12; ++i)
    {
        const double a = i * kPi / 6;
        cairo_move_to(cr, cx + r * 0.72 * std::cos(a), cy + r * 0.72 * std::sin(a));
        cairo_line_to(cr, cx + r * 0.86 * std::cos(a), cy + r * 0.86 * std::sin(a));
    }
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx, cy - r * 0.65);
    // Moving back to the centre starts a second line, so both hands leave from the middle instead
    // of forming one bent line.
    cairo_move_to(cr, cx, cy);
    cairo_line_to(cr, cx + r * 0.4, cy + r * 0.2);
    cairo_set_line_width(cr, r * 0.12);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// (x, y) is the top of the pole and s the width of the cloth; the pole is 1.6 s long.
void CheckeredFlag(cairo_t* cr, double x, double y, double s)
{
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y + s * 1.6);
    SetColor(cr, Hex(0x4A4A4A));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
        {
            // The sine depends on the column alone, so the cells of a column stay stacked while
            // the columns rise and fall like cloth. The extra half pixel on each cell covers the
            // thin seams that antialiasing would leave between them.
            const double fx = x + 2 + c * s / 5, fy = y + r * s / 6.5 + 3 * std::sin(c * 0.9);
            cairo_rectangle(cr, fx, fy, s / 5 + 0.5, s / 6.5 + 0.5);
            SetColor(cr, (r + c) % 2 ? Hex(0xF8F8F8) : Hex(0x151515));
            cairo_fill(cr);
        }
}

// The tip lies s above cy and the base 0.8 s below. With s 22 at cy 70 the sign runs from y 48 to
// about 88, between the title band and the headline centred on 120. The mark sits slightly below
// cy, where the triangle is wider.
void WarningSign(cairo_t* cr, double cx, double cy, double s)
{
    cairo_move_to(cr, cx, cy - s);
    cairo_line_to(cr, cx + s * 1.1, cy + s * 0.8);
    cairo_line_to(cr, cx - s * 1.1, cy + s * 0.8);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, Palette::kAmber);
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x3A2A10));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    TTextStyle mark = Heading(s * 1.1, Hex(0x3A2A10));
    DrawTextCentered(cr, "!", cx, cy + s * 0.12, mark);
}

// Text is centred on kDialogWidth and cy is the middle of the line, not its top, so these helpers
// suit only pictures of the dialog's width.
void Big(cairo_t* cr, const char* text, double cy, double size, TRgb colour)
{
    TTextStyle s = Heading(size, colour);
    s.ShadowAlpha = 0.25;
    DrawTextCentered(cr, text, kDialogWidth / 2.0, cy, s);
}

void Sub(cairo_t* cr, const char* text, double cy)
{
    DrawTextCentered(cr, text, kDialogWidth / 2.0, cy, Body(13));
}

} // namespace

void DrawGlossyPanel(cairo_t* cr, double x, double y, double w, double h, double r, TRgb base, double alpha)
{
    RoundedRect(cr, x, y, w, h, r);
    VerticalGradient(cr, y, y + h, Shade(base, 1.25), Shade(base, 0.75), alpha);
    cairo_fill(cr);
    // The sheen covers the upper 45 percent, 2 pixels inside the panel; reducing the radius by the
    // same 2 keeps the curves parallel. Its strength is multiplied by alpha so that it fades
    // together with the panel.
    RoundedRect(cr, x + 2, y + 2, w - 4, h * 0.45, r - 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.15 * alpha);
    cairo_fill(cr);
}

void DrawInsetField(cairo_t* cr, double x, double y, double w, double h, double r)
{
    RoundedRect(cr, x, y, w, h, r);
    VerticalGradient(cr, y, y + h, Hex(0xE4E8F0), Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x7A86A0));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // Inner shadow along the top edge.
    cairo_save(cr);
    // The stroke used up the path, so the outline is built again for the clip, which makes the
    // straight shadow strip follow the rounded corners.
    RoundedRect(cr, x, y, w, h, r);
    cairo_clip(cr);
    cairo_rectangle(cr, x, y, w, 4);
    VerticalGradient(cr, y, y + 4, Hex(0x404858), Hex(0xFFFFFF), 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Lays down the shadow, paper, title band, stripe, outline and title in that order. It covers the
// area inside its margin, so callers draw it first and their contents on top.
void DrawDialogFrame(cairo_t* cr, double w, double h, const char* title, TRgb band)
{
    // The margin leaves room inside the picture for the blurred shadow, which would otherwise be
    // cut off at the edge.
    const double m = 5;
    // Every dialog has the same size, so its blurred shadow is made once.
    static std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> shadow(nullptr,
                                                                                     &cairo_surface_destroy);
    // These values outlive the call and are shared by all dialogs, so frames must be drawn from
    // one thread. Only the latest size is kept: another size replaces the stored shadow.
    static double shadowW = 0, shadowH = 0;
    if (!shadow || shadowW != w || shadowH != h)
    {
        shadow.reset(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
        cairo_t* sc = cairo_create(shadow.get());
        // The shadow gets a surface and context of its own, so it can be reused whatever band
        // colour or title the next dialog has.
        SoftShadow(sc, 5, 0, 1, 0.7, [&](cairo_t* c) { RoundedRect(c, m, m, w - 2 * m, h - 2 * m, 14); });
        cairo_destroy(sc);
        shadowW = w;
        shadowH = h;
    }
    cairo_set_source_surface(cr, shadow.get(), 0, 0);
    cairo_paint(cr);
    RoundedRect(cr, m, m, w - 2 * m, h - 2 * m, 14);
    VerticalGradient(cr, m, h - m, Palette::kPaper, Palette::kPaperShade);
    cairo_fill(cr);
    // Title band.
    cairo_save(cr);
    // The clip gives the square band its rounded top corners and trims the stripe at the bottom
    // right.
    RoundedRect(cr, m, m, w - 2 * m, h - 2 * m, 14);
    cairo_clip(cr);
    cairo_rectangle(cr, m, m, w - 2 * m, kBand - m);
    VerticalGradient(cr, m, kBand, Shade(band, 1.25), Shade(band, 0.8));
    cairo_fill(cr);
    cairo_rectangle(cr, m, kBand - 3, w - 2 * m, 3);
    SetColor(cr, Palette::kOrange);
    cairo_fill(cr);
    // A faint road stripe across the bottom corner gives the panels their racing look.
    cairo_move_to(cr, w - 150, h);
    cairo_line_to(cr, w - 90, h);
    cairo_line_to(cr, w, h - 70);
    cairo_line_to(cr, w, h - 130);
    cairo_close_path(cr);
    // The stripe takes the band's colour at 7 percent, so a red dialog gets a reddish one.
    SetColor(cr, band, 0.07);
    cairo_fill(cr);
    cairo_restore(cr);
    // Drawn after the clip is lifted: the line is 1.5 wide and centred half a pixel inside the
    // frame, so its outer quarter pixel lies beyond the clip.
    RoundedRect(cr, m + 0.5, m + 0.5, w - 2 * m - 1, h - 2 * m - 1, 14);
    SetColor(cr, Shade(band, 0.6));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    TTextStyle s = Heading(15, Hex(0xFFFFFF));
    s.ShadowAlpha = 0.5;
    s.LetterSpacing = 1;
    // Centres the title on the coloured part of the band, without the orange line: 5 + (32 - 5 -
    // 3) / 2 puts its middle at y 17.
    DrawText(cr, title, 22, m + (kBand - m - 3) / 2 - TextHeight(title, s) / 2, s);
}

// The entry's variant picks the dialog. Each case draws the frame first and then only the fixed
// parts, leaving room for what the game writes or places at run time. Positions given through DX
// and DY are screen positions, so moving a control on its screen means changing the number here
// too.
void PaintDialog(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    switch (t.Entry.Variant)
    {
    case kDialogOptions:
    {
        DrawDialogFrame(cr, w, h, "Options", Palette::kBlue);
        FieldLabel(cr, "Full screen", 40, DY(200), 28);
        FieldLabel(cr, "Music", 40, DY(236), 28);
        FieldLabel(cr, "Music volume", 40, DY(266), 20);
        FieldLabel(cr, "Effects volume", 40, DY(295), 20);
        FieldLabel(cr, "Online text", 40, DY(330), 28);
        FieldLabel(cr, "Hints", 16, DY(367), 28);
        TTextStyle hint = Body(9);
        // Screen x 451 to 571 is 120 pixels, the width of the "opt_bar" picture. The two hints
        // stand just outside those ends and 21 pixels below the top of a bar 20 high.
        DrawText(cr, "quiet", DX(451) - 2, DY(295) + 21, hint);
        DrawText(cr, "loud", DX(571) + 2, DY(295) + 21, hint, TAlign::Right);
        // Dotted guides from the labels to their controls.
        for (double y : {DY(214), DY(250), DY(276), DY(305), DY(344)})
        {
            // Comparing doubles exactly works here, since both sides are the same subtraction of
            // whole numbers: DY(276) is 112 each time.
            const bool slider = y == DY(276) || y == DY(305);
            // Each guide stops 6 pixels short of its control: at 261 for the sliders, 222 for the
            // online text and 380 for the other rows. The dots gather in one path that is filled
            // once after the loops.
            const double end = slider ? DX(433) - 6 : y == DY(344) ? DX(394) - 6 : DX(552) - 6;
            for (double x = 150; x < end; x += 6)
                cairo_rectangle(cr, x, y, 2, 1);
        }
        SetColor(cr, Hex(0x9AA2B4));
        cairo_fill(cr);
        break;
    }
    case kDialogExitGame:
        DrawDialogFrame(cr, w, h, "Exit", Palette::kBlue);
        WarningSign(cr, w / 2, 70, 22);
        Big(cr, "Exit the game?", 120, 26, Palette::kInk);
        Sub(cr, "Your settings and scores are kept.", 152);
        break;
    case kDialogClearScores:
        DrawDialogFrame(cr, w, h, "High scores", Palette::kBlue);
        WarningSign(cr, w / 2, 70, 22);
        Big(cr, "Clear the high scores?", 120, 24, Palette::kInk);
        Sub(cr, "All ten places go back to \"Anonymous\".", 152);
        break;
    case kDialogHighScores:
    {
        DrawDialogFrame(cr, w, h, "High scores", Palette::kBlue);
        // The game writes ten rows 14 pixels apart from y 224, all inside the field: the place
        // centred on x 243, the name on x 378, the score ending at x 528, "Watch" after it.
        constexpr int kRowTop = 224, kRowStep = 14;
        // The middle of a row's line of text (the figures' middle, where the medals sit).
        constexpr double kLineMiddle = 6.5;
        // The rows start at y 60 and take 140 pixels, so they end at 200. The field runs from 40
        // to 204, leaving 20 pixels above for the header and 4 below.
        DrawInsetField(cr, 40, DY(kRowTop) - 20, w - 80, 10 * kRowStep + 24, 6);
        // Header over the three columns the game fills in (rank, name, score).
        TTextStyle head = Heading(9, Hex(0x5A6478));
        DrawTextCentered(cr, "#", DX(243), DY(kRowTop) - 9, head);
        DrawTextCentered(cr, "NAME", DX(378), DY(kRowTop) - 9, head);
        DrawText(cr, "SCORE", DX(528), DY(kRowTop) - 9 - TextHeight("SCORE", head) / 2, head, TAlign::Right);
        // Shades every other row from the first, to lead the eye across from name to score.
        for (int i = 0; i < 10; i += 2)
        {
            cairo_rectangle(cr, 44, DY(kRowTop + kRowStep * i), w - 88, kRowStep);
            SetColor(cr, Hex(0xDDE4F2), 0.8);
            cairo_fill(cr);
        }
        // Gold, silver and bronze marks before the first three places, on their line.
        constexpr uint32_t kMedals[3] = {0xE8B422, 0xB8BEC8, 0xC07A3A};
        for (int i = 0; i < 3; ++i)
        {
            // The first medal is centred at (61, 66.5), 16 pixels left of the place number's
            // centre, and each next one is 14 lower.
            cairo_arc(cr, DX(243) - 16, DY(kRowTop + kRowStep * i) + kLineMiddle, 3.5, 0, 2 * kPi);
            SetColor(cr, Hex(kMedals[i]));
            cairo_fill(cr);
        }
        break;
    }
    case kDialogAddPlayer:
        DrawDialogFrame(cr, w, h, "Player", Palette::kBlue);
        Big(cr, "Enter your name", 62, 20, Palette::kInk);
        // The 48 is the height of the "e_name" edit field, so this line is centred 16 pixels below
        // a field placed at screen y 260.
        Sub(cr, "Up to twelve letters.", DY(260) + 48 + 16);
        break;
    case kDialogChangePlayer:
        DrawDialogFrame(cr, w, h, "Choose player", Palette::kBlue);
        // Rows of 266 x 13 match the "chooseline" picture. The field adds 5 pixels on either side,
        // 6 above the ten rows and 4 below.
        DrawInsetField(cr, DX(259) - 5, DY(222) - 6, 276, 13 * 10 + 10, 6);
        for (int i = 0; i < 10; i += 2)
        {
            cairo_rectangle(cr, DX(259), DY(222 + 13 * i), 266, 13);
            SetColor(cr, Hex(0xDDE4F2), 0.6);
            cairo_fill(cr);
        }
        break;
    // The field spans x 26 to 442, which leaves equal margins, and y 36 to 190, just past the last
    // row's end at 188.
    case kDialogControls:
        DrawDialogFrame(cr, w, h, "Controls", Palette::kBlue);
        // The game writes the header at y 206 and eight rows 16 pixels apart from y 224.
        DrawInsetField(cr, DX(196) - 4, DY(204) - 4, 416, 16 * 8 + 26, 6);
        break;
    case kDialogStartGame:
        DrawDialogFrame(cr, w, h, "Start game", Palette::kBlue);
        Big(cr, "Where do you start?", 62, 20, Palette::kInk);
        // The game writes its two choices in rows 30 pixels apart from y 250.
        DrawInsetField(cr, DX(259) - 5, DY(244) - 6, 276, 30 + 13 + 30, 6);
        Sub(cr, "A practice game enters no high-score table.", DY(334));
        break;
    case kDialogDeletePlayer:
        DrawDialogFrame(cr, w, h, "Player", Palette::kRed);
        Big(cr, "Delete this player?", 56, 20, Palette::kInk);
        DrawInsetField(cr, 60, DY(254) - 6, w - 120, 48, 8);
        break;
    case kDialogQuitRace:
        DrawDialogFrame(cr, w, h, "Pause", Palette::kBlue);
        WarningSign(cr, w / 2, 70, 22);
        Big(cr, "Leave the race?", 120, 26, Palette::kInk);
        Sub(cr, "The race is lost; your score stays.", 152);
        break;
    case kDialogTimesUp:
        DrawDialogFrame(cr, w, h, "Race", Palette::kRed);
        Stopwatch(cr, w / 2, 105, 38, Palette::kRed);
        Big(cr, "Time's up!", 180, 34, Palette::kRed);
        Sub(cr, "The clock ran out before the finish.", 218);
        break;
    case kDialogRaceOver:
    {
        DrawDialogFrame(cr, w, h, "Finish", Hex(0x2E9E4A));
        CheckeredFlag(cr, 36, 44, 44);
        Big(cr, "Race over!", 62, 24, Hex(0x1E6E32));
        // Windows for the kills and the score, centred where the game writes them.
        for (double y : {DY(251), DY(293)})
            DrawInsetField(cr, DX(514) - 56, y - 6, 112, 32, 6);
        TTextStyle label = Heading(15, Hex(0x2A2F3C));
        // The windows are 112 wide, so ending the labels 68 left of the window's centre leaves a
        // gap of 12. Adding 10 to y gives the middle of a window that starts 6 above it and is 32
        // high.
        DrawText(cr, "Opponents wrecked", DX(514) - 68, DY(251) + 10 - TextHeight("O", label) / 2, label,
                 TAlign::Right);
        DrawText(cr, "Score", DX(514) - 68, DY(293) + 10 - TextHeight("S", label) / 2, label, TAlign::Right);
        break;
    }
    case kDialogGameOver:
        DrawDialogFrame(cr, w, h, "Race", Palette::kRed);
        Big(cr, "GAME OVER", 110, 44, Palette::kRed);
        Sub(cr, "No lives left.", 160);
        break;
    case kDialogYourScore:
        DrawDialogFrame(cr, w, h, "Game over", Palette::kBlue);
        Big(cr, "Your score", 62, 22, Palette::kInk);
        DrawInsetField(cr, DX(398) - 90, DY(258) - 8, 180, 42, 8);
        break;
    // kDialogSendScore has no case of its own and arrives here. A new kind added without a case
    // would show this same text.
    default:
        DrawDialogFrame(cr, w, h, "Online scores", Palette::kBlue);
        Big(cr, "Send your score?", 80, 26, Palette::kInk);
        DrawTextCentered(cr, "Add it to the online high-score table", w / 2, 118, Body(13));
        DrawTextCentered(cr, "with your name and your online text.", w / 2, 136, Body(13));
        break;
    }
}
