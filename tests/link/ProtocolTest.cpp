#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "sim/FakeLineHost.h"
#include "sim/RegisterFile.h"
#include "sim/SimOptions.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Bytes nobody asked for, arriving one a millisecond from 1 ms on, as a line delivers them.
void Trickle(FakeLine& line, std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        line.Send(bytes.substr(i, 1), 1 + i);
    }
}

std::vector<uint8_t> Frame(std::string_view message, std::string_view checksum)
{
    return Cat({{STX}, Bytes(message), {ETX}, Bytes(checksum)});
}

int Count(const std::vector<uint8_t>& bytes, uint8_t b)
{
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), b));
}

// A camera on a fake line, on virtual time.
class Protocol : public testing::Test {
protected:
    Protocol() : line(platform.AddPort(1)), camera(line, registers)
    {
        port.SetPlatform(&platform);
        EXPECT_EQ(port.OpenSerial8N1(1, 9600), 0);
        opened = platform.Virtual().NowMs();
    }

    // Virtual time since the port was opened.
    uint64_t Now() { return platform.Virtual().NowMs() - opened; }

    int ReadShutter(int& value)
    {
        return port.ReadRegister(0x01, 0xFF, 0x81, 0x11, 0, 1536, value);
    }

    FakeSerialPlatform platform;
    FakeLine& line;
    RegisterFile registers;
    FakeLineHost camera;
    CCommPort port;
    uint64_t opened = 0;
};

TEST_F(Protocol, RegisterWriteIsByteExactOnTheLine)
{
    EXPECT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976), 0);
    const std::vector<uint8_t> expected = {0x05, 0x02, 0x30, 0x31, 0x46, 0x46, 0x30,
                                           0x31, 0x31, 0x31, 0x30, 0x33, 0x44, 0x30,
                                           0x30, 0x30, 0x03, 0x31, 0x33};
    EXPECT_EQ(line.HostBytes(), expected);
    EXPECT_EQ(registers.GetRaw(0x01, 0x01, 0x11), "03D000");
}

TEST_F(Protocol, RegisterReadIsByteExactAndDecodes)
{
    registers.SetRaw(0x01, 0x01, 0x11, "03D000");
    int value = -1;
    EXPECT_EQ(ReadShutter(value), 0);
    EXPECT_EQ(value, 976);
    EXPECT_EQ(line.HostBytes(), Cat({{ENQ}, Frame("01FF8111000000", "22"), {ACK}}));
    // The camera's answer to the frame: its ACK, then the reply frame.
    const auto& events = line.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].bytes, Bytes("\x06\x02"
                                                     "03D000\x03"
                                                     "C3"));
}

TEST_F(Protocol, MessageLengthLimit)
{
    EXPECT_EQ(port.SendCommand(""), 0);
    EXPECT_EQ(line.HostBytes(), Cat({{ENQ}, Frame("", "FA")}));

    line.ClearEvents();
    EXPECT_EQ(port.SendCommand(std::string(22, 'A')), 0);
    EXPECT_EQ(line.HostBytes().size(), 1u + 26u);

    line.ClearEvents();
    EXPECT_EQ(port.SendCommand(std::string(23, 'A')), -26);
    EXPECT_TRUE(line.HostBytes().empty());
}

TEST_F(Protocol, ReadDecodingFollowsTheRange)
{
    struct Case {
        int command, max;
        const char* wire;
        int value;
    };
    for (const Case& c : {Case{0x81, 255, "7F0000", 127}, Case{0x81, 1536, "03D000", 976},
                          Case{0x90, 65535, "341200", 0x1234}, Case{0x81, 65535, "120000", 0x1200},
                          Case{0x81, 0x10000, "012345", 0x012345}}) {
        registers.SetRaw(0x01, c.command & 0x7F, 0x20, c.wire);
        int value = -1;
        EXPECT_EQ(port.ReadRegister(0x01, 0xFF, c.command, 0x20, 0, c.max, value), 0) << c.wire;
        EXPECT_EQ(value, c.value) << c.wire;
    }
}

