// The line decoder behind the line monitor and --trace: bytes of both directions to lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/LineDecoder.h"
#include "sim/FakeLineHost.h"
#include "sim/RegisterFile.h"

namespace {

// A frame as the line carries it: STX, the text, ETX and its checksum (or the one given).
std::string Frame(const std::string& text, const char* checksum = nullptr)
{
    // The checksum covers STX and ETX as well as the text, because the whole of f goes to
    // FrameChecksum; a given checksum is appended as it stands, so a case can carry a wrong or
    // lower-case one.
    std::string f = "\x02" + text + "\x03";
    if (checksum != nullptr) {
        return f + checksum;
    }
    // Four bytes hold two upper-case hex digits and the terminator; %02X pads a small sum to two
    // digits, so a checksum of 0x0D prints as "0D".
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X",
                  CCommPort::FrameChecksum(reinterpret_cast<const uint8_t*>(f.data()),
                                           static_cast<int>(f.size())));
    return f + digits;
}

const std::string kEnq = "\x05";
const std::string kAck = "\x06";
const std::string kNak = "\x15";

// One step of a trace: bytes from the host ('h') or the camera ('c'), a poll ('p') or the end
// ('f') at a time.
struct Step {
    // Milliseconds of virtual time; formatted lines show seconds with three decimals, so 25 prints
    // as 0.025.
    uint64_t at;
    char what;
    std::string bytes;
};

// Runs the steps through a fresh decoder and keeps each entry it emits as a formatted line, in
// emission order: 'h' and 'c' feed bytes with the host flag set only for 'h', 'p' polls for passed
// deadlines, and any other letter finishes the trace.
std::vector<std::string> Decode(const std::vector<Step>& steps)
{
    std::vector<std::string> lines;
    CLineDecoder decoder([&](const LineEntry& e) { lines.push_back(FormatLineEntry(e)); });
    for (const Step& s : steps) {
        const auto* data = reinterpret_cast<const uint8_t*>(s.bytes.data());
        switch (s.what) {
            case 'h':
            case 'c':
                decoder.Feed(s.at, s.what == 'h', data, s.bytes.size());
                break;
            case 'p':
                decoder.Poll(s.at);
                break;
            default:
                decoder.Finish(s.at);
                break;
        }
    }
    return lines;
}

struct DecodeCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> lines;
};

// Lets gtest print a failing parameter by its case name instead of a dump of its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// An expected line holds the time, the direction (host> or cam>), the bytes with control
// characters named and the checksum after ETX, then a tab and the meaning or an error. A frame
// split over several Feed calls is buffered and stamped with the time of its first byte: the reply
// that starts at 3 and ends at 5 prints as 0.003.
class LineDecoderCases : public testing::TestWithParam<DecodeCase> {};

// A time-out is stamped at its deadline, not at the step that notices it, and is reported once:
// the poll at 2500 reports the second ENQ's time-out as 2.000, the poll at 2999 shows nothing
// while the frame at 3000 reports the ACK wait, and the reply wait counts 4000 ms from the ACK at
// 10, so the poll at 4011 adds no line.
TEST_P(LineDecoderCases, Lines)
{
    // The resent reply with checksum "c3" decodes where "C4" was refused, so the digits compare
    // without regard to case; an unended frame is stamped at its STX and shown before its
    // time-out, and 23 characters without ETX are reported with no finish step.
    EXPECT_EQ(Decode(GetParam().steps), GetParam().lines);
}

