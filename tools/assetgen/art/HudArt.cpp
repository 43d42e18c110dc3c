// The race HUD in the lower right corner. The panel "speeder" lies over the two bars and has
// windows for them; "speeder_under" lies under the bars. Positions inside the panel follow
// from where the race places each HUD sprite on the screen.
#include "engine/TavixHudLayout.h"
#include "tools/assetgen/art/ArtCatalogue.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <array>
#include <cmath>
#include <string>

namespace
{

using namespace ArtLayout;

// Screen places of the HUD sprites, relative to the panel's top-left corner.
constexpr double kDialX = 627 - kSpeederX;
constexpr double kDialY = 509 - 0.9 * kNeedleWidth + 0.8 * kNeedleHeight - kSpeederY;
constexpr double kDialRadius = 47;
constexpr double kTimeX = 683 - kSpeederX, kTimeY = 488 - kSpeederY, kTimeW = 100, kTimeH = 12;
constexpr double kHealthX = 677 - kSpeederX, kHealthY = 574 - kSpeederY, kHealthW = 110, kHealthH = 12;
constexpr double kLampX = 794 - kSpeederX, kLampY = 494 - kSpeederY;
constexpr double kReverseX = 627 - kSpeederX, kReverseY = 575 - kSpeederY;
constexpr double kWeaponX = HudLayout::kWeaponWindow.X - kSpeederX,
                 kWeaponY = HudLayout::kWeaponWindow.Y - kSpeederY;
constexpr double kShieldX = HudLayout::kShieldLamp.X - kSpeederX,
                 kShieldY = HudLayout::kShieldLamp.Y - kSpeederY;
// The distance to the finish, under the weapon and the shield.
constexpr double kProgressX = 471 - kSpeederX, kProgressY = 584 - kSpeederY;
constexpr double kUnderX = 560 - kSpeederX;

// Direction of the needle at speed fraction r: it turns clockwise from straight up by
// 197 r - 135 degrees.
void NeedleDirection(double r, double& dx, double& dy)
{
    const double a = Radians(197 * r - 135);
    dx = std::sin(a);
    dy = -std::cos(a);
}

void PanelShape(cairo_t* cr, double w, double h)
{
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, 56);
    cairo_curve_to(cr, 0, 24, 22, 6, 60, 6);
    cairo_line_to(cr, 120, 6);
    cairo_curve_to(cr, 140, 6, 150, 0, 170, 0);
    cairo_line_to(cr, w, 0);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
}

void Window(cairo_t* cr, double x, double y, double w, double h)
{
    RoundedRect(cr, x - 3, y - 3, w + 6, h + 6, 4);
    SetColor(cr, Hex(0x0A0F1C));
    cairo_fill(cr);
    RoundedRect(cr, x - 3, y - 3, w + 6, h + 6, 4);
    SetColor(cr, Hex(0x6C7C9C));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void Label(cairo_t* cr, const char* text, double x, double y, TAlign align = TAlign::Left)
{
    TTextStyle s;
    s.Size = 8;
    s.Color = Hex(0x9FB4D8);
    s.LetterSpacing = 0.6;
    DrawText(cr, text, x, y, s, align);
}

// A small chequered flag standing at the finish end of the distance gauge.
void DrawFinishFlag(cairo_t* cr, double x, double cy)
{
    constexpr double kCell = 2.5;
    cairo_move_to(cr, x - 0.5, cy + 6);
    cairo_line_to(cr, x - 0.5, cy - 6);
    SetColor(cr, Hex(0xC8D2E4));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
        {
            cairo_rectangle(cr, x + col * kCell, cy - 6 + row * kCell, kCell, kCell);
            SetColor(cr, (row + col) % 2 == 0 ? Hex(0xF4F6FA) : Hex(0x10141C));
            cairo_fill(cr);
        }
}

// Fills the path with a bar's colours (and frees them), then lights the bar's top with a white
// gloss from glossTop down, 0.4 of its height.
void FillGlossy(cairo_t* cr, cairo_pattern_t* colours, double w, double h, double glossTop, double glossAlpha)
{
    cairo_set_source(cr, colours);
    cairo_fill(cr);
    cairo_pattern_destroy(colours);
    cairo_rectangle(cr, 0, glossTop, w, h * 0.4);
    SetColor(cr, {1, 1, 1}, glossAlpha);
    cairo_fill(cr);
}
} // namespace

