#pragma once

#include "tests/engine/DisplayTestSupport.h"

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

// The display fixture with a frame started on a black background and read-back helpers for text.
class TTextRenderTest : public TDisplayTest
{
protected:
    void StartFrame()
    {
        if (!Screen->Renderer())
            StartScreen();
        Screen->Clear(0, 0, 0, 255);
        Screen->BeginScene();
    }

    // The frame's pixels inside a rectangle, 0xAARRGGBB, row by row.
    std::vector<uint32_t> Read(int x, int y, int w, int h)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
        SDL_Rect r{x, y, w, h};
        Screen->RunDraws();
        EXPECT_EQ(
            SDL_RenderReadPixels(Screen->Renderer(), &r, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0)
            << SDL_GetError();
        return pixels;
    }

    // The first and last column of the rectangle holding a pixel with any channel above 96,
    // in frame coordinates; (-1, -1) when the rectangle is dark.
    std::pair<int, int> InkColumns(int x, int y, int w, int h)
    {
        const std::vector<uint32_t> pixels = Read(x, y, w, h);
        int first = -1;
        int last = -1;
        for (int col = 0; col < w; ++col)
            for (int row = 0; row < h; ++row)
            {
                const uint32_t p =
                    pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)];
                if (((p >> 16) & 0xFF) > 96 || ((p >> 8) & 0xFF) > 96 || (p & 0xFF) > 96)
                {
                    if (first < 0)
                        first = x + col;
                    last = x + col;
                    break;
                }
            }
        return {first, last};
    }
};