// Each exchange begins with the host's ENQ at 0.
const std::vector<DecodeCase> kCases = {
    {"write with its parameter and value",
     {{0, 'h', kEnq}, {2, 'c', kAck}, {3, 'h', Frame("01FF0108640000")}, {25, 'c', kAck}},
     {"    0.000 host> ENQ\tannounce command", "    0.002 cam>  ACK\tready",
      "    0.003 host> STX 01FF0108640000 ETX 1A\twrite EEPROM common 08 SHUTTER SPEED = 100",
      "    0.025 cam>  ACK\tframe accepted"}},
    {"read and its reply, byte order undone",
     {{0, 'h', kEnq},
      {1, 'c', kAck},
      {2, 'h', Frame("01FF8111000000")},
      {20, 'c', kAck + Frame("03D000")},
      {31, 'h', kAck}},
     {"    0.000 host> ENQ\tannounce command", "    0.001 cam>  ACK\tready",
      "    0.002 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.020 cam>  ACK\tframe accepted",
      "    0.020 cam>  STX 03D000 ETX C3\treply Programable Shutter = 976",
      "    0.031 host> ACK\treply accepted"}},
    {"camera information word, least significant byte first",
     {{0, 'h', Frame("01FF9000000000")}, {1, 'c', kAck}, {2, 'c', Frame("341200")}},
     {"    0.000 host> STX 01FF9000000000 ETX 24\tread EEPROM INFO 00 CAMERA INFORMATIION",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.002 cam>  STX 341200 ETX D0\treply CAMERA INFORMATIION = 4660"}},
    {"detection flag read from the working registers",
     {{0, 'h', Frame("00FF814D000000")}},
     {"    0.000 host> STX 00FF814D000000 ETX 0D\tread FPGA common 4D WHITE SPOT DETECTION "
      "START"}},
    {"release message and raw register write",
     {{0, 'h', Frame("46AC77899D0B39")}, {1, 'c', kAck}, {2, 'h', Frame("01FF023CA50000")}},
     {"    0.000 host> STX 46AC77899D0B39 ETX D2\twrite-protect release",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.002 host> STX 01FF023CA50000 ETX FF\twrite EEPROM DSP 3C data A50000"}},
    {"raw register read and its reply",
     {{0, 'h', Frame("00FF833Cabcdef")}, {1, 'c', kAck + Frame("A50000")}},
     {"    0.000 host> STX 00FF833Cabcdef ETX D8\tread FPGA TG 3C",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.001 cam>  STX A50000 ETX C4\treply TG 3C data A50000"}},
    {"manual text and an empty message",
     {{0, 'h', Frame("hello")}, {1, 'c', kAck}, {2, 'h', Frame("")}},
     {"    0.000 host> STX hello ETX E6\tmessage \"hello\"", "    0.001 cam>  ACK\tframe accepted",
      "    0.002 host> STX ETX FA\tempty message"}},
    {"frames refused: NAK storm",
     {{0, 'h', kEnq},
      {1, 'c', kAck},
      {2, 'h', Frame("01FF0108640000")},
      {3, 'c', kNak},
      {4, 'h', Frame("01FF0108640000")},
      {5, 'c', kNak}},
     {"    0.000 host> ENQ\tannounce command", "    0.001 cam>  ACK\tready",
      "    0.002 host> STX 01FF0108640000 ETX 1A\twrite EEPROM common 08 SHUTTER SPEED = 100",
      "    0.003 cam>  NAK\terror: frame refused",
      "    0.004 host> STX 01FF0108640000 ETX 1A\twrite EEPROM common 08 SHUTTER SPEED = 100",
      "    0.005 cam>  NAK\terror: frame refused"}},
    {"bad reply checksum, refused, sent again",
     {{0, 'h', Frame("01FF8111000000")},
      {1, 'c', kAck},
      {2, 'c', Frame("03D000", "C4")},
      {3, 'h', kNak},
      {4, 'c', Frame("03D000", "c3")},
      {5, 'h', kAck}},
     {"    0.000 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.002 cam>  STX 03D000 ETX C4\terror: reply bad checksum C4 (expected C3)",
      "    0.003 host> NAK\terror: reply refused",
      "    0.004 cam>  STX 03D000 ETX c3\treply Programable Shutter = 976",
      "    0.005 host> ACK\treply accepted"}},
    {"reply data that is no number",
     {{0, 'h', Frame("01FF8111000000")}, {1, 'c', kAck + Frame("03D00Z")}},
     {"    0.000 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.001 cam>  STX 03D00Z ETX 99\terror: reply data not hexadecimal"}},
    {"noise before the reply",
     {{0, 'h', Frame("01FF8111000000")}, {1, 'c', kAck + "\x7E\xFF" + Frame("03D000")}},
     {"    0.000 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.001 cam>  ACK\tframe accepted", "    0.001 cam>  ~ <FF>\terror: noise",
      "    0.001 cam>  STX 03D000 ETX C3\treply Programable Shutter = 976"}},
    {"frames split over many slices",
     {{0, 'h',
       "\x02"
       "01FF01"},
      {0, 'h', "08640000\x03"},
      {0, 'h', "1"},
      {0, 'h', "A"},
      {1, 'c', kAck},
      {2, 'h', Frame("01FF8111000000")},
      {3, 'c',
       kAck + "\x02"
              "03"},
      {4, 'c',
       "D000\x03"
       "C"},
      {5, 'c', "3"}},
     {"    0.000 host> STX 01FF0108640000 ETX 1A\twrite EEPROM common 08 SHUTTER SPEED = 100",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.002 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.003 cam>  ACK\tframe accepted",
      "    0.003 cam>  STX 03D000 ETX C3\treply Programable Shutter = 976"}},
    {"silent camera: each ENQ times out when the next goes",
     {{0, 'h', kEnq}, {1000, 'h', kEnq}, {2500, 'p', ""}},
     {"    0.000 host> ENQ\tannounce command",
      "    1.000 cam>  (nothing)\terror: time-out: no ACK to ENQ within 1000 ms",
      "    1.000 host> ENQ\tannounce command",
      "    2.000 cam>  (nothing)\terror: time-out: no ACK to ENQ within 1000 ms"}},
    {"a late ACK is no answer",
     {{0, 'h', kEnq}, {1500, 'c', kAck}},
     {"    0.000 host> ENQ\tannounce command",
      "    1.000 cam>  (nothing)\terror: time-out: no ACK to ENQ within 1000 ms",
      "    1.500 cam>  ACK\terror: ACK not asked for (a late answer?)"}},
    {"accepted read never answered; the wait counts from the ACK",
     {{0, 'h', Frame("01FF8111000000")}, {10, 'c', kAck}, {4010, 'p', ""}, {4011, 'p', ""}},
     {"    0.000 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.010 cam>  ACK\tframe accepted",
      "    4.010 cam>  (nothing)\terror: time-out: no reply within 4000 ms"}},
    {"no ACK to a frame within 3000 ms",
     {{0, 'h', Frame("01FF0108640000")}, {2999, 'p', ""}, {3000, 'h', Frame("01FF0108640000")}},
     {"    0.000 host> STX 01FF0108640000 ETX 1A\twrite EEPROM common 08 SHUTTER SPEED = 100",
      "    3.000 cam>  (nothing)\terror: time-out: no ACK to the frame within 3000 ms",
      "    3.000 host> STX 01FF0108640000 ETX 1A\twrite EEPROM common 08 SHUTTER SPEED = 100"}},
    {"reply cut short, then the host starts again",
     {{0, 'h', Frame("01FF8111000000")},
      {1, 'c',
       kAck + "\x02"
              "03D"},
      {1001, 'h', kEnq}},
     {"    0.000 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.001 cam>  STX 03D\terror: frame without its end (ETX)",
      "    1.001 cam>  (nothing)\terror: time-out: reply not complete within 1000 ms",
      "    1.001 host> ENQ\tannounce command"}},
    {"reply cut short, seen by a poll",
     {{0, 'h', Frame("01FF8111000000")},
      {1, 'c',
       kAck + "\x02"
              "03D"},
      {1000, 'p', ""},
      {1001, 'p', ""}},
     {"    0.000 host> STX 01FF8111000000 ETX 22\tread EEPROM common 11 Programable Shutter",
      "    0.001 cam>  ACK\tframe accepted",
      "    0.001 cam>  STX 03D\terror: frame without its end (ETX)",
      "    1.001 cam>  (nothing)\terror: time-out: reply not complete within 1000 ms"}},
    {"a trace that ends inside a frame",
     {{0, 'h',
       "\x02"
       "01FF"},
      {5, 'f', ""}},
     {"    0.000 host> STX 01FF\terror: frame without its end (ETX)"}},
    {"no ETX within the longest message",
     {{0, 'c', "\x02" + std::string(23, 'A')}},
     {"    0.000 cam>  STX AAAAAAAAAAAAAAAAAAAAAAA\terror: frame without its end (ETX)"}},
    {"answers nobody asked for",
     {{0, 'c', kNak}, {1, 'c', kEnq}, {2, 'h', kAck}},
     {"    0.000 cam>  NAK\terror: NAK not asked for",
      "    0.001 cam>  ENQ\terror: ENQ from the camera",
      "    0.002 host> ACK\terror: ACK with no reply to accept"}},
};

// Turns every character other than a letter or digit in a case name into '_', since gtest allows
// only those in parameter names.
INSTANTIATE_TEST_SUITE_P(Frames, LineDecoderCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.name)) {
                                 // The cast to unsigned char keeps isalnum defined for bytes above
                                 // 0x7F, which a plain char may hold as negative.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The lines of one exchange all name its parameter in the log, the ENQ before the frame too,
// so a parameter's filter shows whole exchanges; the next exchange starts afresh.
TEST(LineLog, ExchangeLinesShareTheirParameter)
{
    // The test counts on the log's first sequence number being 0, so the first exchange (ENQ, ACK,
    // frame, ACK, reply, ACK) is 0 to 5 and the write's four lines are 6 to 9.
    CLineLog log;
    CLineDecoder decoder([&](const LineEntry& e) { log.Add(e); });
    auto feed = [&](bool host, const std::string& bytes) {
        decoder.Feed(0, host, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    // All bytes are fed at time 0, so no deadline passes and only the bytes decide where an
    // exchange ends.
    feed(true, kEnq);
    feed(false, kAck);
    feed(true, Frame("01FF8111000000"));
    feed(false, kAck + Frame("03D000"));
    feed(true, kAck);
    feed(true, kEnq);
    feed(false, kAck);
    feed(true, Frame("01FF0108640000"));
    feed(false, kAck);
    ASSERT_EQ(log.Size(), 10u);

    // Row 7 is the parameter of the read frame and row 3 that of the write, matching the texts
    // ParamTableTest expects for rows 7 and 3.
    LineFilter shutter{LineFilter::Kind::Param, 7};
    LineFilter speed{LineFilter::Kind::Param, 3};
    for (uint64_t seq = log.FirstSeq(); seq < log.EndSeq(); ++seq) {
        // Each line must match exactly one of the two filters, the ENQ that opens each exchange
        // included.
        const bool first = seq < 6;
        EXPECT_EQ(shutter.Matches(log.BySeq(seq)), first) << seq;
        EXPECT_EQ(speed.Matches(log.BySeq(seq)), !first) << seq;
    }
    // For 58 the first row is 56, the first of the four rows that share the register; for 83 the
    // result is -1.
    EXPECT_EQ(LineFirstParamRow(58), 56);  // four rows, one register
    EXPECT_EQ(LineFirstParamRow(83), -1);
}

TEST(LineLog, KeepsTheNewestLines)
{
    // Limited to three entries: adding five drops the two oldest, yet the numbers keep counting,
    // so the survivors are 2 to 4 and BySeq takes those numbers rather than positions.
    CLineLog log(3);
    for (uint64_t i = 0; i < 5; ++i) {
        LineEntry e;
        e.atMs = i;
        log.Add(e);
    }
    EXPECT_EQ(log.Size(), 3u);
    EXPECT_EQ(log.FirstSeq(), 2u);
    EXPECT_EQ(log.BySeq(2).atMs, 2u);
    EXPECT_EQ(log.BySeq(4).atMs, 4u);
    log.Clear();
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(log.FirstSeq(), log.EndSeq());
}

// The link's own trace, on virtual time: a read against the simulated camera, then the same
// camera gone silent, whose ENQs time out one wait apart.
TEST(LineDecoderOnTheLink, ReadThenSilence)
{
    FakeSerialPlatform platform;
    FakeLine& line = platform.AddPort(1);
    RegisterFile registers;
    FakeLineHost camera(line, registers);
    CCommPort port;
    port.SetPlatform(&platform);
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    // Stores the reply data the simulated camera returns for the register read below, the same
    // "03D000" that the decoder cases show as 976.
    registers.SetRaw(0x01, 0x01, 0x11, "03D000");

    std::vector<LineEntry> lines;
    // Stamps count from this moment, so the trace starts near 0 like the table cases.
    const uint64_t start = platform.Virtual().NowMs();
    CLineDecoder decoder([&](const LineEntry& e) { lines.push_back(e); });
    // The port reports each byte it sends or receives; `sent` is true for the host's bytes and
    // serves as the decoder's host flag.
    port.SetTrace([&](bool sent, const uint8_t* data, int count) {
        decoder.Feed(platform.Virtual().NowMs() - start, sent, data, static_cast<size_t>(count));
    });
    int value = 0;
    ASSERT_EQ(port.ReadRegister(0x01, 0xFF, 0x81, 0x11, 0, 1536, value), 0);
    // Finish makes the decoder emit what it still holds, so every line of the read is in `lines`
    // before the comparison.
    decoder.Finish(platform.Virtual().NowMs() - start);
    std::vector<std::string> decoded;
    for (const LineEntry& e : lines) {
        decoded.push_back(FormatLineDecoded(e));
    }
    EXPECT_EQ(decoded, (std::vector<std::string>{
                           "announce command", "ready", "read EEPROM common 11 Programable Shutter",
                           "frame accepted", "reply Programable Shutter = 976", "reply accepted"}));

    lines.clear();
    // From here the camera answers nothing, so each handshake attempt sends an ENQ that waits out
    // the full ACK time.
    camera.Faults().silent = true;
    const uint64_t silentFrom = platform.Virtual().NowMs() - start;
    EXPECT_LT(port.SendCommand("01FF0108640000"), 0);
    // Finish is the step that reports the last ENQ's time-out, since no byte follows it.
    decoder.Finish(platform.Virtual().NowMs() - start);
    int enqs = 0;
    int timeOuts = 0;
    // With each ENQ followed by its time-out and every other line counted as a time-out, equal
    // counts mean one time-out per attempt and no other line.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].bytes == "ENQ") {
            ++enqs;
            // Each ENQ's time-out follows it, stamped one ACK wait later.
            ASSERT_LT(i + 1, lines.size());
            EXPECT_TRUE(lines[i + 1].error);
            EXPECT_EQ(lines[i + 1].atMs, lines[i].atMs + CCommPort::ENQ_ACK_MS);
            EXPECT_EQ(lines[i + 1].decoded, "time-out: no ACK to ENQ within 1000 ms");
        } else {
            ++timeOuts;
        }
        EXPECT_GE(lines[i].atMs, silentFrom);
    }
    EXPECT_EQ(enqs, CCommPort::HANDSHAKE_ATTEMPTS);
    EXPECT_EQ(timeOuts, CCommPort::HANDSHAKE_ATTEMPTS);
}

}  // namespace
