#pragma once

#include <SDL.h>

// The size the window system really gave the window, where SDL can only repeat what it asked
// for: on X11 without a window manager, a full-screen request is ignored while SDL believes
// it. False where the window system cannot be asked (offscreen, Wayland).
bool RealWindowSize(SDL_Window* window, int& width, int& height);
