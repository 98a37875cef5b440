// The Win32 serial backend: COM port names, why a port does not open, and a real port opened,
// configured and used. The real port is one that scripts/test --windows maps to velancam-sim
// under Wine (VELANCAM_TEST_COM=N); without it that test is skipped.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "link/platform/posix/ComPortMap.h"
#include "link/platform/win32/Win32SerialDevice.h"
#include "model/TempDir.h"

namespace {

// The system's error codes the reasons are chosen by (winerror.h).
constexpr unsigned long kFileNotFound = 2;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kDeviceNotConnected = 1167;
constexpr unsigned long kNotEnoughQuota = 1816;

class Win32ComPorts : public testing::Test {
protected:
    void SetUp() override { _putenv_s("VELANCAM_COM3", ""); }
    void TearDown() override { _putenv_s("VELANCAM_COM3", ""); }
};

TEST_F(Win32ComPorts, PortNumbersNameDevicesAndTheEnvironmentWins)
{
    EXPECT_EQ(ComPortDevicePath(3), "\\\\.\\COM3");
    EXPECT_EQ(ComPortDevicePath(10), "\\\\.\\COM10");  // beyond COM9 only this form reaches it
    _putenv_s("VELANCAM_COM3", "\\\\.\\COM7");
    EXPECT_EQ(ComPortDevicePath(3), "\\\\.\\COM7");
    // A port is there when the system knows its name; asked without opening it.
    EXPECT_EQ(ResolveDevicePath("\\\\.\\COM199"), "");
    EXPECT_EQ(ResolveDevicePath("\\\\.\\NUL"), "\\\\.\\NUL");
}

TEST(Win32OpenFailure, SaysWhatToDoAboutIt)
{
    struct Case {
        unsigned long error;
        const char* reason;
    };
    const Case cases[] = {
        {kFileNotFound, "No such device: nothing is there. Is the serial adapter plugged in?"},
        {kDeviceNotConnected, "No such device: no serial port answers behind this device file."},
        {kSharingViolation, "In use by another program."},
        {kAccessDenied,
         "Access denied: most likely another program has the port open. Close it and try again."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32OpenFailureReason(c.error), c.reason) << c.error;
    }
    // Anything else in the system's words, with its number.
    const std::string other = Win32OpenFailureReason(kNotEnoughQuota);
    EXPECT_EQ(other.rfind("Cannot open it: ", 0), 0u) << other;
    EXPECT_NE(other.find("(error 1816)."), std::string::npos) << other;
    EXPECT_EQ(Win32OpenFailureReason(kFileNotFound, true), "Not a serial device.");
}

// A refused open names the port, its device, where the mapping came from, and why.
TEST_F(Win32ComPorts, RefusedOpensSayWhy)
{
    TempDir dir;
    PutFile(dir.File("plain.txt"), {1, 2, 3});
    struct Case {
        std::string device;
        std::string detail;
    };
    const Case cases[] = {
        {"\\\\.\\COM199",
         "COM 3: \\\\.\\COM199 (set by VELANCAM_COM3)\nNo such device: nothing "
         "is there. Is the serial adapter plugged in?"},
        {dir.File("plain.txt"),
         "COM 3: " + dir.File("plain.txt") + " (set by VELANCAM_COM3)\nNot a serial device."},
    };
    for (const Case& c : cases) {
        _putenv_s("VELANCAM_COM3", c.device.c_str());
        std::string whyNot;
        EXPECT_EQ(DefaultSerialPlatform().OpenPort(3, whyNot), nullptr) << c.device;
        EXPECT_EQ(whyNot, c.detail);
    }
}

// A port with a camera behind it: opened, set to 9600 8N1 (and a setting the line cannot do
// refused), an ENQ answered with ACK, and a wait for input that blocks for its time when
// nothing comes. (That a second open is refused is the system's doing; Wine does not refuse it.)
TEST(Win32SerialLine, OpensConfiguresAndTalksToTheCamera)
{
    const char* port = std::getenv("VELANCAM_TEST_COM");
    if (port == nullptr || *port == '\0') {
        GTEST_SKIP() << "no COM port with a simulated camera (VELANCAM_TEST_COM)";
    }
    const int n = std::atoi(port);
    std::string whyNot;
    const std::unique_ptr<SerialDevice> line = DefaultSerialPlatform().OpenPort(n, whyNot);
    ASSERT_NE(line, nullptr) << whyNot;
    EXPECT_TRUE(line->Configure(SerialSettings{}));
    EXPECT_FALSE(line->Configure(SerialSettings{9600, 9, ONESTOPBIT, NOPARITY}));
    EXPECT_TRUE(line->Purge(PURGE_RXCLEAR | PURGE_TXCLEAR));

    const uint8_t enq = 0x05;
    ASSERT_EQ(line->Write(&enq, 1, 1000), 1);
    uint8_t reply = 0;
    int got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got == 0 && std::chrono::steady_clock::now() < deadline) {
        line->WaitReadable(1000);
        got = line->ReadAvailable(&reply, 1);
        ASSERT_GE(got, 0);
    }
    ASSERT_EQ(got, 1);
    EXPECT_EQ(reply, 0x06);  // ACK

    // Nothing more comes: the wait takes its time in the system and returns empty-handed.
    const auto before = std::chrono::steady_clock::now();
    line->WaitReadable(300);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_EQ(line->ReadAvailable(&reply, 1), 0);
    EXPECT_EQ(line->TakeLineErrors() & CE_IOE, 0u);
}

}  // namespace
