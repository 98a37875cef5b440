// The simulator as the program meets it: velancam-sim on a pseudo-terminal, and
// libclsersim.so loaded as a Camera Link serial library. Real time, real processes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "link/CommPort.h"
#include "model/ParamTable.h"
#include "sim/CameraModel.h"
#include "support/SimProcess.h"

namespace {

constexpr int kCom = 7;  // the COM number the tests point at the simulator

int WriteParam(CCommPort& port, int index, int value)
{
    const ParamDef& r = g_paramTable[index];
    return port.WriteRegister(TARGET_EEPROM, COMMAND_FIXED, r.writeCode, r.address, r.minimum,
                              r.maximum, value);
}

int ReadParam(CCommPort& port, int index, int& value)
{
    const ParamDef& r = g_paramTable[index];
    return port.ReadRegister(ReadTarget(index), COMMAND_FIXED, r.readCode, r.address, r.minimum,
                             r.maximum, value);
}

// Reads a parameter until it leaves `busy`, for at most a few seconds.
int WaitWhile(CCommPort& port, int index, int busy)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int value = busy;
    while (value == busy && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ReadParam(port, index, value) != 0) {
            return -1;
        }
    }
    return value;
}

class SimPty : public testing::Test {
protected:
    void Start(std::vector<std::string> args = {})
    {
        ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, args));
        setenv(("VELANCAM_COM" + std::to_string(kCom)).c_str(), sim.DevicePath().c_str(), 1);
        ASSERT_EQ(port.OpenSerial8N1(kCom, 9600), 0);
    }
    void TearDown() override { port.ClosePort(); }

    SimProcess sim;
    CCommPort port;
};

TEST_F(SimPty, ParametersRoundTripWithTheirDefaults)
{
    Start();
    int value = -1;
    ASSERT_EQ(ReadParam(port, 7, value), 0);
    EXPECT_EQ(value, 976);
    ASSERT_EQ(ReadParam(port, 16, value), 0);
    EXPECT_EQ(value, 2050);
    for (auto [index, v] : {std::pair{5, 300}, {7, 1234}, {16, 2000}, {82, 23100}}) {
        ASSERT_EQ(WriteParam(port, index, v), 0) << index;
        ASSERT_EQ(ReadParam(port, index, value), 0) << index;
        EXPECT_EQ(value, v) << index;
    }
}

