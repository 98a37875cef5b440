#include "tools/AwcWait.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/CameraOnLine.h"
#include "sim/CameraModel.h"

namespace {

// A window that remembers its running timers (id -> period), its comment and whether it shows.
class FakeWindow : public CAwcWaitWindow {
public:
    void StartTimer(int id, int periodMs) override { timers[id] = periodMs; }
    void StopTimer(int id) override { timers.erase(id); }
    void SetComment(const std::string& text) override { comments.push_back(text); }
    void ShowWindow() override { visible = true; }
    void HideWindow() override { visible = false; }

    std::map<int, int> timers;
    std::vector<std::string> comments;
    bool visible = false;
};

// A camera that answers the reads from a script; past its end it keeps giving the last answer.
class ScriptedCamera : public CAwcCamera {
public:
    int ReadWhiteBalanceMode() override
    {
        ++reads;
        if (duringRead) {
            std::function<void()> once = std::move(duringRead);
            duringRead = nullptr;
            once();
        }
        const int mode = answers.empty() ? last : answers.front();
        if (!answers.empty()) {
            last = answers.front();
            answers.pop_front();
        }
        return mode;
    }
    void ReportReadFailure() override { ++reports; }
    bool IsBusy() override { return busy; }

    std::deque<int> answers;
    bool busy = false;
    int last = 3;
    int reads = 0;
    int reports = 0;
    std::function<void()> duringRead;
};

using Timers = std::map<int, int>;

class AwcWaitTest : public ::testing::Test {
protected:
    void Poll(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            wait.OnTimer(AWC_TIMER_POLL);
        }
    }

    FakeWindow window;
    ScriptedCamera camera;
    CAwcWait wait{window, camera};
};

TEST_F(AwcWaitTest, ResetBlinksOutOfSightWithoutPolling)
{
    wait.StartBlinking();
    EXPECT_EQ(wait.Comment(), "WAIT.");
    EXPECT_EQ(window.timers, (Timers{{AWC_TIMER_BLINK, 300}}));
    EXPECT_FALSE(window.visible);
    Poll();
    EXPECT_EQ(camera.reads, 0);
}

TEST_F(AwcWaitTest, BlinksWaitFor300AndBlankFor200)
{
    wait.Start();
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.timers, (Timers{{AWC_TIMER_POLL, 150}, {AWC_TIMER_BLINK, 300}}));
    std::vector<std::pair<std::string, int>> seen;
    for (int i = 0; i < 4; ++i) {
        wait.OnTimer(AWC_TIMER_BLINK);
        seen.emplace_back(wait.Comment(), window.timers.at(AWC_TIMER_BLINK));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"", 200}, {"WAIT.", 300}, {"", 200}, {"WAIT.", 300}}));
    EXPECT_EQ(window.comments.back(), "WAIT.");  // every change reaches the window
}

// Ticks that come while other camera work runs (the windows stay alive during it) skip.
TEST_F(AwcWaitTest, TicksDuringOtherCameraWorkAreSkipped)
{
    camera.answers = {3, 1};
    wait.Start();
    camera.busy = true;
    Poll(3);
    EXPECT_EQ(camera.reads, 0);
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Waiting);
    camera.busy = false;
    Poll(2);
    EXPECT_EQ(camera.reads, 2);
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Finished);
}

TEST_F(AwcWaitTest, PollsUntilTheCameraReportsAwcThenShowsOkForThreeSeconds)
{
    camera.answers = {3, 3, 1};
    wait.Start();
    Poll(2);
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Waiting);
    Poll();
    EXPECT_EQ(camera.reads, 3);
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Finished);
    EXPECT_EQ(wait.Comment(), "OK");
    EXPECT_EQ(window.timers, (Timers{{AWC_TIMER_CLOSE, 3000}}));
    EXPECT_TRUE(window.visible);

    Poll();  // a tick already queued when polling stopped
    EXPECT_EQ(camera.reads, 3);

    wait.OnTimer(AWC_TIMER_CLOSE);
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Idle);
}

