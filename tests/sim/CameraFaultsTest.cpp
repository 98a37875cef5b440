// The camera's own work going wrong on demand, from the option text to what a read returns.

#include <gtest/gtest.h>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/ParamTable.h"
#include "sim/CameraModel.h"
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

TEST(CameraFaultOptions, TakeNoValue)
{
    SimOptions options;
    EXPECT_NE(ApplyFault("factory-stuck=2", options), "");
    EXPECT_FALSE(options.camera.factoryStuck);
}

}  // namespace
