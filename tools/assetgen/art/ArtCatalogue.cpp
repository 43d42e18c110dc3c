/*
 * Turns a constant table of pictures into cairo surfaces. TArtLibrary::PaintAll walks the table,
 * Paint makes one surface per entry and runs the entry's painter once for each tile, and the
 * results collect in Pictures. Painters receive the library itself, so through DrawTile they can
 * copy pictures that are already painted; this makes the painting order part of the contract. An
 * entry is known by its address in the table, and the library owns the surfaces until it is
 * destroyed.
 */
#include "tools/assetgen/art/ArtCatalogue.h"

#include "engine/TavixHudLayout.h"
#include "tools/assetgen/art/ArtStyles.h"

#include <algorithm>
#include <stdexcept>

namespace
{

using enum TArtArchive;
using namespace ArtLayout;

// Name, archive, tile width and height, columns and rows of tiles, painter, variant, text.
constexpr TArtEntry kCatalogue[] = {
    // ---- Data/data1.oil: the menus ----
    {"font", Menus, 14, 22, 19, 5, PaintFontSheet},
    {"mousecursor", Menus, 32, 32, 6, 1, PaintMouseCursor},
    {"logo", Menus, 400, 220, 1, 1, PaintLogo},
    {"mainback", Menus, 800, 600, 1, 2, PaintMainBack},
    {"undermenu", Menus, 800, 600, 1, 2, PaintUnderMenu},
    {"loading", Menus, 190, 56, 1, 1, PaintLoading},
    {"scr_help", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintHelpPage, 1},
    {"scr_help2", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintHelpPage, 2},
    {"scr_help3", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintHelpPage, 3},
    {"scr_help4", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintHelpPage, 4},
    {"keycap", Menus, 44, 22, 1, 1, PaintKeycap},
    {"scr_opt", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogOptions},
    {"scr_ExitTheGame", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogExitGame},
    {"scr_clearhiscr", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogClearScores},
    {"scr_hiscr", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogHighScores},
    {"scr_add", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogAddPlayer},
    {"scr_change", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogChangePlayer},
    {"scr_delete", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogDeletePlayer},
    {"scr_controls", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogControls},
    {"scr_start", Menus, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogStartGame},
    // Main menu: the arc of buttons on the left, the web badge and the player button.
    {"b_stgame", Menus, 210, 44, 1, 3, PaintButton, kButtonMenu, "Start game"},
    {"b_today", Menus, 210, 44, 1, 3, PaintButton, kButtonMenu, "Today's road"},
    {"b_opt", Menus, 210, 44, 1, 3, PaintButton, kButtonMenu, "Options"},
    {"b_help", Menus, 210, 44, 1, 3, PaintButton, kButtonMenu, "Help"},
    {"b_hiscr", Menus, 210, 44, 1, 3, PaintButton, kButtonMenu, "High scores"},
    {"b_visit", Menus, 210, 44, 1, 3, PaintButton, kButtonMenu, "Visit website"},
    {"b_exit", Menus, 210, 44, 1, 3, PaintButton, kButtonMenu, "Exit"},
    {"b_logo", Menus, 180, 56, 1, 3, PaintButton, kButtonLogo, "dravelo"},
    {"b_presshere", Menus, 140, 26, 1, 3, PaintButton, kButtonPressHere, "Change player"},
    // Dialog buttons.
    {"b_back", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Back"},
    {"b_next", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Next"},
    {"b_prev", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Prev"},
    {"b_yes", Menus, 144, 40, 1, 3, PaintButton, kButtonDialog, "Yes"},
    {"b_no", Menus, 144, 40, 1, 3, PaintButton, kButtonDialog, "No"},
    {"b_apply", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Apply"},
    {"b_cancel", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Cancel"},
    {"b_controls", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Controls"},
    {"b_defaults", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Defaults"},
    {"b_on", Menus, 60, 28, 1, 3, PaintButton, kButtonToggleOn, "ON"},
    {"b_off", Menus, 60, 28, 1, 3, PaintButton, kButtonToggleOff, "OFF"},
    {"b_menuleft", Menus, 18, 20, 1, 3, PaintButton, kButtonArrowLeft},
    {"b_menuright", Menus, 18, 20, 1, 3, PaintButton, kButtonArrowRight},
    {"b_add", Menus, 92, 34, 1, 3, PaintButton, kButtonDialog, "Add"},
    {"b_delete", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Delete"},
    {"b_select", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Select"},
    {"b_back2", Menus, 100, 34, 1, 3, PaintButton, kButtonDialog, "Back"},
    {"b_up", Menus, 40, 40, 1, 3, PaintButton, kButtonArrowUp},
    {"b_down", Menus, 40, 40, 1, 3, PaintButton, kButtonArrowDown},
    {"b_clrhiscr", Menus, 170, 16, 1, 3, PaintButton, kButtonLink, "Clear high scores"},
    {"b_viewwhiscr", Menus, 170, 16, 1, 3, PaintButton, kButtonLink, "View online scores"},
    {"opt_bar", Menus, 120, 20, 1, 2, PaintOptBar},
    {"Edit", Menus, 200, 28, 1, 1, PaintEditField},
    {"e_name", Menus, 240, 48, 1, 1, PaintEditField},
    {"light1", Menus, 150, 40, 1, 1, PaintLight, 0},
    {"light2", Menus, 110, 30, 1, 1, PaintLight, 1},
    {"chooseline", Menus, 266, 13, 1, 1, PaintChooseLine},

    // ---- Data/data2.oil: the race ----
    {"undermenu", Race, 800, 600, 1, 2, PaintRaceVeil},
    {"scr_exitgame", Race, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogQuitRace},
    {"scr_timesup", Race, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogTimesUp},
    {"scr_raceover", Race, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogRaceOver},
    {"scr_gameover", Race, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogGameOver},
    {"scr_yourscore", Race, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogYourScore},
    {"scr_send", Race, kDialogWidth, kDialogHeight, 1, 1, PaintDialog, kDialogSendScore},
    {"b_yes1", Race, 144, 40, 1, 3, PaintButton, kButtonDialog, "Yes"},
    {"b_no1", Race, 144, 40, 1, 3, PaintButton, kButtonDialog, "No"},
    {"bro_next", Race, 104, 36, 1, 3, PaintButton, kButtonDialog, "Next"},
    // Road pieces: Left + Right wide, 300 tall.
    {"r_str", Race, 284, 300, 1, 1, PaintRoad, 0},
    {"r_str2", Race, 550, 300, 1, 1, PaintRoad, 1},
    {"r_str3", Race, 694, 300, 1, 1, PaintRoad, 2},
    {"r_str1-2", Race, 552, 300, 1, 1, PaintRoad, 3},
    {"r_str2-1", Race, 552, 300, 1, 1, PaintRoad, 4},
    {"r_str1-3", Race, 696, 300, 1, 1, PaintRoad, 5},
    {"r_str3-1", Race, 696, 300, 1, 1, PaintRoad, 6},
    {"back1", Race, 800, 300, 1, 1, PaintBackground, 0},
    {"back2", Race, 800, 300, 1, 1, PaintBackground, 1},
    {"back3", Race, 800, 300, 1, 1, PaintBackground, 2},
    {"wall1", Race, kWallWidth, 150, 1, 1, PaintWall, 1},
    {"wall2", Race, kWallWidth, 202, 1, 1, PaintWall, 2},
    {"razdel", Race, kDividerWidth, kDividerHeight, 2, 1, PaintDivider},
    {"splitsign", Race, 40, 56, 1, 1, PaintSplitSign},
    {"narrowsign", Race, 40, 56, 2, 1, PaintNarrowSign},
    {"trees1_1", Race, 100, 100, 3, 2, PaintTrees, 0},
    {"trees1_2", Race, 100, 100, 3, 2, PaintTrees, 1},
    {"trees2_1", Race, 100, 100, 3, 2, PaintTrees, 2},
    {"trees2_2", Race, 100, 100, 3, 2, PaintTrees, 3},
    {"trees3_1", Race, 100, 100, 3, 2, PaintTrees, 4},
    {"trees3_2", Race, 100, 100, 3, 2, PaintTrees, 5},
    // Vehicles, nose down.
    {"biker1", Race, kBikerWidth, kBikerHeight, 7, 1, PaintBiker, 1},
    {"biker2", Race, kBikerWidth, kBikerHeight, 7, 1, PaintBiker, 2},
    {"biker3", Race, kBikerWidth, kBikerHeight, 7, 1, PaintBiker, 3},
    {"biker4", Race, kBikerWidth, kBikerHeight, 7, 1, PaintBiker, 4},
    {"biker5", Race, kBikerWidth, kBikerHeight, 7, 1, PaintBiker, 5},
    {"biker_fall", Race, kBikerWidth, kBikerHeight, 5, 2, PaintBikerFall},
    {"car1", Race, 46, 84, 5, 1, PaintCar, 1},
    {"car2", Race, 50, 92, 5, 1, PaintCar, 2},
    {"car3", Race, 58, 96, 5, 1, PaintCar, 3},
    {"car4", Race, 48, 92, 5, 1, PaintCar, 4},
    {"car5", Race, 56, 100, 5, 1, PaintCar, 5},
    {"trucks", Race, 60, 136, 4, 1, PaintTruck},
    {"policecar", Race, kPoliceWidth, 94, 2, 1, PaintPoliceCar},
    // Helpers the game never shows, the finish.
    {"groundpoint", Race, 4, 4, 1, 1, PaintMarker, 0},
    {"arrows", Race, 40, 10, 1, 3, PaintMarker, 1},
    {"enemyline", Race, 16, 16, 1, 1, PaintMarker, 2},
    {"fline", Race, 520, 24, 1, 1, PaintMarker, 3},
    {"zapravka", Race, 700, 300, 1, 1, PaintFinishBanner},
    // Shots and effects.
    {"pula1", Race, 4, 12, 1, 1, PaintShot, 0},
    {"pula1_2", Race, 4, 7, 1, 1, PaintShot, 1},
    {"pula1_3", Race, 8, 24, 1, 1, PaintShot, 2},
    {"pula2", Race, 4, 12, 1, 1, PaintShot, 3},
    {"pula2_2", Race, 6, 14, 1, 1, PaintShot, 4},
    {"pula2_3", Race, 8, 26, 1, 1, PaintShot, 5},
    {"explose1", Race, 48, 48, 5, 2, PaintExplosion, 1},
    {"explose2", Race, 96, 96, 5, 2, PaintExplosion, 2},
    {"explose3", Race, 128, 128, 5, 2, PaintExplosion, 3},
    {"fire1", Race, 24, 36, 3, 1, PaintMuzzleFlash, 1},
    {"fire2", Race, 36, 40, 3, 1, PaintMuzzleFlash, 2},
    {"fire3", Race, 28, 44, 3, 1, PaintMuzzleFlash, 3},
    {"fire4", Race, 44, 44, 3, 1, PaintMuzzleFlash, 4},
    {"smoke", Race, 64, 64, 1, 1, PaintSmoke, 0},
    {"firesmoke", Race, 64, 64, 1, 1, PaintSmoke, 1},
    {"dim", Race, 32, 32, 5, 1, PaintTyreSmoke},
    {"plamya1", Race, 64, 64, 3, 3, PaintFlame},
    {"policelights", Race, kPoliceLightSize, kPoliceLightSize, 2, 1, PaintPoliceLights},
    // Road hazards.
    {"luga", Race, 70, 50, 1, 1, PaintHazard, kHazardPuddle},
    {"kolodec1", Race, 44, 44, 1, 1, PaintHazard, kHazardManholeClosed},
    {"kolodec2", Race, 44, 44, 1, 1, PaintHazard, kHazardManholeOpen},
    {"bomb", Race, 36, 36, 1, 1, PaintHazard, kHazardBomb},
    {"shipi", Race, 84, 28, 1, 1, PaintHazard, kHazardSpikes},
    {"barier", Race, 100, 30, 1, 5, PaintHazard, kHazardBarrier},
    {"boxes", Race, 40, 40, 5, 1, PaintHazard, kHazardBoxes},
    {"boxes2", Race, 40, 40, 5, 1, PaintHazard, kHazardBoxes2},
    {"mark", Race, 26, 26, 6, 1, PaintHazard, kHazardCone},
    {"can1", Race, 26, 26, 6, 1, PaintHazard, kHazardCan1},
    {"can2", Race, 26, 26, 6, 1, PaintHazard, kHazardCan2},
    // Bonus icons carried by trucks.
    {"money", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusMoney},
    {"shotgun", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusShotgun},
    {"rifle", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusRifle},
    {"repair", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusRepair},
    {"life", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusLife},
    {"oil", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusOil},
    {"bazooka", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusBazooka},
    {"shield", Race, kBonusIconSize, kBonusIconSize, 8, 1, PaintBonusIcon, kBonusShield},
    {"r_s_g", Race, 360, 110, 1, 3, PaintStartWords},
    // The HUD in the lower right corner.
    {"speeder", Race, 349, 129, 1, 1, PaintSpeeder},
    {"speeder_under", Race, 240, 129, 1, 1, PaintSpeederUnder},
    {"healthbar", Race, 110, 12, 1, 1, PaintGaugeBar, 0},
    {"fuelbar", Race, 100, 12, 1, 1, PaintGaugeBar, 1},
    {"fuellamp", Race, 12, 12, 1, 1, PaintFuelLamp},
    {"speedarrow", Race, kNeedleWidth, kNeedleHeight, 1, 1, PaintNeedle},
    {"backlight", Race, 22, 14, 1, 1, PaintReverseLight},
    {"panelweapones", Race, HudLayout::kWeaponWindow.W, HudLayout::kWeaponWindow.H, 1, 4, PaintWeaponPanel},
    {"panelshield", Race, 30, 30, 1, 1, PaintShieldPanel},
    {"progressbar", Race, kProgressW, kProgressH, 1, 1, PaintProgressBar},
    {"ghostmark", Race, 22, 14, 2, 1, PaintGhostMark},
    {"fallflash", Race, 80, 60, 1, 1, PaintFallFlash},
    {"weapontime", Race, HudLayout::kWeaponTimeBar.W, HudLayout::kWeaponTimeBar.H, 1, 1, PaintTimeLeftBar, 0},
    {"shieldtime", Race, HudLayout::kShieldTimeBar.W, HudLayout::kShieldTimeBar.H, 1, 1, PaintTimeLeftBar, 1},
    {"hudcell", Race, 40, 20, 1, 1, PaintHudCell},
    {"shieldbubble", Race, 76, 104, 1, 1, PaintShieldBubble},
    {"shottrail", Race, 4, 14, 1, 1, PaintShotTrail},
    {"shotcore", Race, 8, 8, 1, 1, PaintShotCore},
    {"behindmarker", Race, 24, 16, 1, 1, PaintBehindMarker},
    {"hintplate", Race, 512, 44, 1, 1, PaintHintPlate},
};

} // namespace

// Gives a view of the static table, not a copy, so it stays valid for the whole run. Its elements
// are the very objects that TArtImage::Entry points to, so callers may compare entries by address.
std::span<const TArtEntry> ArtCatalogue()
{
    return kCatalogue;
}

// TArtImage is a bare pair of pointers and releases nothing itself, so the library gives up the
// one reference it holds on each surface here. This is also why copying the library is deleted:
// two copies would release the same surfaces twice. Pointers from Find and Images end with the
// library.
TArtLibrary::~TArtLibrary()
{
    for (auto& p : Pictures)
        cairo_surface_destroy(p.Surface);
}

// Paints in two passes over the table and then sorts the result. Call it once per library: nothing
// empties Pictures first, so a second call would add a second image for each entry and the sorting
// would keep both.
void TArtLibrary::PaintAll()
{
    // Within a pass the table order decides what is available. A race painter can draw only the
    // race pictures listed above its own entry.
    for (const auto& e : kCatalogue)
        if (e.Archive == TArtArchive::Race)
            Paint(e);
    // By now the whole race archive exists, so a menu painter may use any of it, plus the menu
    // pictures listed above its own. The help pages, for example, are painted before "keycap" and
    // so cannot draw that picture through DrawTile.
    for (const auto& e : kCatalogue)
        if (e.Archive == TArtArchive::Menus)
            Paint(e);
    // Back into archive order.
    std::vector<TArtImage> ordered;
    // Matches on the entry's address and not on its name, because "undermenu" stands in both
    // archives. Comparing each entry with each picture is quadratic, which is no burden for a
    // table of this size.
    for (const auto& e : kCatalogue)
        for (const auto& p : Pictures)
            if (p.Entry == &e)
                ordered.push_back(p);
    // Only the handles were copied into the ordered list, so dropping the old list releases no
    // surface and each one still has a single owner. The storage changes, though: a pointer that
    // Find returned during painting is no longer valid after this.
    Pictures = std::move(ordered);
}

// Draws all tiles of an entry onto one sheet and adds the finished sheet to Pictures. Since that
// happens at the very end, a painter cannot find its own picture or copy an earlier tile of it
// through the library.
void TArtLibrary::Paint(const TArtEntry& entry)
{
    // The sheet holds the whole grid: five by two tiles of 48 x 48 give 240 x 96 pixels. A new
    // ARGB32 surface starts fully transparent, so whatever a painter leaves untouched stays
    // see-through.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, entry.Width(), entry.Height());
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < entry.TileCount(); ++i)
    {
        // Saving and restoring around each tile keeps the offset, the clip and any colour, line
        // width or cap the painter sets from reaching the next tile. Painters therefore need not
        // tidy up these settings themselves.
        cairo_save(cr);
        // Tiles run row by row: in a sheet five columns wide with 48 x 48 tiles, tile 7 is in
        // column 2, row 1, so its corner lies at (96, 48). Both divisors are the column count; the
        // row count plays no part.
        cairo_translate(cr, (i % entry.Columns) * entry.TileWidth, (i / entry.Columns) * entry.TileHeight);
        // The clip stops glows, shadows and shapes that reach past the tile from spilling into its
        // neighbours on the sheet.
        cairo_rectangle(cr, 0, 0, entry.TileWidth, entry.TileHeight);
        cairo_clip(cr);
        // The painter starts with an empty path, so its first fill covers only shapes it added
        // itself.
        cairo_new_path(cr);
        // The tile description is a temporary holding references to the entry and the library. A
        // painter may use it during the call but must not keep it.
        entry.Paint(cr, TArtTile{entry, i, *this});
        cairo_restore(cr);
    }
    // Cairo errors stick: after the first failure the context ignores further drawing and keeps
    // the status. One check after the last tile therefore covers them all, including a surface
    // that could not be created. It has to come before the context is destroyed.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("drawing ") + entry.Name + ": " +
                                 cairo_status_to_string(cairo_status(cr)));
    // Destroying the context drops only its own reference to the surface. The reference from
    // creation remains and passes to Pictures below.
    cairo_destroy(cr);
    // Completes any pending drawing, so the pixels can be read directly from the surface.
    cairo_surface_flush(surface);
    // Adding a picture can move the vector's storage, so a pointer from Find holds only until the
    // next picture is painted.
    Pictures.push_back({&entry, surface});
}

// Needs both name and archive, because a name is unique only within its archive. The comparison is
// case-sensitive. Returns null for an unknown name and equally for a picture that is not painted
// yet.
const TArtImage* TArtLibrary::Find(const std::string& name, TArtArchive archive) const
{
    for (const auto& p : Pictures)
        if (p.Entry->Archive == archive && name == p.Entry->Name)
            return &p;
    return nullptr;
}

// Copies one tile of a finished sheet into another picture. The transform, clip, source and filter
// are undone at the end, so the caller's context settings are as before.
void TArtLibrary::DrawTile(cairo_t* cr, const std::string& name, TArtArchive archive, int tile, double cx,
                           double cy, double scale, double degrees, double alpha) const
{
    const TArtImage* image = Find(name, archive);
    // A missing picture stops the build instead of leaving a hole in the art. The cause is either
    // a wrong name or archive, or an entry painted too late in the order set by PaintAll.
    if (!image)
        throw std::runtime_error("picture drawn before " + name);
    const TArtEntry& e = *image->Entry;
    // Only the upper end is limited: index 9 on a five-tile car sheet draws tile 4, the last one.
    // The caller must pass 0 or more.
    tile = std::min(tile, e.TileCount() - 1);
    // The tile's corner on the sheet, by the same row-by-row numbering as in Paint: tile 4 of a 3
    // x 2 sheet of 100 x 100 tiles starts at (100, 100).
    const double tx = (tile % e.Columns) * e.TileWidth, ty = (tile / e.Columns) * e.TileHeight;
    cairo_save(cr);
    // Cairo applies these steps to a point in reverse order: the tile's middle moves to the
    // origin, then it is scaled, turned and finally carried to (cx, cy). For a 60 x 90 biker the
    // first shift is (-30, -45). In another order the tile would swing around a corner or its
    // offset would be scaled.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, Radians(degrees));
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -e.TileWidth / 2.0, -e.TileHeight / 2.0);
    // The clip is set in the tile's own coordinates and so turns and scales with it. Without it
    // the paint below would show the neighbouring tiles of the sheet too.
    cairo_rectangle(cr, 0, 0, e.TileWidth, e.TileHeight);
    cairo_clip(cr);
    // Shifts the sheet so that the wanted tile's corner falls on the origin. Cairo fixes the
    // source to the transform in force at this moment, so the steps above must come first.
    cairo_set_source_surface(cr, image->Surface, -tx, -ty);
    // The filter belongs to the source pattern, and setting a source makes a new pattern, so this
    // must follow the line above.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}
