// The adjustment window's behaviour against the simulated camera on a fake line: what goes on
// the wire when it opens, measures, adjusts, closes and writes the serial number, with its
// timers driven by hand on the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/UserJob.h"
#include "model/CameraOnLine.h"
#include "model/TempDir.h"
#include "panel/PanelLogic.h"
#include "resources/StringTable.h"
#include "sim/CameraModel.h"
#include "tools/Adjust.h"
#include "tools/CsvLog.h"

namespace {

using Sent = std::vector<std::string>;

// Target selectors: 0 gives the "00FF" prefix in RegWrite and RegRead, 1 gives "01FF". The same
// values select the target in model.Value.
constexpr int FPGA = 0;
constexpr int EEPROM = 1;

// Two uppercase hex digits, zero-padded, so 10 gives "0A"; every message built from it relies on
// values staying within 0..255 to keep its fixed width.
std::string Hex2(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// A one-byte register write and read as the camera takes them: 99..107 lie in the common area.
std::string RegWrite(int target, int address, int value)
{
    // Addresses 99..107 take write code 01 and all others 02. For example, RegWrite(FPGA, 24, 2)
    // gives "00FF" + "02" + "18" + "02" + "0000" = "00FF0218020000".
    const bool common = address >= 99 && address <= 107;
    return std::string(target == FPGA ? "00FF" : "01FF") + (common ? "01" : "02") + Hex2(address) +
           Hex2(value) + "0000";
}

std::string RegRead(int target, int address)
{
    // Reads use 81 and 82 in place of 01 and 02, with six zeros after the address, so
    // RegRead(FPGA, 192) is "00FF82C0000000".
    const bool common = address >= 99 && address <= 107;
    return std::string(target == FPGA ? "00FF" : "01FF") + (common ? "81" : "82") + Hex2(address) +
           "000000";
}

// The measurement registers put back as the window leaves them.
const Sent kRestore = {RegWrite(FPGA, 3, 0), RegWrite(FPGA, 15, 0), RegWrite(FPGA, 24, 2),
                       RegWrite(FPGA, 99, 0), RegWrite(FPGA, 13, 0)};

// Start of a measurement: mode, channel, 12 frames, start register low.
const Sent kStart = {RegWrite(FPGA, 24, 0), RegWrite(FPGA, 3, 4), RegWrite(FPGA, 12, 11),
                     RegWrite(FPGA, 15, 0)};

// Reading the four channel sums.
Sent SumReads()
{
    // For each of four channels, 4 + i goes to register 3, then the six bytes at 192..197 are
    // read: 4 x 7 = 28 messages.
    Sent m;
    for (int i = 0; i < 4; ++i) {
        m.push_back(RegWrite(FPGA, 3, 4 + i));
        for (int j = 0; j < 6; ++j) {
            m.push_back(RegRead(FPGA, 192 + j));
        }
    }
    return m;
}

// Takes a by value, so the result is a copy with b appended; this lets expected traffic be written
// as kStart + ... + SumReads().
Sent operator+(Sent a, const Sent& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The address and value of a one-byte write to the EEPROM's DSP area, where the pixel gains
// are stored.
std::optional<std::pair<int, int>> StoredRegWrite(const std::string& m)
{
    // Only 14-character messages beginning 01FF02 count. Characters 6..7 hold the hex address and
    // 8..9 the value, so "01FF0210050000" yields {16, 5}.
    if (m.size() != 14 || m.rfind("01FF02", 0) != 0) {
        return std::nullopt;
    }
    return std::pair{std::stoi(m.substr(6, 2), nullptr, 16),
                     std::stoi(m.substr(8, 2), nullptr, 16)};
}

// A write of a pixel gain or of parameter 12: what the automatic adjustment changes.
bool IsAdjustmentWrite(const std::string& m)
{
    const auto reg = StoredRegWrite(m);
    // Addresses 16..23 hold the four stored pixel gains, two bytes each.
    if (reg && reg->first >= 16 && reg->first <= 23) {
        return true;
    }
    // Parameter 12's write is matched on its prefix alone, 01FF followed by the table's write code
    // and address, whatever value follows.
    const ParamDef& gainLeft = g_paramTable[12];
    return m.rfind("01FF" + Hex2(gainLeft.writeCode) + Hex2(gainLeft.address), 0) == 0;
}

// The window: timers by id (id -> period), controls by id, what the operator was shown.
class FakeWindow : public CAdjustWindow {
public:
    struct Range {
        int minimum, maximum, page;
    };
    struct Box {
        std::string text, caption;
        // The defaulted comparison lets a test compare whole message lists, caption included.
        bool operator==(const Box&) const = default;
    };

    // Map assignment means restarting a running id only replaces its period, so the map always
    // holds exactly the timers that are running.
    void StartTimer(int id, int periodMs) override { timers[id] = periodMs; }
    void StopTimer(int id) override { timers.erase(id); }
    void SetRange(int id, int minimum, int maximum, int page) override
    {
        ranges[id] = {minimum, maximum, page};
    }
    void SetPosition(int id, int position) override { positions[id] = position; }
    void EnableControl(int id, bool enable) override { enabled[id] = enable; }
    void SetText(int id, const std::string& text) override { texts[id] = text; }
    // operator[] inserts an empty entry for an unknown id, so a control never set reads as "" and,
    // below, as unchecked.
    std::string GetText(int id) override { return texts[id]; }
    bool IsChecked(int id) override { return checks[id]; }
    void SetChecked(int id, bool checked) override { checks[id] = checked; }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back({text, caption});
    }
    void SetStatus(const std::string& text) override { status.push_back(text); }
    // One entry per call; nullopt is a cycle with no level measured, as the empty-area test
    // expects.
    void AddLevels(const std::optional<ChannelLevels>& levels, int, int) override
    {
        plot.push_back(levels);
    }
    void ClearLevels() override { plot.clear(); }
    // Hiding only clears visible; timers, texts and checks stay for the test to inspect.
    void HideWindow() override { visible = false; }

    std::map<int, int> timers;
    std::map<int, Range> ranges;
    std::map<int, int> positions;
    std::map<int, bool> enabled;
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::vector<Box> messages;
    std::vector<std::string> status;
    std::vector<std::optional<ChannelLevels>> plot;
    bool visible = true;
};

// The settings object as the window's camera, with a way in while an exchange is under way:
// the desktop program takes the stop and close buttons then, and the port is busy meanwhile.
class HookedCamera : public CAdjustCamera {
public:
    // Forwards every call to a CCameraDataAdjustCamera over the same data; only the two message
    // calls pass through Hook first.
    explicit HookedCamera(CCameraData& data) : m_real(data) {}

    // Runs `action` once, just before `message` next goes to the camera.
    void Before(std::string message, std::function<void()> action)
    {
        m_trigger = std::move(message);
        m_action = std::move(action);
    }
    bool Fired() const { return m_fired; }

    int SendCommand(std::string_view message) override
    {
        // The hook runs before the message is sent, so the action happens while the exchange is
        // open but before this message is on the wire.
        Hook(message);
        return m_real.SendCommand(message);
    }
    int QueryCommand(std::string_view message, std::string& reply) override
    {
        Hook(message);
        return m_real.QueryCommand(message, reply);
    }
    void ReportError() override { m_real.ReportError(); }
    int UploadParam(int index) override { return m_real.UploadParam(index); }
    int SendParam(int index, int value) override { return m_real.SendParam(index, value); }
    int GetParam(int index) override { return m_real.GetParam(index); }
    int GetDefault(int index) override { return m_real.GetDefault(index); }
    void UpdateAllViews() override { m_real.UpdateAllViews(); }
    // True while a hooked action runs, so handlers called from inside it see the camera as busy,
    // as they would during a real exchange.
    bool IsBusy() override { return m_inExchange || m_real.IsBusy(); }
    std::unique_ptr<CCameraJob> BeginJob(unsigned heading, unsigned stepFormat) override
    {
        return m_real.BeginJob(heading, stepFormat);
    }

private:
    // The message must match exactly. The action is moved out and cleared before it runs, so a
    // matching message sent from inside the action cannot fire it again. m_fired stays true until
    // a later Before arms the hook anew.
    void Hook(std::string_view message)
    {
        if (!m_action || message != m_trigger) {
            return;
        }
        std::function<void()> once = std::move(m_action);
        m_action = nullptr;
        m_fired = true;
        m_inExchange = true;
        once();
        m_inExchange = false;
    }

    CCameraDataAdjustCamera m_real;
    std::string m_trigger;
    std::function<void()> m_action;
    bool m_fired = false;
    bool m_inExchange = false;
};

class AdjustOnLine : public CameraOnLine {
protected:
    // Opens the window on the connected camera; what the opening sent and showed is forgotten.
    void Open()
    {
        Connect();
        adjust.Init();
        ASSERT_TRUE(adjust.IsReleased());
        ASSERT_TRUE(ui.boxes.empty());
        // Each test counts traffic from here, so everything the opening sent, showed and began is
        // cleared.
        line.ClearEvents();
        window.status.clear();
        ui.jobs.clear();
        ui.jobsEnded = 0;
    }

    // Sets a check box as the operator does and calls its handler.
    void Check(int id, bool checked)
    {
        // The state goes into the window first, as a click would leave it, and then the handler is
        // called; an id not listed here only changes the state.
        window.checks[id] = checked;
        if (id == IDC_ADJ_DETECT) {
            adjust.OnLevelDetect();
        } else if (id == IDC_ADJ_AUTO) {
            adjust.OnAutoAdjust();
        } else if (id == IDC_ADJ_INDICATE) {
            adjust.OnIndicateArea();
        }
    }

    void StartDetect(bool autoAdjust)
    {
        // DETECT goes last; right after it the cycle's start timer is running.
        Check(IDC_ADJ_AUTO, autoAdjust);
        Check(IDC_ADJ_DETECT, true);
    }

    // Lets the running timer's period pass and hands the window its tick. The cycle's timers
    // never run together. Returns the timer's id, -1 when none runs.
    int Tick()
    {
        // Advances the virtual clock by the period before calling OnTimer, so the handler sees
        // that time as passed. The timer is not removed here: only the handler stops or replaces
        // it.
        if (window.timers.empty()) {
            return -1;
        }
        // With more than one timer the test fails, but Tick still goes on with the lowest id,
        // which std::map keeps first.
        EXPECT_EQ(window.timers.size(), 1u);
        const auto [id, period] = *window.timers.begin();
        platform.Virtual().Advance(static_cast<uint64_t>(period));
        adjust.OnTimer(id);
        return id;
    }

    // The start, pause and evaluation ticks of one measurement.
    void Cycle()
    {
        // As the cycle test shows: START 1 ms, PAUSE 100 ms, EVALUATE 1200 ms; evaluation arms
        // START again for the next cycle.
        EXPECT_EQ(Tick(), ADJ_TIMER_START);
        EXPECT_EQ(Tick(), ADJ_TIMER_PAUSE);
        EXPECT_EQ(Tick(), ADJ_TIMER_EVALUATE);
    }

    std::array<int, 4> StoredPixelGains() const
    {
        std::array<int, 4> gains{};
        for (int k = 0; k < 4; ++k) {
            // High byte at 16 + 2k, low byte at 17 + 2k in the EEPROM's DSP area; the bytes 0x05
            // and 0x00 give 0x0500 = 1280.
            gains[k] = model.Value(EEPROM, CameraModel::AREA_DSP, 16 + 2 * k) << 8 |
                       model.Value(EEPROM, CameraModel::AREA_DSP, 17 + 2 * k);
        }
        return gains;
    }

    // Parameters 76..79 each hold two characters, low byte first. The result is cut at the first
    // NUL, so a seven-digit number whose last high byte is 0 reads back as seven characters.
    std::string SerialShownByCamera() const
    {
        std::string s;
        for (int i = 76; i <= 79; ++i) {
            const int w = model.ParamValue(i);
            s += static_cast<char>(w & 0xFF);
            s += static_cast<char>(w >> 8);
        }
        return s.substr(0, s.find('\0'));
    }

    // The information block's reads, and the defaults READ && RESET writes up to a parameter.
    static Sent InfoReads()
    {
        // Parameters 60..81: 22 reads.
        Sent m;
        for (int i = 60; i <= 81; ++i) {
            m.push_back(ReadText(i));
        }
        return m;
    }
    static Sent DefaultWrites(int last)
    {
        // Parameters 12 and 13 are skipped, so DefaultWrites(52) holds 51 writes and
        // DefaultWrites(6) holds seven.
        Sent m;
        for (int i = 0; i <= last; ++i) {
            if (i != 12 && i != 13) {
                m.push_back(WriteText(i, g_paramTable[i].defaultValue));
            }
        }
        return m;
    }

    // Declaration order matters: camera is built from the base's data before adjust, which holds
    // both window and camera.
    FakeWindow window;
    HookedCamera camera{data};
    CAdjust adjust{window, camera};
};

// ---- Opening ------------------------------------------------------------------------------

TEST_F(AdjustOnLine, OpeningReleasesReadsAndSetsTheDefaultArea)
{
    Connect();
    adjust.Init();

    // The release message always goes first; nothing else is sent before it.
    Sent expected = {"46AC77899D0B39", RegWrite(FPGA, 24, 0), RegWrite(FPGA, 99, 1)};
    for (int a = 16; a <= 23; ++a) {
        expected.push_back(RegRead(FPGA, a));  // pixel gains
    }
    for (int a = 100; a <= 107; ++a) {
        expected.push_back(RegRead(FPGA, a));  // detect area
    }
    for (int i : {12, 13, 55}) {
        expected.push_back(ReadText(i));
    }
    for (int i = 60; i <= 81; ++i) {
        expected.push_back(ReadText(i));
    }
    expected.push_back(RegWrite(FPGA, 13, 1));  // INDICATE AREA starts checked
    // The eight bytes written to 100..107: 890 = 0x037A splits into 3 and 0x7A, 955 = 0x03BB into
    // 3 and 0xBB, and the pairs at 102 and 106 hold 30.
    const int area[8] = {3, 890 & 0xFF, 0, 30, 3, 955 & 0xFF, 0, 30};
    for (int k = 0; k < 8; ++k) {
        expected.push_back(RegWrite(FPGA, 100 + k, area[k]));
    }
    EXPECT_EQ(Messages(), expected);
    // The model confirms that the writes reached the FPGA's common area, not only that they were
    // sent.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(model.Value(FPGA, CameraModel::AREA_COMMON, 100 + k), area[k]) << 100 + k;
    }
    EXPECT_EQ(model.Value(FPGA, CameraModel::AREA_DSP, 24), 0);
    EXPECT_EQ(model.Value(FPGA, CameraModel::AREA_COMMON, 99), 1);

    EXPECT_EQ(window.texts[IDC_ADJ_VENDOR], "NORVIK INC.");
    EXPECT_EQ(window.texts[IDC_ADJ_MODEL], "VELANCAM-SX");
    EXPECT_EQ(window.texts[IDC_ADJ_SERIAL_SHOWN], "21X00417");
    EXPECT_EQ(window.texts[IDC_ADJ_VERSION], "1.0.3.2");
    EXPECT_TRUE(window.checks[IDC_ADJ_DIGIT8]);
    EXPECT_FALSE(window.checks[IDC_ADJ_DIGIT7]);
    // The area as set, the gains as read.
    EXPECT_EQ(window.positions[IDC_ADJ_START_X], 890);
    EXPECT_EQ(window.positions[IDC_ADJ_HEIGHT], 30);
    EXPECT_EQ(window.texts[1195], "60");
    EXPECT_EQ(window.positions[IDC_ADJ_PIXEL_B], CameraModel::SAMPLE_PIXEL_GAINS[3]);
    EXPECT_EQ(window.positions[IDC_ADJ_GAIN_LEFT], CameraModel::SAMPLE_TAP_GAIN);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(AdjustOnLine, RefusedReleaseShowsOneErrorAndSendsNothingElse)
{
    struct Case {
        const char* what;
        std::function<void(CameraResponder::Faults&)> fault;
    };
    const Case cases[] = {
        {"silent camera", [](CameraResponder::Faults& f) { f.silent = true; }},
        {"every frame refused", [](CameraResponder::Faults& f) { f.nakFrames = 1000; }},
    };
    Connect();
    // Each case gets its own window and CAdjust on the shared camera, and faults are reset before
    // the next case's fault is applied, so no case inherits another's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->Faults() = {};
        c.fault(host->Faults());
        line.ClearEvents();
        ui.boxes.clear();
        FakeWindow fresh;
        CAdjust opened(fresh, camera);
        opened.Init();

        EXPECT_FALSE(opened.IsReleased());
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].icon, CUserInterface::Icon::Stop);
        // However many retries the link makes, only the release message may appear.
        for (const std::string& m : Messages()) {
            EXPECT_EQ(m, "46AC77899D0B39");  // repeated attempts at the release only
        }
        EXPECT_TRUE(fresh.ranges.empty());
        EXPECT_TRUE(fresh.texts.empty());
        EXPECT_TRUE(fresh.messages.empty());
    }
}

