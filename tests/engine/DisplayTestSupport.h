#pragma once

#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

// What a texel colour becomes on the screen after the white vertex colour, which the
// screen-wide colour scales by 255/256: every channel c turns into c * 255 / 256.
inline uint32_t OnScreen(uint32_t color)
{
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((color >> shift) & 0xFF) * 255 / 256) << shift;
    return out;
}

// Each channel within tolerance: the rasteriser multiplies texel and vertex colour in fixed
// point and may land a step or two below the exact product.
inline ::testing::AssertionResult ColorNear(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = static_cast<int>((actual >> shift) & 0xFF),
                  e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
        {
            // One stream, so that the numbers are written in hexadecimal.
            std::ostringstream text;
            text << std::hex << "0x" << actual << " is not near 0x" << expected;
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

// A picture of the given size whose pixels come from a function of (x, y).
inline TPicture MakePicture(int width, int height, const std::function<uint32_t(int, int)>& pixel)
{
    TPicture picture;
    picture.Format = TPictureFormat::Png;
    picture.Image.Width = width;
    picture.Image.Height = height;
    picture.Image.Pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Image.Pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
    return picture;
}

// An application with an off-screen window and a screen on it.
class TDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearMessageBoxLog();
        std::string error;
        ASSERT_TRUE(App.CreateMainWindow("test", 800, 600, error)) << error;
        App.SetHeadless(true);
        Screen = std::make_unique<TTavixScreen>(App);
    }

    void TearDown() override { Screen.reset(); }

    void StartScreen()
    {
        const TProblem problem = Screen->Initialize();
        ASSERT_FALSE(problem.Happened()) << problem.Text;
        ASSERT_NE(Screen->Renderer(), nullptr);
    }

    // The frame drawn so far, one pixel as 0xAARRGGBB with the alpha forced to FF.
    uint32_t Pixel(int x, int y)
    {
        SDL_Rect r{x, y, 1, 1};
        uint32_t p = 0;
        Screen->RunDraws();
        EXPECT_EQ(SDL_RenderReadPixels(Screen->Renderer(), &r, SDL_PIXELFORMAT_ARGB8888, &p, 4), 0)
            << SDL_GetError();
        return p | 0xFF000000;
    }

    TVirtualClock Clock;
    TApplication App{Clock};
    std::unique_ptr<TTavixScreen> Screen;
};
