/*
 * Answers questions about window and desktop sizes. RealWindowSize asks the X server directly,
 * UsableDesktopArea asks SDL, and LargestWholeMultiple is plain arithmetic on such sizes.
 */
#include "platform/WindowSize.h"

#include <SDL_syswm.h>

#include <algorithm>

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#endif

bool RealWindowSize(SDL_Window* window, int& width, int& height)
{
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of info the caller has, so it must be set before
    // the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

TWindowSize LargestWholeMultiple(TWindowSize area, TWindowSize unit)
{
    if (unit.Width <= 0 || unit.Height <= 0)
        return unit;
    // An area of 1920x1080 and a unit of 640x480 give min(3, 2) = 2, so 1280x960. A smaller area
    // gives 0, raised to 1.
    const int times = std::max(1, std::min(area.Width / unit.Width, area.Height / unit.Height));
    return {unit.Width * times, unit.Height * times};
}

bool UsableDesktopArea(TWindowSize& area)
{
    SDL_Rect bounds;
    // On failure the caller's area stays unchanged.
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        return false;
    area = {bounds.w, bounds.h};
    return true;
}
