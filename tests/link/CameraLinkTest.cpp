// The Camera Link path of CCommPort, driven through a test serial library that plays the
// camera (tests/link/testcl). The connection is process-wide, so every test leaves it closed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/CommPort.h"
#include "link/platform/SharedLibrary.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "support/RecordingUi.h"

namespace {

// The test library's controls, reached through our own handle on the same loaded instance.
struct TestCl {
    // Each pointer stays null until BindAll fills it from the library. TearDown checks foreignRefs
    // for null before calling it.
    void (*reset)() = nullptr;
    void (*setInit)(int32_t result, int writesRef) = nullptr;
    void (*setIoResult)(int32_t result) = nullptr;
    void (*setPartialReads)(int partial) = nullptr;
    void (*setSilent)(int silent) = nullptr;
    void (*pushOutput)(const char* bytes, uint32_t count) = nullptr;
    uint32_t (*hostBytes)(char* buffer, uint32_t capacity) = nullptr;
    int (*initCalls)() = nullptr;
    uint32_t (*lastInitIndex)() = nullptr;
    int (*closeCalls)() = nullptr;
    int (*foreignRefs)() = nullptr;
    uint32_t (*lastReadTimeout)() = nullptr;
    uint32_t (*lastWriteTimeout)() = nullptr;

    // Looks up `name` in the loaded library as type Fn. A failed ASSERT_NE returns only from this
    // helper, so the caller has to check HasFatalFailure itself.
    template <typename Fn>
    static void Bind(const SharedLibrary& lib, Fn& fn, const char* name)
    {
        fn = lib.Function<Fn>(name);
        ASSERT_NE(fn, nullptr) << name;
    }

    void BindAll(const SharedLibrary& lib)
    {
        Bind(lib, reset, "testcl_reset");
        Bind(lib, setInit, "testcl_set_init");
        Bind(lib, setIoResult, "testcl_set_io_result");
        Bind(lib, setPartialReads, "testcl_set_partial_reads");
        Bind(lib, setSilent, "testcl_set_silent");
        Bind(lib, pushOutput, "testcl_push_output");
        Bind(lib, hostBytes, "testcl_host_bytes");
        Bind(lib, initCalls, "testcl_init_calls");
        Bind(lib, lastInitIndex, "testcl_last_init_index");
        Bind(lib, closeCalls, "testcl_close_calls");
        Bind(lib, foreignRefs, "testcl_foreign_refs");
        Bind(lib, lastReadTimeout, "testcl_last_read_timeout");
        Bind(lib, lastWriteTimeout, "testcl_last_write_timeout");
    }

    // Calls the library twice. The first call, with a null buffer and zero capacity, gives the
    // count of bytes the host has sent; the second copies that many bytes into the string. After
    // one register write this returns kWriteBytes.
    std::string HostBytes() const
    {
        std::string bytes(hostBytes(nullptr, 0), '\0');
        hostBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }
};

// Names the instances of a table of cases after their `name` field.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const
    {
        return param.param.name;
    }
};

// One register write as the camera sees it: ENQ, then the framed command.
const std::string kWriteBytes = std::string("\x05\x02") + "01FF011103D000" + "\x03" + "13";

class CameraLinkTest : public ::testing::Test {
protected:
    // Our handle shares the loaded instance with the port, so the controls reach the same state
    // the port uses. The reset clears counters and queues that an earlier test left behind.
    void SetUp() override
    {
        ASSERT_TRUE(lib.Open(TESTCL_PATH)) << lib.LastError();
        cl.BindAll(lib);
        // Needed because an ASSERT inside Bind leaves only Bind, not SetUp.
        ASSERT_FALSE(HasFatalFailure());
        cl.reset();
    }

    // Closing here keeps the process-wide Camera Link connection closed for the next test. It also
    // confirms that the library was never handed a reference it had not given out.
    void TearDown() override
    {
        port.ClosePort();
        EXPECT_FALSE(CCommPort::IsCameraLinkOpen());
        // After a failed SetUp this pointer may still be unbound.
        if (cl.foreignRefs != nullptr) {
            EXPECT_EQ(cl.foreignRefs(), 0) << "library called with a reference it never gave";
        }
    }

