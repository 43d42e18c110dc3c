#include "game/race/Road.h"

#include "game/race/Bike.h"
#include "game/race/Bonus.h"
#include "game/race/DailyRoad.h"
#include "game/race/RaceState.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
struct TPieceLook
{
    const char* Image;
    const char* Name;
    // Left edges of the background tiles relative to the road centre, in creation order.
    std::vector<double> Backgrounds;
};

const std::array<TPieceLook, kPieceKindCount>& PieceLooks()
{
    static const std::array<TPieceLook, kPieceKindCount> looks{{
        {"r_str", "roadstr", {-800, 0}},
        {"r_str2", "roadstrvert", {-800, 800, -1600, 0}},
        {"r_str3", "roadroters", {-800, 800, -1600, 0}},
        {"r_str1-2", "roadroters", {-800, -1600, 0}},
        {"r_str2-1", "roadroters", {-800, 800, 0}},
        {"r_str1-3", "roadroters", {-800, 800, -1600, 1600, 0}},
        {"r_str3-1", "shina", {-800, 800, -1600, 1600, 0}},
    }};
    return looks;
}

constexpr std::array<const char*, 3> kBackImages{"back1", "back2", "back3"};
// The tile a background covers when its picture is missing.
constexpr int32_t kBackWidth = 800;

struct TWallLook
{
    const char* Image;
    int32_t PatternIndex;
};

constexpr std::array<TWallLook, 4> kWallLooks{{{"wall1", 0}, {"wall2", 0}, {"razdel", 0}, {"razdel", 1}}};

// A wall of a piece: centre offset from the piece's bottom centre, wall kind, wall angle.
struct TWallPlace
{
    double DX;
    double DY;
    int32_t Kind;
    double Angle;
};

const std::array<std::vector<TWallPlace>, kPieceKindCount>& WallPlaces()
{
    static const std::array<std::vector<TWallPlace>, kPieceKindCount> places{{
        {{250, -75, 0, 0}, {250, -225, 0, 0}, {-250, -75, 0, 180}, {-250, -225, 0, 180}},
        {{280, -75, 0, 0}, {280, -225, 0, 0}, {-280, -75, 0, 180}, {-280, -225, 0, 180}},
        {{360, -75, 0, 0},
         {360, -225, 0, 0},
         {-360, -75, 0, 0},
         {-360, -225, 0, 0},
         {50, -75, 0, 0},
         {50, -225, 0, 0},
         {-50, -75, 0, 0},
         {-50, -225, 0, 0}},
        {{264, -75, 0, 10}, {277, -225, 0, 0}, {-264, -75, 0, -12}, {-280, -225, 0, 0}},
        {{280, -75, 0, 0}, {266, -225, 0, -10}, {-280, -75, 0, 0}, {-264, -225, 0, 12}},
        {{358, -244, 0, 0}, {303, -84, 1, 211}, {-361, -234, 0, 0}, {-306, -81, 1, -213}, {-4, -280, 2, 0}},
        {{-303, -219, 1, 213}, {-361, -60, 0, 0}, {306, -217, 1, -211}, {361, -57, 0, 0}, {-4, -20, 3, 0}},
    }};
    return places;
}

struct TTreePlace
{
    double DX;
    double DY;
};

using TTreeRow = std::vector<TTreePlace>;

// Narrow pieces choose one of two layouts per side.
const TTreeRow kNarrowRightA{{370, -75}, {300, -225}, {430, -150}};
const TTreeRow kNarrowRightB{{300, -75}, {370, -225}, {430, -150}};
const TTreeRow kNarrowLeftA{{-430, -150}, {-370, -75}, {-300, -225}};
const TTreeRow kNarrowLeftB{{-300, -75}, {-370, -225}, {-430, -150}};

const std::array<TTreeRow, kPieceKindCount>& TreePlaces()
{
    static const std::array<TTreeRow, kPieceKindCount> places{{
        {},
        {{400, -75}, {400, -225}, {-370, -75}, {-420, -225}},
        {{430, -75}, {480, -225}, {-460, -75}, {-460, -225}, {0, -75}, {0, -225}},
        {{460, -75}, {560, -225}, {-460, -75}, {-560, -225}},
        {{460, -75}, {560, -225}, {-490, -75}, {-660, -225}},
        {{460, -75}, {560, -225}, {-460, -75}, {-560, -225}},
        {{460, -75}, {560, -225}, {-490, -75}, {-660, -225}},
    }};
    return places;
}

