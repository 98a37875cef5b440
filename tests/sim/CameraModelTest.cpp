/*
 * Tests the camera model by running the real CCommPort protocol against it over a fake serial
 * line, with FakeLineHost passing bytes between the two on the platform's virtual clock. The
 * CameraOnLine fixture opens port 1 at 9600 8N1. Its helpers write and read parameter-table rows,
 * send raw messages, and poll a row while it shows a busy value, moving virtual time forward
 * between polls. The tests cover register round trips, how the release message and parameter 82
 * gate raw writes, and the camera's timed work. LevelAdjuster replays the adjustment window's
 * measure-and-adjust loop over the link until the green level settles on a target.
 */
#include "sim/CameraModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/ParamTable.h"
#include "sim/FakeLineHost.h"

namespace {

// The camera model on a fake line, talked to through the real protocol on virtual time.
class CameraOnLine : public testing::Test {
protected:
    // Members are built in declaration order, not initializer order: platform first, then line
    // (the port AddPort(1) creates), then camera on the platform's virtual clock, then host
    // joining the two. Reordering the fields below would hand an unbuilt member to a constructor.
    CameraOnLine() : line(platform.AddPort(1)), camera(platform.Virtual()), host(line, camera)
    {
        // The platform must be set before the open, so that port 1 here is the fake port
        // AddPort(1) created.
        port.SetPlatform(&platform);
        EXPECT_EQ(port.OpenSerial8N1(1, 9600), 0);
    }

    // The row's write code, address and range go with the value, so the port encodes it at the
    // row's width. The port's status is returned, and the tests treat 0 as success.
    int WriteParam(int index, int value)
    {
        const ParamDef& row = g_paramTable[index];
        return port.WriteRegister(TARGET_EEPROM, COMMAND_FIXED, row.writeCode, row.address,
                                  row.minimum, row.maximum, value);
    }

    // The target comes from ReadTarget(index), not from a fixed target. If the read never sets the
    // value, -1 comes back together with the failed expectation.
    int ReadParam(int index)
    {
        const ParamDef& row = g_paramTable[index];
        int value = -1;
        EXPECT_EQ(port.ReadRegister(ReadTarget(index), COMMAND_FIXED, row.readCode, row.address,
                                    row.minimum, row.maximum, value),
                  0)
            << "row " << index;
        return value;
    }

    // The six data characters of the reply, or "failed".
    std::string Query(std::string_view message)
    {
        // Only a reply of exactly six data characters counts; any other count from QueryCommand
        // gives "failed".
        char reply[28] = {};
        return port.QueryCommand(message, reply) == 6 ? std::string(reply, 6) : "failed";
    }

    // Polls a row every stepMs while it reads `busy`; returns the first other value and
    // the time it took to appear.
    std::pair<int, uint64_t> PollWhile(int index, int busy, uint64_t stepMs, int maxPolls = 100)
    {
        // Time is counted from before the first read, and the first read comes before any advance,
        // so a row that is already done reports 0 ms. Otherwise took is a whole number of steps,
        // which is why the tests bound it to within one step after the work's duration. After
        // maxPolls the busy value comes back with the total time spent.
        const uint64_t start = Now();
        for (int n = 0; n < maxPolls; ++n) {
            const int value = ReadParam(index);
            if (value != busy) {
                return {value, Now() - start};
            }
            platform.Virtual().Advance(stepMs);
        }
        return {busy, Now() - start};
    }

    // This is the same virtual clock the camera model was built with, so Advance here also moves
    // the camera's work forward.
    uint64_t Now() { return platform.Virtual().NowMs(); }

