#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the race tells the player it just gave or took: a short word floating up where a
// pickup was taken or a car was wrecked, and a pulse on the HUD figure that changed. None of
// it is a sprite of the world: it lives outside the engine's lists, takes no random draw and
// is never read by the race's rules, so a run is the same with it or without it.
struct TFloatingLabel
{
    double X = 0;
    double Y = 0;
    std::string Text;
    uint32_t Color = 0xFFFFFFFF;
    int32_t Age = 0;
};

// The HUD figures that can pulse.
constexpr int32_t kPulseScore = 0;
constexpr int32_t kPulseLives = 1;
constexpr int32_t kPulseWeapon = 2;
constexpr int32_t kPulseTime = 3;
constexpr int32_t kPulseCount = 4;

struct TRaceFeedback
{
    std::vector<TFloatingLabel> Labels;
    // Frames left of each figure's pulse.
    std::array<int32_t, kPulseCount> Pulses{};
};

// A label lives this many frames, rising and fading; at most this many show at once.
constexpr int32_t kLabelFrames = 70;
constexpr size_t kMaxLabels = 12;
constexpr int32_t kPulseFrames = 24;

extern TRaceFeedback Feedback;

// A word centred on (x, y) in screen pixels, floating up from there.
void ShowLabel(double x, double y, std::string text, uint32_t color);
void PulseFigure(int32_t figure);
// One frame of the race's feedback: labels drift with the world and rise, pulses run down.
void StepFeedback(double shiftX, double shiftY);
void ClearFeedback();
// How far through its pulse a figure is: 0 at rest, 1 at its start.
double PulseStrength(int32_t figure);