constexpr std::array<std::array<const char*, 2>, 3> kTreeImages{{
    {"trees1_1", "trees1_2"},
    {"trees2_1", "trees2_2"},
    {"trees3_1", "trees3_2"},
}};

constexpr int32_t kTreeKind = 2;

// The piece whose barrier cap splits the road, and where its warning boards stand: either side
// of the road, below the piece, a few hundred pixels before the cap (280 above its bottom edge),
// outside the walls of the piece before it.
constexpr int32_t kSplitKind = 5;
// The pieces where the road narrows, and how far from the centre their boards stand: outside
// the walls of the wider piece below. The boards stand as far before the piece as they can
// while still joining above the screen's top edge (the piece is laid 300 pixels above it), so
// a rider at full speed sees them half a second and more before the lanes close.
struct TNarrowing
{
    int32_t Kind;
    double SignDX;
};
constexpr std::array<TNarrowing, 2> kNarrowings{{{4, 330}, {6, 410}}};
constexpr double kNarrowSignDY = 250;
// The road piece with walls down its middle, and the first wall kind that parts lanes.
constexpr int32_t kWidestKind = 2;
constexpr int32_t kBarrierWallKind = 2;
constexpr double kSplitSignDX = 330;
constexpr double kSplitSignDY = 90;

// Every world sprite adds the bike's shift and then its push of this frame.
void ScrollWithWorld(TSprite& sprite)
{
    const TPlayer& bike = *Race.Player;
    sprite.SetX(static_cast<float>(sprite.X + bike.ShiftX));
    sprite.SetY(static_cast<float>(sprite.Y + bike.ShiftY));
    sprite.SetX(static_cast<float>(sprite.X + bike.PushX));
    sprite.SetY(static_cast<float>(sprite.Y + bike.PushY));
}

void PlaceTreeRow(TTavixSprite* engine, const TTreeRow& row, double x, double y)
{
    for (const TTreePlace& place : row)
    {
        const double angle = RoadRandom(360);
        new TRoadPaint(engine, static_cast<float>(x + place.DX), static_cast<float>(y + place.DY), angle,
                       kTreeKind);
    }
}
} // namespace

TRoadPart::TRoadPart(TTavixSprite* engine, float x, float y, int32_t kind, bool withBonuses) : TSprite(engine)
{
    Kind = kind;
    RoadGenerator.StartPiece(Kind, x, y);
    SetZ(30);

    const TPieceLook& look = PieceLooks().at(static_cast<size_t>(Kind));
    for (double backX : look.Backgrounds)
    {
        new TRoadBack(engine, x + backX, y - kPieceHeight, Difficulty.Theme);
    }

    const TPieceWidth& size = kPieceWidths[static_cast<size_t>(Kind)];
    SetWidth(size.Left + size.Right);
    SetHeight(static_cast<int32_t>(kPieceHeight));
    SetRaceImage(*this, look.Image);
    SetName(look.Name);
    Angle = 0;
    SetPatternIndex(0);
    DriveHalfWidth = kDriveHalfWidths[static_cast<size_t>(Kind)];

    PlaceWalls(engine, Kind, x, y);
    PlaceTrees(engine, Kind, x, y);
    if (Kind == kSplitKind)
    {
        for (double side : {-1.0, 1.0})
        {
            new TSplitSign(engine, x + side * kSplitSignDX, y + kSplitSignDY);
        }
    }
    // A road that narrows ends a lane on each side into a wall: a board on each side, its
    // chevrons pointing in towards the lane that goes on.
    for (const TNarrowing& narrowing : kNarrowings)
    {
        if (Kind == narrowing.Kind)
        {
            new TSplitSign(engine, x - narrowing.SignDX, y + kNarrowSignDY, "narrowsign", 0);
            new TSplitSign(engine, x + narrowing.SignDX, y + kNarrowSignDY, "narrowsign", 1);
        }
    }

    // The lane is drawn whether or not bonuses follow, so every piece takes the same draws.
    const int32_t lane = RoadRandom(4);
    if (withBonuses)
    {
        PlaceBonusGroup(x + RaceTables.LaneTable[static_cast<size_t>(lane)][static_cast<size_t>(Kind)],
                        y - 150.0);
    }

    const TPieceWidth& widths = RaceTables.PieceWidths[static_cast<size_t>(Kind)];
    Left = widths.Left;
    Right = widths.Right;
    SetX(static_cast<float>(x - Left));
    SetY(static_cast<float>(y - kPieceHeight));
}

