/*
 * Unit tests of CWhiteSpot, the logic behind the white-spot window, built over two fakes that
 * record every call. The tool reads and writes camera parameters for threshold and detection,
 * starts a poll timer on DETECT, reads a detection status on each tick until the camera gives an
 * outcome or fails, and lists spots by reading pairs of registers. FakeWindow keeps what the tool
 * shows and which timers run; FakeCamera serves scripted statuses and a register table. The last
 * test checks the free functions that build a register read message and decode its reply.
 */
#include "tools/WhiteSpot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// Timers are kept by id with their period, so tests can see whether polling is running.
class FakeWindow : public CWhiteSpotWindow {
public:
    void StartTimer(int id, int periodMs) override { timers[id] = periodMs; }
    void StopTimer(int id) override { timers.erase(id); }
    void SetThreshold(int position, const std::string& text) override
    {
        threshold = position;
        thresholdText = text;
    }
    void SetCorrection(int value) override { correction = value; }
    void SetSpotList(const std::string& text, const std::vector<WhiteSpot>&) override
    {
        list = text;
        ++lists;
    }
    void SetState(const std::string& text) override { state = text; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void HideWindow() override { visible = false; }

    std::map<int, int> timers;
    int threshold = -1;
    std::string thresholdText;
    int correction = -1;
    std::string list;
    // Counts list updates, so a test can tell that no list was drawn as well as what the last one
    // said.
    int lists = 0;
    std::string state;
    std::vector<std::string> messages;
    bool visible = true;
};

// A camera with parameters, a scripted detection status and a spot table of registers.
class FakeCamera : public CWhiteSpotCamera {
public:
    int UploadParam(int) override { return 0; }
    // Each write is recorded even when failWrites makes it return -5, so tests see attempts as
    // well as results.
    int SendParam(int index, int value) override
    {
        writes.push_back({index, value});
        if (failWrites) {
            return -5;
        }
        params[index] = value;
        return 0;
    }
    int GetParam(int index) override { return params[index]; }
    int ReadDetectStatus() override
    {
        ++statusReads;
        // Once the script runs out, every further read returns 1, which keeps polling going.
        const int s = statuses.empty() ? 1 : statuses.front();
        if (!statuses.empty()) {
            statuses.pop_front();
        }
        return s;
    }
    void ReportError() override { ++reports; }
    int ReadSpotRegister(int reg) override
    {
        regReads.push_back(reg);
        const auto it = table.find(reg);
        // Registers missing from the table read as WS_SPOT_END, which ends a listing.
        return it == table.end() ? WS_SPOT_END : it->second;
    }
    // Returns no job, so spot listing here goes through the register reads only.
    std::unique_ptr<CCameraJob> BeginListing() override { return nullptr; }
    bool IsBusy() override { return busy; }

    // Parameter 49 starts at 1 and parameter 50 at 7; Init shows them as the correction and the
    // threshold.
    std::map<int, int> params{{49, 1}, {50, 7}};
    std::vector<std::pair<int, int>> writes;
    bool failWrites = false;
    std::deque<int> statuses;
    int statusReads = 0;
    int reports = 0;
    std::map<int, int> table;
    std::vector<int> regReads;
    bool busy = false;
};

class WhiteSpotTest : public ::testing::Test {
protected:
    FakeWindow window;
    FakeCamera camera;
    // Declared after window and camera because it takes references to both and members are built
    // in order.
    CWhiteSpot tool{window, camera};
};

TEST_F(WhiteSpotTest, ThresholdReadOutOpensWithNewlineAndChangesWithBlanks)
{
    tool.Init();
    EXPECT_EQ(window.threshold, 7);
    // At Init the text is the value after a blank and followed by a newline; OnThreshold later
    // puts a blank on each side.
    EXPECT_EQ(window.thresholdText, " 7\n");
    EXPECT_EQ(window.correction, 1);

    tool.OnThreshold(120);
    EXPECT_EQ(camera.writes.back(), (std::pair{50, 120}));
    EXPECT_EQ(window.thresholdText, " 120 ");

    // A refused write leaves bar and read-out as they were.
    camera.failWrites = true;
    // The write of 121 fails, so the tool keeps showing 120 from the last accepted write.
    tool.OnThreshold(121);
    EXPECT_EQ(window.threshold, 120);
    EXPECT_EQ(window.thresholdText, " 120 ");
}

// One row of the poll table: the status read on the second tick, the box text expected, and
// whether the spot list is drawn.
struct PollCase {
    int status;
    const char* message;  // nullptr: still polling
    bool listed;
};

class WhiteSpotPollTest : public WhiteSpotTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(WhiteSpotPollTest, StatusDecidesTheOutcome)
{
    const PollCase& c = GetParam();
    camera.table = {{0, 10}, {1, 20}};
    // DETECT writes 1 to parameter 51 and starts timer 300 with a 200 ms period.
    tool.OnDetect();
    EXPECT_EQ(camera.writes.back(), (std::pair{51, 1}));
    EXPECT_EQ(window.timers, (std::map<int, int>{{300, 200}}));

