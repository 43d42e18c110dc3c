/*
 * Checks LargestWholeMultiple for a picture of 800 by 600.
 */
#include "platform/WindowSize.h"

#include <gtest/gtest.h>

TEST(WindowSize, TheWindowOpensAtTheLargestWholeMultipleThatFitsAndNeverBelowOne)
{
    const struct
    {
        TWindowSize Area;
        TWindowSize Expected;
    } cases[] = {
        {{1024, 768}, {800, 600}},    {{1920, 1050}, {800, 600}},   {{1600, 1200}, {1600, 1200}},
        {{2560, 1400}, {1600, 1200}}, {{3840, 2110}, {2400, 1800}}, {{5000, 1300}, {1600, 1200}},
        {{640, 480}, {800, 600}},     {{0, 0}, {800, 600}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Area.Width << " x " << c.Area.Height);
        EXPECT_EQ(LargestWholeMultiple(c.Area, {800, 600}), c.Expected);
    }
}