void PaintSpeeder(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    // The plate: dark blue glass with a light rim.
    PanelShape(cr, w, h);
    VerticalGradient(cr, 0, h, Hex(0x22304E), Hex(0x0E1526));
    cairo_fill(cr);
    PanelShape(cr, w, h);
    SetColor(cr, Hex(0x7F9BD0), 0.9);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_move_to(cr, 4, 60);
    cairo_curve_to(cr, 4, 30, 24, 10, 60, 10);
    cairo_line_to(cr, 120, 10);
    SetColor(cr, {1, 1, 1}, 0.12);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);

    // The dial: face, scale, red zone and numbers.
    SoftShadow(cr, 5, 0, 2, 0.6,
               [&](cairo_t* c) { cairo_arc(c, kDialX, kDialY, kDialRadius + 3, 0, 2 * kPi); });
    cairo_arc(cr, kDialX, kDialY, kDialRadius + 3, 0, 2 * kPi);
    SetColor(cr, Hex(0x8C9AB8));
    cairo_fill(cr);
    cairo_arc(cr, kDialX, kDialY, kDialRadius, 0, 2 * kPi);
    cairo_pattern_t* face =
        cairo_pattern_create_radial(kDialX - 12, kDialY - 14, 4, kDialX, kDialY, kDialRadius);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.16, 0.2, 0.3);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.04, 0.06, 0.1);
    cairo_set_source(cr, face);
    cairo_pattern_destroy(face);
    cairo_fill(cr);
    // Red zone beyond the top speed.
    cairo_new_path(cr);
    cairo_arc(cr, kDialX, kDialY, kDialRadius - 5, Radians(197 * 1.0 - 135 - 90),
              Radians(197 * 1.36 - 135 - 90));
    SetColor(cr, Hex(0xE0302A), 0.9);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    TTextStyle number;
    number.Size = 7;
    number.Color = Hex(0xE8EEF8);
    for (int v = 0; v <= 260; v += 10)
    {
        const double r = v / 200.0;
        double dx, dy;
        NeedleDirection(r, dx, dy);
        const bool major = v % 40 == 0;
        const double r0 = kDialRadius - (major ? 10 : 6), r1 = kDialRadius - 2;
        cairo_move_to(cr, kDialX + dx * r0, kDialY + dy * r0);
        cairo_line_to(cr, kDialX + dx * r1, kDialY + dy * r1);
        SetColor(cr, v > 200 ? Hex(0xFF8070) : Hex(0xE8EEF8));
        cairo_set_line_width(cr, major ? 2 : 1);
        cairo_stroke(cr);
        if (major)
            DrawTextCentered(cr, std::to_string(v), kDialX + dx * (kDialRadius - 18),
                             kDialY + dy * (kDialRadius - 18), number);
    }
    TTextStyle unit;
    unit.Size = 7;
    unit.Color = Hex(0x8FA4C8);
    DrawTextCentered(cr, "km/h", kDialX, kDialY + 13, unit);
    // The dark socket of the reversing light.
    RoundedRect(cr, kReverseX - 12, kReverseY - 8, 24, 16, 4);
    SetColor(cr, Hex(0x050810));
    cairo_fill(cr);
    TTextStyle rev;
    rev.Size = 9;
    rev.Color = Hex(0x3A4660);
    DrawTextCentered(cr, "R", kReverseX, kReverseY, rev);

    // The weapon window and the shield lamp on the left.
    Label(cr, "WEAPON", kWeaponX, kWeaponY - 14);
    Window(cr, kWeaponX, kWeaponY, HudLayout::kWeaponWindow.W, HudLayout::kWeaponWindow.H);
    cairo_arc(cr, kShieldX + 15, kShieldY + 15, 15, 0, 2 * kPi);
    SetColor(cr, Hex(0x0A0F1C));
    cairo_fill(cr);
    cairo_move_to(cr, kShieldX + 15, kShieldY + 5);
    cairo_line_to(cr, kShieldX + 23, kShieldY + 8);
    cairo_curve_to(cr, kShieldX + 23, kShieldY + 18, kShieldX + 19, kShieldY + 22, kShieldX + 15,
                   kShieldY + 25);
    cairo_curve_to(cr, kShieldX + 11, kShieldY + 22, kShieldX + 7, kShieldY + 18, kShieldX + 7, kShieldY + 8);
    cairo_close_path(cr);
    SetColor(cr, Hex(0x34405A));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);

    // Time gauge with its lamp, the readout, the health bar.
    Label(cr, "TIME", kTimeX + 1, kTimeY - 15);
    Window(cr, kTimeX, kTimeY, kTimeW, kTimeH);
    // The lamp's socket stays inside the plate's right edge, with room for the lit lamp's rim.
    cairo_arc(cr, kLampX, kLampY, 5, 0, 2 * kPi);
    SetColor(cr, Hex(0x3A1410));
    cairo_fill(cr);
    // The shield's time left: a slot beside its lamp that the race fills while the shield is on.
    const HudLayout::TBox& shieldTime = HudLayout::kShieldTimeBar;
    Window(cr, shieldTime.X - kSpeederX, shieldTime.Y - kSpeederY, shieldTime.W, shieldTime.H);
    // The readout: the race writes score, level and lives in near-black on it, so it is a
    // light display: the score across the top row, the level and the lives side by side under
    // it, each a cell of its own with a thin line between.
    const HudLayout::TBox& readout = HudLayout::kReadout;
    const double readoutLeft = readout.X - kSpeederX, readoutTop = readout.Y - kSpeederY;
    RoundedRect(cr, readoutLeft, readoutTop, readout.W, readout.H, 5);
    VerticalGradient(cr, readoutTop, readoutTop + readout.H, Hex(0xC6D4C1), Hex(0xDCE8D6));
    cairo_fill(cr);
    const double split = HudLayout::kLevelCell.Y - kSpeederY;
    const double divider = HudLayout::kLivesCell.X - kSpeederX;
    cairo_move_to(cr, readoutLeft + 3, split + 0.5);
    cairo_line_to(cr, readoutLeft + readout.W - 3, split + 0.5);
    cairo_move_to(cr, divider + 0.5, split + 3);
    cairo_line_to(cr, divider + 0.5, readoutTop + readout.H - 3);
    SetColor(cr, Hex(0x8E9F8A));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    RoundedRect(cr, readoutLeft, readoutTop, readout.W, readout.H, 5);
    SetColor(cr, Hex(0x6C7C9C));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Label(cr, "HEALTH", kHealthX + 4, kHealthY - 15);
    Window(cr, kHealthX, kHealthY, kHealthW, kHealthH);
    // The distance to the finish: the race fills the slim window from the left.
    Label(cr, "FINISH", kProgressX, kProgressY - 14);
    Window(cr, kProgressX, kProgressY, kProgressW, kProgressH);
    DrawFinishFlag(cr, kProgressX + kProgressW + 8, kProgressY + kProgressH / 2);

    // The bars show through: cut the windows out.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    RoundedRect(cr, kTimeX, kTimeY, kTimeW, kTimeH, 2);
    RoundedRect(cr, kHealthX, kHealthY, kHealthW, kHealthH, 2);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void PaintProgressBar(cairo_t* cr, const TArtTile& t)
{
    // The part the bike has covered; drawn from its left edge, as long as the way done.
    const double w = t.Width(), h = t.Height();
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.16, 0.45, 0.85);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.9, 1.0);
    FillGlossy(cr, p, w, h, 0, 0.35);
}

