/*
 * Moves six evenly spaced formation positions along the road and sets the speed that opponents on
 * station copy from LineSpeed. Each frame DoMove finds the lowest and highest line, picks the
 * speed from the lowest, recycles that line if it is too far down, then shifts them all by the
 * speed and the bike's scroll. The hidden sprite itself stays put; only the numbers in Lines move.
 */
#include "game/race/EnemyLines.h"

#include "game/race/Bike.h"
#include "game/race/RaceState.h"

#include <cstddef>

namespace
{
constexpr double kLineGap = 250;
constexpr double kCruise = 5;
constexpr double kSlow = 3;
constexpr double kSlowAbove = -100;
constexpr double kWaitAbove = -300;
constexpr double kJumpBelow = 1200;
} // namespace

TEnemyLines::TEnemyLines(TTavixSprite* engine, double x, double y) : TSprite(engine)
{
    SetRaceImage(*this, "enemyline");
    SetName("enemyline");
    SetPatternIndex(0);
    SetX(static_cast<float>(x - Width / 2.0));
    SetY(static_cast<float>(y));
    SetZ(510);
    Visible = false;
    LineOccupancy.fill(0);
    for (size_t i = 0; i < Lines.size(); ++i)
    {
        Lines[i] = y - kLineGap * static_cast<double>(i);
    }
    LineSpeed = 0;
}

void TEnemyLines::DoMove(float)
{
    // The first line wins a tie, both for the lowest and for the highest.
    size_t lowest = 0;
    size_t highest = 0;
    for (size_t i = 1; i < Lines.size(); ++i)
    {
        if (Lines[i] > Lines[lowest])
        {
            lowest = i;
        }
        if (Lines[i] < Lines[highest])
        {
            highest = i;
        }
    }
    LineSpeed = kCruise;
    if (Lines[lowest] < kSlowAbove)
    {
        LineSpeed = kSlow;
    }
    // This test must follow the one above: a lowest line at -350 passes both, and the later
    // assignment has to win.
    if (Lines[lowest] < kWaitAbove)
    {
        LineSpeed = 0;
    }
    // The line keeps its occupancy: its opponent follows it to the top.
    if (Lines[lowest] > kJumpBelow)
    {
        // One gap above the highest keeps the spacing even: with lines from 1205 up to -45, the
        // 1205 one goes to -295.
        Lines[lowest] = Lines[highest] - kLineGap;
    }

    const TPlayer& bike = *Race.Player;
    for (double& line : Lines)
    {
        line = line - LineSpeed + bike.ShiftY + bike.PushY;
    }
}
