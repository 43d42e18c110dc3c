// Texts the game writes on its dark panels must read: their contrast is measured from the
// pixels of the real form's frame, as the player's eyes would take it.
#include "game/ScoreClient.h"
#include "game/form/Form.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Relative luminance of an sRGB pixel, as the contrast ratio of readable text is defined on it.
double Luminance(uint32_t p)
{
    const auto linear = [](int channel)
    {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((p >> 16) & 255) + 0.7152 * linear((p >> 8) & 255) + 0.0722 * linear(p & 255);
}

// The contrast between a text and the panel it stands on: the panel is what most of the area
// around the words is, the text the pixels farthest from it (the letters' cores, past their
// smoothed edges).
double TextContrast(const std::vector<uint32_t>& pixels)
{
    std::vector<double> l;
    for (const uint32_t p : pixels)
        l.push_back(Luminance(p));
    std::vector<double> sorted = l;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const double panel = sorted[sorted.size() / 2];
    std::sort(l.begin(), l.end(),
              [panel](double a, double b) { return std::abs(a - panel) > std::abs(b - panel); });
    // The twentieth farthest: a few stray pixels of the background picture do not count as text.
    const double text = l[std::min<size_t>(20, l.size() - 1)];
    return (std::max(text, panel) + 0.05) / (std::min(text, panel) + 0.05);
}
struct TPanelTextFixture : TFormFixture
{
};
} // namespace

TEST_F(TPanelTextFixture, TheSendingTextsReadOnTheirPanel)
{
    for (const char* text : {"Sending...", ScoreClient::kCannotConnect})
    {
        SCOPED_TRACE(text);
        std::vector<uint32_t> pixels;
        Form->TavixScreen1->SetPresentHook(
            [&](SDL_Renderer* renderer) {
                pixels = ReadPixels(renderer, SDL_Rect{230, 280, 340, 44});
            });
        Form->DrawSendingFrame(text);
        Form->TavixScreen1->SetPresentHook(nullptr);
        ASSERT_FALSE(pixels.empty());
        EXPECT_GE(TextContrast(pixels), 4.5);
    }
}
