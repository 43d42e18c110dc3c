/*
 * Moves a bike over the finish line by hand and checks what the first contact changes in Race, in
 * the bike and in the clock. The line does its work in DoMove: it follows the world shift, places
 * its banner and looks for the bike. The StopRaceClock hook is replaced by a counter, so a second
 * finish would show as a second stop.
 */
#include "game/race/FinishLine.h"

#include "game/race/Bike.h"
#include "game/race/Track.h"
#include "tests/game/race/RaceImages.h"

#include <gtest/gtest.h>

namespace
{
struct TFinish : TRaceImages
{
    int ClockStops = 0;

    void SetUp() override
    {
        TRaceImages::SetUp();
        StopRaceClock = [this] { ClockStops += 1; };
    }

    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it is cleared before the fixture goes away.
        StopRaceClock = nullptr;
        TRaceImages::TearDown();
    }
};
} // namespace

TEST_F(TFinish, TheLineIsAnInvisibleTriggerWithItsBannerAboveAndLeft)
{
    Race.Player = new TPlayer(&Engine, 396, 2000, "player", -90);
    auto* line = new TFinishLine(&Engine, 400, -1000, 0);
    // The position given is the centre; the sprite is 520 by 24, so its corner lies 260 left and
    // 12 up.
    EXPECT_EQ(line->X, 400 - 260);
    EXPECT_EQ(line->Y, -1000 - 12);
    EXPECT_EQ(line->Z, 60);
    EXPECT_FALSE(line->Visible);
    ASSERT_NE(line->Banner, nullptr);
    EXPECT_EQ(line->Banner->Name, "inplace");
    EXPECT_EQ(line->Banner->Z, 29);
    EXPECT_TRUE(line->Banner->Visible);

    Race.Player->ShiftX = 3;
    Race.Player->ShiftY = 7;
    Race.Player->PushY = -1;
    line->DoMove(0);
    EXPECT_EQ(line->X, 140 + 3);
    // The vertical step is ShiftY + PushY = 7 - 1 = 6.
    EXPECT_EQ(line->Y, -1012 + 6);
    const TFLineImage& banner = *line->Banner;
    EXPECT_EQ(banner.X + banner.Width / 2.0f, line->X + line->Width / 2.0f - 105);
    EXPECT_EQ(banner.Y + banner.Height / 2.0f, line->Y + line->Height / 2.0f - 130);
    // The quad is the rectangle turned about its centre: here not turned at all.
    EXPECT_NEAR(line->Corners[2].X, 403 + 260, 1e-3);
    // Corner 2 is the upper right one: the centre has moved to (403, -994), which gives (663,
    // -1006).
    EXPECT_NEAR(line->Corners[2].Y, -994 - 12, 1e-3);
    EXPECT_FALSE(Race.RaceFinished);
}

TEST_F(TFinish, TheBikesFirstTouchFromAnySideFinishesTheRaceOnce)
{
    struct TCase
    {
        const char* Name;
        double StartX;
        double StartY;
        double Heading;
        float StepX;
        float StepY;
        bool Finishes;
    };
    // The line lies across (400, 300), 520 by 24 pixels.
    const TCase cases[] = {
        {"riding up", 400, 420, -90, 0, -4, true},     {"riding backwards", 400, 180, -90, 0, 4, true},
        {"sideways", 300, 420, 0, 0, -4, true},        {"into its end", 40, 300, 0, 4, 0, true},
        {"past its end", 720, 420, -90, 0, -4, false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        KillAll();
        // A RaceFinished left over from the case before would be taken for a touch at step 0.
        Race = {};
        ClockStops = 0;
        auto* bike = new TPlayer(&Engine, c.StartX, c.StartY, "player", c.Heading);
        bike->ControlsEnabled = true;
        Race.Player = bike;
        // An arbitrary mark: a finish sets it to 0, and the case that misses the line must still
        // find 77.
        Race.RaceOverCounter = 77;
        auto* line = new TFinishLine(&Engine, 400, 300, 0);

        int finishedAt = -1;
        // Sixty steps of 4 pixels make 240, so a bike that starts 120 below the line ends 120
        // above it and has crossed it completely. The line covers x 140 to 660, which leaves the
        // bike at x 720 beside it.
        for (int step = 0; step < 60; ++step)
        {
            bike->SetX(bike->X + c.StepX);
            bike->SetY(bike->Y + c.StepY);
            // The bike's own DoMove is not run here, so its corners have to be brought up to date
            // after each change of position.
            bike->UpdateCorners();
            line->DoMove(0);
            if (Race.RaceFinished && finishedAt < 0)
            {
                finishedAt = step;
                EXPECT_FALSE(bike->CanFinish);
                EXPECT_FALSE(bike->ControlsEnabled);
                EXPECT_EQ(Race.RaceOverCounter, 0);
                // The race flow counts on from here; a later overlap must not start it over.
                Race.RaceOverCounter = 5;
                // With the controls back on, a second finish would switch them off again and fail
                // the check after the loop.
                bike->ControlsEnabled = true;
            }
        }
        EXPECT_EQ(finishedAt >= 0, c.Finishes);
        EXPECT_EQ(ClockStops, c.Finishes ? 1 : 0);
        EXPECT_EQ(Race.RaceOverCounter, c.Finishes ? 5 : 77);
        EXPECT_EQ(bike->ControlsEnabled, true);
    }
}

TEST_F(TFinish, BuildRaceLaysTheLineAtThePlannedPlaceAndShiftWorldMovesIt)
{
    BuildRace(Engine);
    // Across the road at the bottom edge of piece PieceCount - 7, a piece of the narrow run-out.
    const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(Track.PieceCount - 6)];
    const TFinishLinePlace centre{point.X, point.Y + 150};
    auto* line = dynamic_cast<TFinishLine*>(Named("fline"));
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->X + line->Width / 2.0f, static_cast<float>(centre.X));
    EXPECT_FLOAT_EQ(line->Y + line->Height / 2.0f, static_cast<float>(centre.Y));
    EXPECT_EQ(line->StartAngle, 0);

    // ShiftWorld moves the line by 10 in x, so an unchanged banner x shows that the banner waits
    // for the line's next DoMove.
    const float bannerX = line->Banner->X;
    ShiftWorld(10, 20);
    EXPECT_FLOAT_EQ(line->Y + line->Height / 2.0f, static_cast<float>(centre.Y + 20));
    EXPECT_EQ(line->Banner->X, bannerX) << "the line places its banner when it moves";
}
