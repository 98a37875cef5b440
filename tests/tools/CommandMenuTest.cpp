/*
 * Tests the register editor in two layers. The first layer covers the pure builders, which turn a
 * mode, an area, an address and data into fourteen-character row messages or refusals. The second
 * layer drives CCommandMenu through a FakeWindow and a ScriptedCamera. FakeWindow stands in for
 * the dialog's edits and radio groups. ScriptedCamera records each message, can fail one numbered
 * exchange and hands out a FakeJob for runs. The editor reaches the camera only through that
 * interface, so the recorded messages, errors, steps and window messages are the whole observable
 * result. The last group swaps in a simulated camera on a fake line and checks that what write-all
 * stores, read-all brings back.
 */
#include "tools/CommandMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/CameraOnLine.h"
#include "sim/CameraModel.h"

namespace {

// Turns a mode id into its table entry by dereferencing the lookup; the tests pass only
// IDC_CM_MODE_ ids here.
const CommandMenuMode& Mode(int id)
{
    return *FindCommandMenuMode(id);
}

// Same as Mode for the area table; callers pass only IDC_CM_AREA_ ids.
const CommandMenuArea& Area(int id)
{
    return *FindCommandMenuArea(id);
}

// Formats value as upper-case hexadecimal, zero-padded to `digits`. Hex(0x3C) gives "3C" and
// Hex(0x12AB, 4) gives "12AB". It builds the addresses and data the editor is expected to show.
std::string Hex(int value, int digits = 2)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// ---- Messages, checks and replies -------------------------------------------------------------

using Refusal = CommandMenuMessage::Refusal;

// A write message is the mode's prefix, the area's write code, the address and data as typed, and
// zero padding to fourteen characters. EEPROM gives 01FF and DSP gives 02, followed by 3C, A5 and
// 0000, which makes 01FF023CA50000. A four-digit area such as COMMON needs only 00 of padding.
TEST(CommandMenuMessages, RowWrite)
{
    struct Case {
        int mode;
        int area;
        const char* address;
        const char* data;
        const char* message;  // empty when refused
        Refusal refusal;
    };
    for (const Case& c : {
             Case{IDC_CM_MODE_EEPROM, IDC_CM_AREA_DSP, "3C", "A5", "01FF023CA50000", Refusal::None},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_COMMON, "60", "1234", "00FF0160123400",
                  Refusal::None},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "00", "7F", "00FF03007F0000", Refusal::None},
             Case{IDC_CM_MODE_EEPROM, IDC_CM_AREA_AFE, "FF", "12AB", "01FF04FF12AB00",
                  Refusal::None},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_IF, "10", "01", "00FF0510010000", Refusal::None},
             Case{IDC_CM_MODE_EEPROM, IDC_CM_AREA_INFO, "7F", "0001", "01FF107F000100",
                  Refusal::None},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_LR, "A0", "FE", "00FF06A0FE0000", Refusal::None},
             // Lower-case digits pass and travel as typed; so does an address beyond the area
             // typed by hand.
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_AFE, "3c", "ab1f", "00FF043cab1f00", Refusal::None},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_COMMON, "7F", "0000", "00FF017F000000",
                  Refusal::None},
             // Addresses: exactly two hexadecimal digits, checked before the data.
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "", "00", "", Refusal::Address},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "3", "00", "", Refusal::Address},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "03C", "00", "", Refusal::Address},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "G0", "00", "", Refusal::Address},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, " 3", "00", "", Refusal::Address},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "3C", "not hex", "", Refusal::Data},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "xx", "not hex", "", Refusal::Address},
             // Data: exactly as wide as the area.
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_COMMON, "3C", "ABC", "", Refusal::Data},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_INFO, "3C", "A5", "", Refusal::Data},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_DSP, "3C", "00A5", "", Refusal::Data},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_LR, "3C", "5", "", Refusal::Data},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_LR, "3C", "", "", Refusal::Data},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_AFE, "3C", "12G4", "", Refusal::Data},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_AFE, "3C", "1234 ", "", Refusal::Data},
         }) {
        // The address is checked before the data, so the "xx" / "not hex" case reports
        // Refusal::Address although both fields are bad; a refused build leaves message empty.
        const CommandMenuMessage m = BuildRowWrite(Mode(c.mode), Area(c.area), c.address, c.data);
        EXPECT_EQ(m.refusal, c.refusal) << c.address << " " << c.data;
        EXPECT_EQ(m.message, c.message) << c.address << " " << c.data;
    }
}