void PaintSpeederUnder(cairo_t* cr, const TArtTile&)
{
    // Dark slots behind the bars, with a faint scale so an empty bar still reads as a gauge.
    // Behind the plate's own outline only: nothing of it may show past the plate's curved top
    // edge.
    cairo_save(cr);
    cairo_translate(cr, -kUnderX, 0);
    PanelShape(cr, 349, 129);
    cairo_restore(cr);
    SetColor(cr, Hex(0x0E1526));
    cairo_fill(cr);
    for (const auto& [x, y, bw, bh] :
         {std::array<double, 4>{kTimeX - kUnderX, kTimeY, kTimeW, kTimeH},
          std::array<double, 4>{kHealthX - kUnderX, kHealthY, kHealthW, kHealthH}})
    {
        cairo_rectangle(cr, x, y, bw, bh);
        VerticalGradient(cr, y, y + bh, Hex(0x05070C), Hex(0x1A2030));
        cairo_fill(cr);
        for (double tx = x + bw / 10; tx < x + bw - 1; tx += bw / 10)
        {
            cairo_move_to(cr, tx, y + bh - 3);
            cairo_line_to(cr, tx, y + bh);
        }
        SetColor(cr, Hex(0x44506A));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

void PaintGaugeBar(cairo_t* cr, const TArtTile& t)
{
    // Coloured from the empty end (left) to the full end, so a short bar is a warning colour.
    const double w = t.Width(), h = t.Height();
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    if (t.Entry.Variant == 0)
    {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.85, 0.12, 0.1);
        cairo_pattern_add_color_stop_rgb(p, 0.45, 0.98, 0.8, 0.15);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.25, 0.85, 0.3);
    }
    else
    {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.9, 0.3, 0.08);
        cairo_pattern_add_color_stop_rgb(p, 0.35, 0.98, 0.72, 0.12);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.2, 0.75, 0.95);
    }
    cairo_rectangle(cr, 0, 0, w, h);
    FillGlossy(cr, p, w, h, 1, 0.3);
    // Segment marks.
    for (double x = 5; x < w; x += 5)
    {
        cairo_move_to(cr, x + 0.5, 0);
        cairo_line_to(cr, x + 0.5, h);
    }
    SetColor(cr, {0, 0, 0}, 0.18);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void PaintFuelLamp(cairo_t* cr, const TArtTile& t)
{
    // A round lamp whose glow fades out before the picture's edges, so no square corner or
    // cut edge ever shows.
    const double s = t.Width();
    RadialGlow(cr, s / 2, s / 2, s / 2 - 0.5, Hex(0xFF4020), 0.9);
    cairo_arc(cr, s / 2, s / 2, s / 2 - 2.5, 0, 2 * kPi);
    SetColor(cr, Hex(0xFF6A3A));
    cairo_fill(cr);
    cairo_arc(cr, s / 2 - 1, s / 2 - 1, 1.5, 0, 2 * kPi);
    SetColor(cr, Hex(0xFFE0C0));
    cairo_fill(cr);
}