// ---- The measurement cycle ----------------------------------------------------------------

TEST_F(AdjustOnLine, MeasurementCycleStartsPausesAndReadsTheFourSums)
{
    Open();
    StartDetect(false);  // measuring only: the cycle's own traffic
    EXPECT_EQ(window.timers, (std::map<int, int>{{ADJ_TIMER_START, 1}}));

    EXPECT_EQ(Tick(), ADJ_TIMER_START);
    EXPECT_EQ(Messages(), kStart);
    EXPECT_EQ(window.timers, (std::map<int, int>{{ADJ_TIMER_PAUSE, 100}}));

    line.ClearEvents();
    EXPECT_EQ(Tick(), ADJ_TIMER_PAUSE);
    EXPECT_EQ(Messages(), Sent{RegWrite(FPGA, 15, 1)});
    EXPECT_EQ(window.timers, (std::map<int, int>{{ADJ_TIMER_EVALUATE, 1200}}));

    line.ClearEvents();
    EXPECT_EQ(Tick(), ADJ_TIMER_EVALUATE);
    EXPECT_EQ(Messages(), SumReads());
    EXPECT_EQ(window.timers, (std::map<int, int>{{ADJ_TIMER_START, 1}}));  // the next cycle

    // B was selected last: its sum over 60 x 60 pixels and 12 frames, a quarter of it.
    int64_t sum = 0;
    // The six bytes at 192..197 form a 48-bit big-endian sum; the total shifts left one byte
    // before each byte is added.
    for (int j = 0; j < 6; ++j) {
        sum = sum << 8 | model.Value(FPGA, CameraModel::AREA_DSP, 192 + j);
    }
    ASSERT_GT(sum, 0);
    char b[32];
    // Level = sum / (60 * 60 * 12) * 0.25, printed with %3.2f; a sum of 10 800 000 gives 250 *
    // 0.25 = "62.50".
    std::snprintf(b, sizeof b, "%3.2f", static_cast<double>(sum) / (60 * 60 * 12) * 0.25);
    EXPECT_EQ(window.texts[IDC_ADJ_LEVEL_FIRST + 3], b);

    const ChannelLevels levels = adjust.Levels();
    for (int i = 0; i < 4; ++i) {
        std::snprintf(b, sizeof b, "%3.2f", levels[i]);
        EXPECT_EQ(window.texts[IDC_ADJ_LEVEL_FIRST + i], b) << i;
        EXPECT_GT(levels[i], 0.0) << i;
    }
    // One completed evaluation adds exactly one plot point.
    ASSERT_EQ(window.plot.size(), 1u);
    EXPECT_EQ(window.plot[0], std::optional<ChannelLevels>(levels));
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AdjustOnLine, AutomaticAdjustmentFinishesFlatOnTarget)
{
    Open();
    StartDetect(true);
    constexpr int kMaxCycles = 60;
    int cycles = 0;
    // Ends on the finish message, when no timer is left, or after 60 evaluations, so a run that
    // never settles fails the assertion below instead of looping forever.
    while (cycles < kMaxCycles && window.messages.empty() && !window.timers.empty()) {
        if (Tick() == ADJ_TIMER_EVALUATE) {
            ++cycles;
        }
    }
    ASSERT_TRUE(ui.boxes.empty());
    ASSERT_FALSE(window.messages.empty()) << "not finished within " << kMaxCycles << " cycles";
    EXPECT_EQ(window.messages, (std::vector<FakeWindow::Box>{{"Auto adjustment finish.", ""}}));
    EXPECT_GE(cycles, 3);
    EXPECT_FALSE(window.checks[IDC_ADJ_DETECT]);
    EXPECT_FALSE(window.checks[IDC_ADJ_AUTO]);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_EQ(adjust.GetState(), CAdjust::State::Idle);
    ASSERT_FALSE(Messages().empty());
    // The run ends by turning INDICATE AREA back on, with register 13 at 1.
    EXPECT_EQ(Messages().back(), RegWrite(FPGA, 13, 1));
    EXPECT_EQ(model.Value(FPGA, CameraModel::AREA_DSP, 13), 1);

    const ChannelLevels levels = adjust.Levels();
    EXPECT_LT(std::fabs(levels[1] - 100), 1.0);
    EXPECT_TRUE(IsFlat(levels));
    // What the window shows is what the camera keeps.
    EXPECT_EQ(model.ParamValue(12), window.positions[IDC_ADJ_GAIN_LEFT]);
    const std::array<int, 4> stored = StoredPixelGains();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(stored[k], window.positions[g_adjustPixelGainBars[k].barId]) << k;
    }
    // The stored high byte holds four bits.
    for (const std::string& m : Messages()) {
        const auto reg = StoredRegWrite(m);
        // Even addresses 16..22 are the high bytes of the stored gains; none may go above 0x0F.
        if (reg && reg->first >= 16 && reg->first <= 22 && reg->first % 2 == 0) {
            EXPECT_LE(reg->second, 0x0F) << m;
        }
    }
}

