/*
 * Checks StepPosition, which turns a scroll request, the thumb position and the current value into
 * a new position inside a given minimum and maximum, or into no position. The cases show line
 * requests moving by one and page requests by ten. Thumb requests take the thumb position. Results
 * are clamped into the range even when the thumb or the current value starts far outside it, and
 * Top, Bottom and EndScroll yield nothing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "panel/PanelLogic.h"

namespace {

TEST(StepPosition, RequestsMoveWithinTheRange)
{
    using R = ScrollRequest;
    struct Case {
        R request;
        int thumb;
        int current;
        std::optional<int> position;
    };
    // Range 1 to 2050, as the partial scan sliders have it.
    const Case cases[] = {
        {R::LineUp, 0, 100, 99},
        {R::LineUp, 0, 1, 1},
        {R::LineDown, 0, 100, 101},
        {R::LineDown, 0, 2050, 2050},
        {R::PageUp, 0, 100, 90},
        {R::PageUp, 0, 5, 1},
        {R::PageDown, 0, 100, 110},
        {R::PageDown, 0, 2045, 2050},
        {R::ThumbPosition, 1234, 100, 1234},
        {R::ThumbTrack, 7, 100, 7},
        {R::ThumbTrack, 5000, 100, 2050},  // a thumb outside the range is held at its end
        {R::ThumbTrack, -3, 100, 1},
        {R::LineDown, 0, INT_MAX, 2050},
        {R::PageUp, 0, INT_MIN, 1},
        {R::Top, 0, 100, std::nullopt},
        {R::Bottom, 0, 100, std::nullopt},
        {R::EndScroll, 1234, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepPosition(c.request, c.thumb, c.current, 1, 2050), c.position)
            << static_cast<int>(c.request) << " thumb " << c.thumb << " current " << c.current;
    }
}

}  // namespace
