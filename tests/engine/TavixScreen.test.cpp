#include "engine/TavixScreen.h"
#include "engine/TavixRenderer.h"
#include "tests/engine/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ColorHelpers, PackAndSwap)
{
    EXPECT_EQ(ARGB(0x11, 0x22, 0x33, 0x44), 0x44112233u);
    EXPECT_EQ(ColorToARGB(0x0000FF), 0xFFFF0000u); // clRed is stored blue-green-red
    EXPECT_EQ(ColorToARGB(0x123456), 0xFF563412u);
    EXPECT_EQ(ColorToARGB(-1), 0xFFFFFFFFu);
    EXPECT_EQ(ColorToARGB(0x1FFFFFFF), 0x1FFFFFFFu);
    EXPECT_EQ(ColorAlphaToARGB(0xFF0000, 0x80), 0x800000FFu);
    // A system colour is resolved before the swap: the button face of the classic desktop.
    EXPECT_EQ(ColorAlphaToARGB(static_cast<int32_t>(0x8000000F), 0xFF), 0xFFD4D0C8u);
    EXPECT_EQ(OpaqueBlack(), 0xFF000000u);
}

TEST_F(TDisplayTest, SettersKeepOnlyTheValuesTheDisplayOffers)
{
    Screen->Setbpp(24);
    EXPECT_EQ(Screen->Getbpp(), 16);
    Screen->Setbpp(32);
    EXPECT_EQ(Screen->Getbpp(), 32);
    Screen->SetFrequency(59);
    EXPECT_EQ(Screen->GetFrequency(), 0u);
    Screen->SetFrequency(85);
    EXPECT_EQ(Screen->GetFrequency(), 85u);
    Screen->SetBBCount(0);
    EXPECT_EQ(Screen->GetBBCount(), 1);
    Screen->SetBBCount(3);
    EXPECT_EQ(Screen->GetBBCount(), 3);
    Screen->SetRed(10);
    Screen->SetAlpha(20);
    EXPECT_EQ(Screen->GetColor(), 0x140AFFFFu);
    Screen->SetColor(0x01020304);
    EXPECT_EQ(Screen->GetRed(), 2);
    EXPECT_EQ(Screen->GetBlue(), 4);
}

TEST_F(TDisplayTest, InitializeCreatesARendererAndClearsTheFrame)
{
    StartScreen();
    EXPECT_TRUE(Screen->Ready);
    EXPECT_TRUE(Screen->Active);
    Screen->Clear(10, 20, 30, 255);
    EXPECT_EQ(Pixel(400, 300), 0xFF0A141Eu);
}

TEST(TavixRenderer, RotateScaleTurnsClockwiseOnScreen)
{
    TTavixRenderer r;
    r.SetPositions({10, 0}, {-0.5f, 10}, {0, 0}, {0, 0});
    r.Vertices[1].X = 0; // SetPositions adds half a pixel to the right corners
    r.RotateScale(0, 0, 90, 1, 1);
    EXPECT_NEAR(r.Vertices[0].X, 0, 1e-5);
    EXPECT_NEAR(r.Vertices[0].Y, 10, 1e-5);
    EXPECT_NEAR(r.Vertices[1].X, -10, 1e-5);
    EXPECT_NEAR(r.Vertices[1].Y, 0, 1e-5);
}