// ---- Stopping and closing -----------------------------------------------------------------

struct ReleaseCase {
    const char* what;
    int ticks;            // ticks run before the release
    bool insideExchange;  // the release comes while the first sum read is under way
    bool pressAgain;      // ...and the button is pressed again at once
};

// Each instantiated case gets a fresh fixture, with a new line, model and window.
class AdjustReleaseTest : public AdjustOnLine, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(AdjustReleaseTest, ReleasingLevelDetectStopsTheCycle)
{
    const ReleaseCase& c = GetParam();
    Open();
    StartDetect(true);
    window.status.clear();
    if (c.insideExchange) {
        // Fires just before the first sum read of the first channel, inside the third tick, which
        // is the evaluation.
        camera.Before(RegRead(FPGA, 192), [&] {
            Check(IDC_ADJ_DETECT, false);
            if (c.pressAgain) {
                Check(IDC_ADJ_DETECT, true);
            }
        });
    }
    for (int i = 0; i < c.ticks; ++i) {
        Tick();
    }
    if (!c.insideExchange) {
        Check(IDC_ADJ_DETECT, false);
    } else {
        ASSERT_TRUE(camera.Fired());
    }

    // Nothing of the stopped run goes on: the channel being read is finished, then nothing.
    const Sent sent = Messages();
    // Writing 5 to register 3 would select the second channel; its absence shows the run stopped
    // once the channel being read was finished.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), RegWrite(FPGA, 3, 5)), 0);
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), IsAdjustmentWrite));
    EXPECT_TRUE(window.plot.empty());
    if (c.pressAgain) {
        EXPECT_EQ(window.timers, (std::map<int, int>{{ADJ_TIMER_START, 1}}));  // a new run
        EXPECT_TRUE(window.checks[IDC_ADJ_DETECT]);
    } else {
        EXPECT_TRUE(window.timers.empty());
        EXPECT_FALSE(window.checks[IDC_ADJ_DETECT]);
        EXPECT_EQ(adjust.GetState(), CAdjust::State::Idle);
    }
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(ui.boxes.empty());
}