void TRoadPart::DoMove(float)
{
    ScrollWithWorld(*this);
    MarkProbe(*Race.Player->FrontProbe);
    MarkProbe(*Race.Player->RearProbe);
    if (Y > 3000)
    {
        // The bike extends the road from the top piece; once that piece is gone past the end of
        // the road there is nothing left to extend from, and it must not be read after it is freed.
        if (Race.LastRoadPart == this)
        {
            Race.LastRoadPart = nullptr;
        }
        Dead();
    }
}

void TRoadPart::MarkProbe(TGroundPoint& probe) const
{
    const TQuadCorners square{{
        {probe.X - 2.0, probe.Y - 2.0, 0, 0},
        {probe.X - 2.0, probe.Y + 2.0, 0, 0},
        {probe.X + 2.0, probe.Y + 2.0, 0, 0},
        {probe.X + 2.0, probe.Y - 2.0, 0, 0},
    }};
    const TQuadCorners band{{
        {X + Right - DriveHalfWidth, Y, 0, 0},
        {X + Right + DriveHalfWidth, Y, 0, 0},
        {X + Left + DriveHalfWidth, Y + static_cast<double>(Height), 0, 0},
        {X + Left - DriveHalfWidth, Y + static_cast<double>(Height), 0, 0},
    }};
    // Only ever set here; the bike clears it once per frame.
    if (QuadsOverlap(square, band))
    {
        probe.OnRoad = true;
    }
}

TRoadBack::TRoadBack(TTavixSprite* engine, double x, double y, int32_t theme) : TSprite(engine)
{
    SetWidth(kBackWidth);
    SetHeight(static_cast<int32_t>(kPieceHeight));
    SetRaceImage(*this, kBackImages.at(static_cast<size_t>(theme)));
    SetName("roadback");
    SetAlpha(255);
    SetPatternIndex(0);
    SetZ(0);
    ScaleY = 1.1f;
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
}

void TRoadBack::DoMove(float)
{
    // Backgrounds take the push kept from before the bike's contact test.
    const TPlayer& bike = *Race.Player;
    SetX(static_cast<float>(X + bike.ShiftX + bike.LastPushX));
    SetY(static_cast<float>(Y + bike.ShiftY + bike.LastPushY));
    if (Y > 3000)
    {
        Dead();
    }
}

TRoadRock::TRoadRock(TTavixSprite* engine, float x, float y, int32_t kind, double wallAngle) : TSprite(engine)
{
    Kind = kind;
    WallAngle = wallAngle;
    const TWallLook& look = kWallLooks.at(static_cast<size_t>(Kind));
    SetRaceImage(*this, look.Image);
    SetPatternIndex(look.PatternIndex);
    SetName("roadrock");
    SetZ(28);
    Angle = static_cast<float>(WallAngle);
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y - Height / 2.0));
    const double a = ArcTanDeg(static_cast<double>(Height) / Width);
    CornerAngles = {180 - a, a - 180, -a, a};
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    RoadGenerator.Note(kLaidWall, *this);
}

void TRoadRock::DoMove(float)
{
    ScrollWithWorld(*this);
    UpdateQuad();
    // Walls test only the bike; opponents pass through them.
    if (QuadsOverlap(Race.Player->Corners, Corners))
    {
        Touching = true;
        WallBounce();
    }
    else
    {
        Touching = false;
    }
    if (Y > 3000)
    {
        Dead();
    }
}

void TRoadRock::UpdateQuad()
{
    TCornerOffsets& cache = CornerOffsets;
    if (!cache.Made || cache.Angle != Angle || cache.Width != Width || cache.Height != Height ||
        cache.CornerAngles != CornerAngles)
    {
        // The same products as ever, kept: adding them to the centre gives the very same doubles.
        const double r = std::sqrt(std::pow(Width / 2.0, 2) + std::pow(Height / 2.0, 2));
        for (size_t k = 0; k < Corners.size(); ++k)
        {
            cache.Offsets[k].X = r * CosDeg(Angle + CornerAngles[k]);
            cache.Offsets[k].Y = r * SinDeg(Angle + CornerAngles[k]);
        }
        cache = {Angle, Width, Height, CornerAngles, true, cache.Offsets};
    }
    const double cx = X + Width / 2.0;
    const double cy = Y + Height / 2.0;
    for (size_t k = 0; k < Corners.size(); ++k)
    {
        Corners[k].X = cx + cache.Offsets[k].X;
        Corners[k].Y = cy + cache.Offsets[k].Y;
    }
}

