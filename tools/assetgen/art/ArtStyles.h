#pragma once

#include "tools/assetgen/art/ArtCanvas.h"

// Variants of the shared painters and the few sizes that pictures of different families must
// agree on.

enum TButtonStyle
{
    kButtonMenu,
    kButtonDialog,
    kButtonLink,
    kButtonLogo,
    kButtonPressHere,
    kButtonToggleOn,
    kButtonToggleOff,
    kButtonArrowLeft,
    kButtonArrowRight,
    kButtonArrowUp,
    kButtonArrowDown,
};

enum TDialogKind
{
    kDialogOptions,
    kDialogExitGame,
    kDialogClearScores,
    kDialogHighScores,
    kDialogAddPlayer,
    kDialogChangePlayer,
    kDialogDeletePlayer,
    kDialogQuitRace,
    kDialogTimesUp,
    kDialogRaceOver,
    kDialogGameOver,
    kDialogYourScore,
    kDialogSendScore,
    kDialogControls,
    kDialogStartGame,
};

enum THazardKind
{
    kHazardPuddle,
    kHazardManholeClosed,
    kHazardManholeOpen,
    kHazardBomb,
    kHazardSpikes,
    kHazardBarrier,
    kHazardBoxes,
    kHazardBoxes2,
    kHazardCone,
    kHazardCan1,
    kHazardCan2,
};

// Walls: a concrete barrier strip; the road's asphalt stops short of it because the road is
// drawn over the walls.
constexpr int kWallWidth = 14;
// The race draws the ground tiles this much taller than the road piece they belong to.
constexpr double kBackStretch = 1.1;
// The median's end caps (the central barrier's walls stand 50 pixels either side of the centre).
constexpr int kDividerWidth = 116, kDividerHeight = 44;
// The police lights sit 0.15 of the car's width in from its left edge plus their own
// half-width, so a light as wide as 0.7 of the car centres them on the car.
constexpr int kPoliceWidth = 50;
constexpr int kPoliceLightSize = 35;

// The one palette of the menus.
namespace Palette
{
constexpr TRgb kNight = Hex(0x0E1A33);
constexpr TRgb kDeepBlue = Hex(0x15234A);
constexpr TRgb kBlue = Hex(0x2450A8);
constexpr TRgb kSky = Hex(0x4FA3E8);
constexpr TRgb kOrange = Hex(0xF28C28);
constexpr TRgb kAmber = Hex(0xFFC145);
constexpr TRgb kRed = Hex(0xD83A3A);
constexpr TRgb kPaper = Hex(0xF4F1E8);
constexpr TRgb kPaperShade = Hex(0xDCD6C6);
constexpr TRgb kInk = Hex(0x15108A); // the game's own text colour on dialogs (21, 16, 137)
constexpr TRgb kDarkText = Hex(0x1E1E1E);
constexpr TRgb kGrey = Hex(0x8A8F99);
} // namespace Palette

// Shared pieces of the menu look.
void DrawDialogFrame(cairo_t* cr, double w, double h, const char* title, TRgb band);
void DrawGlossyPanel(cairo_t* cr, double x, double y, double w, double h, double r, TRgb base,
                     double alpha = 1);
// A clean inset field (text boxes, table areas).
void DrawInsetField(cairo_t* cr, double x, double y, double w, double h, double r);
