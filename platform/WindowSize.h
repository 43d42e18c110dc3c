#pragma once

#include <SDL.h>

// The size the window system really gave the window, where SDL can only repeat what it asked
// for: on X11 without a window manager, a full-screen request is ignored while SDL believes
// it. False where the window system cannot be asked (offscreen, Wayland).
bool RealWindowSize(SDL_Window* window, int& width, int& height);

struct TWindowSize
{
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TWindowSize&, const TWindowSize&) = default;
};

// The largest whole multiple of the unit that fits the area, never less than the unit itself:
// whole multiples keep every picture pixel the same number of screen pixels wide.
TWindowSize LargestWholeMultiple(TWindowSize area, TWindowSize unit);

// The part of the first display that windows may take (without panels and docks); false when
// there is no display to ask.
bool UsableDesktopArea(TWindowSize& area);