void PaintNeedle(cairo_t* cr, const TArtTile& t)
{
    // Points up; the game turns it about 80 percent of its height, where the hub is drawn.
    const double w = t.Width(), h = t.Height();
    const double pivot = 0.8 * h;
    cairo_move_to(cr, w / 2 - 1, 2);
    cairo_line_to(cr, w / 2 + 1, 2);
    cairo_line_to(cr, w / 2 + 2.6, pivot);
    cairo_line_to(cr, w / 2 + 1.8, h - 2);
    cairo_line_to(cr, w / 2 - 1.8, h - 2);
    cairo_line_to(cr, w / 2 - 2.6, pivot);
    cairo_close_path(cr);
    VerticalGradient(cr, 0, h, Hex(0xFF5A3A), Hex(0xB81810));
    cairo_fill(cr);
    cairo_arc(cr, w / 2, pivot, 4.5, 0, 2 * kPi);
    SetColor(cr, Hex(0x2A2E36));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xC8CCD4));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void PaintReverseLight(cairo_t* cr, const TArtTile& t)
{
    const double w = t.Width(), h = t.Height();
    RoundedRect(cr, 1, 1, w - 2, h - 2, 4);
    SetColor(cr, Hex(0xF2F2E0));
    cairo_fill(cr);
    RadialGlow(cr, w / 2, h / 2, w / 2, {1, 1, 1}, 0.6);
    TTextStyle rev;
    rev.Size = 9;
    rev.Color = Hex(0x1A2030);
    DrawTextCentered(cr, "R", w / 2, h / 2, rev);
}