    // Writes the value 976. The camera side should then hold exactly kWriteBytes.
    int WriteTestRegister() { return port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976); }

    RecordingUi ui;
    FakeSerialPlatform platform;
    SharedLibrary lib;
    TestCl cl;
    CCommPort port;
};

TEST_F(CameraLinkTest, RefusesFileThatCannotBeLoaded)
{
    // A file that does not load gives -4 and error 4, with no message box and no open link.
    EXPECT_EQ(port.LoadCameraLinkLibrary("/nonexistent/libclnothing.so"), -4);
    EXPECT_EQ(port.GetError(), 4);
    EXPECT_FALSE(CCommPort::IsCameraLinkOpen());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CameraLinkTest, RefusesLibraryLackingAnEntryPointWithoutCallingIt)
{
    // Our own handle keeps the refused library (and its counter) loaded after the port
    // lets go of it.
    SharedLibrary noClose;
    ASSERT_TRUE(noClose.Open(TESTCL_NOCLOSE_PATH)) << noClose.LastError();
    auto initCalls = noClose.Function<int (*)()>("testcl_init_calls");
    ASSERT_NE(initCalls, nullptr);
    // Precondition: this build of the library has no clSerialClose.
    ASSERT_EQ(noClose.Symbol("clSerialClose"), nullptr);

    EXPECT_EQ(port.LoadCameraLinkLibrary(TESTCL_NOCLOSE_PATH), -4);
    EXPECT_EQ(port.GetError(), 4);
    // Zero calls shows that the port refused the library before calling clSerialInit.
    EXPECT_EQ(initCalls(), 0);
    EXPECT_FALSE(CCommPort::IsCameraLinkOpen());
    EXPECT_TRUE(ui.boxes.empty());
}

// ---- Opening the board: what clSerialInit's result shows the operator ------------------

struct InitCase {
    // `result` is what clSerialInit returns. `writesRef` says whether it hands back a board
    // reference.
    const char* name;
    int32_t result;
    bool writesRef;
    const char* boxText;  // nullptr: no box
    const char* boxCaption;
};

// Test lists show the case's name, not its bytes.
void PrintTo(const InitCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraLinkInitTest : public CameraLinkTest, public ::testing::WithParamInterface<InitCase> {};

// Loading returns 0 and leaves error 0 whatever the init result, with one init call for board
// index 0. Only the message box and whether a reference was left differ between cases.
TEST_P(CameraLinkInitTest, ReportsResultAndKeepsWhateverReferenceTheLibraryLeft)
{
    const InitCase& c = GetParam();
    cl.setInit(c.result, c.writesRef);

    EXPECT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);
    EXPECT_EQ(port.GetError(), 0);
    EXPECT_EQ(cl.initCalls(), 1);
    EXPECT_EQ(cl.lastInitIndex(), 0u);

    if (c.boxText == nullptr) {
        EXPECT_TRUE(ui.boxes.empty());
    } else {
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.boxText);
        EXPECT_EQ(ui.boxes[0].caption, c.boxCaption);
        EXPECT_EQ(ui.boxes[0].icon, CUserInterface::Icon::Stop);
        EXPECT_EQ(ui.boxes[0].buttons, CUserInterface::Buttons::Ok);
    }

    // Whenever a reference was written, the link is open and I/O reaches the library, even when
    // init returned the error -7.
    if (c.writesRef) {
        EXPECT_TRUE(CCommPort::IsCameraLinkOpen());
        EXPECT_EQ(WriteTestRegister(), 0);
        EXPECT_EQ(cl.HostBytes(), kWriteBytes);
    } else {
        // No board reference: I/O falls back to the COM port, and none is open.
        EXPECT_FALSE(CCommPort::IsCameraLinkOpen());
        uint8_t byte = 0;
        // The read falls back to the COM port, which is not open, so it gives -3 and error 3
        // without touching the library.
        EXPECT_EQ(port.ReadBytes(&byte, 1, 100), -3);
        EXPECT_EQ(port.GetError(), 3);
        EXPECT_EQ(cl.HostBytes(), "");
    }
}

