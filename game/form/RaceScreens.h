#pragma once

#include "platform/VirtualKeys.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class TTavixFont;

// What the race screen and the screens over the stopped race share: the pause keys, and texts
// that stay readable on dark asphalt, white lane marks and the dimmed race alike.
namespace RaceScreens
{
constexpr int kPauseKey = 'P';
constexpr int kPauseKeyF1 = VK_F1;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kInk = 0xFF101522;

struct TTextRing
{
    uint32_t Color;
    int32_t Radius;
};

// Draws text centred on x inside rings of other colours, outermost first.
void DrawRinged(TTavixFont& font, int32_t x, int32_t y, const std::string& text,
                std::initializer_list<TTextRing> rings);

// Draws a picture of the race's image list; nothing while the race pictures are not loaded.
void DrawRaceImage(const char* name, int32_t x, int32_t y, int32_t tile);
} // namespace RaceScreens
