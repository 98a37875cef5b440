/*
 * Exercises CPanelLogic against a fake document and fake controls, with no window involved. Each
 * test starts from the SetUp state, then drives the logic by clicks, scroll requests or a refresh.
 * It checks the (parameter, value) writes the document recorded, the checked, enabled, position
 * and text state of the controls, and how many view updates followed. Writes named in doc.failing
 * are refused, which lets the tests check the redraw that follows. A parameterised suite covers
 * the interlock that keeps the partial-scan START and WIDTH within the sensor.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakePanel.h"
#include "panel/PanelLogic.h"
#include "panel/Readout.h"

namespace {

using Writes = std::vector<std::pair<int, int>>;

// A panel drawn from the document's values, as after start-up.
class PanelLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the refresh, so that the tests of refused writes, which expect the controls
        // redrawn from the store, have the logic to redraw through.
        doc.view = &logic;
        // Ranges come first: RefreshPanel sets positions, which must fall inside them.
        logic.SetSliderRanges();
        logic.RefreshPanel();
    }

    void Click(int id)
    {
        // The button is checked before the click is reported, because the logic ignores a click on
        // a button that is still unchecked.
        panel.Select(id);
        logic.OnRadioClicked(id);
    }

    FakeDocument doc;
    FakeControls panel;
    CPanelLogic logic{doc, panel};
};

TEST_F(PanelLogic, RadioClickWritesItsValueAndReappliesRulesOnChange)
{
    EXPECT_FALSE(panel.IsEnabled(1043));  // gamma OFF by default
    Click(1020);
    EXPECT_EQ(doc.writes, (Writes{{17, 1}}));
    EXPECT_TRUE(panel.IsEnabled(1043));

    // The written value comes from the button's own entry: VARIABLE gives (3, 255).
    Click(1014);  // VARIABLE is 255, not the button's place in the group
    EXPECT_EQ(doc.writes.back(), std::pair(3, 255));
}

TEST_F(PanelLogic, SameValueIsSentAgainWithoutTouchingTheRules)
{
    // The click writes the stored value again, but since nothing changed the rules are not rerun
    // and this stale enabled state survives.
    panel.enabled[1043] = true;  // a stale state the rules would correct
    Click(1019);                 // gamma OFF, already stored
    EXPECT_EQ(doc.writes, (Writes{{17, 0}}));
    EXPECT_TRUE(panel.IsEnabled(1043));
}

TEST_F(PanelLogic, ClicksThatLeaveAButtonUncheckedOrAreNoRadioSendNothing)
{
    // No Select before this, so the button is still unchecked and nothing may be written.
    logic.OnRadioClicked(1020);  // reported while the button is still unchecked
    EXPECT_FALSE(logic.OnRadioClicked(1069));
    EXPECT_FALSE(logic.OnRadioClicked(ID_WB_ADJUST));
    EXPECT_TRUE(doc.writes.empty());
}

TEST_F(PanelLogic, FailedRadioWriteRedrawsTheWholePanelFromTheStore)
{
    // The refused write must redraw every group, so this unrelated group returns to its stored
    // button, 1005.
    panel.Select(1010);  // a group the operator did not click, out of step
    panel.texts[1025] = "stale";
    doc.failing = {17};
    Click(1020);
    EXPECT_EQ(doc.viewUpdates, 1);
    EXPECT_TRUE(panel.IsChecked(1019));
    EXPECT_FALSE(panel.IsChecked(1020));
    EXPECT_TRUE(panel.IsChecked(1005));
    EXPECT_FALSE(panel.IsChecked(1010));
    // The gain read-out shows the stored gain again.
    EXPECT_EQ(panel.texts[1025], "0.0000 dB");
}

TEST_F(PanelLogic, PartialScanButtonsRedrawTheTimingEvenWhenTheWriteFails)
{
    doc.values[15] = 1001;
    doc.values[16] = 1000;
    logic.RefreshPanel();
    Click(1016);
    EXPECT_EQ(panel.texts[1035], " 1287 ");

    doc.failing = {14};
    Click(1015);
    // The refused write still refreshes the panel, so the button of the stored value comes back
    // checked and the timing text is unchanged.
    EXPECT_TRUE(panel.IsChecked(1016));  // put back by the refresh
    EXPECT_EQ(panel.texts[1035], " 1287 ");
}

TEST_F(PanelLogic, AutoWhiteBalanceWritesModeThreeAndRedrawsOnFailure)
{
    logic.ExecuteAutoWhiteBalance();
    EXPECT_EQ(doc.writes, (Writes{{22, 3}}));
    // A successful write needs no redraw; only the refused one below causes a view update.
    EXPECT_EQ(doc.viewUpdates, 0);
    doc.failing = {22};
    logic.ExecuteAutoWhiteBalance();
    EXPECT_EQ(doc.viewUpdates, 1);
}

TEST_F(PanelLogic, SliderStepsAreWrittenAndShown)
{
    logic.OnHScroll(1024, ScrollRequest::ThumbTrack, 100);
    logic.OnHScroll(1024, ScrollRequest::PageDown, 0);
    logic.OnHScroll(1073, ScrollRequest::LineUp, 0);
    // The page step moved the gain from 100 to 110, which is one write per request.
    EXPECT_EQ(doc.writes, (Writes{{5, 100}, {5, 110}, {47, 31}}));
    EXPECT_EQ(panel.GetPosition(1024), 110);
    EXPECT_EQ(panel.texts[1025], "3.9380 dB");
    EXPECT_EQ(panel.texts[1072], "-0.0358 dB");
}

TEST_F(PanelLogic, FailedSliderWriteKeepsTheStoredValueOnShow)
{
    doc.failing = {5};
    logic.OnHScroll(1024, ScrollRequest::ThumbTrack, 200);
    EXPECT_EQ(doc.writes, (Writes{{5, 200}}));
    // The refused position is not kept: the slider and read-out show the stored value, 0.
    EXPECT_EQ(panel.GetPosition(1024), 0);
    EXPECT_EQ(panel.texts[1025], "0.0000 dB");
}

TEST_F(PanelLogic, IgnoredScrollRequestsWriteNothing)
{
    // Top, Bottom and EndScroll are ignored on both the horizontal and the vertical handler.
    for (ScrollRequest r : {ScrollRequest::Top, ScrollRequest::Bottom, ScrollRequest::EndScroll}) {
        logic.OnHScroll(1024, r, 100);
        logic.OnVScroll(1112, r, 100);
    }
    logic.OnHScroll(1047, ScrollRequest::ThumbTrack, 100);  // a read-out, not a slider
    logic.OnVScroll(1024, ScrollRequest::ThumbTrack, 100);  // START and WIDTH only
    EXPECT_TRUE(doc.writes.empty());
}

// Describes one slider move: the stored START and WIDTH, the slider and thumb position, the writes
// refused, and the expected writes and final positions.
struct InterlockCase {
    const char* name;
    int start;
    int width;
    int slider;
    int thumb;
    std::set<int> failing;
    Writes writes;
    int startAfter;
    int widthAfter;
};

// gtest prints a case with this, so failures show its name rather than its bytes.
void PrintTo(const InterlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class PartialScanInterlock : public PanelLogic,
                             public ::testing::WithParamInterface<InterlockCase> {};

// The thumb cases show START + WIDTH kept at most 2051. START 2000 with WIDTH 100 would reach
// 2100, so WIDTH is written first as 2051 − 2000 = 51, and then START is written.
TEST_P(PartialScanInterlock, LinesStayOnTheSensor)
{
    const InterlockCase& c = GetParam();
    doc.values[14] = 1;
    doc.values[15] = c.start;
    doc.values[16] = c.width;
    logic.RefreshPanel();
    doc.failing = c.failing;
    // A refused write leaves that slider at its stored value, while the other write still goes
    // out, as the two refusal cases expect.
    logic.OnVScroll(c.slider, ScrollRequest::ThumbTrack, c.thumb);

    EXPECT_EQ(doc.writes, c.writes);
    EXPECT_EQ(panel.GetPosition(1112), c.startAfter);
    EXPECT_EQ(panel.GetPosition(1113), c.widthAfter);
    EXPECT_EQ(panel.texts[1030], FormatReadout(15, 1112, c.startAfter));
    EXPECT_EQ(panel.texts[1031], FormatReadout(16, 1113, c.widthAfter));
    const ScanTiming t = ComputeScanTiming(true, c.startAfter, c.widthAfter);
    // The front-porch read-out follows the positions left after the move.
    EXPECT_EQ(panel.texts[1034], " " + std::to_string(t.frontPorch) + " ");
}

using IC = InterlockCase;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Moves, PartialScanInterlock,
    ::testing::Values(
        // name, START, WIDTH, slider moved, thumb, refused, writes, START and WIDTH after
        IC{"StartPushesWidthBack",         1, 100, 1112, 2000, {}, {{16, 51}, {15, 2000}},
           2000, 51},
        IC{"WidthPushesStartBack",      1500, 100, 1113, 1000, {}, {{15, 1051}, {16, 1000}},
           1051, 1000},
        IC{"WidthToOneNeverMovesStart", 2050,   1, 1113,    1, {}, {{16, 1}}, 2050, 1},
        IC{"RoomEnoughForBoth",            1, 100, 1112, 1951, {}, {{15, 1951}}, 1951, 100},
        // A refused shrink leaves the other slider; the moved one is still written.
        IC{"OtherRefusedMovedWritten",     1, 100, 1112, 2000, {16}, {{16, 51}, {15, 2000}},
           2000, 100},
        IC{"MovedRefusedOtherShrunk",      1, 100, 1112, 2000, {15}, {{16, 51}, {15, 2000}},
           1, 51}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
// clang-format on

TEST_F(PanelLogic, RefreshShowsTheStoreAndChecksOnlyButtonsOfStoredValues)
{
    doc.values[0] = 3;   // trigger mode without a button
    doc.values[22] = 3;  // white balance running
    doc.values[3] = 10;  // shutter speed without a button
    doc.values[14] = 1;  // partial scan on
    doc.values[7] = 976;
    doc.values[48] = 0;
    logic.RefreshPanel();

    for (int id : {1066, 1067, 1068, 1070, 1186, 1187, 1188}) {
        EXPECT_FALSE(panel.IsChecked(id)) << id;
    }
    for (int id = 1005; id <= 1014; ++id) {
        EXPECT_FALSE(panel.IsChecked(id)) << id;
    }
    // Stored shutter 10 has no button, so none of 1005–1014 is checked. 1016 is checked instead
    // because stored partial scan is 1.
    EXPECT_FALSE(panel.IsChecked(1015));  // never taken for a shutter button
    EXPECT_TRUE(panel.IsChecked(1016));
    EXPECT_EQ(panel.GetPosition(1046), 976);
    EXPECT_EQ(panel.texts[1047], "1/12.03 sec");
    EXPECT_EQ(panel.texts[1076], "-128/2048");
    EXPECT_EQ(panel.texts[1130], " 128 ");
    EXPECT_EQ(panel.texts[1033], " 2050 ");
    EXPECT_TRUE(panel.IsEnabled(1112));
    EXPECT_FALSE(panel.IsEnabled(1046));  // no VARIABLE
    EXPECT_TRUE(panel.IsEnabled(1115));   // mode 3 counts as VD CONT
    // With partial scan on, START ranges from 1 to 2050.
    EXPECT_EQ(panel.ranges[1112], std::pair(1, 2050));
    EXPECT_EQ(panel.ranges[1046], std::pair(0, 1536));
    // Refreshing only reads the store and never writes to it.
    EXPECT_TRUE(doc.writes.empty());
}

}  // namespace