// Tracing the cases: result 0 shows no box; a positive result (1) shows a warning box; a negative
// result shows an error box, whether or not it left a reference.
INSTANTIATE_TEST_SUITE_P(
    CameraLink, CameraLinkInitTest,
    ::testing::Values(InitCase{"Success", 0, true, nullptr, nullptr},
                      InitCase{"Warning", 1, true, "Board Open Warning", "Warning"},
                      InitCase{"ErrorWithoutReference", -1, false, "Board Open Error", "Error"},
                      InitCase{"ErrorWithReference", -7, true, "Board Open Error", "Error"}),
    CaseName());

// ---- I/O over the board's serial channel -----------------------------------------------

TEST_F(CameraLinkTest, RegisterRoundTrip)
{
    ASSERT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);

    EXPECT_EQ(WriteTestRegister(), 0);
    EXPECT_EQ(cl.HostBytes(), kWriteBytes);

    int value = -1;
    // Reads back the 976 written just before, from the library's simulated camera.
    EXPECT_EQ(port.ReadRegister(0x01, 0xFF, 0x81, 0x11, 0, 1536, value), 0);
    EXPECT_EQ(value, 976);
}

struct ReadCase {
    const char* name;
    std::string queued;  // what the camera has sent
    int count;           // bytes asked for
    bool partial;        // the library delivers what it has when the time runs out
    int32_t libResult;   // what the library returns
    // The expected return of ReadBytes, then GetError afterwards.
    int expected;
    int expectedError;
};

// Test lists show the case's name, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraLinkReadTest : public CameraLinkTest, public ::testing::WithParamInterface<ReadCase> {};

// Only the count the library delivered decides; its return code does not.
TEST_P(CameraLinkReadTest, CountDeliveredDecides)
{
    // With "NoneDeliveredAlthoughSuccessCode", 2 bytes are queued, 3 are asked for, and partial
    // reads are off. Nothing is delivered, so the call returns -5 and error 5 even though the
    // library returned 0. With "AllDeliveredDespiteErrorCode", 3 bytes arrive and the call returns
    // 3 despite -10001.
    const ReadCase& c = GetParam();
    ASSERT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);
    cl.pushOutput(c.queued.data(), static_cast<uint32_t>(c.queued.size()));
    cl.setPartialReads(c.partial);
    cl.setIoResult(c.libResult);

    std::string buffer(static_cast<size_t>(c.count), '\0');
    EXPECT_EQ(port.ReadBytes(buffer.data(), c.count, 1000), c.expected);
    EXPECT_EQ(port.GetError(), c.expectedError);
    // The buffer is compared only when the full count came back, and then the queued text has
    // exactly that length.
    if (c.expected > 0) {
        EXPECT_EQ(buffer, c.queued);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CameraLink, CameraLinkReadTest,
    ::testing::Values(ReadCase{"AllDelivered", "ABC", 3, false, 0, 3, 0},
                      ReadCase{"AllDeliveredDespiteErrorCode", "ABC", 3, false, -10001, 3, 0},
                      ReadCase{"NoneDeliveredAlthoughSuccessCode", "AB", 3, false, 0, -5, 5},
                      ReadCase{"PartlyDelivered", "AB", 3, true, 0, -5, 5},
                      ReadCase{"NothingQueued", "", 1, false, 0, -5, 5}),
    CaseName());