TEST_F(Protocol, NonHexReplyDataIsAcknowledgedThenRejected)
{
    registers.SetRaw(0x01, 0x01, 0x11, "03G000");
    int value = -1;
    EXPECT_EQ(ReadShutter(value), -24);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(line.HostBytes().back(), ACK);
    EXPECT_EQ(Count(line.HostBytes(), ENQ), 1);  // not repeated
}

struct FaultCase {
    const char* name;
    CameraResponder::Faults faults;
    bool query;          // ReadRegister instead of WriteRegister
    int result;          // expected result
    uint64_t elapsedMs;  // virtual time the exchange takes
    int enqs;            // ENQ bytes the host sends
    int naks;            // NAK bytes the host sends
};

// Test lists show the case's name, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProtocolFaults : public Protocol, public testing::WithParamInterface<FaultCase> {};

TEST_P(ProtocolFaults, RetriesAndTimeLimits)
{
    const FaultCase& c = GetParam();
    camera.Faults() = c.faults;
    registers.SetRaw(0x01, 0x01, 0x11, "03D000");
    int value = -1;
    const int r =
        c.query ? ReadShutter(value) : port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976);
    EXPECT_EQ(r, c.result);
    if (c.result < 0) {
        EXPECT_EQ(port.GetError(), -c.result);
    } else if (c.query) {
        EXPECT_EQ(value, 976);
    }
    EXPECT_EQ(Now(), c.elapsedMs);
    EXPECT_EQ(Count(line.HostBytes(), ENQ), c.enqs);
    EXPECT_EQ(Count(line.HostBytes(), NAK), c.naks);
}

CameraResponder::Faults Silent()
{
    CameraResponder::Faults f;
    f.silent = true;
    return f;
}
CameraResponder::Faults WrongAck()
{
    CameraResponder::Faults f;
    f.wrongAck = true;
    return f;
}
CameraResponder::Faults NakFrames(int n)
{
    CameraResponder::Faults f;
    f.nakFrames = n;
    return f;
}
CameraResponder::Faults BadReply(int n)
{
    CameraResponder::Faults f;
    f.badReply = n;
    return f;
}
CameraResponder::Faults Noise(int n)
{
    CameraResponder::Faults f;
    f.noise = n;
    return f;
}
CameraResponder::Faults NoReply()
{
    CameraResponder::Faults f;
    f.noReply = true;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolFaults,
    testing::Values(
        // 4 ENQ attempts of 1000 ms each.
        FaultCase{"SilentWrite", Silent(), false, -5, 4000, 4, 0},
        FaultCase{"SilentRead", Silent(), true, -5, 4000, 4, 0},
        // After a wrong byte the line is let quiet down (50 ms) before the next attempt.
        FaultCase{"WrongAck", WrongAck(), false, -20, 3 * 50, 4, 0},
        // Frame attempts do not repeat the ENQ handshake.
        FaultCase{"NakStorm", NakFrames(4), false, -20, 3 * 50, 1, 0},
        FaultCase{"ThreeNaksThenAck", NakFrames(3), false, 0, 3 * 50, 1, 0},
        FaultCase{"BadChecksumThenGood", BadReply(1), true, 0, 0, 1, 1},
        // Four bad replies end the attempt; the command is sent again.
        FaultCase{"FourBadRepliesResend", BadReply(4), true, 0, 0, 2, 4},
        FaultCase{"AllRepliesBad", BadReply(1000), true, -25, 0, 4, 16},
        FaultCase{"NoiseBeforeStx", Noise(5), true, 0, 0, 1, 0},
        // Acknowledged but never answered: 4 attempts, each waiting 4000 ms for STX.
        FaultCase{"NoReply", NoReply(), true, -5, 16000, 4, 0}),
    [](const testing::TestParamInfo<FaultCase>& p) { return p.param.name; });

