#pragma once

#include "engine/TavixSprite.h"
#include "game/race/Cars.h"

#include <array>

// The banner over the road that marks the finish line.
class TFLineImage final : public TSprite
{
public:
    // x, y is the centre; the finish line moves the banner to its real place on its first move.
    TFLineImage(TTavixSprite* engine, float x, float y);
    void DoMove(float moveCount) override;
};

// The finish line: an invisible rotated trigger rectangle across the road. The bike's first touch
// ends the race.
class TFinishLine final : public TSprite
{
public:
    // x, y is the centre.
    TFinishLine(TTavixSprite* engine, double x, double y, double startAngle);
    void DoMove(float moveCount) override;

    double StartAngle = 0;
    // Hides the sprite's three-corner box: the trigger quad is the line's own.
    TQuadCorners Corners{};
    std::array<double, 4> CornerAngles{};
    TFLineImage* Banner = nullptr;

private:
    void PlaceBanner();
    void UpdateQuad();
};

// Lays the finish line across the road at the bottom edge of piece PieceCount - 7.
void CreateFinishLine(TTavixSprite& engine);