// The case names become the test names' suffixes, so each must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Phases, AdjustReleaseTest,
    testing::Values(ReleaseCase{"BeforeTheStartRegisterRises", 1, false, false},
                    ReleaseCase{"WhileTheFramesAccumulate", 2, false, false},
                    ReleaseCase{"WhileTheSumsAreRead", 3, true, false},
                    ReleaseCase{"ReleasedAndPressedWhileTheSumsAreRead", 3, true, true}),
    [](const testing::TestParamInfo<ReleaseCase>& i) { return i.param.what; });

TEST_F(AdjustOnLine, CloseMidCycleRestoresTheRegistersAndHides)
{
    Open();
    StartDetect(true);
    Tick();  // the pause before the start register rises
    line.ClearEvents();
    adjust.OnClose();
    // The restore comes at once, mid-cycle, and the model below confirms the values it set.
    EXPECT_EQ(Messages(), kRestore);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(model.Value(FPGA, CameraModel::AREA_DSP, 24), 2);
    EXPECT_EQ(model.Value(FPGA, CameraModel::AREA_COMMON, 99), 0);
    EXPECT_EQ(model.Value(FPGA, CameraModel::AREA_DSP, 13), 0);

    // The window goes later: the registers are put back once more.
    line.ClearEvents();
    adjust.OnDestroy();
    EXPECT_EQ(Messages(), kRestore);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AdjustOnLine, CloseDuringASumReadRestoresWhenTheTickIsOver)
{
    Open();
    StartDetect(true);
    Tick();
    Tick();
    line.ClearEvents();
    // Closes during the third of the first channel's six reads: all six reads still go out and the
    // tick completes, and only then is the restore sent.
    camera.Before(RegRead(FPGA, 194), [&] { adjust.OnClose(); });
    EXPECT_EQ(Tick(), ADJ_TIMER_EVALUATE);
    ASSERT_TRUE(camera.Fired());
    Sent expected = {RegWrite(FPGA, 3, 4)};
    for (int j = 0; j < 6; ++j) {
        expected.push_back(RegRead(FPGA, 192 + j));
    }
    EXPECT_EQ(Messages(), expected + kRestore);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_FALSE(window.visible);

    line.ClearEvents();
    adjust.OnDestroy();
    EXPECT_EQ(Messages(), kRestore);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AdjustOnLine, CloseWhileOtherWorkHoldsTheCameraRestoresOnTheTimer)
{
    Open();
    StartDetect(true);
    Tick();
    line.ClearEvents();
    {
        // Another window's job has the camera.
        CUserJob other(data, "other work", IDS_JOB_ADJ_READING);
        adjust.OnClose();
        EXPECT_FALSE(window.visible);
        EXPECT_EQ(window.timers, (std::map<int, int>{{ADJ_TIMER_RESTORE, 50}}));
        EXPECT_EQ(Tick(), ADJ_TIMER_RESTORE);
        EXPECT_EQ(window.timers.count(ADJ_TIMER_RESTORE), 1u);
        EXPECT_TRUE(Messages().empty());
    }
    // With the job gone, the next restore tick finds the camera free, sends the restore and stops
    // its timer.
    EXPECT_EQ(Tick(), ADJ_TIMER_RESTORE);
    EXPECT_EQ(Messages(), kRestore);
    EXPECT_TRUE(window.timers.empty());

    line.ClearEvents();
    adjust.OnDestroy();
    EXPECT_EQ(Messages(), kRestore);
    EXPECT_TRUE(ui.boxes.empty());
}

