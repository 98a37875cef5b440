// The link keeps the user interface alive while it waits, one exchange at a time, without a
// byte of difference on the line.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/CommPort.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "sim/FakeLineHost.h"
#include "sim/RegisterFile.h"
#include "support/RecordingUi.h"

namespace {

// A user interface that wants idle calls and records when they came.
class IdleUi : public RecordingUi {
public:
    explicit IdleUi(Clock& clock) : m_clock(clock) {}

    bool WantsIdleCalls() const override { return true; }
    void OnLinkIdle() override
    {
        idleAt.push_back(m_clock.NowMs());
        if (onIdle) {
            onIdle();
        }
    }
    void OnNoAnswer(int next, int attempts) override
    {
        notices.push_back(std::to_string(next) + "/" + std::to_string(attempts));
        if (onNotice) {
            onNotice();
        }
    }
    bool StopRequested() override { return stop; }
    void OnExchangeBegin() override { ++begun; }
    void OnExchangeEnd() override { ++ended; }
    void OnExchangeResult(int error) override
    {
        // Only after the exchange has ended: a handler may start the next one from here.
        EXPECT_EQ(ended, begun);
        results.push_back(error);
    }

    std::vector<uint64_t> idleAt;
    std::vector<std::string> notices;
    std::function<void()> onIdle;
    std::function<void()> onNotice;
    bool stop = false;
    int begun = 0;
    int ended = 0;
    std::vector<int> results;  // how each exchange went, in order

private:
    Clock& m_clock;
};

class ResponsiveLink : public testing::Test {
protected:
    ResponsiveLink() : line(platform.AddPort(1)), camera(line, registers), ui(platform.Virtual())
    {
        port.SetPlatform(&platform);
        EXPECT_EQ(port.OpenSerial8N1(1, 9600), 0);
        opened = platform.Virtual().NowMs();
        ui.idleAt.clear();
        line.ClearEvents();
    }

    uint64_t Now() { return platform.Virtual().NowMs() - opened; }
    int Enqs() const
    {
        int n = 0;
        for (uint8_t b : line.HostBytes()) {
            n += b == ENQ;
        }
        return n;
    }

    FakeSerialPlatform platform;
    FakeLine& line;
    RegisterFile registers;
    FakeLineHost camera;
    IdleUi ui;
    CCommPort port;
    uint64_t opened = 0;
};

TEST_F(ResponsiveLink, SilentCameraWaitsInSlicesWithNoticesOfEachAttempt)
{
    camera.Faults().silent = true;
    EXPECT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976), -5);
    EXPECT_EQ(Now(), 4000u);
    // Never longer than the promised interval of waiting without an idle call.
    ASSERT_FALSE(ui.idleAt.empty());
    uint64_t last = opened;
    for (uint64_t t : ui.idleAt) {
        EXPECT_LE(t - last, uint64_t{CUserInterface::LINK_IDLE_INTERVAL_MS}) << t - opened;
        last = t;
    }
    EXPECT_LE(opened + 4000 - last, uint64_t{CUserInterface::LINK_IDLE_INTERVAL_MS});
    EXPECT_EQ(ui.notices, (std::vector<std::string>{"2/4", "3/4", "4/4"}));
    EXPECT_EQ(ui.begun, 1);
    EXPECT_EQ(ui.ended, 1);
    EXPECT_FALSE(port.IsBusy());
}

TEST_F(ResponsiveLink, StopEndsTheRetriesAfterTheAttemptInProgress)
{
    camera.Faults().silent = true;
    ui.onNotice = [this] { ui.stop = true; };  // asked during the second attempt
    EXPECT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976), -5);
    EXPECT_EQ(port.GetError(), 5);  // the exchange's own error, not a cancel
    EXPECT_EQ(Enqs(), 2);
    EXPECT_EQ(Now(), 2000u);

    // A reply that never comes: the query ends after the attempt in progress too.
    line.ClearEvents();
    ui.stop = false;
    ui.notices.clear();
    camera.Faults().silent = false;
    camera.Faults().noReply = true;
    const uint64_t before = Now();
    char reply[7];
    EXPECT_EQ(port.QueryCommand("01FF8111000000", reply), -5);
    EXPECT_EQ(Enqs(), 2);
    EXPECT_EQ(ui.notices, (std::vector<std::string>{"2/4"}));
    // The silent write's answers are waited out first; then two attempts of 4000 ms.
    EXPECT_EQ(Now() - before, CCommPort::LATE_SETTLE_QUIET_MS + 2u * 4000u);
}

// Every exchange tells the user interface how it went once it is over: 0, or the error it
// ended with.
TEST_F(ResponsiveLink, EachExchangeReportsHowItWent)
{
    struct Case {
        const char* name;
        std::function<void(CameraResponder::Faults&)> fault;
        bool query;
        int error;
    };
    const std::vector<Case> cases = {
        {"command answered", [](auto&) {}, false, 0},
        {"query answered", [](auto&) {}, true, 0},
        {"silent camera", [](auto& f) { f.silent = true; }, false, 5},
        {"wrong byte for ACK", [](auto& f) { f.wrongAck = true; }, false, 20},
        {"replies with bad checksums", [](auto& f) { f.badReply = 1000; }, true, 25},
        {"after a failure, an answer again", [](auto&) {}, true, 0},
    };
    for (const Case& c : cases) {
        camera.Faults() = {};
        c.fault(camera.Faults());
        ui.results.clear();
        line.ClearEvents();
        char reply[7];
        const int r = c.query ? port.QueryCommand("01FF8111000000", reply)
                              : port.SendCommand("01FF0108640000");
        EXPECT_EQ(r < 0 ? -r : 0, c.error) << c.name;
        EXPECT_EQ(ui.results, std::vector<int>{c.error}) << c.name;
    }

    // Without an open port the exchange fails at once, and says so too.
    port.ClosePort();
    ui.results.clear();
    EXPECT_EQ(port.SendCommand("01FF0108640000"), -3);
    EXPECT_EQ(ui.results, std::vector<int>{3});
}

// Whatever a handler run during a wait does, a second exchange cannot start inside the first.
TEST_F(ResponsiveLink, NestedExchangeIsRefused)
{
    camera.Faults().silent = true;
    int nested = 0;
    int code = 0;
    ui.onIdle = [&] {
        if (nested == 0) {
            nested = port.SendCommand("01FF0108640000");
            code = port.GetError();
        }
    };
    EXPECT_DEBUG_DEATH(port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976), "inside another");
#ifdef NDEBUG
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(code, 1);    // recorded over the time-out already on record
    EXPECT_EQ(Enqs(), 4);  // the outer command's, nothing of the nested one
#endif
}

}  // namespace