// A camera whose every answer comes late. The camera's bytes carry no sequence number, so a
// late ACK to an earlier ENQ must never pass for the ACK of a frame the camera refused.
struct LateCase {
    const char* name;
    int delayMs;
    bool refusesFrames;  // NAKs every command frame
    bool query;
    bool succeeds;
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

class LateCamera : public testing::TestWithParam<LateCase> {
protected:
    LateCamera() : line(platform.AddPort(1)), camera(line, registers, Options(GetParam()))
    {
        port.SetPlatform(&platform);
        EXPECT_EQ(port.OpenSerial8N1(1, 9600), 0);
    }

    static SimOptions Options(const LateCase& c)
    {
        SimOptions o;
        o.delayMs = c.delayMs;
        o.faults.nakFrames = c.refusesFrames ? 1000 : 0;
        return o;
    }

    FakeSerialPlatform platform;
    FakeLine& line;
    RegisterFile registers;
    FakeLineHost camera;
    CCommPort port;
};

TEST_P(LateCamera, LateAnswersConfirmNothingThatWasRefused)
{
    const LateCase& c = GetParam();
    registers.SetRaw(0x01, 0x01, 0x11, "03D000");
    registers.SetRaw(0x01, 0x01, 0x12, "010000");
    for (int round = 0; round < 3; ++round) {
        int value = -1;
        const int r = c.query
                          ? port.ReadRegister(0x01, 0xFF, 0x81, 0x11 + round % 2, 0, 1536, value)
                          : port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976 + round);
        EXPECT_EQ(r == 0, c.succeeds) << "round " << round << " result " << r;
        if (r == 0 && c.query) {
            // A late reply to the previous read must not pass for this one's.
            EXPECT_EQ(value, round % 2 == 0 ? 976 : 256) << "round " << round;
        } else if (r == 0) {
            const char* const written[] = {"03D000", "03D100", "03D200"};
            EXPECT_EQ(registers.GetRaw(0x01, 0x01, 0x11), written[round]) << "round " << round;
        }
        // Whatever happened, the next command is not disturbed by answers still on the way.
        platform.Virtual().Advance(round * 700);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LateCamera,
    testing::Values(LateCase{"WriteRefusedAnswered1100msLate", 1100, true, false, false},
                    LateCase{"WriteRefusedAnswered3500msLate", 3500, true, false, false},
                    LateCase{"WriteTakenAnswered1100msLate", 1100, false, false, true},
                    LateCase{"WriteTakenAnswered2500msLate", 2500, false, false, true},
                    LateCase{"ReadsAnswered1100msLate", 1100, false, true, true}),
    [](const testing::TestParamInfo<LateCase>& p) { return p.param.name; });

// Bytes nobody asked for: left over from an earlier session, or a burst arriving in the middle
// of a command. They cost at most one attempt, never the command.
TEST(StaleBytes, LeftOverFromAnInterruptedExchangeAreDiscardedAtOpen)
{
    // The end of an interrupted exchange still trickles in, a byte a millisecond, while the
    // port opens; the camera itself is on a 9600-baud line.
    FakeSerialPlatform platform;
    FakeLine& line = platform.AddPort(1);
    RegisterFile registers;
    SimOptions options;
    options.baud = 9600;
    FakeLineHost camera(line, registers, options);
    const std::string rest =
        "\x02"
        "03D000\x03"
        "C3\x06\x06\x15";
    Trickle(line, rest);
    CCommPort port;
    port.SetPlatform(&platform);
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    line.ClearEvents();
    EXPECT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976), 0);
    EXPECT_EQ(Count(line.HostBytes(), ENQ), 1);
}