TEST(CommandMenuMessages, RowRead)
{
    struct Case {
        int mode;
        int area;
        const char* address;
        const char* message;
    };
    for (const Case& c : {
             // A read carries the write code with its top bit set (COMMON 01 becomes 81, INFO 10
             // becomes 90), then the address as typed and six zeros, whatever the area's data
             // width.
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_COMMON, "7E", "00FF817E000000"},
             Case{IDC_CM_MODE_EEPROM, IDC_CM_AREA_DSP, "3C", "01FF823C000000"},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, "00", "00FF8300000000"},
             Case{IDC_CM_MODE_EEPROM, IDC_CM_AREA_AFE, "ff", "01FF84ff000000"},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_IF, "20", "00FF8520000000"},
             Case{IDC_CM_MODE_EEPROM, IDC_CM_AREA_INFO, "15", "01FF9015000000"},
             Case{IDC_CM_MODE_FPGA, IDC_CM_AREA_LR, "80", "00FF8680000000"},
         }) {
        const CommandMenuMessage m = BuildRowRead(Mode(c.mode), Area(c.area), c.address);
        EXPECT_TRUE(m.Ok()) << c.message;
        EXPECT_EQ(m.message, c.message);
    }
    // Only the address is checked for a read; empty, one digit, three digits, a 0x prefix and a
    // minus sign are all refused.
    for (const char* address : {"", "7", "100", "0x", "-1"}) {
        const CommandMenuMessage m =
            BuildRowRead(Mode(IDC_CM_MODE_FPGA), Area(IDC_CM_AREA_TG), address);
        EXPECT_EQ(m.refusal, Refusal::Address) << address;
        EXPECT_STREQ(m.RefusalText(), "アドレスの入力が不正です。");
    }
    // A write with empty data passes the address check and is refused on data, which selects the
    // other refusal text.
    EXPECT_STREQ(
        BuildRowWrite(Mode(IDC_CM_MODE_FPGA), Area(IDC_CM_AREA_TG), "00", "").RefusalText(),
        "データの入力が不正です。");
}

TEST(CommandMenuMessages, ReplyShowsAsManyDigitsAsTheAreaIsWide)
{
    struct Case {
        int area;
        const char* reply;
        const char* shown;
    };
    for (const Case& c : {
             Case{IDC_CM_AREA_TG, "7F0000", "7F"},
             Case{IDC_CM_AREA_DSP, "A51234", "A5"},
             Case{IDC_CM_AREA_AFE, "12AB00", "12AB"},
             Case{IDC_CM_AREA_COMMON, "03D000", "03D0"},
             Case{IDC_CM_AREA_INFO, "341299", "3412"},
         }) {
        // The reply always has six digits, and the area's width decides how many leading ones are
        // kept: TG keeps 7F of 7F0000, COMMON keeps 03D0 of 03D000.
        EXPECT_EQ(DecodeRowReply(Area(c.area), c.reply), c.shown) << c.reply;
    }
}

TEST(CommandMenuMessages, NamesForTheCommandLine)
{
    // Lookup by name ignores case but nothing else; the loop below shows a trailing space, an
    // extra letter or a slash gives nullptr, and the empty name matches neither table.
    EXPECT_EQ(FindCommandMenuModeByName("eeprom"), &Mode(IDC_CM_MODE_EEPROM));
    EXPECT_EQ(FindCommandMenuModeByName("FPGA"), &Mode(IDC_CM_MODE_FPGA));
    EXPECT_EQ(FindCommandMenuAreaByName("if"), &Area(IDC_CM_AREA_IF));
    EXPECT_EQ(FindCommandMenuAreaByName("Common"), &Area(IDC_CM_AREA_COMMON));
    for (const char* name : {"", "i/f", "commonx", "dsp ", "flash"}) {
        EXPECT_EQ(FindCommandMenuAreaByName(name), nullptr) << name;
        EXPECT_EQ(FindCommandMenuModeByName(name), nullptr) << name;
    }
}

// ---- The editor with a recording window and a scripted camera
// -------------------------------------