void TRoadRock::WallBounce()
{
    TPlayer& bike = *Race.Player;
    const double s = bike.Speed;
    const double d = bike.Direction;
    const double a = Angle;

    const double vx = s * CosDeg(d);
    const double vy = s * SinDeg(d);
    const double tx = s == 0 ? 1 : vx / s;
    const double ty = s == 0 ? 1 : vy / s;

    const double wx = X + Width / 2.0 - (bike.X + bike.Width / 2.0);
    const double wy = Y + Height / 2.0 - (bike.Y + bike.Height / 2.0);
    const double distance = std::hypot(wx, wy);
    const double nx = distance == 0 ? 1 : wx / distance;
    const double ny = distance == 0 ? 1 : wy / distance;

    // The wall and the whole world move away from the bike.
    ShiftWorld((std::fabs(tx / 2) + 0.5) * 2 * nx, (std::fabs(ty / 2) + 0.5) * 2 * ny);

    const double turn = (2 - 2 * (nx * ty - ny * tx)) * 2;
    if (vx * SinDeg(a) + vy * CosDeg(a) >= 0)
    {
        bike.Direction += turn;
        bike.Heading += turn;
    }
    else
    {
        bike.Direction -= turn;
        bike.Heading -= turn;
    }

    // A bounce never increases the speed's magnitude.
    bike.Speed = s * ((0.5 - nx * tx - ny * ty) / 2 + 0.7);
    if (bike.Speed > s)
    {
        bike.Speed = s;
    }
    if (s < 0 && bike.Speed < s)
    {
        bike.Speed = s;
    }

    ThrowRiderOff(Barrier ? fcBarrier : fcWall);
}

TSplitSign::TSplitSign(TTavixSprite* engine, double x, double y, const char* image, int32_t pattern)
    : TSprite(engine)
{
    SetRaceImage(*this, image);
    SetName(image);
    SetPatternIndex(pattern);
    // Over the ground and the trees, beside the road.
    SetZ(31);
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y - Height / 2.0));
    // The boards come with a road piece the bike lays during the engine's Move pass; joining the
    // list at once would shift the sprites after them and so change which ones that pass moves
    // twice or misses, and with it the ride of a seed.
    engine->JoinAfterPass(this);
}

void TSplitSign::DoMove(float)
{
    ScrollWithWorld(*this);
    if (Y > 3000)
    {
        Dead();
    }
}

TRoadPaint::TRoadPaint(TTavixSprite* engine, float x, float y, double angle, int32_t kind) : TSprite(engine)
{
    (void)kind;
    const int32_t r = RoadRandom(7);
    SetRaceImage(*this, kTreeImages.at(static_cast<size_t>(Difficulty.Theme))[r < 4 ? 0 : 1]);
    SetName("flowers");
    SetPatternIndex(RoadRandom(6));
    // Jitter: the position starts as a small random offset that the centre is added to.
    X = static_cast<float>(20 - RoadRandom(40));
    Y = static_cast<float>(20 - RoadRandom(40));
    SetX(static_cast<float>(X + x - Width / 2.0));
    SetY(static_cast<float>(Y + y - Height / 2.0));
    RotationCenterX = 0.5f;
    RotationCenterY = 0.5f;
    SetZ(29);
    Angle = static_cast<float>(angle);
    RoadGenerator.Note(kLaidTree, *this);
}

void TRoadPaint::DoMove(float)
{
    ScrollWithWorld(*this);
    if (Y > 2000)
    {
        Dead();
    }
}

void PlaceWalls(TTavixSprite* engine, int32_t kind, double x, double y)
{
    for (const TWallPlace& place : WallPlaces().at(static_cast<size_t>(kind)))
    {
        auto* rock = new TRoadRock(engine, static_cast<float>(x + place.DX), static_cast<float>(y + place.DY),
                                   place.Kind, place.Angle);
        // The split's nose, the merge's tail and the walls down the middle of the widest road
        // part the lanes; the others close the road.
        rock->Barrier = place.Kind >= kBarrierWallKind || (kind == kWidestKind && std::fabs(place.DX) < 100);
    }
}

void PlaceTrees(TTavixSprite* engine, int32_t kind, double x, double y)
{
    if (kind == 0)
    {
        PlaceTreeRow(engine, RoadRandom(10) < 6 ? kNarrowRightA : kNarrowRightB, x, y);
        PlaceTreeRow(engine, RoadRandom(10) < 6 ? kNarrowLeftA : kNarrowLeftB, x, y);
        return;
    }
    PlaceTreeRow(engine, TreePlaces().at(static_cast<size_t>(kind)), x, y);
}
