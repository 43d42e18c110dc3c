#include "game/race/RaceFeedback.h"

#include <algorithm>

TRaceFeedback Feedback;

namespace
{
// Pixels a label rises in each frame.
constexpr double kLabelRise = 0.6;
} // namespace

void ShowLabel(double x, double y, std::string text, uint32_t color)
{
    // Without a race screen to age them (the ride statistics, the server's re-run) labels only
    // pile up: the oldest gives way.
    if (Feedback.Labels.size() >= kMaxLabels)
        Feedback.Labels.erase(Feedback.Labels.begin());
    Feedback.Labels.push_back({x, y, std::move(text), color, 0});
}

void PulseFigure(int32_t figure)
{
    if (figure >= 0 && figure < kPulseCount)
        Feedback.Pulses[static_cast<size_t>(figure)] = kPulseFrames;
}

void StepFeedback(double shiftX, double shiftY)
{
    for (TFloatingLabel& label : Feedback.Labels)
    {
        label.X += shiftX;
        label.Y += shiftY - kLabelRise;
        label.Age += 1;
    }
    std::erase_if(Feedback.Labels, [](const TFloatingLabel& label) { return label.Age >= kLabelFrames; });
    for (int32_t& pulse : Feedback.Pulses)
        pulse = std::max(0, pulse - 1);
}

void ClearFeedback()
{
    Feedback = {};
}

double PulseStrength(int32_t figure)
{
    if (figure < 0 || figure >= kPulseCount)
        return 0;
    return static_cast<double>(Feedback.Pulses[static_cast<size_t>(figure)]) / kPulseFrames;
}
