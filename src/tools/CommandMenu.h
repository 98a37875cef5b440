#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "link/CameraJob.h"

class CCameraData;

// The register editor ("Command Menu") without its window: any register of the camera's areas
// read or written by hand, a row at a time or a page of 32 rows at a time. The operator's
// choices and texts live in the window's controls; this reads them afresh for every row,
// builds the 14-character register message itself and sends it as it stands. Nothing here
// passes through the settings object's values.

// ---- Controls of the window, by id ----------------------------------------------------------

inline constexpr int IDC_CM_MODE_FPGA = 1121;
inline constexpr int IDC_CM_MODE_EEPROM = 1122;

inline constexpr int IDC_CM_AREA_COMMON = 1108;
inline constexpr int IDC_CM_AREA_DSP = 1110;
inline constexpr int IDC_CM_AREA_TG = 1109;
inline constexpr int IDC_CM_AREA_AFE = 1112;
inline constexpr int IDC_CM_AREA_IF = 1111;
inline constexpr int IDC_CM_AREA_INFO = 1123;
inline constexpr int IDC_CM_AREA_LR = 1124;

// Page radios 1113 + k (k = 0..7) select the addresses 0x20 * k onwards.
inline constexpr int IDC_CM_PAGE_FIRST = 1113;
inline constexpr int CM_PAGES = 8;
inline constexpr int CM_ROWS = 32;  // rows of a page

inline constexpr int IDC_CM_WRITE_ALL = 1150;
inline constexpr int IDC_CM_READ_ALL = 1151;

// Row r's controls: ids first + r.
inline constexpr int IDC_CM_ADDRESS_FIRST = 1200;
inline constexpr int IDC_CM_DATA_FIRST = 1300;
inline constexpr int IDC_CM_WRITE_FIRST = 1400;  // "W"
inline constexpr int IDC_CM_READ_FIRST = 1500;   // "R"

// ---- The choices and their codes --------------------------------------------------------------

struct CommandMenuMode {
    int radioId;
    const char* caption;
    const char* name;    // for the command line
    const char* prefix;  // target and fixed byte of every message
};

struct CommandMenuArea {
    int radioId;
    const char* caption;  // as the window shows it
    const char* name;     // for the command line
    const char* writeCode;
    const char* readCode;
    int dataDigits;  // 2 or 4
    int lastAddress;
    const char* placeholder;  // what a data edit shows after a page refresh
};

// In the window's order, top to bottom.
inline constexpr int CM_MODE_COUNT = 2;
inline constexpr int CM_AREA_COUNT = 7;
extern const CommandMenuMode g_commandMenuModes[CM_MODE_COUNT];
extern const CommandMenuArea g_commandMenuAreas[CM_AREA_COUNT];

// nullptr for what is no mode or area.
const CommandMenuMode* FindCommandMenuMode(int radioId);
const CommandMenuArea* FindCommandMenuArea(int radioId);
// By name, in either case.
const CommandMenuMode* FindCommandMenuModeByName(std::string_view name);
const CommandMenuArea* FindCommandMenuAreaByName(std::string_view name);

// The page radio's caption, "00-1F" to "E0-FF", and its first address.
std::string CommandMenuPageCaption(int page);
int CommandMenuPageBase(int page);

// ---- Checks and messages ----------------------------------------------------------------------

// Unlocks raw writes outside the common area; sent once each time the editor opens.
inline constexpr std::string_view WRITE_PROTECT_RELEASE_MESSAGE = "46AC77899D0B39";

// What the operator is told when a row's text is refused.
inline constexpr const char* CM_TEXT_BAD_ADDRESS = "アドレスの入力が不正です。";
inline constexpr const char* CM_TEXT_BAD_DATA = "データの入力が不正です。";

// Exactly two hexadecimal digits (either case).
bool IsCommandMenuAddress(std::string_view text);
// Exactly as many hexadecimal digits (either case) as the area's data is wide.
bool IsCommandMenuData(const CommandMenuArea& area, std::string_view text);

// A row's message, or why there is none. The texts go into the message as they are, in the
// order typed: no byte-order rule applies here.
struct CommandMenuMessage {
    enum class Refusal { None, Address, Data };
    Refusal refusal = Refusal::None;
    std::string message;  // 14 characters when not refused

