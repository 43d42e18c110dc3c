#pragma once

#include "tools/assetgen/art/ArtCanvas.h"

#include <cairo.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The two archives the game loads: the menus at start-up, the race when the first race starts.
enum class TArtArchive
{
    Menus, // Data/data1.oil
    Race,  // Data/data2.oil
};

struct TArtTile;
using TArtPainter = void (*)(cairo_t* cr, const TArtTile& tile);

// One picture of an archive: its name, tile size, how many tiles it holds (columns x rows,
// numbered row by row) and the painter that draws each tile. Variant and Text let one painter
// serve a whole family (every button, every car).
struct TArtEntry
{
    const char* Name;
    TArtArchive Archive;
    int TileWidth;
    int TileHeight;
    int Columns;
    int Rows;
    TArtPainter Paint;
    int Variant = 0;
    const char* Text = "";

    int Width() const { return TileWidth * Columns; }
    int Height() const { return TileHeight * Rows; }
    int TileCount() const { return Columns * Rows; }
};

// Every picture of both archives, in archive order (the bitmap-font sheet is item 0 of the
// menu archive, as the font expects).
std::span<const TArtEntry> ArtCatalogue();

struct TArtImage
{
    const TArtEntry* Entry = nullptr;
    cairo_surface_t* Surface = nullptr;
};

// The drawn pictures. The race pictures are drawn first, so that menu pictures (the help
// pages, the main menu) can show the game's own sprites.
class TArtLibrary
{
public:
    TArtLibrary() = default;
    TArtLibrary(const TArtLibrary&) = delete;
    TArtLibrary& operator=(const TArtLibrary&) = delete;
    ~TArtLibrary();

    void PaintAll();
    const TArtImage* Find(const std::string& name, TArtArchive archive) const;
    const std::vector<TArtImage>& Images() const { return Pictures; }

    // Draws tile `tile` of a drawn picture centred on (cx, cy), scaled and turned clockwise
    // by `degrees`.
    void DrawTile(cairo_t* cr, const std::string& name, TArtArchive archive, int tile, double cx, double cy,
                  double scale = 1.0, double degrees = 0.0, double alpha = 1.0) const;

private:
    void Paint(const TArtEntry& entry);
    std::vector<TArtImage> Pictures;
};

// What a painter gets for one tile: the cairo context is translated to the tile's top-left
// corner and clipped to it.
struct TArtTile
{
    const TArtEntry& Entry;
    int Index;
    const TArtLibrary& Library;

    double Width() const { return Entry.TileWidth; }
    double Height() const { return Entry.TileHeight; }
};

// Painters, one family per file.
void PaintFontSheet(cairo_t* cr, const TArtTile& t);
void PaintMouseCursor(cairo_t* cr, const TArtTile& t);
void PaintLogo(cairo_t* cr, const TArtTile& t);
void PaintMainBack(cairo_t* cr, const TArtTile& t);
void PaintUnderMenu(cairo_t* cr, const TArtTile& t);
void PaintLoading(cairo_t* cr, const TArtTile& t);
void PaintLight(cairo_t* cr, const TArtTile& t);
void PaintChooseLine(cairo_t* cr, const TArtTile& t);

void PaintButton(cairo_t* cr, const TArtTile& t);
void PaintOptBar(cairo_t* cr, const TArtTile& t);
void PaintEditField(cairo_t* cr, const TArtTile& t);

void PaintDialog(cairo_t* cr, const TArtTile& t);
void PaintHelpPage(cairo_t* cr, const TArtTile& t);
void PaintKeycap(cairo_t* cr, const TArtTile& t);

void PaintRoad(cairo_t* cr, const TArtTile& t);
void PaintBackground(cairo_t* cr, const TArtTile& t);
void PaintWall(cairo_t* cr, const TArtTile& t);
void PaintDivider(cairo_t* cr, const TArtTile& t);
void PaintTrees(cairo_t* cr, const TArtTile& t);
void PaintFinishBanner(cairo_t* cr, const TArtTile& t);
void PaintRaceVeil(cairo_t* cr, const TArtTile& t);

