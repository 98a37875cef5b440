/*
 * Checks the texts of slider read-outs and the partial-scan timing. FormatReadout takes a
 * parameter, a slider id and a value. The expected texts show a conversion for four sliders:
 * exposure time for 1046, decibels for 1024 and 1073, and a fraction of 2048 for 1077. Every other
 * slider, and any unknown one, shows the plain value between blanks. ShowScanTiming reads the
 * partial-scan switch and the START and WIDTH positions from a FakeControls panel and fills five
 * read-outs with the numbers ComputeScanTiming produces.
 */
#include <gtest/gtest.h>

#include <climits>

#include "FakePanel.h"
#include "panel/Readout.h"

namespace {

// One stored value and the exact read-out text expected for it.
struct TextCase {
    int value;
    const char* text;
};

TEST(Readout, VariableShutterShowsExposureTime)
{
    // Two decimals in the denominator below 1024, three up to 1279, whole seconds from 1280.
    const TextCase cases[] = {
        {0, "1/100000.00 sec"},  {1, "1/96603.77 sec"},  {255, "1/10035.28 sec"},
        {256, "1/10000.00 sec"}, {512, "1/1000.00 sec"}, {768, "1/100.00 sec"},
        {976, "1/12.03 sec"},    {1023, "1/10.04 sec"},  {1024, "1/10.000 sec"},
        {1279, "1/1.004 sec"},   {1280, "1.00 sec"},     {1281, "1.04 sec"},
        {1536, "10.00 sec"},
    };
    for (const TextCase& c : cases) {
        // Each 256 steps multiply the exposure by ten: 0 is 1/100000, 256 is 1/10000, 1280 is one
        // second and 1536 is ten.
        EXPECT_EQ(FormatReadout(7, 1046, c.value), c.text) << c.value;
    }
}

TEST(Readout, GainsInDecibelsAndBlackLevelAsFraction)
{
    struct Case {
        int slider;
        int param;
        int value;
        const char* text;
    };
    const Case cases[] = {
        {1024, 5, 0, "0.0000 dB"},   {1024, 5, 1, "0.0358 dB"},    {1024, 5, 336, "12.0288 dB"},
        {1073, 47, 0, "-1.1456 dB"}, {1073, 47, 31, "-0.0358 dB"}, {1073, 47, 32, "0.0000 dB"},
        {1073, 47, 64, "1.1456 dB"}, {1077, 48, 0, "-128/2048"},   {1077, 48, 128, "0/2048"},
        {1077, 48, 255, "127/2048"},
    };
    for (const Case& c : cases) {
        // Slider 1024 adds 0.0358 dB per step, so 336 gives 12.0288; slider 1073 is centred on 32,
        // so 0 gives -32 * 0.0358 = -1.1456; slider 1077 subtracts 128 and puts the result over
        // 2048.
        EXPECT_EQ(FormatReadout(c.param, c.slider, c.value), c.text) << c.slider << " " << c.value;
    }
}

TEST(Readout, OtherSlidersShowThePlainValueBetweenBlanks)
{
    for (const SliderDef& s : g_sliders) {
        // Only these four sliders convert their values.
        if (s.sliderId == 1046 || s.sliderId == 1024 || s.sliderId == 1073 || s.sliderId == 1077) {
            continue;
        }
        EXPECT_EQ(FormatReadout(s.param, s.sliderId, 128), " 128 ") << s.sliderId;
    }
    EXPECT_EQ(FormatReadout(15, 1112, 2050), " 2050 ");
    // Parameter -1 with an unknown slider still yields the plain form, and a negative value keeps
    // its sign.
    EXPECT_EQ(FormatReadout(-1, 9999, -7), " -7 ");  // no table row to convert with
}

// Stored values come from files and the camera, not only from the slider.
TEST(Readout, ValuesOutsideTheRangeAreShownWithoutHarm)
{
    const std::string huge = FormatReadout(7, 1046, 306 * 256);  // about 10^301 seconds
    ASSERT_GT(huge.size(), 300u);
    // The only non-digit is the first character of the seven-character suffix, so the huge number
    // is written out in full, with no exponent.
    EXPECT_EQ(huge.find_first_not_of("0123456789"), huge.size() - 7) << huge;
    EXPECT_EQ(huge.substr(huge.size() - 7), ".00 sec");
    // Past double range the time becomes infinite, as a whole number of seconds for INT_MAX and as
    // a denominator for INT_MIN.
    EXPECT_EQ(FormatReadout(7, 1046, INT_MAX), "inf sec");
    EXPECT_EQ(FormatReadout(7, 1046, INT_MIN), "1/inf sec");
    // INT_MIN - 128 is -2147483776, which lies outside int, so the expected text shows the offset
    // taken without int overflow.
    EXPECT_EQ(FormatReadout(48, 1077, INT_MIN), "-2147483776/2048");
    // INT_MIN sits 2147483680 steps below the centre of 32, and 2147483680 * 0.0358 =
    // 76879915.744.
    EXPECT_EQ(FormatReadout(47, 1073, INT_MIN), "-76879915.7440 dB");
}

TEST(ScanTiming, ReadOutsFollowPartialScan)
{
    struct Case {
        bool on;
        int start;
        int width;
        const char* texts[5];  // Sync, Bporch, Active, Fporch, Total
    };
    // For START 1001 and WIDTH 1000 the parts add up: 3 + 266 + 1000 + 18 = 1287; the full frame
    // gives 3 + 16 + 2050 + 6 = 2075.
    const Case cases[] = {
        {true, 1, 2050, {" 3 ", " 16 ", " 2050 ", " 6 ", " 2075 "}},
        {true, 1001, 1000, {" 3 ", " 266 ", " 1000 ", " 18 ", " 1287 "}},
        {true, 2050, 1, {" 3 ", " 528 ", " 1 ", " 6 ", " 538 "}},
        {true, 1, 1, {" 3 ", " 16 ", " 1 ", " 518 ", " 538 "}},
        // Off: the full frame, whatever the sliders hold.
        {false, 1001, 1000, {" 3 ", " 16 ", " 2050 ", " 10 ", " 2079 "}},
        // Loaded values past the last line are shown as they come out.
        {true, 2050, 2050, {" 3 ", " 528 ", " 2050 ", " -506 ", " 2075 "}},
    };
    // Read-out ids for Sync, Bporch, Active, Fporch and Total, in the order of texts.
    const int readouts[5] = {1061, 1032, 1033, 1034, 1035};
    for (const Case& c : cases) {
        // Each case gets a fresh fake panel, so no text or position carries over from the previous
        // case.
        FakeControls panel;
        panel.checked[1016] = c.on;
        panel.positions[1112] = c.start;
        panel.positions[1113] = c.width;
        ShowScanTiming(panel);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(panel.texts[readouts[i]], c.texts[i])
                << c.on << " " << c.start << " " << c.width << " read-out " << readouts[i];
        }
    }
}

TEST(ScanTiming, FrontPorchStaysPositiveWithinTheSensor)
{
    int smallest = INT_MAX;
    // Every start and width with start + width at most 2051, about 2.1 million pairs.
    for (int start = 1; start <= 2050; ++start) {
        for (int width = 1; start + width <= 2051; ++width) {
            const ScanTiming t = ComputeScanTiming(true, start, width);
            smallest = std::min(smallest, t.frontPorch);
            // The four parts must add up to the total in every case.
            ASSERT_EQ(t.sync + t.backPorch + t.active + t.frontPorch, t.total);
        }
    }
    // Within the sensor the front porch stays at 5 or more.
    EXPECT_GE(smallest, 5);
}

}  // namespace