void PaintWeaponPanel(cairo_t* cr, const TArtTile& t)
{
    // Patterns 0..3: gun, shotgun, rifle, bazooka, the bike's current weapon.
    static const char* const kNames[4] = {"GUN", "SHOTGUN", "RIFLE", "BAZOOKA"};
    const double w = t.Width(), h = t.Height();
    RoundedRect(cr, 0, 0, w, h, 3);
    VerticalGradient(cr, 0, h, Hex(0x1E2A44), Hex(0x0A1020));
    cairo_fill(cr);
    // A small silhouette on the left.
    cairo_save(cr);
    cairo_translate(cr, 3, h / 2);
    switch (t.Index)
    {
    case 0:
        cairo_rectangle(cr, 0, -3, 10, 3);
        cairo_rectangle(cr, 0, -3, 3, 7);
        break;
    case 1:
        cairo_rectangle(cr, 0, -3, 12, 3);
        cairo_rectangle(cr, 0, -2, 4, 6);
        break;
    case 2:
        cairo_rectangle(cr, 0, -2.5, 18, 2);
        cairo_rectangle(cr, 0, -2, 5, 5);
        cairo_rectangle(cr, 6, -5, 6, 2);
        break;
    default:
        cairo_rectangle(cr, 0, -3, 10, 5);
        cairo_move_to(cr, 10, -3);
        cairo_line_to(cr, 13, -0.5);
        cairo_line_to(cr, 10, 2);
        cairo_close_path(cr);
        break;
    }
    SetColor(cr, Hex(0xFFC145));
    cairo_fill(cr);
    cairo_restore(cr);
    // Every name at one size, centred in the room right of the widest silhouette, over the slot
    // the race fills with the weapon's time left.
    constexpr double kIconRight = 21;
    const double left = kIconRight + 2, right = w - 2;
    TTextStyle s;
    s.Color = Hex(0xFFE6A0);
    s.Size = 9;
    DrawTextCentered(cr, kNames[t.Index], (left + right) / 2, h / 2 - 2, s);
    const HudLayout::TBox& bar = HudLayout::kWeaponTimeBar;
    cairo_rectangle(cr, bar.X - HudLayout::kWeaponWindow.X, bar.Y - HudLayout::kWeaponWindow.Y, bar.W, bar.H);
    SetColor(cr, Hex(0x05080F));
    cairo_fill(cr);
}

