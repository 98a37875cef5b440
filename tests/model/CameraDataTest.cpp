#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/CameraData.h"
#include "model/CameraOnLine.h"

namespace {

class CameraData : public CameraOnLine {
protected:
    // The value each row's read returns from the camera right now.
    Values OnCamera()
    {
        Values v{};
        model.Update();
        for (int i = 0; i < PARAM_COUNT; ++i) {
            v[i] = i < 83 ? model.ParamValue(i) : 0;
        }
        return v;
    }

    // Stores a value in every row that no camera register holds.
    void StoreUnlikelyValues()
    {
        for (int i = 0; i < PARAM_COUNT; ++i) {
            data.SetValue(i, -7, 0);
        }
    }

    void ExpectOneErrorBox(const std::string& text)
    {
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, text);
        EXPECT_EQ(ui.boxes[0].caption, " VELANCAM-SX");
        EXPECT_EQ(ui.boxes[0].icon, CUserInterface::Icon::Stop);
        EXPECT_EQ(ui.boxes[0].buttons, CUserInterface::Buttons::Ok);
    }
};

TEST_F(CameraData, WriteAllSendsTheBulkRowsInOrder)
{
    Connect();
    std::vector<std::string> expected;
    for (int i : BulkRows()) {
        data.SetValue(i, OtherValue(i), 0);
        expected.push_back(WriteText(i, OtherValue(i)));
    }
    data.SetValue(12, 700, 0);  // not a bulk row: stays off the line
    const Values before = Stored();

    EXPECT_EQ(data.SendAll(), 0);
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(expected.size(), 53u);
    EXPECT_EQ(Stored(), before);
    const Values camera = OnCamera();
    for (int i : BulkRows()) {
        EXPECT_EQ(camera[i], OtherValue(i)) << i;
    }
    EXPECT_EQ(camera[12], CameraModel::SAMPLE_TAP_GAIN);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CameraData, ReadAllReadsEveryReadableRow)
{
    Connect();
    std::vector<std::string> expected;
    for (int i = 0; i < 83; ++i) {
        expected.push_back(ReadText(i));
    }
    data.SetValue(83, 55, 0);

    EXPECT_EQ(data.UploadAll(), 1);
    const std::vector<std::string> sent = Messages();
    EXPECT_EQ(sent, expected);
    for (int i = 0; i < 83; ++i) {
        const bool fromFpga = i == 51 || i == 54;
        EXPECT_EQ(sent[i].substr(0, 4), fromFpga ? "00FF" : "01FF") << i;
    }
    Values expectedValues = OnCamera();
    expectedValues[83] = 55;
    EXPECT_EQ(Stored(), expectedValues);

    // Nothing changes the second time, and the result is the same.
    EXPECT_EQ(data.UploadAll(), 1);
    EXPECT_EQ(Stored(), expectedValues);
    EXPECT_TRUE(ui.boxes.empty());
}

// The 21st command fails: either the line is gone for good, or the camera rejects that one
// frame and would take the next, so going on after a failure would show on the line.
struct Failure {
    const char* name;
    bool hangUp;
    int result;
    const char* text;
};

void PrintTo(const Failure& f, std::ostream* os)
{
    *os << f.name;
}

class CameraDataFailure : public CameraData, public testing::WithParamInterface<Failure> {
protected:
    static constexpr int kGoodCommands = 20;

    void ConnectFailingLine()
    {
        if (GetParam().hangUp) {
            SimOptions options;
            options.hangupAfter = kGoodCommands;
            Connect(options);
            return;
        }
        Connect();
        data.SetTrace([this](bool sent, const uint8_t* bytes, int count) {
            if (sent && count == 1 && bytes[0] == ENQ && ++m_commands == kGoodCommands + 1) {
                host->Faults().nakFrames = CCommPort::FRAME_ATTEMPTS;
            }
        });
    }

    // What went out: the good commands, then the failing one as often as it was tried.
    std::vector<std::string> ExpectedMessages(const std::vector<std::string>& texts) const
    {
        std::vector<std::string> out(texts.begin(), texts.begin() + kGoodCommands);
        if (!GetParam().hangUp) {
            out.insert(out.end(), CCommPort::FRAME_ATTEMPTS, texts[kGoodCommands]);
        }
        return out;
    }

private:
    int m_commands = 0;
};

TEST_P(CameraDataFailure, WriteAllStopsAtTheFirstFailure)
{
    ConnectFailingLine();
    const std::vector<int> bulk = BulkRows();
    std::vector<std::string> texts;
    for (int i : bulk) {
        data.SetValue(i, OtherValue(i), 0);
        texts.push_back(WriteText(i, OtherValue(i)));
    }
    const Values before = Stored();
    const Values cameraBefore = OnCamera();

    EXPECT_EQ(data.SendAll(), GetParam().result);
    // Rows 0-11 and 14-21 went through; row 22 failed and nothing was tried after it.
    ASSERT_EQ(bulk[kGoodCommands], 22);
    EXPECT_EQ(Messages(), ExpectedMessages(texts));
    EXPECT_EQ(Stored(), before);
    const Values camera = OnCamera();
    for (int i : bulk) {
        EXPECT_EQ(camera[i], i < 22 ? OtherValue(i) : cameraBefore[i]) << i;
    }
    ExpectOneErrorBox(GetParam().text);
}

