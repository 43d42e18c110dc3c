#pragma once

#include "engine/TavixSprite.h"
#include "game/race/Cars.h"

#include <cstdint>

// One 300-pixel-tall road piece. It brings its backgrounds, walls and trees, and marks the
// bike's ground probes that lie on its drivable band.
class TRoadPart final : public TSprite
{
public:
    // x is the road centre at the piece's bottom edge, y that bottom edge.
    TRoadPart(TTavixSprite* engine, float x, float y, int32_t kind, bool withBonuses);
    void DoMove(float moveCount) override;

    double DriveHalfWidth = 0;
    double Right = 0;
    double Left = 0;
    int32_t Kind = 0;

private:
    void MarkProbe(TGroundPoint& probe) const;
};

// A background tile beside the road, drawn a tenth taller than its tile so neighbours overlap.
class TRoadBack final : public TSprite
{
public:
    // x, y is the top-left corner.
    TRoadBack(TTavixSprite* engine, double x, double y, int32_t theme);
    void DoMove(float moveCount) override;
};

// A wall segment. Touching it bounces the bike and makes the rider fall; opponents pass through.
class TRoadRock final : public TSprite
{
public:
    // x, y is the centre.
    TRoadRock(TTavixSprite* engine, float x, float y, int32_t kind, double wallAngle);
    void DoMove(float moveCount) override;
    void WallBounce();

    TQuadCorners Corners{};
    bool Touching = false;
    std::array<double, 4> CornerAngles{};
    int32_t Kind = 0;
    double WallAngle = 0;
    // Parts two lanes rather than closing the road.
    bool Barrier = false;

private:
    void UpdateQuad();

    // The corners' offsets from the centre, worked out again only when the angle or the size
    // changes: a wall never turns, and the trigonometry of every wall every step was most of
    // what re-running a game cost.
    struct TCornerOffsets
    {
        float Angle = 0;
        int32_t Width = 0;
        int32_t Height = 0;
        std::array<double, 4> CornerAngles{};
        bool Made = false;
        std::array<TCarCorner, 4> Offsets{};
    };
    TCornerOffsets CornerOffsets;
};

// A roadside group of trees.
class TRoadPaint final : public TSprite
{
public:
    // x, y is the centre; only kind 2, trees, is used.
    TRoadPaint(TTavixSprite* engine, float x, float y, double angle, int32_t kind);
    void DoMove(float moveCount) override;
};

// A warning board at the road side some way before the central barrier where the road splits
// ("splitsign") or before the lanes close where it narrows ("narrowsign", pattern 0 on the
// left, 1 on the right). It only scrolls with the world: nothing touches it and it draws no
// random numbers.
class TSplitSign final : public TSprite
{
public:
    // x, y is the centre.
    TSplitSign(TTavixSprite* engine, double x, double y, const char* image = "splitsign",
               int32_t pattern = 0);
    void DoMove(float moveCount) override;
};

// The walls and the trees of one piece; x, y as for TRoadPart.
void PlaceWalls(TTavixSprite* engine, int32_t kind, double x, double y);
void PlaceTrees(TTavixSprite* engine, int32_t kind, double x, double y);