// The window's controls: edit texts by id, the checked radio of each group, the messages shown.
class FakeWindow : public CCommandMenuWindow {
public:
    // operator[] inserts an empty text for an unknown id, so rows the editor blanked and rows it
    // never touched both read as "".
    std::string GetEditText(int id) override { return texts[id]; }
    // textsSet counts every write from the editor, letting a test tell whether a command refreshed
    // the page.
    void SetEditText(int id, const std::string& text) override
    {
        texts[id] = text;
        ++textsSet;
    }
    bool IsChecked(int radioId) override { return checked.count(radioId) > 0; }
    // Unchecks the whole group the radio belongs to before checking it, so each group keeps
    // exactly one checked radio, as real radio buttons do.
    void CheckRadio(int radioId) override
    {
        for (int other : GroupOf(radioId)) {
            checked.erase(other);
        }
        checked.insert(radioId);
    }
    // Messages the editor shows are kept in order, so tests can compare the exact sequence of
    // refusals.
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    // Rows are addressed by offsetting from the first address id and the first data id.
    std::string Address(int row) { return texts[IDC_CM_ADDRESS_FIRST + row]; }
    std::string Data(int row) { return texts[IDC_CM_DATA_FIRST + row]; }
    void SetRow(int row, const std::string& address, const std::string& data)
    {
        texts[IDC_CM_ADDRESS_FIRST + row] = address;
        texts[IDC_CM_DATA_FIRST + row] = data;
    }

    std::map<int, std::string> texts;
    std::set<int> checked;
    std::vector<std::string> messages;
    int textsSet = 0;

private:
    // Finds the group by looking the id up in the mode table, then the area table; any other id is
    // taken as a page radio, and every page radio from IDC_CM_PAGE_FIRST forms the third group.
    static std::vector<int> GroupOf(int id)
    {
        std::vector<int> group;
        if (FindCommandMenuMode(id) != nullptr) {
            for (const CommandMenuMode& m : g_commandMenuModes) {
                group.push_back(m.radioId);
            }
        } else if (FindCommandMenuArea(id) != nullptr) {
            for (const CommandMenuArea& a : g_commandMenuAreas) {
                group.push_back(a.radioId);
            }
        } else {
            for (int k = 0; k < CM_PAGES; ++k) {
                group.push_back(IDC_CM_PAGE_FIRST + k);
            }
        }
        return group;
    }
};

// A job that records its steps and asks to stop once `stopAfter` steps have begun.
class FakeJob : public CCameraJob {
public:
    // Keeps a reference to the camera's step list, so the steps outlive the job and can be
    // inspected after the run.
    FakeJob(std::vector<std::string>& steps, int stopAfter) : m_steps(steps), m_stopAfter(stopAfter)
    {
    }
    void OnStep(int step, int total, const std::string& what) override
    {
        // Each step is recorded as "step/total what", for example "1/32 40" for the first row of
        // page 2.
        m_steps.push_back(std::to_string(step) + "/" + std::to_string(total) + " " + what);
    }
    // Becomes true once the number of recorded steps reaches stopAfter. With stopAfter 3, the job
    // asks to stop as soon as the third step has been recorded.
    bool CancelRequested() override { return static_cast<int>(m_steps.size()) >= m_stopAfter; }

private:
    std::vector<std::string>& m_steps;
    int m_stopAfter;
};

// A camera that records the messages, answers reads with `reply` and fails the exchange
// numbered `failAt` (counting from 0).
class ScriptedCamera : public CCommandMenuCamera {
public:
    int SendCommand(std::string_view message) override { return Exchange(message); }
    // On success it writes the canned reply into out and returns 6, the reply's length. On a
    // failed exchange it returns the negative code and leaves out as it was.
    int QueryCommand(std::string_view message, std::string& out) override
    {
        const int r = Exchange(message);
        if (r >= 0) {
            out = reply;
            return 6;
        }
        return r;
    }
    void ReportError() override { ++errors; }
    // Records whether each run is a write (true) or a read, and hands out a FakeJob that shares
    // this camera's steps and stop threshold.
    std::unique_ptr<CCameraJob> BeginRun(bool write) override
    {
        runs.push_back(write);
        return std::make_unique<FakeJob>(steps, stopAfter);
    }
    // Each stopped run is kept as "read 3/32" or "write n/total".
    void ReportStopped(bool write, int done, int total) override
    {
        stopped.push_back((write ? "write " : "read ") + std::to_string(done) + "/" +
                          std::to_string(total));
    }

