// The factory adjustment's arithmetic, texts and log bytes, without a window or a camera.

#include <gtest/gtest.h>

#include "tools/Adjust.h"

namespace {

TEST(AdjustLevel, DefaultAreaDividesBySumOfPixelsAndFrames)
{
    // 60 x 60 pixels, 12 frames: S / 43200 * 0.25.
    const std::optional<double> level = LevelOfSum(43200 * 400, 60, 60, 12);
    ASSERT_TRUE(level.has_value());
    EXPECT_DOUBLE_EQ(*level, 100.0);
    EXPECT_FALSE(LevelOfSum(43200, 0, 60, 12).has_value());
    EXPECT_FALSE(LevelOfSum(43200, 60, 0, 12).has_value());
}

}  // namespace
