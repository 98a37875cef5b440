#include <gtest/gtest.h>

#include "link/CommPort.h"
#include "link/LineText.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "sim/FakeLineHost.h"
#include "sim/RegisterFile.h"
#include "sim/SimOptions.h"
#include "sim/SimSession.h"

namespace {

TEST(SimOptions, FaultsAndLineOptions)
{
    SimOptions o;
    std::vector<std::string> rest;
    const std::vector<std::string> words = {"--fault", "nak-frames=2", "--fault=bad-reply=3",
                                            "--fault", "noise",        "--fault",
                                            "silent",  "--baud",       "9600",
                                            "--trace", "--link",       "/tmp/x",
                                            "--fault", "delay=250",    "--fault=hangup-after=0"};
    EXPECT_EQ(ParseSimOptions(words, o, rest), "");
    EXPECT_EQ(o.faults.nakFrames, 2);
    EXPECT_EQ(o.faults.badReply, 3);
    EXPECT_EQ(o.faults.noise, 3);
    EXPECT_TRUE(o.faults.silent);
    EXPECT_EQ(o.baud, 9600);
    EXPECT_TRUE(o.trace);
    EXPECT_EQ(o.delayMs, 250);
    EXPECT_EQ(o.hangupAfter, 0);
    EXPECT_EQ(rest, (std::vector<std::string>{"--link", "/tmp/x"}));
}

TEST(SimOptions, RefusedWithAReason)
{
    for (const char* bad : {"nak-frames", "nak-frames=x", "nak-frames=-1", "silent=1", "smoke",
                            "delay=", "bad-reply=2x"}) {
        SimOptions o;
        EXPECT_NE(ApplyFault(bad, o), "") << bad;
    }
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--baud", "fast"}, {"--baud", "10"}, {"--baud"}, {"--fault"}}) {
        SimOptions o;
        std::vector<std::string> rest;
        EXPECT_NE(ParseSimOptions(words, o, rest), "") << words[0];
    }
}

TEST(SimOptions, TraceNamesControlBytes)
{
    const std::string bytes =
        "\x05\x06\x02"
        "01FF0108640000\x03"
        "1C\x15\x80";
    EXPECT_EQ(DescribeLineBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              "ENQ ACK STX 01FF0108640000 ETX 1C NAK <80>");
}

// A host that never reads must not grow the camera's answers without end: what would not fit
// behind the bytes already waiting is lost, but with nothing waiting an answer always goes out.
TEST(SimSession, AnswersBeyondTheQueueLimitAreLost)
{
    constexpr size_t kLimit = SimSession::OUT_QUEUE_LIMIT;
    const uint8_t enqs[3] = {ENQ, ENQ, ENQ};
    for (auto [waiting, sent] :
         {std::pair<size_t, size_t>{0, 3}, {kLimit - 3, 3}, {kLimit - 2, 2}, {kLimit, 0}}) {
        RegisterFile regs;
        SimSession session(regs, {});
        EXPECT_EQ(session.Receive(enqs, 3, 0, waiting).size(), sent) << waiting;
    }

    // A reply longer than the limit (much noise) still reaches a host that has read all.
    std::string frame =
        "\x02"
        "01FF8108000000\x03";
    char sum[3];
    std::snprintf(sum, sizeof sum, "%02X",
                  CCommPort::FrameChecksum(reinterpret_cast<const uint8_t*>(frame.data()),
                                           static_cast<int>(frame.size())));
    frame += sum;
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
    for (size_t waiting : {size_t{0}, size_t{1}}) {
        RegisterFile regs;
        SimOptions options;
        options.faults.noise = static_cast<int>(kLimit);
        SimSession session(regs, options);
        ASSERT_EQ(session.Receive(enqs, 1, 0, 0).size(), 1u);
        const std::vector<SimSession::Out> outs = session.Receive(bytes, frame.size(), 0, waiting);
        ASSERT_EQ(outs.size(), waiting == 0 ? 1u : 0u);
        if (waiting == 0) {
            EXPECT_EQ(outs[0].bytes.size(), 1 + kLimit + 10);
        }
    }
}

// The session's timing on a fake line, on virtual time.
class SessionTiming : public testing::Test {
protected:
    void Start(const SimOptions& options)
    {
        line = &platform.AddPort(1);
        host = std::make_unique<FakeLineHost>(*line, registers, options);
        port.SetPlatform(&platform);
        ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
        opened = platform.Virtual().NowMs();
    }
    // Time since the port was opened: opening lets the line settle first, which is not the
    // session's doing.
    uint64_t Now() { return platform.Virtual().NowMs() - opened; }

    FakeSerialPlatform platform;
    FakeLine* line = nullptr;
    RegisterFile registers;
    std::unique_ptr<FakeLineHost> host;
    CCommPort port;
    uint64_t opened = 0;
};

TEST_F(SessionTiming, DelayAppliesToEveryAnswer)
{
    SimOptions o;
    o.delayMs = 300;
    Start(o);
    int value = -1;
    // The ACK after ENQ, then the frame's ACK with the reply right behind it: each 300 ms late.
    EXPECT_EQ(port.ReadRegister(0x01, 0xFF, 0x81, 0x08, 0, 255, value), 0);
    EXPECT_EQ(Now(), 600u);
}

TEST_F(SessionTiming, PacedLineTakesItsByteTimes)
{
    SimOptions o;
    o.baud = 9600;
    Start(o);
    int value = -1;
    EXPECT_EQ(port.ReadRegister(0x01, 0xFF, 0x81, 0x08, 0, 255, value), 0);
    // ENQ + ACK + 18-byte frame + ACK + 10-byte reply: 31 byte times reach the host's end
    // (the final ACK is still on its way). One byte is 10 bits at 9600 baud.
    const double byteMs = 10000.0 / 9600.0;
    EXPECT_GE(static_cast<double>(Now()), 31 * byteMs);
    EXPECT_LE(static_cast<double>(Now()), 31 * byteMs + 3);
}

TEST_F(SessionTiming, HangUpAfterFrames)
{
    SimOptions o;
    o.hangupAfter = 1;
    Start(o);
    EXPECT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x08, 0, 255, 1), 0);
    const uint64_t before = Now();
    EXPECT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x08, 0, 255, 2), -11);
    EXPECT_EQ(Now(), before);  // no waiting on a line that is gone
}

}  // namespace
