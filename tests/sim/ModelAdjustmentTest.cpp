// The program's automatic level adjustment against the simulated camera: the simulator is how
// the adjustment window is shown without a camera, so it has to finish from where the
// simulator starts.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "sim/ModelAdjustment.h"

namespace {

struct StartState {
    const char* name;
    std::optional<int> gain;  // parameter 12 before the window opens; nothing: as built
};

void PrintTo(const StartState& s, std::ostream* os)
{
    *os << s.name;
}

class AdjustmentOnTheModel : public testing::TestWithParam<StartState> {};

TEST_P(AdjustmentOnTheModel, FinishesFlatOnTarget)
{
    VirtualClock clock;
    CameraModel model(clock);
    if (GetParam().gain) {
        model.SetParamValue(ModelAdjustment::PARAM_GAIN_LEFT, *GetParam().gain);
    }
    ModelAdjustment adjustment(model, clock);
    adjustment.Open();

    const ModelAdjustment::Outcome outcome = adjustment.Run(40);
    // Both starts leave the adjustment real work to do.
    EXPECT_GT(std::fabs(outcome.firstGreen / ADJ_TARGET_DEFAULT - 1), 0.2) << outcome.firstGreen;
    ASSERT_TRUE(outcome.finished) << "green " << adjustment.levels[ADJ_GREEN] << " at gain "
                                  << adjustment.gain;
    EXPECT_LT(std::fabs(adjustment.levels[ADJ_GREEN] - ADJ_TARGET_DEFAULT), ADJ_GAIN_TOLERANCE);
    EXPECT_TRUE(IsFlat(adjustment.levels));
    // What the adjustment wrote is what the camera keeps.
    EXPECT_EQ(model.ParamValue(ModelAdjustment::PARAM_GAIN_LEFT), adjustment.gain);
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        const int stored =
            model.Value(TARGET_EEPROM, CameraModel::AREA_DSP, ADJ_REG_PIXEL_GAIN + 2 * k) << 8 |
            model.Value(TARGET_EEPROM, CameraModel::AREA_DSP, ADJ_REG_PIXEL_GAIN + 2 * k + 1);
        EXPECT_EQ(stored, adjustment.pixelGains[k]) << ChannelName(k);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, AdjustmentOnTheModel,
    testing::Values(
        // velancam-sim, velancam --simulate and velancam-cli --simulate all start here: the
        // sample unit's own factory adjustment.
        StartState{"AsTheSimulatorStarts", std::nullopt},
        // The program's table starts parameter 12 at 0, where a ratio step cannot move it.
        StartState{"GainAtTheTableDefault",
                   g_paramTable[ModelAdjustment::PARAM_GAIN_LEFT].defaultValue}),
    [](const testing::TestParamInfo<StartState>& s) { return s.param.name; });

}  // namespace