    std::vector<std::string> messages;
    std::string reply = "7F0000";
    // -1 can never match a message index, which starts at 0, so by default no exchange fails.
    int failAt = -1;
    int errors = 0;
    // Called after the message is recorded and before the result is returned, so a test can change
    // the window in the middle of a run.
    std::function<void()> duringExchange;
    std::vector<bool> runs;
    std::vector<std::string> steps;
    // Far above any run's 32 rows, so by default no run is asked to stop.
    int stopAfter = 1 << 30;
    std::vector<std::string> stopped;

private:
    // The message just recorded has index size minus one. When that index equals failAt, the
    // exchange returns -5, otherwise 0. With failAt 3, the fourth message sent fails.
    int Exchange(std::string_view message)
    {
        messages.emplace_back(message);
        if (duringExchange) {
            duringExchange();
        }
        return static_cast<int>(messages.size()) - 1 == failAt ? -5 : 0;
    }
};

class CommandMenuTest : public testing::Test {
protected:
    // An opened editor showing the given mode, area and page; the opening's traffic forgotten.
    void OpenAt(int mode, int area, int page)
    {
        // Open sends its own message and checks the default radios; the requested radios then
        // replace them.
        menu.Open();
        window.CheckRadio(mode);
        window.CheckRadio(area);
        window.CheckRadio(IDC_CM_PAGE_FIRST + page);
        // Checking radios on the window sends no command to the editor, so the page has to be
        // refreshed by hand.
        menu.RefreshPage();
        camera.messages.clear();
    }

    FakeWindow window;
    ScriptedCamera camera;
    // Declared after window and camera, so both exist when the editor is built from them.
    CCommandMenu menu{window, camera};
};

TEST_F(CommandMenuTest, OpeningReleasesTheCameraAndShowsTgPageZeroInFpgaMode)
{
    menu.Open();
    // Open sends exactly one fixed message and then leaves FPGA, TG and page 0 checked.
    EXPECT_EQ(camera.messages, (std::vector<std::string>{"46AC77899D0B39"}));
    EXPECT_EQ(window.checked, (std::set<int>{IDC_CM_AREA_TG, IDC_CM_PAGE_FIRST, IDC_CM_MODE_FPGA}));
    // Page 0 of TG shows addresses 00 to 1F, each with the two-digit placeholder 00.
    for (int r = 0; r < CM_ROWS; ++r) {
        EXPECT_EQ(window.Address(r), Hex(r));
        EXPECT_EQ(window.Data(r), "00");
    }

    // A failed release is told once; the editor works all the same.
    ScriptedCamera failing;
    // failAt 0 fails only the opening exchange. The next exchange, made by WriteRow(0), succeeds,
    // so the editor still writes after a failed release.
    failing.failAt = 0;
    FakeWindow other;
    CCommandMenu menu2(other, failing);
    menu2.Open();
    EXPECT_EQ(failing.errors, 1);
    EXPECT_EQ(other.Address(31), "1F");
    EXPECT_EQ(menu2.WriteRow(0), CCommandMenu::Result::Done);
}

TEST_F(CommandMenuTest, PageRefreshShowsTheAddressesThatExist)
{
    struct Case {
        int area;
        int page;
        int rowsShown;
        const char* placeholder;
    };
    // Row r of page p shows address 0x20*p + r while that address is within the area. COMMON ends
    // at 7E, so page 3 blanks row 31 (7F). Page 4 lies wholly beyond COMMON and INFO, so it shows
    // nothing.
    for (const Case& c : {
             Case{IDC_CM_AREA_COMMON, 0, 32, "0000"},
             Case{IDC_CM_AREA_COMMON, 3, 31, "0000"},  // 60..7E: the common area ends at 7E
             Case{IDC_CM_AREA_COMMON, 4, 0, ""},
             Case{IDC_CM_AREA_INFO, 3, 32, "0000"},  // 60..7F
             Case{IDC_CM_AREA_INFO, 4, 0, ""},
             Case{IDC_CM_AREA_INFO, 7, 0, ""},
             Case{IDC_CM_AREA_DSP, 7, 32, "00"},
             Case{IDC_CM_AREA_AFE, 5, 32, "0000"},
             Case{IDC_CM_AREA_LR, 4, 32, "00"},
         }) {
        // Texts are cleared between cases so rows shown by an earlier case do not carry over.
        window.texts.clear();
        window.CheckRadio(IDC_CM_MODE_EEPROM);
        window.CheckRadio(c.area);
        window.CheckRadio(IDC_CM_PAGE_FIRST + c.page);
        menu.RefreshPage();
        for (int r = 0; r < CM_ROWS; ++r) {
            const bool shown = r < c.rowsShown;
            EXPECT_EQ(window.Address(r), shown ? Hex(0x20 * c.page + r) : "")
                << Area(c.area).name << " page " << c.page << " row " << r;
            EXPECT_EQ(window.Data(r), shown ? c.placeholder : "")
                << Area(c.area).name << " page " << c.page << " row " << r;
        }
    }
    // A page caption is its first and last address: page 7 runs from 7*0x20 = E0 to FF.
    EXPECT_EQ(CommandMenuPageCaption(0), "00-1F");
    EXPECT_EQ(CommandMenuPageCaption(7), "E0-FF");
}