TEST_P(CameraDataFailure, ReadAllStopsAtTheFirstFailure)
{
    ConnectFailingLine();
    std::vector<std::string> texts;
    for (int i = 0; i < 83; ++i) {
        texts.push_back(ReadText(i));
    }
    StoreUnlikelyValues();
    const Values camera = OnCamera();

    EXPECT_EQ(data.UploadAll(), GetParam().result);
    // Rows 0-19 were read; row 20 failed and keeps its value, as do all after it.
    EXPECT_EQ(Messages(), ExpectedMessages(texts));
    const Values stored = Stored();
    for (int i = 0; i < PARAM_COUNT; ++i) {
        EXPECT_EQ(stored[i], i < kGoodCommands ? camera[i] : -7) << i;
    }
    ExpectOneErrorBox(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CameraDataFailure,
    testing::Values(Failure{"HangUp", true, -11, "ERROR - Serial communication I/O error."},
                    Failure{"RejectedFrame", false, -20,
                            "ERROR - Unexpected character received from camera unit."}),
    [](const testing::TestParamInfo<Failure>& p) { return p.param.name; });

// With no port open every transfer fails at its first row; no stored value changes, not even
// the one a single write was asked to store.
// A job that records its steps and asks to stop once `stopAfter` of them have started.
class StoppingJob : public CCameraJob {
public:
    explicit StoppingJob(int stopAfter) : m_stopAfter(stopAfter) {}
    void OnStep(int step, int total, const std::string& what) override
    {
        steps.push_back(std::to_string(step) + "/" + std::to_string(total) + " " + what);
    }
    bool CancelRequested() override { return static_cast<int>(steps.size()) >= m_stopAfter; }

    std::vector<std::string> steps;

private:
    int m_stopAfter;
};

// A stop falls between two parameters: what was done stays done, nothing is an error.
TEST_F(CameraData, JobsHearEachStepAndStopBetweenTwo)
{
    Connect();
    StoppingJob reading(3);
    {
        CJobScope scope(data, &reading);
        StoreUnlikelyValues();
        EXPECT_EQ(data.UploadAll(), JOB_CANCELLED);
    }
    EXPECT_EQ(reading.steps, (std::vector<std::string>{"1/83 TRIGGER MODE", "2/83 TRIGGER SOURCE",
                                                       "3/83 FLASH/VD"}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{ReadText(0), ReadText(1), ReadText(2)}));
    const Values camera = OnCamera();
    for (int i = 0; i < PARAM_COUNT; ++i) {
        EXPECT_EQ(data.GetValue(i, 0), i < 3 ? camera[i] : -7) << i;
    }
    EXPECT_EQ(data.GetError(), 0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(data.GetJob(), nullptr);  // the scope ended

    line.ClearEvents();
    StoppingJob writing(2);
    CJobScope scope(data, &writing);
    EXPECT_EQ(data.SendAll(), JOB_CANCELLED);
    EXPECT_EQ(Messages().size(), 2u);
    ASSERT_EQ(writing.steps.size(), 2u);
    EXPECT_EQ(writing.steps[0].substr(0, 5), "1/53 ");
    EXPECT_TRUE(ui.boxes.empty());

    // A job that never stops changes nothing on the line.
    line.ClearEvents();
    StoppingJob all(1000);
    CJobScope whole(data, &all);
    EXPECT_EQ(data.UploadAll(), 1);
    EXPECT_EQ(all.steps.size(), 83u);
    EXPECT_EQ(Messages().size(), 83u);
}

// Keeping the windows alive while the link waits changes nothing on the line.
TEST(CameraDataIdle, IdleCallsLeaveTheLineUnchanged)
{
    class IdleUi : public RecordingUi {
    public:
        explicit IdleUi(bool wanted) : m_wanted(wanted) {}
        bool WantsIdleCalls() const override { return m_wanted; }
        void OnLinkIdle() override { ++calls; }
        int calls = 0;

    private:
        bool m_wanted;
    };
    auto hostBytes = [](bool idleCalls, int& calls) {
        FakeSerialPlatform platform;
        FakeLine& line = platform.AddPort(1);
        CameraModel model(platform.Virtual());
        SimOptions options;
        options.baud = 9600;  // answers take their byte times, so the link waits
        FakeLineHost host(line, model, options);
        IdleUi ui(idleCalls);
        CCameraData data;
        data.SetPlatform(&platform);
        EXPECT_EQ(data.OpenComPort(1, 9600), 0);
        EXPECT_EQ(data.UploadAll(), 1);
        EXPECT_EQ(data.SendAll(), 0);
        calls = ui.calls;
        return line.HostBytes();
    };
    int without = 0;
    int with = 0;
    const std::vector<uint8_t> plain = hostBytes(false, without);
    EXPECT_EQ(hostBytes(true, with), plain);
    EXPECT_EQ(without, 0);
    EXPECT_GT(with, 100);  // read-all and write-all at 9600 baud take about 4 s
}

TEST_F(CameraData, WithNoPortOpenEveryTransferFails)
{
    struct Case {
        const char* name;
        std::function<int(CCameraData&)> call;
    };
    const std::vector<Case> cases = {
        {"read-all", [](CCameraData& d) { return d.UploadAll(); }},
        {"write-all", [](CCameraData& d) { return d.SendAll(); }},
        {"single read", [](CCameraData& d) { return d.UploadParam(3); }},
        {"single write", [](CCameraData& d) { return d.SendParam(3, 100); }},
    };
    StoreUnlikelyValues();
    const Values before = Stored();
    for (const Case& c : cases) {
        ui.boxes.clear();
        EXPECT_EQ(c.call(data), -3) << c.name;
        EXPECT_EQ(Stored(), before) << c.name;
        ExpectOneErrorBox("ERROR - Communication port not opened.");
    }
    EXPECT_TRUE(line.Events().empty());
}

TEST_F(CameraData, SingleTransfers)
{
    Connect();
    struct Case {
        const char* name;
        std::function<int(CCameraData&)> call;
        int result;
        std::vector<std::string> sent;
        int stored3;  // the stored SHUTTER SPEED afterwards
    };
    const std::vector<Case> cases = {
        {"write of the stored value",
         [](CCameraData& d) { return d.SendParam(3, 0); },
         0,
         {"01FF0108000000"},
         0},
        {"write of a new value",
         [](CCameraData& d) { return d.SendParam(3, 100); },
         1,
         {"01FF0108640000"},
         100},
        // Ranges are not enforced: the value goes out and is kept as it is.
        {"above the range",
         [](CCameraData& d) { return d.SendParam(3, 300); },
         1,
         {"01FF01082C0100"},
         300},
        {"below the range",
         [](CCameraData& d) { return d.SendParam(3, -1); },
         1,
         {"01FF0108FF0000"},
         -1},
        {"read of the reserved row", [](CCameraData& d) { return d.UploadParam(83); }, 0, {}, 0},
        {"read of the same value",
         [](CCameraData& d) { return d.UploadParam(3); },
         0,
         {"01FF8108000000"},
         0},
    };
    for (const Case& c : cases) {
        data.SetValue(3, 0, 0);
        model.SetParamValue(3, 0);
        line.ClearEvents();
        EXPECT_EQ(c.call(data), c.result) << c.name;
        EXPECT_EQ(Messages(), c.sent) << c.name;
        EXPECT_EQ(data.GetValue(3, 0), c.stored3) << c.name;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CameraData, OutOfRangeValuesOfWiderRows)
{
    Connect();
    struct Case {
        int index, value;
        const char* text;
    };
    for (const Case& c : {Case{7, 2000, "01FF011107D000"}, Case{38, 1, "01FF013E010000"},
                          Case{16, 2051, "01FF0120080300"}}) {
        line.ClearEvents();
        EXPECT_EQ(data.SendParam(c.index, c.value), 1) << c.index;
        EXPECT_EQ(Messages(), std::vector<std::string>{c.text}) << c.index;
        EXPECT_EQ(data.GetValue(c.index, 0), c.value) << c.index;
    }
}

TEST_F(CameraData, ProgressTextOnlyWithAMainWindow)
{
    Connect();
    struct Case {
        const char* name;
        bool mainWindow;
        std::function<void(CCameraData&)> call;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"send",
         true,
         [](CCameraData& d) { d.SendParam(3, 100); },
         {"Sending SHUTTER SPEED data to camera..."}},
        {"upload",
         true,
         [](CCameraData& d) { d.UploadParam(3); },
         {"Uploading SHUTTER SPEED data from camera..."}},
        {"send, starting up", false, [](CCameraData& d) { d.SendParam(3, 100); }, {}},
        {"upload, starting up", false, [](CCameraData& d) { d.UploadParam(3); }, {}},
        {"write-all", true, [](CCameraData& d) { d.SendAll(); }, {}},
        {"read-all", true, [](CCameraData& d) { d.UploadAll(); }, {}},
    };
    for (const Case& c : cases) {
        ui.mainWindow = c.mainWindow;
        ui.statusTexts.clear();
        line.ClearEvents();
        c.call(data);
        EXPECT_EQ(ui.statusTexts, c.texts) << c.name;
        EXPECT_FALSE(Messages().empty()) << c.name;  // the transfer takes place either way
    }
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