// A close is the end of the adjustment: gains computed before it must not reach the camera's
// stored settings after it.
TEST_F(AdjustOnLine, CloseWhileTheGainsAreReadWritesNoGains)
{
    Open();
    // A target this far from the measured level makes the evaluation go on past the sums into the
    // adjustment.
    adjust.OnScroll(IDC_ADJ_TARGET, ScrollRequest::ThumbPosition, 5);  // far off target
    StartDetect(true);
    Tick();
    Tick();
    line.ClearEvents();
    camera.Before(RegRead(FPGA, 16), [&] { adjust.OnClose(); });  // the balance reads the gains
    Tick();
    ASSERT_TRUE(camera.Fired());
    const Sent sent = Messages();
    const auto closedAt = std::find(sent.begin(), sent.end(), RegRead(FPGA, 16));
    ASSERT_NE(closedAt, sent.end());
    // From the close onward, no gain or parameter-12 write may follow.
    EXPECT_TRUE(std::none_of(closedAt, sent.end(), IsAdjustmentWrite));
    // The last five messages are the restore, so the close's cleanup still ran.
    EXPECT_EQ(Sent(sent.end() - 5, sent.end()), kRestore);
    EXPECT_EQ(StoredPixelGains(), CameraModel::SAMPLE_PIXEL_GAINS);
}

