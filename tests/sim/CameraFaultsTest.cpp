// The camera's own work going wrong on demand, from the option text to what a read returns.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/ParamTable.h"
#include "sim/CameraModel.h"
#include "sim/ModelAdjustment.h"
#include "sim/SimOptions.h"

namespace {

struct FaultCase {
    const char* option;
    int row;           // written 1
    uint64_t afterMs;  // then read this much later
    int expected;
};

class CameraFaultsTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CameraFaultsTest, OptionMakesTheCameraMisbehave)
{
    const FaultCase& c = GetParam();
    SimOptions options;
    ASSERT_EQ(ApplyFault(c.option, options), "");
    VirtualClock clock;
    CameraModel model(clock);
    model.GetFaults() = options.camera;
    const ParamDef& r = g_paramTable[c.row];
    model.Execute(CCommPort::BuildCommand(TARGET_EEPROM, COMMAND_FIXED, r.writeCode, r.address,
                                          r.minimum, r.maximum, 1));
    clock.Advance(c.afterMs);
    model.Update();
    EXPECT_EQ(model.ParamValue(c.row), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, CameraFaultsTest,
                         ::testing::Values(FaultCase{"white-spot-over", 51, 1000, 2},
                                           FaultCase{"white-spot-error", 51, 1000, 3},
                                           FaultCase{"factory-stuck", 45, 60000, 1}));

// The level measurement's faults defeat the automatic adjustment, whatever its target.
struct LevelFaultCase {
    const char* option;
    bool staysAbove;          // the green level never comes down to the target; otherwise it
                              // overshoots it both ways
    std::optional<int> gain;  // where parameter 12 ends up, when it ends up anywhere
};

void PrintTo(const LevelFaultCase& c, std::ostream* os)
{
    *os << c.option;
}

class LevelFaultsTest : public ::testing::TestWithParam<LevelFaultCase> {};

TEST_P(LevelFaultsTest, AdjustmentNeverFinishes)
{
    const LevelFaultCase& c = GetParam();
    SimOptions options;
    ASSERT_EQ(ApplyFault(c.option, options), "");
    for (const int target : {20, ADJ_TARGET_DEFAULT, 186, 240}) {
        VirtualClock clock;
        CameraModel model(clock);
        model.GetFaults() = options.camera;
        ModelAdjustment adjustment(model, clock);
        adjustment.Open();
        adjustment.target = target;
        const ModelAdjustment::Outcome outcome = adjustment.Run(80);
        EXPECT_FALSE(outcome.finished) << "target " << target;
        const std::string seen = "target " + std::to_string(target) + ": green " +
                                 std::to_string(outcome.lowestGreen) + " to " +
                                 std::to_string(outcome.highestGreen);
        if (c.staysAbove) {
            EXPECT_GT(outcome.lowestGreen, target) << seen;
        } else {
            EXPECT_LT(outcome.lowestGreen, target) << seen;
            EXPECT_GT(outcome.highestGreen, target) << seen;
        }
        if (c.gain) {
            EXPECT_EQ(adjustment.gain, *c.gain) << "target " << target;
            EXPECT_EQ(model.ParamValue(ModelAdjustment::PARAM_GAIN_LEFT), *c.gain);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LevelFaultsTest,
    ::testing::Values(LevelFaultCase{"level-oscillate", false, std::nullopt},
                      // Full scale even at gain 0: the gain runs down and stays at its limit.
                      LevelFaultCase{"level-saturate", true, 0}));

TEST(CameraFaultOptions, TakeNoValue)
{
    SimOptions options;
    EXPECT_NE(ApplyFault("factory-stuck=2", options), "");
    EXPECT_FALSE(options.camera.factoryStuck);
}

}  // namespace
