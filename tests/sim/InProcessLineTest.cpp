#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "link/platform/Clock.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/CameraData.h"
#include "sim/CameraModel.h"
#include "sim/FakeLineHost.h"
#include "sim/InProcessLine.h"
#include "support/RecordingUi.h"

// The simulated camera on a line inside the process, on the real clock: what the desktop
// program talks to where there are no pseudo-terminals.
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int GAIN_LEVEL = 5;

SimOptions Line9600()
{
    SimOptions options;
    options.baud = 9600;
    return options;
}

uint64_t MsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
}

// What crossed the line, as the link traced it: the host's bytes and the camera's, in order.
struct Traffic {
    Bytes sent;
    Bytes received;
    void Record(CCameraData& data)
    {
        data.SetTrace([this](bool toCamera, const uint8_t* bytes, int count) {
            Bytes& to = toCamera ? sent : received;
            to.insert(to.end(), bytes, bytes + count);
        });
    }
};

// The same read over the fake line, on virtual time: the exchange the camera's side must give.
Traffic ReadOnFakeLine(int index, int value)
{
    FakeSerialPlatform platform;
    CameraModel model(platform.Virtual());
    model.SetParamValue(index, value);
    FakeLineHost host(platform.AddPort(1), model, Line9600());
    CCameraData data;
    data.SetPlatform(&platform);
    EXPECT_EQ(data.OpenComPort(1, 9600), 0);
    Traffic traffic;
    traffic.Record(data);
    EXPECT_EQ(data.ReadParam(index), 1);
    data.SetTrace(nullptr);
    data.ClosePort();
    return traffic;
}

class InProcessLineTest : public testing::Test {
protected:
    explicit InProcessLineTest(const SimOptions& options = Line9600())
        : line(model, options), platform(line)
    {
        data.SetPlatform(&platform);
    }
    ~InProcessLineTest() override
    {
        data.SetTrace(nullptr);
        data.ClosePort();
        line.Stop();
    }

    void Start()
    {
        std::string error;
        ASSERT_TRUE(line.Start(error)) << error;
    }

    RecordingUi ui;
    CameraModel model{SteadyClock::Instance()};
    InProcessLine line;
    InProcessSerialPlatform platform;
    CCameraData data;
};

// A parameter read through the link: the frames on the line are those of the camera on the
// fake line, byte for byte, and they took as long as at 9600 baud.
TEST_F(InProcessLineTest, ReadsAParameterWithTheCamerasFrames)
{
    model.SetParamValue(GAIN_LEVEL, 321);  // before the camera's thread runs
    Start();
    ASSERT_EQ(data.OpenComPort(1, 9600), 0);
    Traffic traffic;
    traffic.Record(data);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(data.ReadParam(GAIN_LEVEL), 1);
    const uint64_t elapsed = MsSince(start);
    EXPECT_EQ(data.GetValue(GAIN_LEVEL, 0), 321);
    EXPECT_EQ(data.GetError(), 0);

    const Traffic expected = ReadOnFakeLine(GAIN_LEVEL, 321);
    EXPECT_EQ(traffic.sent, expected.sent);
    EXPECT_EQ(traffic.received, expected.received);
    ASSERT_FALSE(traffic.received.empty());
    // Every byte of the camera's took a byte time (10 bits at 9600 baud) to arrive.
    EXPECT_GE(elapsed, traffic.received.size() * 10000 / 9600);
    EXPECT_TRUE(ui.boxes.empty());

    // The port closes and opens again on the same camera, which answers as before.
    data.ClosePort();
    ASSERT_EQ(data.OpenComPort(1, 9600), 0);
    data.SetValue(GAIN_LEVEL, 0, 0);
    EXPECT_EQ(data.ReadParam(GAIN_LEVEL), 1);
    EXPECT_EQ(data.GetValue(GAIN_LEVEL, 0), 321);
}

// One host end at a time, as a COM port is one program's; the other ports are the system's.
TEST_F(InProcessLineTest, HandsOutOnlyOneEndAtATime)
{
    Start();
    std::string whyNot;
    std::unique_ptr<SerialDevice> first = platform.OpenPort(1, whyNot);
    ASSERT_NE(first, nullptr) << whyNot;
    EXPECT_EQ(platform.OpenPort(1, whyNot), nullptr);
    EXPECT_EQ(whyNot, "the simulated camera's line is already open");
    first.reset();
    whyNot.clear();
    EXPECT_NE(platform.OpenPort(1, whyNot), nullptr) << whyNot;
    EXPECT_EQ(&platform.GetClock(), &SteadyClock::Instance());
}