// ---- A camera that stops answering --------------------------------------------------------

struct FailureCase {
    const char* what;
    int ticks;     // ticks that go well first
    bool noReply;  // reads acknowledged but never answered; otherwise the camera falls silent
};

class AdjustFailureTest : public AdjustOnLine, public testing::WithParamInterface<FailureCase> {};

TEST_P(AdjustFailureTest, CycleStopsWithOneErrorBox)
{
    const FailureCase& c = GetParam();
    Open();
    StartDetect(true);
    // Ticks that succeed before the camera fails: 0 fails the start tick, 2 fails the evaluation's
    // reads.
    for (int i = 0; i < c.ticks; ++i) {
        Tick();
    }
    if (c.noReply) {
        host->Faults().noReply = true;
    } else {
        host->Faults().silent = true;
    }
    // At most ten ticks; Tick returns -1 once the failed cycle has stopped every timer, which ends
    // the loop early.
    for (int i = 0; i < 10 && Tick() >= 0; ++i) {
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, CUserInterface::Icon::Stop);
    EXPECT_TRUE(window.messages.empty());
    const std::string stopped(LoadString(IDS_ADJ_CYCLE_FAILED));
    // The failure status appears once, not once per failed read.
    EXPECT_EQ(std::count(window.status.begin(), window.status.end(), stopped), 1);
    EXPECT_TRUE(window.timers.empty());
    EXPECT_FALSE(window.checks[IDC_ADJ_DETECT]);
    // Nothing is adjusted from what was not read.
    const Sent sent = Messages();
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), IsAdjustmentWrite));
    EXPECT_TRUE(window.plot.empty());
    for (int i = 0; i < 4; ++i) {
        // The placeholder that replaces every level when nothing was read.
        EXPECT_EQ(window.texts[IDC_ADJ_LEVEL_FIRST + i], "***.**") << i;
    }
    EXPECT_EQ(StoredPixelGains(), CameraModel::SAMPLE_PIXEL_GAINS);
    EXPECT_EQ(model.ParamValue(12), CameraModel::SAMPLE_TAP_GAIN);

    // Once the camera answers again, pressing the button measures afresh.
    host->Faults() = {};
    StartDetect(false);
    Cycle();
    EXPECT_EQ(window.plot.size(), 1u);
    EXPECT_EQ(window.timers.count(ADJ_TIMER_START), 1u);
    // The box count staying at one shows that the new run raised no error of its own.
    EXPECT_EQ(ui.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, AdjustFailureTest,
                         testing::Values(FailureCase{"SilentWhileStarting", 0, false},
                                         FailureCase{"SilentWhileReadingTheSums", 2, false},
                                         FailureCase{"SumReadsUnanswered", 2, true}),
                         [](const testing::TestParamInfo<FailureCase>& i) { return i.param.what; });

// ---- An empty detect area -----------------------------------------------------------------

struct EmptyAreaCase {
    const char* what;
    int firstRegister;  // the high byte of the size set to 0
    const char* shownSize;
};

class AdjustEmptyAreaTest : public AdjustOnLine,
                            public testing::WithParamInterface<EmptyAreaCase> {};

TEST_P(AdjustEmptyAreaTest, ShowsThePlaceholderAndAdjustsNothing)
{
    const EmptyAreaCase& c = GetParam();
    Open();
    // Both targets are zeroed, then OnRead brings the empty size into the window.
    for (int target : {FPGA, EEPROM}) {
        model.SetValue(target, CameraModel::AREA_COMMON, c.firstRegister, 0);
        model.SetValue(target, CameraModel::AREA_COMMON, c.firstRegister + 1, 0);
    }
    adjust.OnRead();
    line.ClearEvents();
    window.status.clear();
    StartDetect(true);
    Cycle();

    // An empty area changes none of the cycle's traffic; only the evaluation declines to compute
    // levels.
    EXPECT_EQ(Messages(), kStart + Sent{RegWrite(FPGA, 15, 1)} + SumReads());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window.texts[IDC_ADJ_LEVEL_FIRST + i], "***.**") << i;
        // A division by the zero pixel count would show up as infinity or NaN; the levels must
        // stay finite.
        EXPECT_TRUE(std::isfinite(adjust.Levels()[i])) << i;
    }
    EXPECT_EQ(window.status, std::vector<std::string>{"No level measured: the detect area is " +
                                                      std::string(c.shownSize) +
                                                      " pixels. Set WIDTH and HEIGHT."});
    EXPECT_EQ(window.plot, (std::vector<std::optional<ChannelLevels>>{std::nullopt}));
    // Scans every control's text, lowercased, for "nan" or "inf" as printf would print them.
    for (const auto& [id, text] : window.texts) {
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(lower.find("nan"), std::string::npos) << id << " " << text;
        EXPECT_EQ(lower.find("inf"), std::string::npos) << id << " " << text;
    }
    EXPECT_EQ(model.ParamValue(12), CameraModel::SAMPLE_TAP_GAIN);
    EXPECT_EQ(window.timers, (std::map<int, int>{{ADJ_TIMER_START, 1}}));  // it goes on measuring
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(ui.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdjustEmptyAreaTest,
                         testing::Values(EmptyAreaCase{"NoWidth", 102, "0 x 60"},
                                         EmptyAreaCase{"NoHeight", 106, "60 x 0"}),
                         [](const testing::TestParamInfo<EmptyAreaCase>& i) {
                             return i.param.what;
                         });