TEST_F(Protocol, StrayBurstCostsOneHandshakeAttempt)
{
    // A reply frame that belongs to nobody arrives byte by byte just after the first ENQ.
    const std::string ghost =
        "\x02"
        "03D000\x03"
        "C3";
    Trickle(line, ghost);
    camera.Faults().silent = true;
    line.SetPeer([&](const uint8_t* data, int count, FakeLine& l) {
        // The camera itself answers only after the burst.
        camera.Faults().silent = l.GetClock().NowMs() < opened + 20;
        camera.OnReceive(data, count, l);
    });
    EXPECT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976), 0);
    EXPECT_EQ(Count(line.HostBytes(), ENQ), 2);
}

// A camera scripted byte by byte: ACK every ENQ and command frame, then play `reply`.
class Scripted : public testing::Test {
protected:
    Scripted() : line(platform.AddPort(1))
    {
        port.SetPlatform(&platform);
        EXPECT_EQ(port.OpenSerial8N1(1, 9600), 0);
        opened = platform.Virtual().NowMs();
        line.SetPeer([this](const uint8_t* data, int count, FakeLine& l) {
            if (count == 1 && data[0] == ENQ) {
                l.Send("\x06");
            } else if (count > 1 && data[0] == STX) {
                l.Send("\x06");
                onFrame(l);
            }
        });
    }

    uint64_t Now() { return platform.Virtual().NowMs() - opened; }

    FakeSerialPlatform platform;
    FakeLine& line;
    CCommPort port;
    uint64_t opened = 0;
    std::function<void(FakeLine&)> onFrame = [](FakeLine&) {};
};

TEST_F(Scripted, LowercaseReplyChecksumIsAccepted)
{
    onFrame = [](FakeLine& l) {
        l.Send(
            "\x02"
            "03D000\x03"
            "c3");
    };
    char reply[7];
    EXPECT_EQ(port.QueryCommand("01FF8111000000", reply), 6);
    EXPECT_STREQ(reply, "03D000");
    EXPECT_EQ(line.HostBytes().back(), ACK);
}

TEST_F(Scripted, LineErrorWhileWaitingForReplyEndsTheAttempt)
{
    // Every command is acknowledged, but the line reports a framing error instead of a reply.
    onFrame = [](FakeLine& l) { l.RaiseLineErrors(CE_FRAME); };
    char reply[7];
    EXPECT_EQ(port.QueryCommand("01FF8111000000", reply), -10);
    EXPECT_EQ(Now(), 4u * 4000u);
    EXPECT_EQ(Count(line.HostBytes(), ENQ), 4);
}

TEST_F(Scripted, NoiseDoesNotExtendTheWaitForTheReply)
{
    // Acknowledged, then a stray byte every 100 ms for a minute instead of a reply: each
    // attempt's wait for STX still ends 4000 ms after it began.
    onFrame = [](FakeLine& l) {
        for (int i = 1; i <= 600; ++i) {
            l.Send("~", 100u * static_cast<unsigned>(i));
        }
    };
    char reply[7];
    EXPECT_EQ(port.QueryCommand("01FF8111000000", reply), -5);
    EXPECT_GE(Now(), 4u * 4000u);
    EXPECT_LT(Now(), 4u * 4000u + 100u);
    EXPECT_EQ(Count(line.HostBytes(), ENQ), 4);
}

TEST_F(Scripted, HangUpDuringQueryFailsAtOnce)
{
    onFrame = [](FakeLine& l) { l.HangUp(); };
    char reply[7];
    EXPECT_EQ(port.QueryCommand("01FF8111000000", reply), -11);
    EXPECT_EQ(Now(), 0u);
}