// Nothing to read: a wait returns at its deadline, not before and not much after, and the
// read after it takes nothing. Input ends a wait at once.
TEST_F(InProcessLineTest, WaitWithNothingToReadEndsAtItsDeadline)
{
    Start();
    std::string whyNot;
    std::unique_ptr<SerialDevice> device = line.OpenHostEnd(whyNot);
    ASSERT_NE(device, nullptr) << whyNot;

    auto start = std::chrono::steady_clock::now();
    device->WaitReadable(200);
    const uint64_t waited = MsSince(start);
    EXPECT_GE(waited, 200u);
    EXPECT_LT(waited, 1200u);  // generous: a loaded machine, or Wine, wakes late
    uint8_t byte = 0;
    EXPECT_EQ(device->ReadAvailable(&byte, 1), 0);
    EXPECT_EQ(device->TakeLineErrors(), 0u);

    // ENQ is answered with ACK after two byte times; the wait ends when it has arrived.
    ASSERT_EQ(device->Write(&ENQ, 1, 1000), 1);
    start = std::chrono::steady_clock::now();
    device->WaitReadable(5000);
    EXPECT_LT(MsSince(start), 2500u);
    ASSERT_EQ(device->ReadAvailable(&byte, 1), 1);
    EXPECT_EQ(byte, ACK);
}

// A camera that takes nothing in: a write stops at its time limit with what the line took.
TEST_F(InProcessLineTest, WriteGivesUpAtItsTimeLimit)
{
    std::string whyNot;
    std::unique_ptr<SerialDevice> device = line.OpenHostEnd(whyNot);  // thread not started
    ASSERT_NE(device, nullptr) << whyNot;
    const Bytes bytes(10000, '0');
    const auto start = std::chrono::steady_clock::now();
    const int written = device->Write(bytes.data(), static_cast<int>(bytes.size()), 100);
    EXPECT_GE(MsSince(start), 100u);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(bytes.size()));
    EXPECT_TRUE(device->Purge(PURGE_TXCLEAR | PURGE_RXCLEAR));
    EXPECT_EQ(device->TakeLineErrors(), 0u);
}

// The camera going away, between exchanges or while the host waits for its answer: the read
// fails at once as a lost line (code 11, from CE_IOE), long before its time-outs would end.
struct GoneCase {
    const char* name;
    SimOptions options;
    int stopAfterMs;  // -1: before the read; otherwise while the read waits
};

void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraGoesAway : public InProcessLineTest, public testing::WithParamInterface<GoneCase> {
protected:
    CameraGoesAway() : InProcessLineTest(GetParam().options) {}
};

SimOptions Silent()
{
    SimOptions options = Line9600();
    options.faults.silent = true;
    return options;
}

SimOptions HangsUpAtOnce()
{
    SimOptions options = Line9600();
    options.hangupAfter = 0;
    return options;
}

TEST_P(CameraGoesAway, ReportedAsALostLine)
{
    Start();
    ASSERT_EQ(data.OpenComPort(1, 9600), 0);
    std::thread stopper;
    if (GetParam().stopAfterMs == 0) {
        line.Stop();
    } else if (GetParam().stopAfterMs > 0) {
        stopper = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().stopAfterMs));
            line.Stop();
        });
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(data.ReadParam(GAIN_LEVEL), 0);
    const uint64_t elapsed = MsSince(start);
    if (stopper.joinable()) {
        stopper.join();
    }
    EXPECT_EQ(data.GetError(), 11);
    // A lost line is not waited out: not even one ACK wait (1000 ms) runs to its end.
    EXPECT_LT(elapsed, static_cast<uint64_t>(std::max(GetParam().stopAfterMs, 0)) + 700u);
    // Nothing leads to the camera any more.
    data.ClosePort();
    line.Stop();
    EXPECT_LT(data.OpenComPort(1, 9600), 0);
    EXPECT_EQ(data.GetError(), 4);
}

INSTANTIATE_TEST_SUITE_P(InProcessLine, CameraGoesAway,
                         testing::Values(GoneCase{"StoppedBetweenExchanges", Line9600(), 0},
                                         GoneCase{"StoppedWhileTheHostWaits", Silent(), 300},
                                         GoneCase{"HangsUp", HangsUpAtOnce(), -1}),
                         [](const testing::TestParamInfo<GoneCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