    bool Ok() const { return refusal == Refusal::None; }
    // The text to show for a refusal (nullptr for none).
    const char* RefusalText() const;
};

CommandMenuMessage BuildRowWrite(const CommandMenuMode& mode, const CommandMenuArea& area,
                                 std::string_view address, std::string_view data);
CommandMenuMessage BuildRowRead(const CommandMenuMode& mode, const CommandMenuArea& area,
                                std::string_view address);

// What a read shows of the reply's six data characters: the first four or the first two.
std::string DecodeRowReply(const CommandMenuArea& area, std::string_view reply);

// What row r of a page shows after a refresh: address and placeholder, or nothing for an
// address beyond the area.
struct CommandMenuRowText {
    std::string address;
    std::string data;
};
CommandMenuRowText PageRowText(const CommandMenuArea& area, int pageBase, int row);

// ---- The editor ---------------------------------------------------------------------------------

// What the editor does to its window. Controls are known by id.
class CCommandMenuWindow {
public:
    virtual ~CCommandMenuWindow() = default;

    virtual std::string GetEditText(int id) = 0;
    virtual void SetEditText(int id, const std::string& text) = 0;
    virtual bool IsChecked(int radioId) = 0;
    // Switches the radio on and the others of its group off.
    virtual void CheckRadio(int radioId) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

// What the editor needs of the camera.
class CCommandMenuCamera {
public:
    virtual ~CCommandMenuCamera() = default;

    // The frame protocol's command and query: 0 (query: 6, with the six data characters in
    // reply) or a negated error code; the operator has not been told yet.
    virtual int SendCommand(std::string_view message) = 0;
    virtual int QueryCommand(std::string_view message, std::string& reply) = 0;
    // Tells the operator why the last exchange failed.
    virtual void ReportError() = 0;

    // Write-all and read-all are a job the operator follows: it hears of every row before it
    // is done and is asked before each whether to go on. It lasts as long as the object
    // returned (nullptr: nobody follows, nothing stops the run).
    virtual std::unique_ptr<CCameraJob> BeginRun(bool write) = 0;
    // The run stopped as asked, with `done` of `total` rows done.
    virtual void ReportStopped(bool write, int done, int total) = 0;
};

class CCommandMenu {
public:
    enum class Result {
        Done,
        Refused,  // a row's text was refused; the operator has been told
        Failed,   // an exchange failed; the operator has been told
        Stopped,  // a run stopped between two rows as its job asked
    };

    CCommandMenu(CCommandMenuWindow& window, CCommandMenuCamera& camera)
        : m_window(window), m_camera(camera)
    {
    }

    // The window opens: the release message, then TG, page 00-1F, FPGA and a page refresh.
    void Open();
    // Sends the release message; a failure is told and changes nothing else.
    int SendRelease();

    // A control was clicked: the mode radios do nothing, area and page radios refresh the
    // page, W and R act on their row, and the two all-data buttons run over every row.
    void OnCommand(int id);

    // Every row shows its address on the chosen page of the chosen area, and the area's
    // placeholder as data; rows beyond the area are emptied.
    void RefreshPage();

    Result WriteRow(int row);
    Result ReadRow(int row);
    // Rows 0 to 31 in order, until the first that is refused or fails.
    Result WriteAll() { return Run(true); }
    Result ReadAll() { return Run(false); }

private:
    const CommandMenuMode* CheckedMode();
    const CommandMenuArea* CheckedArea();
    int CheckedPage();
    Result Refuse(const CommandMenuMessage& m);
    Result Run(bool write);

    CCommandMenuWindow& m_window;
    CCommandMenuCamera& m_camera;
};

// The camera as the settings object reaches it; a run is a job of the port shown to the
// operator with the register texts.
class CCameraDataCommandMenuCamera : public CCommandMenuCamera {
public:
    explicit CCameraDataCommandMenuCamera(CCameraData& data) : m_data(data) {}

    int SendCommand(std::string_view message) override;
    int QueryCommand(std::string_view message, std::string& reply) override;
    void ReportError() override;
    std::unique_ptr<CCameraJob> BeginRun(bool write) override;
    void ReportStopped(bool write, int done, int total) override;

private:
    CCameraData& m_data;
};