void PaintBiker(cairo_t* cr, const TArtTile& t);
void PaintBikerFall(cairo_t* cr, const TArtTile& t);
// The upright bike with its rider and no weapon, nose down in a 60 x 90 box: the game's emblem.
void DrawEmblemBike(cairo_t* cr);
void PaintCar(cairo_t* cr, const TArtTile& t);
void PaintTruck(cairo_t* cr, const TArtTile& t);
void PaintPoliceCar(cairo_t* cr, const TArtTile& t);

void PaintShot(cairo_t* cr, const TArtTile& t);
void PaintExplosion(cairo_t* cr, const TArtTile& t);
void PaintMuzzleFlash(cairo_t* cr, const TArtTile& t);
void PaintSmoke(cairo_t* cr, const TArtTile& t);
void PaintTyreSmoke(cairo_t* cr, const TArtTile& t);
void PaintFlame(cairo_t* cr, const TArtTile& t);
void PaintPoliceLights(cairo_t* cr, const TArtTile& t);
void PaintMarker(cairo_t* cr, const TArtTile& t);

void PaintHazard(cairo_t* cr, const TArtTile& t);
void PaintBonusIcon(cairo_t* cr, const TArtTile& t);
void PaintStartWords(cairo_t* cr, const TArtTile& t);

void PaintSpeeder(cairo_t* cr, const TArtTile& t);
void PaintSpeederUnder(cairo_t* cr, const TArtTile& t);
void PaintGaugeBar(cairo_t* cr, const TArtTile& t);
void PaintFuelLamp(cairo_t* cr, const TArtTile& t);
void PaintProgressBar(cairo_t* cr, const TArtTile& t);
void PaintGhostMark(cairo_t* cr, const TArtTile& t);
void PaintFallFlash(cairo_t* cr, const TArtTile& t);
void PaintSplitSign(cairo_t* cr, const TArtTile& t);
void PaintNeedle(cairo_t* cr, const TArtTile& t);
void PaintReverseLight(cairo_t* cr, const TArtTile& t);
void PaintWeaponPanel(cairo_t* cr, const TArtTile& t);
void PaintShieldPanel(cairo_t* cr, const TArtTile& t);
void PaintTimeLeftBar(cairo_t* cr, const TArtTile& t);
void PaintShieldBubble(cairo_t* cr, const TArtTile& t);
void PaintShotTrail(cairo_t* cr, const TArtTile& t);
void PaintShotCore(cairo_t* cr, const TArtTile& t);
void PaintBehindMarker(cairo_t* cr, const TArtTile& t);
void PaintHintPlate(cairo_t* cr, const TArtTile& t);
void PaintNarrowSign(cairo_t* cr, const TArtTile& t);
void PaintHudCell(cairo_t* cr, const TArtTile& t);

// Layout numbers that several families share (the screens place pictures on each other).
namespace ArtLayout
{
constexpr int kDialogX = 166, kDialogY = 164;
constexpr int kDialogWidth = 468, kDialogHeight = 272;
// The HUD panel's top-left on the screen; the needle turns about the dial's centre.
constexpr int kSpeederX = 451, kSpeederY = 471;
constexpr int kNeedleWidth = 10, kNeedleHeight = 56;
// The slim gauge of the way to the finish on the panel.
constexpr int kProgressW = 96, kProgressH = 6;
// Vehicles: nose down, turning 30 percent of the height from the rear.
constexpr int kBikerWidth = 60, kBikerHeight = 90;
constexpr int kBonusIconSize = 42;
} // namespace ArtLayout

// Bonus kinds with an icon, in the order of the pictures.
enum TBonusIconKind
{
    kBonusMoney = 0,
    kBonusShotgun = 1,
    kBonusRifle = 2,
    kBonusRepair = 5,
    kBonusLife = 6,
    kBonusOil = 7,
    kBonusBazooka = 9,
    kBonusShield = 11,
};
