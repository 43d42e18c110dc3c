#pragma once
// A real form on the offscreen display, on its main menu, in a game root of its own that links the
// built pictures and sounds; the race and the game start afresh for every test.
#include "engine/TavixSound3D.h"
#include "game/form/Form.h"
#include "game/form/FormStart.h"
#include "game/race/RaceState.h"
#include "platform/Clock.h"
#include "platform/PrivateGameRoot.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A click of the player's mouse at (x, y), taken by the application's message loop.
inline void ClickWithMouse(TApplication& app, TVirtualClock& clock, int x, int y)
{
    // The widget layer takes a mouse move only every so often.
    clock.Advance(TVirtualClock::kFrequency / 10);
    app.PostMessage({TMessageKind::MouseMove, 0, x, y});
    app.PostMessage({TMessageKind::LButtonDown, 0, x, y});
    app.PostMessage({TMessageKind::LButtonUp, 0, x, y});
    app.ProcessMessages();
}

// The ARGB pixels of a part of what the renderer holds, row by row.
inline std::vector<uint32_t> ReadPixels(SDL_Renderer* renderer, const SDL_Rect& part)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(part.w * part.h));
    EXPECT_EQ(SDL_RenderReadPixels(renderer, &part, SDL_PIXELFORMAT_ARGB8888, pixels.data(), part.w * 4), 0)
        << SDL_GetError();
    return pixels;
}

// The channels of an ARGB pixel.
inline int Red(uint32_t p)
{
    return (p >> 16) & 255;
}
inline int Green(uint32_t p)
{
    return (p >> 8) & 255;
}
inline int Blue(uint32_t p)
{
    return p & 255;
}

// How many of the pixels are in the light grey of texts on the dark panels.
inline int LightPixels(const std::vector<uint32_t>& pixels)
{
    int count = 0;
    for (const uint32_t p : pixels)
        count += Red(p) > 200 && Green(p) > 200 && Blue(p) > 200 ? 1 : 0;
    return count;
}

// Whether a frame that shows what the one before showed is presented even so (the display leaves
// such a frame out).
enum class TPresent
{
    WhenNew,
    EvenIfRepeated,
};

// Runs the form's next frame of screen and returns a part of it as presented: zeros when the
// frame was not presented.
inline std::vector<uint32_t> PresentedPixels(TForm1& form, ScreenId screen, const SDL_Rect& part,
                                             TPresent present = TPresent::WhenNew)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(part.w * part.h));
    form.TavixScreen1->SetPresentHook([&](SDL_Renderer* renderer) { pixels = ReadPixels(renderer, part); });
    if (present == TPresent::EvenIfRepeated)
        form.TavixScreen1->Invalidate();
    form.RunScreenFrame(screen);
    form.TavixScreen1->SetPresentHook(nullptr);
    return pixels;
}

struct TFormFixture : ::testing::Test
{
    TPrivateGameRoot Root{DRAVELO_GAME_ROOT, "dravelo-form"};
    TVirtualClock VirtualClock;
    TApplication App{VirtualClock};
    std::unique_ptr<TForm1> Form;

    void SetUp() override
    {
        Progress = {};
        Race = {};
        Clock = {};
        Difficulty = {};
        ASSERT_TRUE(Root.Enter()) << Root.Error();
        std::string error;
        ASSERT_TRUE(TForm1::CreateWindow(App, error)) << error;
        Form = std::make_unique<TForm1>(App);
        ASSERT_TRUE(StartForm(*Form, TFormStart::MainMenu));
    }
    // The form goes before its root, which gives the working directory back.
    void TearDown() override { Form.reset(); }

    void ClickAt(int x, int y) { ClickWithMouse(App, VirtualClock, x, y); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Form->RunScreenFrame(Shell.CurrentScreen);
    }
    // Runs one frame and returns a rectangle of it as it was presented.
    std::vector<uint32_t> FramePixels(const SDL_Rect& rect, TPresent present = TPresent::WhenNew)
    {
        return PresentedPixels(*Form, Shell.CurrentScreen, rect, present);
    }
    bool ModulePlaying(const char* name) const { return Form->Sound3D->FindModule(name)->Playing(); }
};