TEST_F(SimPty, FactoryResetSeenThroughReads)
{
    Start();
    ASSERT_EQ(WriteParam(port, 5, 300), 0);
    ASSERT_EQ(WriteParam(port, 45, 1), 0);
    int value = -1;
    ASSERT_EQ(ReadParam(port, 45, value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(WaitWhile(port, 45, 1), 0);
    ASSERT_EQ(ReadParam(port, 5, value), 0);
    EXPECT_EQ(value, g_paramTable[5].defaultValue);
}

TEST_F(SimPty, RawWritesNeedTheReleaseMessage)
{
    Start();
    // DSP area, register 0x40, FPGA: a raw register the program's service tools write.
    auto write = [&](int v) {
        return port.SendCommand(CCommPort::BuildCommand(0, 0xFF, 0x02, 0x40, 0, 0, v));
    };
    auto read = [&](int& v) { return port.ReadRegister(0, 0xFF, 0x82, 0x40, 0, 0, v); };
    int before = -1;
    ASSERT_EQ(read(before), 0);
    ASSERT_EQ(write(before + 5), 0);  // acknowledged...
    int value = -1;
    ASSERT_EQ(read(value), 0);
    EXPECT_EQ(value, before);  // ...and ignored
    ASSERT_EQ(port.SendCommand("46AC77899D0B39"), 0);
    ASSERT_EQ(write(before + 5), 0);
    ASSERT_EQ(read(value), 0);
    EXPECT_EQ(value, before + 5);
}

TEST_F(SimPty, WhiteSpotRunFillsTheSpotTable)
{
    Start();
    const int threshold = 40;
    ASSERT_EQ(WriteParam(port, 50, threshold), 0);
    ASSERT_EQ(WriteParam(port, 51, 1), 0);
    EXPECT_EQ(WaitWhile(port, 51, 1), 0);

    size_t expected = 0;
    for (const CameraModel::HotPixel& p : CameraModel::HotPixels()) {
        expected += p.brightness > threshold ? 1 : 0;
    }
    ASSERT_GT(expected, 0u);
    ASSERT_LE(expected, static_cast<size_t>(CameraModel::SPOT_TABLE_SIZE));
    // Each entry is the first four characters of the reply, as one 16-bit number.
    auto entry = [&](int reg) {
        char reply[7] = {};
        char message[15];
        std::snprintf(message, sizeof message, "00FF91%02X000000", reg);
        EXPECT_EQ(port.QueryCommand(message, reply), 6);
        return CCommPort::ParseHex(reply, 4);
    };
    size_t found = 0;
    for (int i = 0; i < CameraModel::SPOT_TABLE_SIZE; ++i) {
        const int x = entry(2 * i);
        if (x == CameraModel::SPOT_END) {
            break;
        }
        EXPECT_LT(x, CameraModel::SENSOR_WIDTH);
        EXPECT_LT(entry(2 * i + 1), CameraModel::SENSOR_HEIGHT);
        ++found;
    }
    EXPECT_EQ(found, expected);
}

// Faults chosen from the simulator's command line behave as the protocol expects; the slow
// ones (silence, lost replies) are covered on virtual time.
TEST_F(SimPty, FaultsFromTheCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int result;
    };
    for (const Case& c :
         {Case{{"--fault", "nak-frames=4"}, -20}, Case{{"--fault", "wrong-ack"}, -20},
          Case{{"--fault", "bad-reply=2", "--fault", "noise"}, 0},
          // Four bad replies end an attempt and the command is sent again.
          Case{{"--fault", "bad-reply=4"}, 0}, Case{{"--fault", "bad-reply=100"}, -25},
          Case{{"--fault", "delay=150", "--baud", "9600"}, 0}}) {
        SimProcess s;
        ASSERT_TRUE(s.Start(VELANCAM_SIM_PATH, c.args));
        setenv("VELANCAM_COM8", s.DevicePath().c_str(), 1);
        CCommPort p;
        ASSERT_EQ(p.OpenSerial8N1(8, 9600), 0);
        int value = -1;
        EXPECT_EQ(ReadParam(p, 7, value), c.result) << c.args[1];
        if (c.result == 0) {
            EXPECT_EQ(value, 976);
        }
    }
}

TEST_F(SimPty, HangUpClosesTheLine)
{
    Start({"--fault", "hangup-after=1"});
    ASSERT_EQ(WriteParam(port, 3, 10), 0);
    const auto t0 = std::chrono::steady_clock::now();
    int value = -1;
    EXPECT_EQ(ReadParam(port, 3, value), -11);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST(SimProgram, LinkIsMadeAndRemovedAndSignalsEndIt)
{
    char dir[] = "/tmp/velancam-sim-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/cam";
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--link", link}));
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.DevicePath(), target);
    EXPECT_EQ(sim.Stop(SIGINT), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    rmdir(dir);
}

TEST(SimProgram, RefusesBadArguments)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--fault", "smoke"}, {"--baud", "x"}, {"--frobnicate"}}) {
        SimProcess sim;
        EXPECT_FALSE(sim.Start(VELANCAM_SIM_PATH, args)) << args[0];
        EXPECT_EQ(sim.Stop(0), 64) << args[0];
    }
}

class SimClLibrary : public testing::Test {
protected:
    void TearDown() override
    {
        port.ClosePort();
        unsetenv("VELANCAM_SIM_OPTIONS");
    }
    CCommPort port;
};

TEST_F(SimClLibrary, CameraBehindTheSerialLibrary)
{
    ASSERT_EQ(port.LoadCameraLinkLibrary(CLSERSIM_PATH), 0);
    ASSERT_TRUE(CCommPort::IsCameraLinkOpen());
    int value = -1;
    ASSERT_EQ(WriteParam(port, 7, 1111), 0);
    ASSERT_EQ(ReadParam(port, 7, value), 0);
    EXPECT_EQ(value, 1111);
    ASSERT_EQ(WriteParam(port, 45, 1), 0);
    EXPECT_EQ(WaitWhile(port, 45, 1), 0);
    ASSERT_EQ(ReadParam(port, 7, value), 0);
    EXPECT_EQ(value, 976);
}

TEST_F(SimClLibrary, FaultsFromTheEnvironment)
{
    setenv("VELANCAM_SIM_OPTIONS", "--fault nak-frames=4", 1);
    ASSERT_EQ(port.LoadCameraLinkLibrary(CLSERSIM_PATH), 0);
    EXPECT_EQ(WriteParam(port, 3, 1), -20);
}

}  // namespace
