// No seam across the road or the ground, in any theme and at any window size: the race ridden by
// the autopilot, shot as the window shows it, each row compared with its neighbours.
#include "engine/PngCodec.h"
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/StoredConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kFirstShot = 950; // GO at 800; its word and the start line have gone by then
constexpr int kShots = 10;
constexpr int kShotStep = 17; // steps apart, so the road stands at ten different offsets
// Of the drawing area only the part above the HUD panel is looked at.
constexpr int kLookedAtHeight = 460;
// A band this many pixels wide is one sample: a car or a tree covers less than half of one.
constexpr int kBand = 160;
// A band whose middle pixel stands out of its line this much (mean over the colour channels)
// is a seam; textures stay below a third of it.
constexpr double kSeam = 9;

uint8_t Channel(uint32_t p, int shift)
{
    return static_cast<uint8_t>((p >> shift) & 255);
}

// How much p stands out from the pixels a and b on each side of it.
double StandsOut(uint32_t a, uint32_t p, uint32_t b)
{
    double sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(Channel(p, shift) - (Channel(a, shift) + Channel(b, shift)) / 2.0);
    return sum / 3;
}

struct TSeam
{
    bool Found = false;
    int At = 0;
    double Strength = 0;
};

// Looks for a line across a band of the picture. A line up to two pixels thick stands out of
// the pixels two away from it on either side; the band's median says whether the whole band has it.
TSeam FindSeam(const TRgbaImage& shot, int left, int top, int width, int height, double scale)
{
    TSeam worst;
    const int lines = height;
    const int along = width;
    const int band = static_cast<int>(kBand * scale);
    const int gap = std::max(1, static_cast<int>(std::ceil(scale)));
    std::vector<double> values;
    for (int line = gap; line + gap < lines; ++line)
        for (int start = 0; start + band <= along; start += band)
        {
            values.clear();
            for (int k = start; k < start + band; ++k)
            {
                const auto at = [&](int l) { return shot.At(left + k, top + l); };
                values.push_back(std::max(StandsOut(at(line - 1), at(line), at(line + 1)),
                                          StandsOut(at(line - gap), at(line), at(line + gap))));
            }
            std::nth_element(values.begin(), values.begin() + band / 2, values.end());
            const double median = values[static_cast<size_t>(band / 2)];
            if (median > worst.Strength)
                worst = {median > kSeam, line, median};
        }
    return worst;
}

// One profile, Ann, who reached the level, with the coach off: nothing drawn over the road.
TStoredConfig AnnHavingReached(int level)
{
    TStoredConfig config = OneProfile("Ann");
    config.Profiles.Players[0].HighestLevel = level;
    config.Profiles.Players[0].Hints = false;
    return config;
}
} // namespace

struct TSeamCase
{
    int Level; // the first of each theme
    int Width;
    int Height;
};

class RoadSeams : public ::testing::TestWithParam<TSeamCase>
{
};

TEST_P(RoadSeams, NoLineCrossesTheRoadOrTheGroundInAnyThemeAtAnySize)
{
    const TSeamCase c = GetParam();
    TFreshRoot root("seams");
    ASSERT_TRUE(WriteStoredConfig(root.Dir, AnnHavingReached(c.Level)));
    const double scale = std::min(c.Width / 800.0, c.Height / 600.0);
    const int left = static_cast<int>((c.Width - 800 * scale) / 2);
    const int top = static_cast<int>((c.Height - 600 * scale) / 2);
    const auto at = [&](int x, int y)
    {
        return std::to_string(static_cast<int>(left + x * scale)) + " " +
               std::to_string(static_cast<int>(top + y * scale));
    };
    // "Start game", then the practice row (level 1 starts at once); the autopilot rides.
    std::string script = "5 resize " + std::to_string(c.Width) + " " + std::to_string(c.Height) +
                         "\n480 click " + at(268, 174) + "\n" +
                         (c.Level > 1 ? "505 click " + at(392, 286) + "\n" : "") + "520 state\n";
    for (int i = 0; i < kShots; ++i)
        script += std::to_string(kFirstShot + i * kShotStep) + " shot s" + std::to_string(i) + "\n";
    const fs::path shots = fs::path(root.Dir) / "shots";
    const int frames = kFirstShot + kShots * kShotStep;
    const TReplayRun run = RunReplayProcess({"--root", root.Dir, "--seed", "7", "--autopilot", "--frames",
                                             std::to_string(frames), "--shots", shots.string()},
                                            script);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(JsonField(lines.front(), "level"), std::to_string(c.Level));
    for (int i = 0; i < kShots; ++i)
    {
        SCOPED_TRACE("shot " + std::to_string(kFirstShot + i * kShotStep));
        TRgbaImage shot;
        const std::string bytes = ReadWholeFile(shots / ("s" + std::to_string(i) + ".png"));
        ASSERT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), shot));
        ASSERT_EQ(shot.Width, c.Width);
        const int width = static_cast<int>(800 * scale), height = static_cast<int>(kLookedAtHeight * scale);
        // Across only: the road's edges, its lane marks and the walls run down the picture.
        const TSeam seam = FindSeam(shot, left, top, width, height, scale);
        EXPECT_FALSE(seam.Found) << "a line across at window row " << top + seam.At << ", " << seam.Strength
                                 << " levels out of it";
    }
}

INSTANTIATE_TEST_SUITE_P(EachThemeAndSize, RoadSeams,
                         ::testing::Values(TSeamCase{1, 800, 600}, TSeamCase{4, 800, 600},
                                           TSeamCase{7, 800, 600}, TSeamCase{1, 1067, 800},
                                           TSeamCase{4, 1067, 800}, TSeamCase{7, 1067, 800},
                                           TSeamCase{1, 1920, 1080}, TSeamCase{4, 1920, 1080},
                                           TSeamCase{7, 1920, 1080}),
                         [](const ::testing::TestParamInfo<TSeamCase>& param)
                         {
                             return "Level" + std::to_string(param.param.Level) + "At" +
                                    std::to_string(param.param.Width) + "x" +
                                    std::to_string(param.param.Height);
                         });
