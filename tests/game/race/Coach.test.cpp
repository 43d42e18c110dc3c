/*
 * Checks the coach that shows riding hints: what brings each one up, how long it stays, the pause
 * after it, the key that skips it and the key names in its text. The coach tests call Start, then
 * feed hand-made views to Step and read Current, which is -1 when no hint is up, and Seen, a mask
 * with one bit per hint. Start comes first because it takes the on/off switch and the mask carried
 * over from earlier races. The text test needs no coach, only a table of key bindings.
 */
#include "game/race/Coach.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Steps the coach with one view until a hint shows or the steps run out; the hint, or -1.
int32_t StepUntilHint(TCoach& coach, const TCoachView& view, int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i)
        if (coach.Step(view))
            return coach.Current();
    return -1;
}

// A hint without a case here gets the default view, so raising kHintCount alone makes the first
// test fail until its trigger is added.
TCoachView Only(int32_t hint)
{
    TCoachView view;
    switch (hint)
    {
    case hnRide:
        view.Racing = true;
        break;
    case hnWalls:
        view.NearWall = true;
        break;
    case hnBoard:
        view.BoardInSight = true;
        break;
    case hnFire:
        view.CarInSight = true;
        break;
    case hnBonus:
        view.BonusTruckInSight = true;
        break;
    default:
        break;
    }
    return view;
}
} // namespace

TEST(Coach, EachHintComesAtItsMomentOnceAndStaysItsTime)
{
    for (int32_t hint = 0; hint < kHintCount; ++hint)
    {
        SCOPED_TRACE(HintName(hint));
        TCoach coach;
        coach.Start(true, 0);
        EXPECT_EQ(StepUntilHint(coach, TCoachView{}, 10), -1) << "a hint without its moment";
        EXPECT_EQ(StepUntilHint(coach, Only(hint), 1), hint);
        EXPECT_EQ(coach.Seen(), 1u << hint);
        // Counts from 1 because the step that brought the hint up is the first of its kShownSteps.
        for (int32_t i = 1; i < TCoach::kShownSteps; ++i)
            coach.Step(Only(hint));
        EXPECT_EQ(coach.Current(), hint) << "gone before its time";
        coach.Step(Only(hint));
        EXPECT_EQ(coach.Current(), -1);
        // Its moment again, in this race or the next: it has been seen.
        EXPECT_EQ(StepUntilHint(coach, Only(hint), 2 * TCoach::kGapSteps), -1);
        coach.Start(true, coach.Seen());
        EXPECT_EQ(StepUntilHint(coach, Only(hint), 2 * TCoach::kGapSteps), -1);
    }
    // A fall on a wall is the walls' moment too.
    TCoach coach;
    coach.Start(true, 0);
    TCoachView fell;
    fell.FellByWall = true;
    EXPECT_EQ(StepUntilHint(coach, fell, 1), hnWalls);
}

TEST(Coach, OneHintAtATimeTheNextAfterAGapAndTheOneKeySkips)
{
    TCoach coach;
    coach.Start(true, 0);
    TCoachView busy;
    busy.Racing = true;
    busy.CarInSight = true;
    // Two moments come together here and the ride hint wins; the car's has to wait.
    ASSERT_EQ(StepUntilHint(coach, busy, 1), hnRide);
    coach.Skip();
    EXPECT_EQ(coach.Current(), -1);
    // The car is still in sight: its hint follows, a second after the last one went.
    for (int32_t i = 0; i < TCoach::kGapSteps; ++i)
        ASSERT_FALSE(coach.Step(busy)) << i;
    EXPECT_TRUE(coach.Step(busy));
    EXPECT_EQ(coach.Current(), hnFire);
    EXPECT_EQ(coach.Seen(), (1u << hnRide) | (1u << hnFire));
}

TEST(Coach, SaysNothingWhenOffOrWhenEveryHintWasSeen)
{
    TCoachView all;
    // With every trigger set, silence can only come from the switch or the mask.
    all.Racing = all.NearWall = all.BoardInSight = all.CarInSight = all.BonusTruckInSight = true;
    struct TCase
    {
        const char* What;
        bool On;
        uint32_t Seen;
    };
    // The subtraction sets the lowest kHintCount bits: five hints would give 31.
    for (const TCase& c : {TCase{"hints off", false, 0}, TCase{"all seen", true, (1u << kHintCount) - 1}})
    {
        SCOPED_TRACE(c.What);
        TCoach coach;
        coach.Start(c.On, c.Seen);
        EXPECT_FALSE(coach.Listening());
        EXPECT_EQ(StepUntilHint(coach, all, 1000), -1);
        EXPECT_EQ(coach.Seen(), c.Seen);
    }
}

TEST(Coach, TheHintsNameThePlayersOwnKeys)
{
    TKeyBindings keys = DefaultKeyBindings();
    EXPECT_EQ(HintText(hnRide, keys), "Hold Up to ride, Left and Right to steer");
    EXPECT_EQ(HintText(hnFire, keys), "Press Ctrl to fire at the cars");
    // Rebinding the same table must change the next text.
    BindKey(keys, raAccelerate, 'W');
    BindKey(keys, raSteerLeft, 'A');
    BindKey(keys, raSteerRight, 'D');
    BindKey(keys, raFire, 'F');
    EXPECT_EQ(HintText(hnRide, keys), "Hold W to ride, A and D to steer");
    EXPECT_EQ(HintText(hnFire, keys), "Press F to fire at the cars");
}