// ---- Serial number ------------------------------------------------------------------------

class AdjustSerialTest : public AdjustOnLine {
protected:
    void UseSevenDigits()
    {
        window.checks[IDC_ADJ_DIGIT7] = true;
        window.checks[IDC_ADJ_DIGIT8] = false;
        // Sets both radio buttons as the operator leaves them, then calls the handler.
        adjust.OnDigits();
    }

    void Write(const std::string& serial)
    {
        line.ClearEvents();
        window.texts[IDC_ADJ_SERIAL] = serial;
        adjust.OnWrite();
    }

    // Packs characters 2i and 2i+1 as the low and high byte; past the end the high byte is 0, so
    // word 3 of "1234567" is '7' alone, 0x37.
    static int Word(const std::string& s, int i)
    {
        const unsigned char low = static_cast<unsigned char>(s[2 * i]);
        const unsigned char high =
            2 * i + 1 < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[2 * i + 1]) : 0;
        return low | high << 8;
    }

    TempDir dir;
    std::string log = dir.File("VELANCAM_AdjustData.csv");
};

TEST_F(AdjustSerialTest, WriteReleasesWritesTheWordsAndLogsALine)
{
    Open();
    adjust.SetLogPath(log);
    // The line holds what the camera holds now, not what the window read when it opened.
    model.SetParamValue(12, 600);
    model.SetParamValue(55, 150);
    // The logged gain "1280" below comes from these two bytes: 0x05 << 8 | 0x00.
    model.SetValue(FPGA, CameraModel::AREA_DSP, 16, 0x05);
    model.SetValue(FPGA, CameraModel::AREA_DSP, 17, 0x00);

    Write("21X00418");
    // The order: the parameter-82 write, the four serial words, their read-back, then 12, 13, 55
    // and the FPGA gain bytes that feed the log line.
    Sent expected = {WriteText(82, 23100)};
    for (int i = 0; i < 4; ++i) {
        expected.push_back(WriteText(76 + i, Word("21X00418", i)));
    }
    for (int i = 76; i <= 79; ++i) {
        expected.push_back(ReadText(i));
    }
    for (int i : {12, 13, 55}) {
        expected.push_back(ReadText(i));
    }
    for (int a = 16; a <= 23; ++a) {
        expected.push_back(RegRead(FPGA, a));
    }
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(SerialShownByCamera(), "21X00418");
    ASSERT_FALSE(window.status.empty());
    EXPECT_NE(window.status.back().find(log), std::string::npos) << window.status.back();
    EXPECT_EQ(adjust.LogPath(), log);

    UseSevenDigits();
    Write("1234567");
    // Index 4 is the fourth word's write, after the parameter-82 write at index 0.
    EXPECT_EQ(Messages()[4], WriteText(79, '7'));  // the high byte stays 0
    EXPECT_EQ(SerialShownByCamera(), "1234567");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(ui.boxes.empty());

    // The header once, then a line per write.
    const std::vector<uint8_t> bytes = FileBytes(log);
    const std::string file(bytes.begin(), bytes.end());
    const std::string header = AdjustLogHeader();
    ASSERT_EQ(file.compare(0, header.size(), header), 0);
    std::vector<std::string> lines;
    // Lines are split on CR LF; a trailing fragment without one fails the test.
    for (size_t at = header.size(); at < file.size();) {
        const size_t end = file.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> serials = {"21X00418", "1234567"};
    for (size_t n = 0; n < lines.size(); ++n) {
        SCOPED_TRACE(lines[n]);
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            const size_t comma = lines[n].find(',', at);
            fields.push_back(lines[n].substr(at, comma - at));
            if (comma == std::string::npos) {
                break;
            }
            at = comma + 1;
        }
        // Eleven fields: the time, then ten values, the last of them empty because the line ends
        // in a comma.
        ASSERT_EQ(fields.size(), 11u);
        int y, mo, d, h, mi;
        char tail;
        // Exactly five conversions: the trailing %c matches only if text follows the minute.
        EXPECT_EQ(
            std::sscanf(fields[0].c_str(), "%4d.%2d.%2d %d:%d%c", &y, &mo, &d, &h, &mi, &tail), 5);
        EXPECT_EQ(fields[0][4], '.');
        EXPECT_EQ(fields[0][7], '.');
        EXPECT_EQ(Sent(fields.begin() + 1, fields.end()),
                  (Sent{"VELANCAM-SX", serials[n], "600", "512", "150", "1280", "1024", "1034",
                        "1652", ""}));
    }
}