    // The first tick reads 1, still running, so the outcome comes from the second.
    camera.statuses = {1, c.status};
    tool.OnTimer(WS_TIMER_POLL);
    EXPECT_TRUE(window.messages.empty());
    tool.OnTimer(WS_TIMER_POLL);
    if (c.message == nullptr) {
        EXPECT_EQ(window.timers.count(300), 1u);
        EXPECT_TRUE(window.messages.empty());
        return;
    }
    EXPECT_TRUE(window.timers.empty());
    EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(window.lists, c.listed ? 1 : 0);
    if (c.listed) {
        // Registers 0 and 1 give x = 10 and y = 20, and missing register 2 ends the list after one
        // spot; numbers sit right-aligned in fixed-width fields and each line ends in CR LF.
        EXPECT_EQ(window.list, "No. 1: x =   10,  y =   20\r\n");
    }
    // Polling is over: further ticks read nothing.
    tool.OnTimer(WS_TIMER_POLL);
    // The third tick reads no status, since an outcome stops the timer and the polling.
    EXPECT_EQ(camera.statusReads, 2);
}

// Status 1 keeps polling, 0 finishes and lists, 2 reports too many spots, and both 3 and 255 give
// the same error text.
INSTANTIATE_TEST_SUITE_P(Outcomes, WhiteSpotPollTest,
                         ::testing::Values(PollCase{1, nullptr, false},
                                           PollCase{0, "Detect is finished.", true},
                                           PollCase{2, "Number of detect is over.", false},
                                           PollCase{3, "Detect error", false},
                                           PollCase{255, "Detect error", false}));

TEST_F(WhiteSpotTest, CameraThatStopsAnsweringStopsPollingWithOneReport)
{
    tool.OnDetect();
    // The second read fails with -3; polling stops there, so later ticks read nothing, the error
    // is reported once and no box appears.
    camera.statuses = {1, -3, -3};
    for (int i = 0; i < 5; ++i) {
        tool.OnTimer(WS_TIMER_POLL);
    }
    EXPECT_EQ(camera.statusReads, 2);
    EXPECT_EQ(camera.reports, 1);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.state, WS_TEXT_NO_ANSWER);
    EXPECT_EQ(tool.GetState(), CWhiteSpot::State::Failed);

    // DETECT starts afresh.
    tool.OnDetect();
    EXPECT_EQ(window.state, "");
    EXPECT_EQ(window.timers.count(300), 1u);
}

TEST_F(WhiteSpotTest, BusyLinkSkipsTheTick)
{
    tool.OnDetect();
    camera.busy = true;
    // While the camera is busy the tick reads no status but keeps the timer, so polling resumes on
    // a later tick.
    tool.OnTimer(WS_TIMER_POLL);
    EXPECT_EQ(camera.statusReads, 0);
    EXPECT_EQ(window.timers.count(300), 1u);
}

TEST_F(WhiteSpotTest, CloseHidesWhilePollingGoesOn)
{
    tool.OnDetect();
    // Closing only hides the window, so the next tick still finishes and shows its box.
    tool.OnCloseRequest();
    EXPECT_FALSE(window.visible);
    camera.statuses = {0};
    tool.OnTimer(WS_TIMER_POLL);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Detect is finished."});
}

TEST_F(WhiteSpotTest, EmptyTableListsNothingAfterOneRead)
{
    tool.OnRead();
    EXPECT_EQ(window.list, "");
    // Register 0 reads as the end marker, so a single read gives an empty list.
    EXPECT_EQ(camera.regReads, std::vector<int>{0});
}

TEST_F(WhiteSpotTest, FullTableListsExactly64WithoutA65thRead)
{
    for (int i = 0; i < 64; ++i) {
        camera.table[2 * i] = i;
        camera.table[2 * i + 1] = 2000 + i;
    }
    // Register 128 is filled so a read of it would show in regReads; the listing stops after 64
    // pairs, at register 127.
    camera.table[128] = 5;  // a 65th entry that must never be read
    tool.OnRead();
    EXPECT_EQ(camera.regReads.size(), 128u);
    EXPECT_EQ(camera.regReads.back(), 127);
    EXPECT_EQ(std::count(window.list.begin(), window.list.end(), '\n'), 64);
    EXPECT_NE(window.list.find("No.64: x =   63,  y = 2063\r\n"), std::string::npos);
}

TEST_F(WhiteSpotTest, FailedReadIsListedAndTheListingGoesOn)
{
    // Reads of -4 are listed as values rather than reported, and the listing goes on to register
    // 4, which ends it.
    camera.table = {{0, -4}, {1, 9}, {2, 1}, {3, -4}};
    tool.OnRead();
    EXPECT_EQ(window.list, "No. 1: x =   -4,  y =    9\r\nNo. 2: x =    1,  y =   -4\r\n");
    EXPECT_EQ(camera.reports, 0);
}

TEST(WhiteSpotMessages, RegisterReadsAndReplies)
{
    // The register number appears in the message as two hex digits, so 127 gives 7F.
    EXPECT_EQ(SpotRegisterMessage(0), "00FF9100000000");
    EXPECT_EQ(SpotRegisterMessage(127), "00FF917F000000");
    // Decoding takes the first four characters as hex, accepts lower case, ignores what follows,
    // and gives -1 when one of the four is not a hex digit.
    EXPECT_EQ(DecodeSpotRegister("FFFF00"), 0xFFFF);
    EXPECT_EQ(DecodeSpotRegister("04c2xx"), 0x04C2);
    EXPECT_EQ(DecodeSpotRegister("0G0000"), -1);
}

}  // namespace