// The time-out given to WriteBytes and ReadBytes reaches the library unchanged, as one limit for
// the whole call rather than a limit per byte.
TEST_F(CameraLinkTest, TimeLimitIsForTheWholeCall)
{
    ASSERT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);
    const char bytes[3] = {'x', 'y', 'z'};
    EXPECT_EQ(port.WriteBytes(bytes, 3, 250), 3);
    EXPECT_EQ(cl.lastWriteTimeout(), 250u);

    cl.pushOutput(bytes, 3);
    char back[3] = {};
    EXPECT_EQ(port.ReadBytes(back, 3, 300), 3);
    EXPECT_EQ(cl.lastReadTimeout(), 300u);
}

TEST_F(CameraLinkTest, SilentCameraTimesOut)
{
    ASSERT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);
    cl.setSilent(1);

    const uint8_t enq = ENQ;
    EXPECT_EQ(port.WriteBytes(&enq, 1, 1000), 1);
    uint8_t byte = 0;
    EXPECT_EQ(port.ReadBytes(&byte, 1, 1000), -5);
    EXPECT_EQ(port.GetError(), 5);

    // The exchange gives up after its ENQ attempts, the time-out still the cause.
    EXPECT_LT(WriteTestRegister(), 0);
    EXPECT_EQ(port.GetError(), 5);
    // The host bytes are the single ENQ written directly plus one ENQ for each handshake attempt
    // of the failed register write. No framed command follows them.
    EXPECT_EQ(cl.HostBytes(), std::string(1 + CCommPort::HANDSHAKE_ATTEMPTS, '\x05'));
}

TEST_F(CameraLinkTest, PurgeFailsButTheExchangeStillWorks)
{
    ASSERT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);

    // Over Camera Link the purge reports -3 and error 3, but the register exchange afterwards
    // still succeeds.
    EXPECT_EQ(port.PurgePort(PURGE_TXCLEAR | PURGE_RXCLEAR), -3);
    EXPECT_EQ(port.GetError(), 3);

    EXPECT_EQ(WriteTestRegister(), 0);
    int value = -1;
    EXPECT_EQ(port.ReadRegister(0x01, 0xFF, 0x81, 0x11, 0, 1536, value), 0);
    EXPECT_EQ(value, 976);
}

// ---- Closing ---------------------------------------------------------------------------

TEST_F(CameraLinkTest, ClosePortClosesTheBoardOnce)
{
    ASSERT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);

    EXPECT_EQ(port.ClosePort(), 0);
    EXPECT_EQ(cl.closeCalls(), 1);
    EXPECT_FALSE(CCommPort::IsCameraLinkOpen());
    // A second close returns 0 and does not call clSerialClose again.
    EXPECT_EQ(port.ClosePort(), 0);
    EXPECT_EQ(cl.closeCalls(), 1);
}

TEST_F(CameraLinkTest, OpeningComPortClosesTheBoardAndTakesOverTheLink)
{
    FakeLine& line = platform.AddPort(1);
    port.SetPlatform(&platform);
    ASSERT_EQ(port.LoadCameraLinkLibrary(TESTCL_PATH), 0);
    ASSERT_TRUE(CCommPort::IsCameraLinkOpen());

    // Opening COM 1 closes the board first, so I/O from here on goes to the fake line and never to
    // the library.
    ASSERT_EQ(port.OpenSerial8N1(1, 9600), 0);
    EXPECT_EQ(cl.closeCalls(), 1);
    EXPECT_FALSE(CCommPort::IsCameraLinkOpen());

    const uint8_t enq = ENQ;
    EXPECT_EQ(port.WriteBytes(&enq, 1, 1000), 1);
    EXPECT_EQ(line.HostBytes(), std::vector<uint8_t>{ENQ});
    // The camera's reply on the fake line lets WaitAck return 0, and the purge now works because
    // it acts on the COM port.
    line.Send("\x06");
    EXPECT_EQ(port.WaitAck(1000), 0);
    EXPECT_EQ(cl.HostBytes(), "");
    EXPECT_EQ(port.PurgePort(PURGE_RXCLEAR), 0);

    port.ClosePort();
    EXPECT_FALSE(line.IsOpen());
    // Closing the port shuts the line without closing the board a second time.
    EXPECT_EQ(cl.closeCalls(), 1);
}

}  // namespace