TEST(ProtocolText, ArrangeValueWidths)
{
    struct Case {
        int command, min, max, value, expected;
    };
    for (const Case& c : {
             Case{0x01, 0, 255, 0x7F, 0x7F},              // one byte: unchanged
             Case{0x01, 0, 1536, 0x03D0, 0xD003},         // two bytes swapped
             Case{0x81, 0, 1536, 0xD003, 0x03D0},         // its own inverse
             Case{0x01, 0, 1536, 0x123456, 0x5634},       // bits above 15 dropped
             Case{0x01, 0x100, 0, 0x0001, 0x0100},        // the minimum counts too
             Case{0x01, 0, 0x10000, 0x012345, 0x452301},  // three bytes reversed
             Case{0x01, 0, 0x10000, 0x7F012345, 0x452301},
             Case{0x10, 0, 65535, 0x1234, 0x1234},  // other areas: never rearranged
             Case{0x90, 0, 0x10000, 0x012345, 0x012345},
             Case{0x101, 0, 1536, 0x03D0, 0xD003},  // only the low 8 bits of the command count
         }) {
        EXPECT_EQ(CCommPort::ArrangeValue(c.command, c.min, c.max, c.value), c.expected)
            << std::hex << c.command << " " << c.max << " " << c.value;
    }
}

TEST(ProtocolText, BuildCommand)
{
    struct Case {
        int target, command, address, min, max, value;
        const char* text;
    };
    for (const Case& c : {
             Case{0x01, 0x01, 0x08, 0, 255, 100, "01FF0108640000"},
             Case{0x01, 0x01, 0x11, 0, 1536, 976, "01FF011103D000"},
             Case{0x01, 0x90, 0x00, 0, 65535, 0, "01FF9000000000"},
             Case{0x00, 0x81, 0x4D, 0, 1, 0, "00FF814D000000"},
             Case{0x01, 0x10, 0x05, 0, 65535, 0x1234, "01FF1005341200"},
             Case{0x01, 0x01, 0x20, 0, 0x10000, 0x012345, "01FF0120012345"},
             Case{0x101, 0x01, 0x1FF, 0, 255, 0, "01FF01FF000000"},
         }) {
        EXPECT_EQ(
            CCommPort::BuildCommand(c.target, 0xFF, c.command, c.address, c.min, c.max, c.value),
            c.text);
    }
}

TEST(ProtocolText, ChecksumAndHex)
{
    const std::vector<uint8_t> frame = Cat({{STX}, Bytes("03D000"), {ETX}});
    EXPECT_EQ(CCommPort::FrameChecksum(frame.data(), 8), 0xC3);
    EXPECT_EQ(CCommPort::FrameChecksum(nullptr, 0), 0xFF);
    EXPECT_EQ(CCommPort::ParseHex("c3", 2), 0xC3);
    EXPECT_EQ(CCommPort::ParseHex("FA", 2), 0xFA);
    EXPECT_EQ(CCommPort::ParseHex("03D000", 6), 0x03D000);
    EXPECT_EQ(CCommPort::ParseHex("G", 1), 16);  // not rejected: callers test for hex first
}

TEST(ProtocolText, CheckReplyFrameTestsInOrder)
{
    struct Case {
        std::string frame;
        int result;
    };
    const std::string good = std::string("\x02") + "03D000" + "\x03" + "C3";
    auto with = [&](size_t i, char c) {
        std::string f = good;
        f[i] = c;
        return f;
    };
    const std::vector<Case> cases = {
        {good, 0},
        {with(8, 'c'), 0},
        {good.substr(0, 9), -21},
        {good + "0", -21},
        {with(0, 'X'), -22},
        {with(0, 'X').replace(7, 1, "X"), -22},  // STX is tested before ETX
        {with(7, 'X'), -23},
        {with(9, 'G'), -24},
        {with(8, ' '), -24},
        {with(9, '4'), -25},
        {with(1, '1'), -25},  // data characters count in the checksum
    };
    for (const Case& c : cases) {
        CCommPort port;
        EXPECT_EQ(port.CheckReplyFrame(reinterpret_cast<const uint8_t*>(c.frame.data()),
                                       static_cast<int>(c.frame.size())),
                  c.result)
            << c.frame;
    }
}

}  // namespace
