#pragma once

#include "engine/TavixSprite.h"

#include <array>
#include <cstdint>

constexpr int kEnemyLineCount = 6;

// The six formation lines the opponents keep station on. They move up the road at 5 pixels a
// frame, slow down and wait when the bike falls far behind, and the lowest one jumps back to the
// top once it is far below the screen.
class TEnemyLines final : public TSprite
{
public:
    // x is the centre, y the lowest line.
    TEnemyLines(TTavixSprite* engine, double x, double y);
    void DoMove(float moveCount) override;

    std::array<double, kEnemyLineCount> Lines{};
    // Non-zero while an opponent is assigned to the line.
    std::array<int32_t, kEnemyLineCount> LineOccupancy{};
    double LineSpeed = 0;
};
