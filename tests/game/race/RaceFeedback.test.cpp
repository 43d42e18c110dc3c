/*
 * Checks the brief visual cues of a race: floating labels, pulsing figures, the flash of a car
 * that is hit and the see-through panel. The tests drive the game through calls such as Damage,
 * DoMove and StepFeedback and then read what these left in the labels, pulse strengths, flash
 * counters and alpha values. Labels and pulses live in shared state, so the fixture clears it
 * before and after each test.
 */
#include "game/race/RaceFeedback.h"

#include "game/race/Bonus.h"
#include "game/race/Hud.h"
#include "game/race/Shots.h"
#include "tests/game/race/EnemyCarWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct TFeedback : TEnemyCarWorld
{
    void SetUp() override
    {
        TEnemyCarWorld::SetUp();
        ClearFeedback();
    }
    void TearDown() override
    {
        ClearFeedback();
        TEnemyCarWorld::TearDown();
    }
    // Keeps the order of the stored labels, which the wreck test relies on: bonus first, points
    // second.
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const TFloatingLabel& label : Feedback.Labels)
            texts.push_back(label.Text);
        return texts;
    }
};
} // namespace

TEST_F(TFeedback, AWreckedTruckShowsItsBonusAndTheKillsPointsWhereItBurnsAndPulsesTheFigure)
{
    struct TCase
    {
        int32_t Bonus;
        const char* Label;
        int32_t Pulse;
    };
    // A pulse of -1 marks a bonus with no figure to pulse, and the check further down is skipped
    // for it.
    const TCase cases[] = {
        {kBonusMoney, "+100", kPulseScore},   {kBonusShotgun, "SHOTGUN", kPulseWeapon},
        {kBonusRifle, "RIFLE", kPulseWeapon}, {kBonusBazooka, "BAZOOKA", kPulseWeapon},
        {kBonusLife, "+1 LIFE", kPulseLives}, {kBonusShield, "SHIELD", -1},
        {kBonusRepair, "REPAIR", -1},         {kBonusTime, "+10 s", kPulseTime},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Label);
        ClearFeedback();
        TEnemyCar* truck = Place(0, {kTruck, 0}, 300, 200);
        truck->BonusImage->Kind = c.Bonus;
        truck->Damage(truck->Health + 1);
        ASSERT_TRUE(truck->Destroyed);
        // The bonus above, the points of the kill at the wreck's middle.
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.Label, "+" + std::to_string(truck->Points)}));
        const TCarCorner middle = truck->RotationPoint();
        EXPECT_DOUBLE_EQ(Feedback.Labels[1].X, middle.X);
        EXPECT_DOUBLE_EQ(Feedback.Labels[1].Y, middle.Y);
        EXPECT_EQ(Feedback.Labels[0].X, middle.X);
        EXPECT_LT(Feedback.Labels[0].Y, middle.Y);
        EXPECT_EQ(PulseStrength(kPulseScore), 1) << "the kill's points";
        if (c.Pulse >= 0)
        {
            EXPECT_EQ(PulseStrength(c.Pulse), 1);
        }
        // The next row places its truck in slot 0 again, so this one has to leave the race and the
        // sprite list first.
        truck->Remove();
        Engine.ClearDead();
    }
    // A car with nothing on board shows its points alone.
    ClearFeedback();
    TEnemyCar* car = Place(0, {kCar1, 0}, 300, 200);
    car->Damage(car->Health + 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"+" + std::to_string(car->Points)}));
}

TEST_F(TFeedback, LabelsDriftWithTheWorldRiseAndGoAndPulsesRunDown)
{
    ShowLabel(300, 200, "+50", 0xFFFFFFFF);
    PulseFigure(kPulseLives);
    // The shift alone would bring the label to 302, 205; its own rise keeps Y between 200 and 205.
    StepFeedback(2, 5);
    ASSERT_EQ(Feedback.Labels.size(), 1u);
    EXPECT_DOUBLE_EQ(Feedback.Labels[0].X, 302);
    EXPECT_LT(Feedback.Labels[0].Y, 205) << "it rises against the world's shift";
    EXPECT_GT(Feedback.Labels[0].Y, 200);
    EXPECT_LT(PulseStrength(kPulseLives), 1);
    // One step was taken above, so counting from 1 brings the total to exactly kLabelFrames, by
    // which the label must be gone.
    for (int frame = 1; frame < kLabelFrames; ++frame)
        StepFeedback(0, 0);
    EXPECT_TRUE(Feedback.Labels.empty());
    EXPECT_EQ(PulseStrength(kPulseLives), 0);
    // Without a screen that ages them, labels never pile up beyond a few.
    for (size_t i = 0; i < kMaxLabels + 5; ++i)
        ShowLabel(0, 0, std::to_string(i), 0xFFFFFFFF);
    EXPECT_EQ(Feedback.Labels.size(), kMaxLabels);
    // The loop's last text is kMaxLabels + 4, so finding it at the back shows that a full list
    // still takes the newest label.
    EXPECT_EQ(Feedback.Labels.back().Text, std::to_string(kMaxLabels + 4));
}

TEST_F(TFeedback, AShotLightsTheCarItHitsForAFewFrames)
{
    TEnemyCar* hit = Place(0, {kCar1, 0}, 400, 200);
    // At the same height as the shot but 200 pixels to its left, so only the position across the
    // road tells the two cars apart.
    TEnemyCar* missed = Place(1, {kCar1, 0}, 200, 200);
    Race.OpponentCount = 2;
    hit->Health = 100;
    (new TPlayerPula(&Engine, 400, 200, kGun, -90))->DoMove(0);
    EXPECT_EQ(hit->HitFlash, kHitFlashFrames);
    EXPECT_EQ(missed->HitFlash, 0);
    for (int frame = 0; frame < kHitFlashFrames; ++frame)
        hit->DoMove(0);
    EXPECT_EQ(hit->HitFlash, 0);
}

TEST_F(TFeedback, ThePanelTurnsSeeThroughWhileACarOrAShotIsUnderItAndClearsAfter)
{
    auto* over = new TPanel(&Engine, 451, 471, 0);
    auto* under = new TPanel(&Engine, 560, 471, 1);
    auto steps = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Only the panels are moved, so the car and the shot stay where the test puts them
            // while the alpha changes.
            over->DoMove(0);
            under->DoMove(0);
        }
    };
    steps(3);
    EXPECT_EQ(over->Alpha, 255) << "nothing under it";
    // A car coming up through the lower right corner.
    TEnemyCar* car = Place(0, {kPolice, 0}, 650, 560);
    steps(10);
    EXPECT_LT(over->Alpha, 130);
    EXPECT_LT(under->Alpha, 130);
    EXPECT_GT(over->Alpha, 60) << "see-through, not gone";
    car->SetY(300);
    steps(10);
    EXPECT_EQ(over->Alpha, 255);
    // A police shot flying through it does the same; one beside it does not.
    auto* shot = new TEnemyPula(&Engine, 600, 520, kEnemyLightShot, 90);
    steps(10);
    EXPECT_LT(over->Alpha, 130);
    shot->SetX(200);
    steps(10);
    EXPECT_EQ(over->Alpha, 255);
}