TEST_F(AdjustSerialTest, RefusedNumberSendsNothingBeyondTheRelease)
{
    struct Case {
        bool eightDigit;
        const char* serial;
        const char* text;
    };
    const char* kLength8 = "シリアルナンバを書き込めませんでした.\n8 桁の数字を入力してください. ";
    const char* kLength7 = "シリアルナンバを書き込めませんでした.\n7 桁の数字を入力してください. ";
    const char* kDigits = "シリアルナンバを書き込めませんでした.\n数値を入力してください. ";
    const Case cases[] = {
        {true, "1234567", kLength8}, {true, "21X004170", kLength8}, {true, "1Y245678", kDigits},
        {true, "21x00418", kDigits}, {false, "12345678", kLength7}, {false, "12X4567", kDigits},
    };
    Open();
    adjust.SetLogPath(log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        if (!c.eightDigit) {
            UseSevenDigits();
        }
        window.messages.clear();
        Write(c.serial);
        // Only the parameter-82 write goes out; the number is refused before any serial word is
        // sent.
        EXPECT_EQ(Messages(), Sent{WriteText(82, 23100)});
        EXPECT_EQ(window.messages, (std::vector<FakeWindow::Box>{{c.text, ""}}));
    }
    EXPECT_EQ(SerialShownByCamera(), "21X00417");
    // A refused number creates no log file.
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AdjustSerialTest, ProtectionNotReleasedTellsTheEngineer)
{
    Open();
    host->Faults().silent = true;
    Write("21X00418");
    EXPECT_TRUE(Messages().empty());
    // No frame goes out at all; the window's own message comes on top of the exchange's error box.
    EXPECT_EQ(ui.boxes.size(), 1u);  // the exchange's own error
    EXPECT_EQ(window.messages,
              (std::vector<FakeWindow::Box>{
                  {"This camera is not written the Serial Number.\nPlease tell design engineer.",
                   "VELANCAM-SX"}}));
}

TEST_F(AdjustSerialTest, LogThatCannotBeOpenedIsNamedTwice)
{
    Open();
    struct Case {
        const char* what;
        std::string path;
    };
    std::filesystem::create_directory(dir.File("folder.csv"));
    const Case cases[] = {
        {"missing folder", dir.File("missing/VELANCAM_AdjustData.csv")},
        {"a folder", dir.File("folder.csv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The message names the log as the part after the last backslash: all of it on
        // Linux, the file's own name on Windows.
        const std::string name = CsvLogFileName(c.path);
        window.messages.clear();
        adjust.SetLogPath(c.path);
        Write("21X00419");
        EXPECT_EQ(window.messages,
                  (std::vector<FakeWindow::Box>{
                      {name + " is opend. Please close " + name, "Serial Number"}}));
        EXPECT_EQ(SerialShownByCamera(), "21X00419");  // written before the log was tried
        // An open that fails clears the stored log path.
        EXPECT_TRUE(adjust.LogPath().empty());
    }
    // Neither case leaves a new file or folder behind.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder.csv"});
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AdjustSerialTest, StepFollowsTheDigitSelection)
{
    Open();
    // Eight digits, as the camera's number has: the last five digits step and wrap.
    window.texts[IDC_ADJ_SERIAL] = "12X99999";
    adjust.OnSerialStep(true);
    EXPECT_EQ(window.texts[IDC_ADJ_SERIAL], "12X00000");

    UseSevenDigits();
    window.texts[IDC_ADJ_SERIAL] = "0000009";
    adjust.OnSerialStep(true);
    // In seven-digit mode, 0000009 steps to 0000010: the carry moves into the next digit, and the
    // leading zeros stay.
    EXPECT_EQ(window.texts[IDC_ADJ_SERIAL], "0000010");
    EXPECT_TRUE(Messages().empty());

    // What the technician typed stays through a READ of everything else.
    window.texts[IDC_ADJ_SERIAL] = "1234";
    adjust.OnRead();
    EXPECT_EQ(window.texts[IDC_ADJ_SERIAL], "1234");
}

// ---- READ && RESET ------------------------------------------------------------------------

TEST_F(AdjustOnLine, ReadAndResetRestoresReadsAndWritesTheDefaults)
{
    Open();
    model.SetParamValue(5, OtherValue(5));
    model.SetParamValue(12, 600);
    adjust.OnReadAndReset();
    // kRestore (5) + 22 reads + 51 default writes + the 22 reads again.
    EXPECT_EQ(Messages(), kRestore + InfoReads() + DefaultWrites(52) + InfoReads());
    EXPECT_EQ(model.ParamValue(5), g_paramTable[5].defaultValue);
    EXPECT_EQ(model.ParamValue(12), 600);  // the adjustment gains are kept
    EXPECT_EQ(window.texts[IDC_ADJ_MODEL], "VELANCAM-SX");
    EXPECT_EQ(ui.jobs, std::vector<std::string>{"Reading the camera and setting its defaults"});
    EXPECT_EQ(ui.jobsEnded, 1);
    EXPECT_TRUE(ui.boxes.empty());
    // Ending the job releases the camera.
    EXPECT_FALSE(data.IsBusy());
}

TEST_F(AdjustOnLine, ReadAndResetStopsBetweenTwoExchanges)
{
    Open();
    // Step 1 puts the registers back, 2..23 read the information, 24.. write the defaults:
    // Cancel comes while parameter 6 is written.
    ui.stopAtStep = 30;
    adjust.OnReadAndReset();
    // The write of the step during which Cancel comes still goes out (step 30 writes parameter 6);
    // the job stops before the next exchange.
    EXPECT_EQ(Messages(), kRestore + InfoReads() + DefaultWrites(6));
    EXPECT_EQ(ui.jobsEnded, 1);
    EXPECT_FALSE(data.IsBusy());
    ASSERT_EQ(window.status.size(), 1u);
    EXPECT_EQ(window.status[0].rfind("Reading stopped after ", 0), 0u) << window.status[0];
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AdjustOnLine, StoppedResetCountsTheStepsDone)
{
    Open();
    ui.stopAtStep = 30;
    adjust.OnReadAndReset();
    // 34 messages for 30 steps, because step 1 alone sends the five restore writes; the total of
    // 96 is 1 + 22 + 51 + 22.
    ASSERT_EQ(Messages().size(), 5u + 22u + 7u);  // 30 steps done
    ASSERT_EQ(window.status.size(), 1u);
    EXPECT_EQ(window.status[0],
              "Reading stopped after 30 of 96 steps; the window shows what was read so far.");
}

}  // namespace
