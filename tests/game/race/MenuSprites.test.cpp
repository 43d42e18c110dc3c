/*
 * Steps two menu sprites frame by frame through a whole cycle of their transparency. Both change
 * Alpha by a signed step and spend one frame at each end turning the step round without changing
 * Alpha. Their random starting values are only checked for range and then overwritten, so the
 * frame counts that follow are exact.
 */
#include "game/race/MenuSprites.h"

#include "game/GameRandom.h"
#include "game/Profiles.h"

#include <gtest/gtest.h>

TEST(MenuSprites, ALightWaitsItsDelayThenFadesInAndOutAndWaitsAgain)
{
    TTavixSprite engine;
    Randomize(5);
    auto* light = new TLight(&engine, nullptr, 376, 353, 0);
    EXPECT_GE(light->Delay, 200);
    EXPECT_LT(light->Delay, 400);
    EXPECT_EQ(light->Alpha, 0);
    EXPECT_EQ(light->Z, 149);
    EXPECT_EQ(light->Name, "light");
    light->Delay = 200;

    for (int frame = 1; frame <= 200; ++frame)
        light->DoMove(0);
    EXPECT_EQ(light->Alpha, 0);
    light->DoMove(0); // the 201st frame of its life
    EXPECT_EQ(light->Alpha, 1);
    // Alpha is already 1 here, so 254 more steps reach 255.
    for (int frame = 0; frame < 254; ++frame)
        light->DoMove(0);
    EXPECT_EQ(light->Alpha, 255);
    light->DoMove(0); // turns round without a change
    EXPECT_EQ(light->Alpha, 255);
    EXPECT_EQ(light->FadeStep, -1);
    for (int frame = 0; frame < 255; ++frame)
        light->DoMove(0);
    EXPECT_EQ(light->Alpha, 0);
    light->DoMove(0); // turns round and starts waiting again
    EXPECT_EQ(light->FadeStep, 1);
    EXPECT_EQ(light->Counter, 1);
    // The second wait is as long as the first: 200 dark frames, then Alpha 1 on the next.
    for (int frame = 0; frame < 200; ++frame)
        light->DoMove(0);
    EXPECT_EQ(light->Alpha, 0);
    light->DoMove(0);
    EXPECT_EQ(light->Alpha, 1);
}

TEST(MenuSprites, TheChooseLineFollowsTheSelectionAndPulsesBetweenOneHundredAndTwoHundredFifty)
{
    TTavixSprite engine;
    Randomize(9);
    auto* line = new TChooseLine(&engine, nullptr, 259, 222);
    EXPECT_GE(line->Alpha, 100);
    EXPECT_LT(line->Alpha, 200);
    EXPECT_EQ(line->Z, 610);
    EXPECT_EQ(line->Name, "chooseline");

    PlayerProfiles = {};
    PlayerProfiles.PlayerCount = 5;
    PlayerProfiles.SelectedPlayer = 3;
    line->DoMove(0);
    // Rows are 13 pixels apart, counted from the y given at creation: 222 + 39 = 261.
    EXPECT_EQ(line->Y, 222 + 13 * 3);

    line->SetAlpha(100);
    line->AlphaStep = 5;
    std::vector<int32_t> alphas;
    // A full pulse takes 62 frames, 30 up, 30 down and 2 turning, so 70 frames also show the next
    // rise.
    for (int frame = 0; frame < 70; ++frame)
    {
        line->DoMove(0);
        alphas.push_back(line->Alpha);
        ASSERT_GE(line->Alpha, 100);
        ASSERT_LE(line->Alpha, 250);
    }
    EXPECT_EQ(alphas[29], 250); // 30 steps of 5 up
    EXPECT_EQ(alphas[30], 250); // the turning frame leaves it
    EXPECT_EQ(alphas[31], 245);
    EXPECT_EQ(alphas[60], 100);
    EXPECT_EQ(alphas[61], 100);
    EXPECT_EQ(alphas[62], 105);
    // The profiles are global, so they are emptied again for the tests that follow.
    PlayerProfiles = {};
}