void PaintShieldBubble(cairo_t* cr, const TArtTile& t)
{
    // The shield around the rider: a faint cyan bubble, brighter towards its rim, with a glint
    // at the upper left where the light comes from. The race turns it with the bike.
    const double w = t.Width(), h = t.Height();
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, (w / 2 - 2) / (h / 2 - 2), 1);
    const double r = h / 2 - 2;
    cairo_pattern_t* fill = cairo_pattern_create_radial(0, 0, r * 0.2, 0, 0, r);
    cairo_pattern_add_color_stop_rgba(fill, 0, 0.3, 0.9, 1.0, 0.05);
    cairo_pattern_add_color_stop_rgba(fill, 0.75, 0.3, 0.9, 1.0, 0.18);
    cairo_pattern_add_color_stop_rgba(fill, 1, 0.6, 1.0, 1.0, 0.55);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    cairo_arc(cr, 0, 0, r - 1, 0, 2 * kPi);
    SetColor(cr, Hex(0xB8F6FF), 0.85);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_arc(cr, 0, 0, r - 7, Radians(200), Radians(250));
    SetColor(cr, {1, 1, 1}, 0.7);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void PaintBehindMarker(cairo_t* cr, const TArtTile& t)
{
    // A chevron pointing up, light with a dark rim so any tint reads on road and grass alike:
    // the race tints it by the kind of car coming up from behind.
    const double w = t.Width(), h = t.Height();
    auto chevron = [&]
    {
        cairo_move_to(cr, w / 2, 1.5);
        cairo_line_to(cr, w - 1.5, h - 1.5);
        cairo_line_to(cr, w / 2, h - 6);
        cairo_line_to(cr, 1.5, h - 1.5);
        cairo_close_path(cr);
    };
    chevron();
    SetColor(cr, {1, 1, 1});
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x101522), 0.9);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void PaintHintPlate(cairo_t* cr, const TArtTile& t)
{
    // The coach's plate: a dark, see-through panel with an amber stripe on its left, so a hint reads
    // over road, grass and cars alike and never looks like part of the world.
    const double w = t.Width(), h = t.Height();
    RoundedRect(cr, 1, 1, w - 2, h - 2, 8);
    SetColor(cr, Hex(0x101522), 0.7);
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0xF2B233), 0.9);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    RoundedRect(cr, 6, 7, 5, h - 14, 2.5);
    SetColor(cr, Hex(0xF2B233));
    cairo_fill(cr);
}

void PaintTimeLeftBar(cairo_t* cr, const TArtTile& t)
{
    // The time a pickup has left, drawn from its left edge as long as the time: amber for the
    // weapon (variant 0), the shield's cyan for the shield.
    const double w = t.Width(), h = t.Height();
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    if (t.Entry.Variant == 0)
    {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.95, 0.45, 0.1);
        cairo_pattern_add_color_stop_rgb(p, 1, 1.0, 0.85, 0.35);
    }
    else
    {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.1, 0.6, 0.85);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.95, 1.0);
    }
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void PaintHudCell(cairo_t* cr, const TArtTile& t)
{
    // A plain white cell the race tints and stretches over a readout cell to make it blink.
    RoundedRect(cr, 0, 0, t.Width(), t.Height(), 3);
    SetColor(cr, {1, 1, 1});
    cairo_fill(cr);
}

void PaintShieldPanel(cairo_t* cr, const TArtTile& t)
{
    const double s = t.Width(), c = s / 2;
    RadialGlow(cr, c, c, c, Hex(0x30E0FF), 0.8);
    cairo_move_to(cr, c, c - 10);
    cairo_line_to(cr, c + 8, c - 7);
    cairo_curve_to(cr, c + 8, c + 3, c + 4, c + 7, c, c + 10);
    cairo_curve_to(cr, c - 4, c + 7, c - 8, c + 3, c - 8, c - 7);
    cairo_close_path(cr);
    SetColor(cr, Hex(0xE0FCFF));
    cairo_fill_preserve(cr);
    SetColor(cr, Hex(0x0A6A80));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void PaintGhostMark(cairo_t* cr, const TArtTile& t)
{
    // Where the ghost rides when it is off the screen: a pale arrow at the top edge pointing up
    // (tile 0) or at the bottom edge pointing down (tile 1), in the ghost's own tint.
    const double w = t.Width(), h = t.Height();
    const bool up = t.Index == 0;
    const double tip = up ? 1 : h - 1, base = up ? h - 2 : 2;
    cairo_move_to(cr, w / 2, tip);
    cairo_line_to(cr, w - 2, base);
    cairo_line_to(cr, 2, base);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.70, 0.90, 1.0, 0.85);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.05, 0.15, 0.30, 0.9);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}
