/*
 * Tests the byte transport of CCommPort against a fake serial platform whose clock is virtual, so
 * every wait is measured exactly in milliseconds. Each test opens fake port 1 with OpenSerial8N1,
 * then scripts the line with bytes sent at set times, refused settings, line errors, hang-ups and
 * failing writes or purges. The checks are on the negative return codes, on the error number
 * GetError records, and on what reached the fake line.
 */
#include <gtest/gtest.h>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"

namespace {

class Transport : public testing::Test {
protected:
    // The line reference is taken from the platform, so platform must stay declared before line.
    // SetPlatform has to run before any open.
    Transport() : line(platform.AddPort(1)) { port.SetPlatform(&platform); }

    uint64_t Now() { return platform.Virtual().NowMs(); }

    FakeSerialPlatform platform;
    FakeLine& line;
    CCommPort port;
};

TEST_F(Transport, OpenAppliesLineSettings)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    EXPECT_TRUE(port.IsComOpen());
    EXPECT_EQ(port.GetPortNumber(), 1);
    EXPECT_EQ(port.GetSpeed(), 9600);
    EXPECT_EQ(line.Settings().speed, 9600);
    EXPECT_EQ(line.Settings().byteSize, 8);
    EXPECT_EQ(line.Settings().stopBits, ONESTOPBIT);
    EXPECT_EQ(line.Settings().parity, NOPARITY);
}

TEST_F(Transport, PortNumberOutOfRangeClosesThePreviousPort)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    // Port 11 fails the range test, and the port already open on 1 is closed as well, recording
    // error 2.
    EXPECT_EQ(port.OpenSerial8N1(11, 9600), -2);
    EXPECT_EQ(port.GetError(), 2);
    EXPECT_FALSE(port.IsComOpen());
    EXPECT_FALSE(line.IsOpen());
    // Negative numbers compare as huge unsigned numbers.
    EXPECT_EQ(port.OpenSerial8N1(-1, 9600), -2);
}

TEST_F(Transport, PortThatCannotBeOpenedRecordsFour)
{
    EXPECT_EQ(port.OpenSerial8N1(0, 9600), -4);  // passes the range test, has no device
    EXPECT_EQ(port.GetPortNumber(), 0);          // the number tried is kept
    platform.AddPort(10);
    EXPECT_EQ(port.OpenSerial8N1(10, 19200), 0);
    CCommPort other;
    other.SetPlatform(&platform);
    EXPECT_EQ(other.OpenSerial8N1(10, 9600), -4);  // in use
}

TEST_F(Transport, RefusedLineSettingsLeaveThePortOpen)
{
    line.SetConfigureFails(true);
    // When the settings are refused with no line error pending the open returns -5. With a frame
    // error pending it returns -10 instead.
    EXPECT_EQ(port.OpenSerial8N1(1, 9600), -5);  // no line error pending
    EXPECT_TRUE(port.IsComOpen());
    line.RaiseLineErrors(CE_FRAME);
    EXPECT_EQ(port.OpenSerial8N1(1, 9600), -10);
}

TEST_F(Transport, NothingOpenMeansNotOpened)
{
    uint8_t b = 0;
    EXPECT_EQ(port.WriteBytes(&b, 1, 1000), -3);
    EXPECT_EQ(port.ReadBytes(&b, 1, 1000), -3);
    EXPECT_EQ(port.PurgePort(PURGE_RXCLEAR), -3);
}

TEST_F(Transport, ZeroCountIsRejected)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    uint8_t b = 0;
    EXPECT_EQ(port.WriteBytes(&b, 0, 1000), -6);
    EXPECT_EQ(port.ReadBytes(&b, 0, 1000), -6);
    EXPECT_EQ(port.ReadBytes(&b, -1, 1000), -6);
}

TEST_F(Transport, ReadDeadlineIsPerByte)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    uint8_t buf[9];
    const uint64_t start = Now();
    // The whole read is allowed count times the timeout: 9 bytes × 1000 ms = 9000 ms of virtual
    // time before it gives up.
    EXPECT_EQ(port.ReadBytes(buf, 9, 1000), -5);
    EXPECT_EQ(Now() - start, 9000u);
    EXPECT_EQ(port.GetError(), 5);
}

TEST_F(Transport, ReadAssemblesBytesArrivingInPieces)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    const uint64_t start = Now();
    line.Send("ab", 100);
    line.Send("cd", 1500);
    char buf[4];
    // The deadline is 4 × 1000 = 4000 ms, so the bytes that arrive at 1500 ms still make it.
    EXPECT_EQ(port.ReadBytes(buf, 4, 1000), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(Now() - start, 1500u);  // returned as soon as the last byte came
}

TEST_F(Transport, ExpiredReadReportsPendingLineErrorAndDiscardsPartialData)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    line.Send("x");
    line.RaiseLineErrors(CE_FRAME);
    uint8_t buf[2];
    // The read expires with "x" received and a frame error pending: it returns -10, not the byte
    // count.
    EXPECT_EQ(port.ReadBytes(buf, 2, 100), -10);
    // The flags were taken and cleared: the next time-out is a plain one.
    EXPECT_EQ(port.ReadBytes(buf, 1, 100), -5);
}

TEST_F(Transport, LostDeviceFailsAtOnceWithIoError)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    line.HangUp();
    uint8_t b = ENQ;
    const uint64_t start = Now();
    // After a hang-up the read fails at once with -11 instead of waiting out its 5000 ms.
    EXPECT_EQ(port.ReadBytes(&b, 1, 5000), -11);
    EXPECT_EQ(Now(), start);
    // A write to a lost device reports 0 bytes written and records error 11.
    EXPECT_EQ(port.WriteBytes(&b, 1, 1000), 0);
    EXPECT_EQ(port.GetError(), 11);
}

TEST_F(Transport, FailedWriteRecordsLineErrorAndReturnsZero)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    line.SetWriteFails(true);
    line.RaiseLineErrors(CE_TXFULL);
    const int purgesBefore = line.PurgeCount();
    uint8_t b = ENQ;
    // The write reports 0 bytes, records 16 and purges the line once.
    EXPECT_EQ(port.WriteBytes(&b, 1, 1000), 0);
    EXPECT_EQ(port.GetError(), 16);
    EXPECT_EQ(line.PurgeCount(), purgesBefore + 1);
}

TEST_F(Transport, ShortWriteReturnsCountAndRecordsTimeOut)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    line.SetWriteLimit(3);
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    // Only 3 of the 5 bytes are accepted: the count is returned and the shortfall is recorded as a
    // time-out, 5.
    EXPECT_EQ(port.WriteBytes(data, 5, 1000), 3);
    EXPECT_EQ(port.GetError(), 5);
}

TEST_F(Transport, PurgeFailureRecordsEight)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    line.SetPurgeFails(true);
    EXPECT_EQ(port.PurgePort(PURGE_TXCLEAR | PURGE_RXCLEAR), -8);
}

TEST_F(Transport, CloseTwiceClosesOnce)
{
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    EXPECT_EQ(port.ClosePort(), 0);
    EXPECT_FALSE(line.IsOpen());
    const int purges = line.PurgeCount();
    // The second close does nothing on the line: no purge, and the device was opened only once.
    EXPECT_EQ(port.ClosePort(), 0);
    EXPECT_EQ(line.PurgeCount(), purges);
    EXPECT_EQ(line.OpenCount(), 1);
}

}  // namespace