TEST_F(AwcWaitTest, ClosingByHandHidesButTheRunGoesOn)
{
    camera.answers = {3, 1};
    wait.Start();
    wait.OnCloseRequest();
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.timers, (Timers{{AWC_TIMER_POLL, 150}, {AWC_TIMER_BLINK, 300}}));
    Poll(2);
    EXPECT_EQ(wait.Comment(), "OK");
    EXPECT_EQ(window.timers, (Timers{{AWC_TIMER_CLOSE, 3000}}));
    EXPECT_FALSE(window.visible);  // the end is not forced on the operator
}

TEST_F(AwcWaitTest, CameraThatStopsAnsweringEndsTheWaitWithOneReport)
{
    camera.answers = {3, -5};
    wait.Start();
    Poll(2);
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Failed);
    EXPECT_EQ(camera.reports, 1);
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(window.timers.empty());

    Poll(5);  // ticks that were already on their way read nothing and report nothing
    EXPECT_EQ(camera.reads, 2);
    EXPECT_EQ(camera.reports, 1);

    camera.answers = {1};  // back again: ADJUST starts a new run
    wait.Start();
    Poll();
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Finished);
    EXPECT_EQ(camera.reports, 1);
}

TEST_F(AwcWaitTest, AdjustAgainRestartsTheSequence)
{
    camera.answers = {1, 3};
    wait.Start();
    Poll();
    ASSERT_EQ(wait.GetState(), CAwcWait::State::Finished);
    wait.Start();
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Waiting);
    EXPECT_EQ(wait.Comment(), "WAIT.");
    EXPECT_EQ(window.timers, (Timers{{AWC_TIMER_POLL, 150}, {AWC_TIMER_BLINK, 300}}));
    Poll();
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Waiting);
}

// A read may let the window handle events (the status text is shown at once): a tick or a new
// ADJUST then arrives in the middle of it.
TEST_F(AwcWaitTest, EventsDuringAReadNeitherReadAgainNorUseAStaleAnswer)
{
    wait.Start();
    camera.answers = {1};
    camera.duringRead = [this] { Poll(); };
    Poll();
    EXPECT_EQ(camera.reads, 1);
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Finished);

    wait.Start();
    camera.answers = {1};
    camera.duringRead = [this] { wait.Start(); };
    Poll();
    EXPECT_EQ(wait.GetState(), CAwcWait::State::Waiting);  // the answer belonged to the old run
    EXPECT_EQ(window.timers.count(AWC_TIMER_POLL), 1u);
}

// The settings object as the wait's camera, against the simulated camera.
class AwcCameraOnLine : public CameraOnLine {
protected:
    CCameraDataAwcCamera awc{data};
};

TEST_F(AwcCameraOnLine, ReadsTheModeUntilTheCameraHasBalanced)
{
    Connect();
    ASSERT_EQ(data.SendParam(22, 3), 1);
    EXPECT_EQ(awc.ReadWhiteBalanceMode(), 3);
    platform.Virtual().Advance(CameraModel::WHITE_BALANCE_MS);
    EXPECT_EQ(awc.ReadWhiteBalanceMode(), 1);
    EXPECT_EQ(data.GetValue(22, 0), 1);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AwcCameraOnLine, FailedReadIsToldOnlyWhenAsked)
{
    Connect();
    ui.mainWindow = true;
    host->Faults().silent = true;
    EXPECT_LT(awc.ReadWhiteBalanceMode(), 0);
    EXPECT_TRUE(ui.boxes.empty());
    ASSERT_FALSE(ui.statusTexts.empty());
    EXPECT_EQ(ui.statusTexts.back(), "Uploading WHITE BALNCE MODE data from camera...");
    awc.ReportReadFailure();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, CUserInterface::Icon::Stop);
    EXPECT_EQ(ui.boxes[0].caption, " VELANCAM-SX");
    EXPECT_EQ(ui.boxes[0].text, "ERROR - Communication time out detected.\nCheck the connection.");
}

}  // namespace