TEST_F(CommandMenuTest, AreaAndPageRadiosRefreshButTheModeRadiosDoNot)
{
    OpenAt(IDC_CM_MODE_FPGA, IDC_CM_AREA_AFE, 1);
    window.SetRow(0, "21", "BEEF");
    const int before = window.textsSet;
    // The radio is checked on the window first and then the command is delivered, as a click does.
    // For a mode radio, textsSet stays the same, so no edit is rewritten and the typed BEEF
    // survives.
    window.CheckRadio(IDC_CM_MODE_EEPROM);
    menu.OnCommand(IDC_CM_MODE_EEPROM);
    EXPECT_EQ(window.textsSet, before);
    EXPECT_EQ(window.Data(0), "BEEF");

    // Area and page radios replace the typed row with the page's values: page 1 of AFE starts at
    // 20, with the placeholder 0000.
    for (int id : {IDC_CM_AREA_AFE, IDC_CM_PAGE_FIRST + 1}) {
        window.SetRow(0, "21", "BEEF");
        menu.OnCommand(id);
        EXPECT_EQ(window.Address(0), "20") << id;
        EXPECT_EQ(window.Data(0), "0000") << id;
    }
    // Refreshing only touches the window; no message reaches the camera and nothing is shown.
    EXPECT_TRUE(camera.messages.empty());
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(CommandMenuTest, RowButtonsWriteAndReadTheirRow)
{
    OpenAt(IDC_CM_MODE_EEPROM, IDC_CM_AREA_DSP, 1);
    // Page 1 row 28 is address 0x20 + 28 = 3C. The message is the EEPROM prefix, DSP code 02, 3C,
    // A5 and four zeros of padding.
    window.SetRow(28, "3C", "A5");
    menu.OnCommand(IDC_CM_WRITE_FIRST + 28);
    camera.reply = "7F0000";
    // Row 3 of page 1 holds 23 from the refresh, so the read is sent with code 82, and the
    // two-digit DSP width keeps 7F of the reply.
    menu.OnCommand(IDC_CM_READ_FIRST + 3);
    EXPECT_EQ(camera.messages, (std::vector<std::string>{"01FF023CA50000", "01FF8223000000"}));
    EXPECT_EQ(window.Data(3), "7F");

    // A refused row sends nothing and keeps what was typed.
    window.SetRow(4, "2", "ZZ");
    // Row 4's one-digit address is refused by both the write and the read. Row 5's four-digit data
    // is too wide for two-digit DSP and is refused as data.
    menu.OnCommand(IDC_CM_WRITE_FIRST + 4);
    menu.OnCommand(IDC_CM_READ_FIRST + 4);
    window.SetRow(5, "25", "00A5");
    menu.OnCommand(IDC_CM_WRITE_FIRST + 5);
    EXPECT_EQ(window.messages, (std::vector<std::string>{CM_TEXT_BAD_ADDRESS, CM_TEXT_BAD_ADDRESS,
                                                         CM_TEXT_BAD_DATA}));
    // Each refusal showed its message and sent nothing, so only the two earlier messages were
    // sent.
    EXPECT_EQ(camera.messages.size(), 2u);
    EXPECT_EQ(window.Data(4), "ZZ");

    // A failed read is told and leaves the data edit as it was.
    camera.failAt = 2;
    window.SetRow(6, "26", "11");
    // Two messages went out before, so failAt 2 makes this read's exchange the one that fails.
    // ReportError is called once and Data(6) keeps 11.
    EXPECT_EQ(menu.ReadRow(6), CCommandMenu::Result::Failed);
    EXPECT_EQ(camera.errors, 1);
    EXPECT_EQ(window.Data(6), "11");
}

// Write-all and read-all: where each run stops, and the messages it sent before.
TEST_F(CommandMenuTest, RunsStopAtTheFirstRowRefusedOrFailed)
{
    struct Case {
        const char* what;
        int area;
        int page;
        bool write;
        std::function<void(FakeWindow&, ScriptedCamera&)> prepare;
        int sent;
        const char* message;  // shown, or nullptr
        int errors;
        CCommandMenu::Result result;
    };
    using R = CCommandMenu::Result;
    // none leaves the page as the refresh filled it.
    const auto none = [](FakeWindow&, ScriptedCamera&) {};
    // INFO ends at 7F, so page 4 has no rows, and row 0's empty address refuses the run before
    // anything is sent. COMMON page 3 sends rows 60 to 7E and is refused at the blank row 31. Bad
    // data in row 5 stops a write after five messages, but not a read. A failing exchange counts
    // as sent.
    for (const Case& c : {
             Case{"INFO 80-9F write", IDC_CM_AREA_INFO, 4, true, none, 0, CM_TEXT_BAD_ADDRESS, 0,
                  R::Refused},
             Case{"INFO 80-9F read", IDC_CM_AREA_INFO, 4, false, none, 0, CM_TEXT_BAD_ADDRESS, 0,
                  R::Refused},
             Case{"common 60-7F write", IDC_CM_AREA_COMMON, 3, true, none, 31, CM_TEXT_BAD_ADDRESS,
                  0, R::Refused},
             Case{"common 60-7F read", IDC_CM_AREA_COMMON, 3, false, none, 31, CM_TEXT_BAD_ADDRESS,
                  0, R::Refused},
             Case{"TG all rows", IDC_CM_AREA_TG, 0, true, none, 32, nullptr, 0, R::Done},
             Case{"bad data in row 5", IDC_CM_AREA_AFE, 0, true,
                  [](FakeWindow&w, ScriptedCamera&) { w.SetRow(5, "05", "123"); }, 5,
                  CM_TEXT_BAD_DATA, 0, R::Refused},
             Case{"data is not checked by a read", IDC_CM_AREA_AFE, 0, false,
                  [](FakeWindow&w, ScriptedCamera&) { w.SetRow(5, "05", "123"); }, 32, nullptr, 0,
                  R::Done},
             Case{"failed write of row 3", IDC_CM_AREA_LR, 2, true,
                  [](FakeWindow&, ScriptedCamera&cam) { cam.failAt = 3; }, 4, nullptr, 1,
                  R::Failed},
             Case{"failed read of row 0", IDC_CM_AREA_LR, 2, false,
                  [](FakeWindow&, ScriptedCamera&cam) { cam.failAt = 0; }, 1, nullptr, 1,
                  R::Failed},
         }) {
        FakeWindow w;
        ScriptedCamera cam;
        CCommandMenu m(w, cam);
        m.Open();
        w.CheckRadio(c.area);
        w.CheckRadio(IDC_CM_PAGE_FIRST + c.page);
        m.RefreshPage();
        cam.messages.clear();
        // prepare runs after the opening traffic is cleared, so failAt counts only the run's
        // messages.
        c.prepare(w, cam);
        EXPECT_EQ(c.write ? m.WriteAll() : m.ReadAll(), c.result) << c.what;
        EXPECT_EQ(static_cast<int>(cam.messages.size()), c.sent) << c.what;
        EXPECT_EQ(w.messages,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(cam.errors, c.errors) << c.what;
        // Each message is the row's own, in row order.
        const int base = 0x20 * c.page;
        const CommandMenuArea& area = Area(c.area);
        // Rebuilds each expected message with the FPGA mode that Open leaves checked and with the
        // page's addresses. The bound by c.sent also covers the failing message, which was
        // recorded before it failed.
        for (int r = 0; r < static_cast<int>(cam.messages.size()) && r < c.sent; ++r) {
            const std::string expected =
                c.write
                    ? BuildRowWrite(Mode(IDC_CM_MODE_FPGA), area, Hex(base + r), w.Data(r)).message
                    : BuildRowRead(Mode(IDC_CM_MODE_FPGA), area, Hex(base + r)).message;
            EXPECT_EQ(cam.messages[r], expected) << c.what << " row " << r;
        }
    }
}

TEST_F(CommandMenuTest, ModeAndAreaAreReadAfreshForEveryRow)
{
    OpenAt(IDC_CM_MODE_FPGA, IDC_CM_AREA_DSP, 0);
    // While row 1 is written, the operator switches to EEPROM and to I/F without a refresh.
    camera.duringExchange = [this] {
        if (camera.messages.size() == 2) {
            window.CheckRadio(IDC_CM_MODE_EEPROM);
            window.CheckRadio(IDC_CM_AREA_IF);
        }
    };
    EXPECT_EQ(menu.WriteAll(), CCommandMenu::Result::Done);
    ASSERT_EQ(camera.messages.size(), 32u);
    EXPECT_EQ(camera.messages[1], "00FF0201000000");
    // Page 0 addresses and the two-digit data 00 remain valid for I/F, so the run finishes with
    // all 32 rows.
    EXPECT_EQ(camera.messages[2], "01FF0502000000");
    EXPECT_EQ(camera.messages[31], "01FF051F000000");
}

TEST_F(CommandMenuTest, RunsReportEveryRowAndStopBetweenTwoWhenAsked)
{
    OpenAt(IDC_CM_MODE_FPGA, IDC_CM_AREA_TG, 2);
    // With stopAfter 3, the job asks to stop once three steps are recorded. Page 2 starts at 40,
    // so the steps name 40, 41 and 42.
    camera.stopAfter = 3;
    menu.OnCommand(IDC_CM_READ_ALL);
    // OnCommand with the read-all id starts exactly one run, and that run is a read.
    EXPECT_EQ(camera.runs, (std::vector<bool>{false}));
    EXPECT_EQ(camera.steps, (std::vector<std::string>{"1/32 40", "2/32 41", "3/32 42"}));
    EXPECT_EQ(camera.messages.size(), 3u);  // the third row was done before the stop
    EXPECT_EQ(camera.stopped, (std::vector<std::string>{"read 3/32"}));
    // Row 2 (address 42) got 7F from the reply; row 3 was never read and keeps its placeholder 00.
    EXPECT_EQ(window.Data(2), "7F");
    EXPECT_EQ(window.Data(3), "00");
    EXPECT_TRUE(window.messages.empty());
}

// ---- Against the simulated camera on a fake line
// ---------------------------------------------------

class CommandMenuOnLine : public CameraOnLine {
protected:
    // The camera adapter is built on the fixture's data, and the editor on that adapter and the
    // window; declaration order makes each exist before its user.
    CCameraDataCommandMenuCamera camera{data};
    FakeWindow window;
    CCommandMenu menu{window, camera};
};

// What a write-all stores, a read-all of a fresh page brings back: every area, both targets.
TEST_F(CommandMenuOnLine, WriteAllThenReadAllRoundTripsEveryArea)
{
    Connect();
    menu.Open();
    ASSERT_EQ(Messages(), (std::vector<std::string>{"46AC77899D0B39"}));
    EXPECT_TRUE(model.IsReleased());

    // INFO from 0x20: the information words below it are locked by parameter 82.
    const std::map<int, int> pageOf = {{IDC_CM_AREA_INFO, 1}, {IDC_CM_AREA_COMMON, 3}};
    // Every area is covered under both modes, so the same register address is exercised in each
    // target.
    for (const CommandMenuMode& mode : g_commandMenuModes) {
        for (const CommandMenuArea& area : g_commandMenuAreas) {
            // Areas other than INFO and COMMON use page 5, addresses A0 to BF.
            const int page = pageOf.count(area.radioId) ? pageOf.at(area.radioId) : 5;
            const int base = 0x20 * page;
            // rows counts the addresses left in the area from base, capped at 32. COMMON on page 3
            // gives 0x7E - 0x60 + 1 = 31, so its runs end Refused at the blank last row, while the
            // other areas give 32 and Done.
            const int rows = std::min(CM_ROWS, area.lastAddress - base + 1);
            window.CheckRadio(mode.radioId);
            window.CheckRadio(area.radioId);
            window.CheckRadio(IDC_CM_PAGE_FIRST + page);
            menu.RefreshPage();
            std::vector<std::string> written, expected;
            for (int r = 0; r < rows; ++r) {
                // Differs per row, target and area; four digits use both bytes.
                const int v = (r * 37 + mode.radioId * 11 + area.radioId) & 0xFFFF;
                written.push_back(area.dataDigits == 4 ? Hex(v, 4) : Hex(v & 0xFF));
                window.SetEditText(IDC_CM_DATA_FIRST + r, written.back());
                // The expected message mirrors the builder: prefix, write code, address and data,
                // then 00 or 0000 to fill fourteen characters.
                expected.push_back(std::string(mode.prefix) + area.writeCode + Hex(base + r) +
                                   written.back() + (area.dataDigits == 4 ? "00" : "0000"));
            }
            line.ClearEvents();
            const auto wrote = menu.WriteAll();
            EXPECT_EQ(Messages(), expected) << mode.name << " " << area.name;
            EXPECT_EQ(wrote,
                      rows == CM_ROWS ? CCommandMenu::Result::Done : CCommandMenu::Result::Refused);

            // Putting the placeholders back means the read must fetch the values from the camera
            // rather than find them left in the edits.
            menu.RefreshPage();  // back to the placeholders
            window.messages.clear();
            // Read-all ends the same way as write-all, because a blank row refuses both.
            EXPECT_EQ(menu.ReadAll(), wrote) << mode.name << " " << area.name;
            for (int r = 0; r < rows; ++r) {
                EXPECT_EQ(window.Data(r), written[r]) << mode.name << " " << area.name << " " << r;
            }
        }
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(CommandMenuOnLine, NeverWrittenRegistersReadAsZero)
{
    Connect();
    menu.Open();
    for (const CommandMenuMode& mode : g_commandMenuModes) {
        // Page 7 (E0 to FF) is used only for areas whose rows reach it; COMMON and INFO end before
        // it.
        for (const CommandMenuArea& area : {Area(IDC_CM_AREA_TG), Area(IDC_CM_AREA_LR),
                                            Area(IDC_CM_AREA_AFE), Area(IDC_CM_AREA_IF)}) {
            window.CheckRadio(mode.radioId);
            window.CheckRadio(area.radioId);
            window.CheckRadio(IDC_CM_PAGE_FIRST + 7);
            menu.RefreshPage();
            for (int r = 0; r < CM_ROWS; ++r) {
                window.SetEditText(IDC_CM_DATA_FIRST + r, "??");
            }
            ASSERT_EQ(menu.ReadAll(), CCommandMenu::Result::Done);
            for (int r = 0; r < CM_ROWS; ++r) {
                EXPECT_EQ(window.Data(r), area.placeholder) << area.name << " " << r;
            }
        }
    }
}

TEST_F(CommandMenuOnLine, RunIsAJobTheOperatorFollowsAndCanStop)
{
    Connect();
    menu.Open();
    line.ClearEvents();
    // Steps count from 1, so the stop arrives after two rows have begun.
    ui.stopAtStep = 2;  // Cancel pressed while row 1 is written
    EXPECT_EQ(menu.WriteAll(), CCommandMenu::Result::Stopped);
    EXPECT_EQ(ui.jobs, (std::vector<std::string>{"Writing the registers to the camera"}));
    EXPECT_EQ(ui.steps, (std::vector<std::string>{"Writing row 1 of 32: address 00",
                                                  "Writing row 2 of 32: address 01"}));
    EXPECT_EQ(ui.notes,
              (std::vector<std::string>{"Writing stopped: 2 of 32 rows written to the camera."}));
    EXPECT_EQ(ui.jobsEnded, 1);
    // Only the two rows begun before the stop reached the line.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"00FF0300000000", "00FF0301000000"}));
    EXPECT_FALSE(data.IsBusy());

    // Clears the stop left set by the run above and moves the stop step out of reach, so the read
    // runs to the end.
    ui.stop = false;
    ui.stopAtStep = 1 << 30;
    EXPECT_EQ(menu.ReadAll(), CCommandMenu::Result::Done);
    EXPECT_EQ(ui.jobs.back(), "Reading the camera's registers");
    EXPECT_EQ(ui.steps.back(), "Reading row 32 of 32: address 1F");
}

TEST_F(CommandMenuOnLine, SilentCameraEndsTheRunWithOneErrorBox)
{
    Connect();
    host->Faults().silent = true;
    menu.Open();  // the release fails: told once, and the editor opens
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(window.Address(0), "00");
    line.ClearEvents();
    // The read-all fails at its first row and adds exactly one box with the time-out text and the
    // stop icon.
    EXPECT_EQ(menu.ReadAll(), CCommandMenu::Result::Failed);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, "ERROR - Communication time out detected.\nCheck the connection.");
    EXPECT_EQ(ui.boxes[1].icon, CUserInterface::Icon::Stop);
    EXPECT_TRUE(Messages().empty());  // not one frame got past the handshake
    // Row 0 keeps its placeholder, because the failed read writes nothing into it.
    EXPECT_EQ(window.Data(0), "00");
}

}  // namespace