    // Keep this field order; the constructor depends on it.
    FakeSerialPlatform platform;
    FakeLine& line;
    CameraModel camera;
    FakeLineHost host;
    CCommPort port;
};

// Output longer than 31 characters is cut off by snprintf. The second number is always passed,
// even when the format uses only one.
std::string Format(const char* format, int a, int b = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A name as the adjustment window decodes it: two characters a word, low byte first; a zero
// low byte ends the name, and so does a zero high byte after its low byte.
std::string DecodeName(const std::vector<int>& words)
{
    std::string name;
    // For example, word 0x4241 adds "AB" and moves on, while 0x0041 adds "A" and ends the name.
    for (int w : words) {
        if ((w & 0xFF) == 0) {
            break;
        }
        name += static_cast<char>(w & 0xFF);
        if ((w >> 8) == 0) {
            break;
        }
        name += static_cast<char>(w >> 8);
    }
    return name;
}

// ---- Registers through the protocol -----------------------------------------------------

TEST_F(CameraOnLine, StartsWithTableDefaultsAndTheSampleUnit)
{
    for (int i = 0; i <= 82; ++i) {
        // Rows 12 and 13 (tap gains) and 60 to 81 (information words) do not start at table
        // defaults; they are checked separately below.
        if (i == 12 || i == 13 || (i >= 60 && i <= 81)) {
            continue;
        }
        EXPECT_EQ(ReadParam(i), g_paramTable[i].defaultValue) << "row " << i;
    }
    // The tap gains are the unit's own factory adjustment, not the program's start value.
    EXPECT_EQ(ReadParam(12), CameraModel::SAMPLE_TAP_GAIN);
    EXPECT_EQ(ReadParam(13), CameraModel::SAMPLE_TAP_GAIN);

    // The 22 information words split as follows: 0 to 7 are the vendor, 8 to 15 the model, 16 to
    // 19 the serial, and 20 and 21 the version.
    std::vector<int> info;
    for (int i = 60; i <= 81; ++i) {
        info.push_back(ReadParam(i));
    }
    EXPECT_EQ(DecodeName({info.begin(), info.begin() + 8}), CameraModel::SAMPLE_VENDOR);
    EXPECT_EQ(DecodeName({info.begin() + 8, info.begin() + 16}), CameraModel::SAMPLE_MODEL);
    std::string serial;
    for (int i = 16; i < 20; ++i) {
        // Unlike DecodeName, both bytes of every serial word are taken, so a zero byte does not
        // end the serial.
        serial += {static_cast<char>(info[i] & 0xFF), static_cast<char>(info[i] >> 8)};
    }
    EXPECT_EQ(serial, CameraModel::SAMPLE_SERIAL);
    char version[16];
    // Each of the four version bytes is printed as a character, low byte before high byte within
    // each word.
    std::snprintf(version, sizeof version, "%c.%c.%c.%c", info[20] & 0xFF, info[20] >> 8,
                  info[21] & 0xFF, info[21] >> 8);
    EXPECT_STREQ(version, "1.0.3.2");
}

TEST_F(CameraOnLine, CommonRowsRoundTripAsRealNumbers)
{
    // Messages as the program puts them on the line, and the numbers they stand for.
    const struct {
        int index;
        const char* message;
        int value;
    } raw[] = {
        {3, "01FF0108640000", 100},  // one-byte range: low byte first
        {5, "01FF010C012C00", 300},  // two-byte range: high byte first
        {7, "01FF011103D000", 976},
        {82, "01FF01605A3C00", 23100},
    };
    // Each raw message is checked twice: against the model's stored EEPROM value at the row's
    // address, and back through ReadParam. For example, row 5's data characters 012C, read high
    // byte first, give 0x012C = 300.
    for (const auto& c : raw) {
        ASSERT_EQ(port.SendCommand(c.message), 0);
        EXPECT_EQ(
            camera.Value(TARGET_EEPROM, CameraModel::AREA_COMMON, g_paramTable[c.index].address),
            c.value)
            << c.message;
        EXPECT_EQ(ReadParam(c.index), c.value) << c.message;
    }

    // Every common row, at both ends of its range and in between. The rows that start the
    // camera's own work (22, 45, 51, 54) have tests of their own.
    for (int i = 0; i <= 82; ++i) {
        const ParamDef& row = g_paramTable[i];
        // Rows outside the common area are skipped, along with the four rows that start work.
        if (row.writeCode != CameraModel::AREA_COMMON || i == 22 || i == 45 || i == 51 || i == 54) {
            continue;
        }
        // Each row is tried at its minimum, its maximum, and its integer midpoint.
        for (int value : {row.minimum, row.maximum, (row.minimum + row.maximum) / 2}) {
            ASSERT_EQ(WriteParam(i, value), 0);
            EXPECT_EQ(camera.ParamValue(i), value) << "row " << i;
            EXPECT_EQ(ReadParam(i), value) << "row " << i;
        }
    }
    // A common register without a row is one byte wide.
    ASSERT_EQ(port.SendCommand("00FF0170AB0000"), 0);
    EXPECT_EQ(Query("00FF8170000000"), "AB0000");
    EXPECT_EQ(camera.Value(TARGET_FPGA, CameraModel::AREA_COMMON, 0x70), 0xAB);
}

TEST_F(CameraOnLine, EepromWritesLoadTheWorkingRegister)
{
    // The DSP-area write below is dropped without the release message, as the next test shows.
    ASSERT_EQ(port.SendCommand(std::string(CameraModel::RELEASE_MESSAGE)), 0);
    ASSERT_EQ(port.SendCommand("00FF0230120000"), 0);
    EXPECT_EQ(Query("00FF8230000000"), "120000");
    EXPECT_EQ(Query("01FF8230000000"), "000000");  // a working value is not stored
    ASSERT_EQ(port.SendCommand("01FF0230340000"), 0);
    EXPECT_EQ(Query("00FF8230000000"), "340000");
    EXPECT_EQ(Query("01FF8230000000"), "340000");
}

TEST_F(CameraOnLine, RawWritesOutsideTheCommonAreaNeedTheReleaseMessage)
{
    const struct {
        const char* write;
        const char* read;
        const char* value;
    } areas[] = {
        {"01FF0230A50000", "01FF8230000000", "A50000"},  // DSP
        {"01FF0311A50000", "01FF8311000000", "A50000"},  // TG
        {"01FF0405AB1200", "01FF8405000000", "AB1200"},  // AFE
        {"01FF05207F0000", "01FF8520000000", "7F0000"},  // I/F
        {"01FF0640010000", "01FF8640000000", "010000"},  // LR
        {"01FF1030341200", "01FF9030000000", "341200"},  // INFO, beyond the information words
    };
    // Before the release, every write is acknowledged, but each area still reads zeros.
    for (const auto& a : areas) {
        EXPECT_EQ(port.SendCommand(a.write), 0) << "acknowledged all the same";
        EXPECT_EQ(Query(a.read), "000000") << a.write;
    }
    EXPECT_FALSE(camera.IsReleased());
    ASSERT_EQ(port.SendCommand(std::string(CameraModel::RELEASE_MESSAGE)), 0);
    EXPECT_TRUE(camera.IsReleased());
    for (const auto& a : areas) {
        ASSERT_EQ(port.SendCommand(a.write), 0);
        EXPECT_EQ(Query(a.read), a.value) << a.write;
    }
    // The spot list has no write code, released or not.
    ASSERT_EQ(port.SendCommand("00FF1100123400"), 0);
    EXPECT_EQ(Query("00FF9100000000"), "FFFF00");
}

TEST_F(CameraOnLine, OtherCommandsAreAcknowledgedAndReadAsNothing)
{
    // These are empty, short, overlong, non-hex, an unknown target, FE in place of FF, and an
    // unknown command code.
    for (const char* message : {"", "HELLO", "01FF0108", "01FF0108640000Z", "01FG0108640000",
                                "02FF0108640000", "01FE0108640000", "01FF0708640000"}) {
        EXPECT_EQ(port.SendCommand(message), 0) << message;
    }
    EXPECT_EQ(ReadParam(3), 0);  // none of them reached SHUTTER SPEED
    // Reads with a bad target, a bad marker, an unknown area, or an unused spot-list address all
    // answer zeros rather than failing.
    for (const char* message : {"02FF8108000000", "01FE8108000000", "01FF8708000000",
                                "01FF9508000000", "00FF91C0000000"}) {
        EXPECT_EQ(Query(message), "000000") << message;
    }
}

TEST_F(CameraOnLine, InformationWordsNeedTheReleaseCodeInParameter82)
{
    const int serialWord = ReadParam(76);
    // Holding the code in parameter 82 is not enough without the release message.
    ASSERT_EQ(WriteParam(82, 23100), 0);
    ASSERT_EQ(WriteParam(76, 0x3939), 0);
    EXPECT_EQ(ReadParam(76), serialWord) << "raw writes are still locked";

    ASSERT_EQ(port.SendCommand(std::string(CameraModel::RELEASE_MESSAGE)), 0);
    ASSERT_EQ(WriteParam(82, 0), 0);
    ASSERT_EQ(WriteParam(76, 0x3939), 0);
    EXPECT_EQ(ReadParam(76), serialWord) << "information locked by parameter 82";

    ASSERT_EQ(WriteParam(82, 23100), 0);
    ASSERT_EQ(WriteParam(76, 0x3939), 0);
    EXPECT_EQ(ReadParam(76), 0x3939);
    // Other INFO registers only need the release message.
    ASSERT_EQ(WriteParam(82, 1), 0);
    ASSERT_EQ(WriteParam(56, 77), 0);
    EXPECT_EQ(ReadParam(56), 77);
}

// ---- The camera's own work ----------------------------------------------------------------

TEST_F(CameraOnLine, FactorySettingRestoresUserSettingsAfterAWhile)
{
    // Bulk user rows are changed, and so is the tap gain, before row 45 starts the reset.
    ASSERT_EQ(WriteParam(0, 1), 0);
    ASSERT_EQ(WriteParam(5, 300), 0);
    ASSERT_EQ(WriteParam(23, 90), 0);
    ASSERT_EQ(WriteParam(50, 99), 0);
    ASSERT_EQ(WriteParam(12, 700), 0);
    ASSERT_EQ(WriteParam(45, 1), 0);

    // Row 45 reads 1 while the reset runs and 0 once it is done. Polling every 40 ms puts took
    // within one step after FACTORY_RESET_MS.
    const auto [flag, took] = PollWhile(45, 1, 40);
    EXPECT_EQ(flag, 0);
    EXPECT_GE(took, CameraModel::FACTORY_RESET_MS);
    EXPECT_LT(took, CameraModel::FACTORY_RESET_MS + 40);
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // Only rows flagged PF_BULK are expected back at their defaults.
        if (g_paramTable[i].flags & PF_BULK) {
            EXPECT_EQ(ReadParam(i), g_paramTable[i].defaultValue) << "row " << i;
        }
    }
    EXPECT_EQ(ReadParam(12), 700) << "the factory adjustment is not a user setting";
}

TEST_F(CameraOnLine, WhiteBalanceRunSetsRedAndBlueGains)
{
    // Mode 3 starts the run. The row reads 3 while the run lasts and 1 afterwards.
    ASSERT_EQ(WriteParam(22, 3), 0);
    const auto [mode, took] = PollWhile(22, 3, 150);
    EXPECT_EQ(mode, 1);
    EXPECT_GE(took, CameraModel::WHITE_BALANCE_MS);
    EXPECT_LT(took, CameraModel::WHITE_BALANCE_MS + 150);
    // The scene's lamp is warmer than the light box the pixel gains were set under.
    const int red = ReadParam(23);
    const int blue = ReadParam(24);
    EXPECT_GT(red, 64);
    EXPECT_LT(red, 128);
    EXPECT_GT(blue, 128);
    EXPECT_LT(blue, 255);
    // The FPGA copy of red gain matches the stored one, so the result is working as well as
    // stored.
    EXPECT_EQ(camera.Value(TARGET_FPGA, CameraModel::AREA_COMMON, g_paramTable[23].address), red);

    // Choosing another mode during a run abandons it.
    ASSERT_EQ(WriteParam(23, 128), 0);
    ASSERT_EQ(WriteParam(22, 3), 0);
    platform.Virtual().Advance(CameraModel::WHITE_BALANCE_MS / 2);
    ASSERT_EQ(WriteParam(22, 2), 0);
    // Even after twice the run's length, the abandoned run has not overwritten mode 2 or red gain
    // 128.
    platform.Virtual().Advance(2 * CameraModel::WHITE_BALANCE_MS);
    EXPECT_EQ(ReadParam(22), 2);
    EXPECT_EQ(ReadParam(23), 128);
}

// The test is strictly greater than the threshold, matching the expected list built below, so a
// pixel exactly at the threshold is not a spot.
int CountAbove(int threshold)
{
    int n = 0;
    for (const CameraModel::HotPixel& p : CameraModel::HotPixels()) {
        n += p.brightness > threshold ? 1 : 0;
    }
    return n;
}

TEST_F(CameraOnLine, WhiteSpotDetectionFillsTheSpotTable)
{
    // Thresholds at which the spots found just fill the table and just overflow it.
    int full = -1;
    // The count cannot grow as the threshold rises, so full is the lowest threshold that leaves
    // exactly SPOT_TABLE_SIZE spots, and one less must overflow.
    for (int t = 0; t < 256 && full < 0; ++t) {
        full = CountAbove(t) == CameraModel::SPOT_TABLE_SIZE ? t : -1;
    }
    ASSERT_GE(full, 1) << "the sensor's hot pixels should allow a full table";
    ASSERT_GT(CountAbove(full - 1), CameraModel::SPOT_TABLE_SIZE);
    ASSERT_LT(CountAbove(20), CameraModel::SPOT_TABLE_SIZE);

    const struct {
        int threshold;
        int status;
    } runs[] = {{0, 2}, {20, 0}, {full, 0}, {full - 1, 2}, {255, 0}};
    for (const auto& run : runs) {
        SCOPED_TRACE("threshold " + std::to_string(run.threshold));
        ASSERT_EQ(WriteParam(50, run.threshold), 0);
        ASSERT_EQ(WriteParam(51, 1), 0);
        const auto [status, took] = PollWhile(51, 1, 200);
        EXPECT_EQ(status, run.status);
        EXPECT_GE(took, CameraModel::WHITE_SPOT_DETECTION_MS);
        EXPECT_LT(took, CameraModel::WHITE_SPOT_DETECTION_MS + 200);
        if (run.status != 0) {
            continue;
        }
        // The list as the detection window reads it.
        std::vector<std::pair<int, int>> listed;
        // Spot i takes two spot-list registers, x at 2i and y at 2i + 1, each read as the reply's
        // first four hex characters. An x of 0xFFFF marks the end of the list.
        for (int i = 0; i < CameraModel::SPOT_TABLE_SIZE; ++i) {
            const std::string x = Query(Format("00FF91%02X000000", 2 * i));
            if (std::stoi(x.substr(0, 4), nullptr, 16) == 0xFFFF) {
                break;
            }
            const std::string y = Query(Format("00FF91%02X000000", 2 * i + 1));
            listed.emplace_back(std::stoi(x.substr(0, 4), nullptr, 16),
                                std::stoi(y.substr(0, 4), nullptr, 16));
        }
        // The expected list follows HotPixels() order, so the camera must list spots in that same
        // order.
        std::vector<std::pair<int, int>> expected;
        for (const CameraModel::HotPixel& p : CameraModel::HotPixels()) {
            if (p.brightness > run.threshold) {
                expected.emplace_back(p.x, p.y);
            }
        }
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(CameraOnLine, ShadingDetectionClearsItsFlag)
{
    ASSERT_EQ(WriteParam(54, 1), 0);
    // Row 54 reads 1 during the detection and drops to 0 when it is done.
    const auto [flag, took] = PollWhile(54, 1, 100);
    EXPECT_EQ(flag, 0);
    EXPECT_GE(took, CameraModel::SHADING_DETECTION_MS);
    EXPECT_LT(took, CameraModel::SHADING_DETECTION_MS + 100);
}

// ---- Level measurement and the automatic level adjustment ---------------------------------

// The factory adjustment window's measurement cycle and automatic level adjustment, as the
// window runs them, on the camera's registers over the link.
class LevelAdjuster {
public:
    // Green within strictly less than GAIN_TOLERANCE of target counts as reached. Every channel
    // within FLATNESS of green counts as flat. CONFIRMATIONS is the run of good cycles needed,
    // including the first one.
    static constexpr int GAIN_TOLERANCE = 1;
    static constexpr double FLATNESS = 5.0;
    static constexpr int CONFIRMATIONS = 3;

    LevelAdjuster(CCommPort& port, VirtualClock& clock) : m_port(port), m_clock(clock) {}

    // What the window does when it opens (area 890, 955, 60 x 60) and its READ.
    void Open()
    {
        // The release message comes first, since the code-02 writes and the area writes in this
        // window are raw writes.
        EXPECT_EQ(m_port.SendCommand(CameraModel::RELEASE_MESSAGE), 0);
        WriteRegByte(0, 24, 0);
        WriteRegByte(0, 99, 1);
        ReadPixelGains();
        const ParamDef& row = g_paramTable[12];
        EXPECT_EQ(m_port.ReadRegister(TARGET_EEPROM, COMMAND_FIXED, row.readCode, row.address,
                                      row.minimum, row.maximum, gain),
                  0);
        // The pairs (890, 30) and (955, 30) go out as high byte then low byte to registers 100 to
        // 107. MeasureLevels assumes a 60 x 60 area.
        const int area[4] = {890, 30, 955, 30};
        for (int k = 0; k < 4; ++k) {
            WriteRegByte(0, 100 + 2 * k, area[k] >> 8);
            WriteRegByte(0, 101 + 2 * k, area[k] & 0xFF);
        }
    }

    void WriteRegByte(int memory, int address, int value)
    {
        // Memory 0 sends "00FF" and memory 1 sends "01FF". Addresses 99 to 107 use code 01 and all
        // others use 02. For example, WriteRegByte(0, 100, 3) sends "00FF0164030000".
        const std::string message = std::string(memory == 0 ? "00FF" : "01FF") +
                                    (address >= 99 && address <= 107 ? "01" : "02") +
                                    Format("%02X%02X0000", address, value);
        EXPECT_EQ(m_port.SendCommand(message), 0) << message;
    }

    int ReadRegByte(int address)
    {
        // The read codes are the write codes with the high bit set. Reads always go to memory 0,
        // and only the reply's first two characters are used.
        const std::string message = std::string("00FF") +
                                    (address >= 99 && address <= 107 ? "81" : "82") +
                                    Format("%02X000000", address);
        char reply[28] = {};
        EXPECT_EQ(m_port.QueryCommand(message, reply), 6) << message;
        return CCommPort::ParseHex(reply, 2);
    }

    void StartMeasurement()
    {
        WriteRegByte(0, 24, 0);
        WriteRegByte(0, 3, 4);
        // Register 12 gets the frame count minus one. Register 15 goes to 0, then to 1 after 100
        // ms; no frame is counted right after this, as the measurement test checks.
        WriteRegByte(0, 12, frames - 1);
        WriteRegByte(0, 15, 0);
        m_clock.Advance(100);
        WriteRegByte(0, 15, 1);
    }

    // This waits frames * 1000 / 12 ms plus 200 ms of margin: 1200 ms for 12 frames, 2200 ms for
    // 24.
    void WaitForFrames() { m_clock.Advance(frames * 1000 / 12 + 200); }

    int64_t ChannelSum(int channel)
    {
        // The channel is selected through register 3 (4 + channel). Registers 192 to 197 are then
        // read as one big-endian 48-bit sum; bytes 00 00 00 01 02 03 give 66051.
        WriteRegByte(0, 3, 4 + channel);
        int64_t sum = 0;
        for (int j = 0; j < 6; ++j) {
            sum = sum * 256 + ReadRegByte(192 + j);
        }
        return sum;
    }

    void MeasureLevels()
    {
        for (int i = 0; i < 4; ++i) {
            // The level is the sum per pixel per frame, times 0.25. For example, a 12-frame sum of
            // 1,296,000 gives 1,296,000 / 43,200 = 30, then 7.5.
            level[i] = static_cast<double>(ChannelSum(i)) / (60.0 * 60.0 * frames) * 0.25;
        }
    }

    // Nothing is written when green is already within tolerance. When green is more than 10% off,
    // the gain is scaled by target / green: with green 130, target 100 and gain 600, 600 / 1.3
    // truncates to 461. Otherwise the gain steps by the distance plus one, so green 104 lowers the
    // gain by 5, held within 0 to 1023. The new gain is written to row 12.
    bool AdjustGainStep()
    {
        const double green = level[1];
        const double d = std::fabs(green - target);
        if (GAIN_TOLERANCE > d) {
            return true;
        }
        const double r = green / target;
        if (std::fabs(1 - r) > 0.1) {
            gain = static_cast<int>(gain / r);
        } else if (green > target) {
            gain = std::max(0, gain - static_cast<int>(d) - 1);
        } else {
            gain = std::min(1023, gain + static_cast<int>(d) + 1);
        }
        const ParamDef& row = g_paramTable[12];
        EXPECT_EQ(m_port.WriteRegister(TARGET_EEPROM, COMMAND_FIXED, row.writeCode, row.address,
                                       row.minimum, row.maximum, gain),
                  0);
        return false;
    }

    bool IsFlat() const
    {
        // Green itself is part of the loop and always passes with a difference of 0.
        for (double l : level) {
            if (std::fabs(l - level[1]) > FLATNESS) {
                return false;
            }
        }
        return true;
    }

    void ReadPixelGains()
    {
        for (int k = 0; k < 4; ++k) {
            pixelGain[k] = ReadRegByte(16 + 2 * k) * 256 + ReadRegByte(17 + 2 * k);
        }
    }

    void WritePixelGains()
    {
        for (int k = 0; k < 4; ++k) {
            // Gains are read from memory 0 but written to memory 1, which also loads the working
            // copy. The high byte is masked to four bits, so 12-bit values survive.
            WriteRegByte(1, 16 + 2 * k, (pixelGain[k] >> 8) & 0xF);
            WriteRegByte(1, 17 + 2 * k, pixelGain[k] & 0xFF);
        }
    }

    // Runs measurement cycles with auto adjust set until the adjustment finishes; returns the
    // number of cycles, or -1 when it has not finished after maxCycles.
    int Run(int maxCycles)
    {
        // When the target is first met and the levels are flat, confirming starts in that same
        // cycle and counts it. So the earliest finish is cycle 3 when cycle 1 is already good. Any
        // bad confirmation goes back to adjusting and resets the count.
        bool autoAdjust = true;
        bool confirming = false;
        int confirmed = 0;
        for (int cycle = 1; cycle <= maxCycles; ++cycle) {
            StartMeasurement();
            WaitForFrames();
            MeasureLevels();
            if (autoAdjust) {
                // A false step skips IsFlat. A true but uneven step keeps the gain and only
                // rebalances the pixel gains.
                if (AdjustGainStep() && IsFlat()) {
                    autoAdjust = false;
                    confirming = true;
                } else {
                    ReadPixelGains();
                    for (int k = 0; k < 4; ++k) {
                        // Each channel is scaled toward green by level[1] / level[k]: with green
                        // 120, channel 0 at 100 and gain 1000, the new gain is 1200. Channels 0
                        // and 3 are capped at 4095 and channels 1 and 2 at 2047. Green's own gain
                        // keeps its value.
                        const int limit = (k == 0 || k == 3) ? 4095 : 2047;
                        pixelGain[k] =
                            std::min(limit, static_cast<int>(level[1] / level[k] * pixelGain[k]));
                    }
                    WritePixelGains();
                }
            }
            if (confirming) {
                ++confirmed;
                // On the entry cycle this calls AdjustGainStep again on the same levels. The call
                // returns true without writing.
                const bool good = AdjustGainStep() && IsFlat();
                if (good && confirmed == CONFIRMATIONS) {
                    return cycle;
                }
                if (!good) {
                    confirming = false;
                    autoAdjust = true;
                    confirmed = 0;
                }
            }
        }
        return -1;
    }

    // gain and pixelGain hold whatever Open read from the camera; target is set by the caller
    // before Run.
    int frames = 12;
    int target = 100;
    int gain = 0;
    std::array<int, 4> pixelGain{};
    std::array<double, 4> level{};

private:
    CCommPort& m_port;
    VirtualClock& m_clock;
};

TEST_F(CameraOnLine, MeasurementAccumulatesFramesAndFollowsGains)
{
    LevelAdjuster adjuster(port, platform.Virtual());
    adjuster.Open();
    adjuster.StartMeasurement();
    // Right after the start, the sum is still zero because no frame has been counted.
    EXPECT_EQ(adjuster.ChannelSum(1), 0) << "no frame has been taken yet";
    adjuster.WaitForFrames();
    adjuster.MeasureLevels();
    const std::array<double, 4> at12 = adjuster.level;
    const int64_t sum12 = adjuster.ChannelSum(1);
    // The factory-adjusted unit is flat, and clearly above the window's default target (100)
    // under the light box: the automatic adjustment has to bring it down.
    EXPECT_TRUE(adjuster.IsFlat());
    EXPECT_GT(at12[1], 120);
    EXPECT_LT(at12[1], 135);

    adjuster.frames = 24;
    adjuster.StartMeasurement();
    adjuster.WaitForFrames();
    // Doubling the frames doubles the raw sum exactly, while the per-frame levels stay the same.
    EXPECT_EQ(adjuster.ChannelSum(1), 2 * sum12);
    adjuster.MeasureLevels();
    EXPECT_EQ(adjuster.level, at12) << "levels are per frame";

    // Each pixel gain acts on its own channel; the right tap's gain not on the left half.
    adjuster.frames = 12;
    adjuster.pixelGain[1] = 2047;
    adjuster.WritePixelGains();
    const ParamDef& right = g_paramTable[13];
    ASSERT_EQ(port.WriteRegister(TARGET_EEPROM, COMMAND_FIXED, right.writeCode, right.address,
                                 right.minimum, right.maximum, 1000),
              0);
    adjuster.StartMeasurement();
    adjuster.WaitForFrames();
    adjuster.MeasureLevels();
    // Green is expected to scale by 2047 / 1024, so the level is proportional to its pixel gain.
    // Changing the right tap's gain (row 13) leaves channels 0 and 3 exactly as before.
    EXPECT_NEAR(adjuster.level[1] / at12[1], 2047 / 1024.0, 0.01);
    EXPECT_EQ(adjuster.level[0], at12[0]);
    EXPECT_EQ(adjuster.level[3], at12[3]);
}

struct AdjustmentStart {
    const char* name;
    int gain;
    std::array<int, 4> pixelGains;
    int target;
};

// Test lists show the case's name, not its bytes.
void PrintTo(const AdjustmentStart& c, std::ostream* os)
{
    *os << c.name;
}

class LevelAdjustment : public CameraOnLine, public testing::WithParamInterface<AdjustmentStart> {};

TEST_P(LevelAdjustment, ConvergesToTheTarget)
{
    const AdjustmentStart& start = GetParam();
    // The start state is put straight into the model, bypassing the link. Pixel gains go to both
    // the FPGA and EEPROM targets, so the working and stored copies agree before Open reads them.
    camera.SetParamValue(12, start.gain);
    for (int target : {TARGET_FPGA, TARGET_EEPROM}) {
        for (int k = 0; k < 4; ++k) {
            const int g = start.pixelGains[k];
            camera.SetValue(target, CameraModel::AREA_DSP, 16 + 2 * k, g >> 8);
            camera.SetValue(target, CameraModel::AREA_DSP, 17 + 2 * k, g & 0xFF);
        }
    }
    LevelAdjuster adjuster(port, platform.Virtual());
    adjuster.Open();
    adjuster.target = start.target;

    const int cycles = adjuster.Run(40);
    ASSERT_GT(cycles, 0) << "green " << adjuster.level[1] << " gain " << adjuster.gain;
    EXPECT_LT(std::fabs(adjuster.level[1] - start.target), LevelAdjuster::GAIN_TOLERANCE);
    EXPECT_TRUE(adjuster.IsFlat());
    // The last gain the adjuster wrote must be the camera's row 12.
    EXPECT_EQ(camera.ParamValue(12), adjuster.gain);
    // The balanced pixel gains are stored, not only working.
    for (int k = 0; k < 4; ++k) {
        // Only the low bytes of the stored pixel gains are compared.
        EXPECT_EQ(camera.Value(TARGET_EEPROM, CameraModel::AREA_DSP, 17 + 2 * k),
                  adjuster.pixelGain[k] & 0xFF);
    }
}

// The lambda names each case after its name field, so names must be valid test-name identifiers.
INSTANTIATE_TEST_SUITE_P(
    Starts, LevelAdjustment,
    testing::Values(AdjustmentStart{"DarkAndUnbalanced", 300, {1024, 1024, 1024, 1024}, 100},
                    AdjustmentStart{"SaturatedGreen", 900, {3000, 1800, 700, 800}, 100},
                    AdjustmentStart{"FactoryToBrighter", CameraModel::SAMPLE_TAP_GAIN,
                                    CameraModel::SAMPLE_PIXEL_GAINS, 150},
                    AdjustmentStart{"BrightToDim", 1000, {1024, 1024, 1024, 1024}, 60}),
    [](const testing::TestParamInfo<AdjustmentStart>& start) { return start.param.name; });

}  // namespace
