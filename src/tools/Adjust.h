#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/CameraJob.h"

class CCameraData;
enum class ScrollRequest;

// The factory adjustment window ("ADJUST") without its window: the sensor-level adjustments set
// by hand, the level measurement over a rectangle of the picture, the automatic adjustment of
// the master gain and the four pixel gains, the camera's information block, and the serial
// number with its log. The dialog drives it with its timers and controls and shows what it is
// told to; the arithmetic and the texts are free functions, testable on their own.

// ---- Controls of the window, by id ----------------------------------------------------------

inline constexpr int IDC_ADJ_SUBV = 1028;  // horizontal scroll bars...
inline constexpr int IDC_ADJ_GAIN_LEFT = 1026;
inline constexpr int IDC_ADJ_GAIN_RIGHT = 1038;
inline constexpr int IDC_ADJ_PIXEL_R = 1030;
inline constexpr int IDC_ADJ_PIXEL_GR = 1032;
inline constexpr int IDC_ADJ_PIXEL_GB = 1034;
inline constexpr int IDC_ADJ_PIXEL_B = 1036;
inline constexpr int IDC_ADJ_START_X = 1190;  // ...and trackbars
inline constexpr int IDC_ADJ_WIDTH = 1191;
inline constexpr int IDC_ADJ_START_Y = 1192;
inline constexpr int IDC_ADJ_HEIGHT = 1193;
inline constexpr int IDC_ADJ_TARGET = 1204;
inline constexpr int IDC_ADJ_TARGET_TEXT = 1205;
inline constexpr int IDC_ADJ_LEVEL_FIRST = 1198;  // R, GR, GB, B: 1198..1201
inline constexpr int IDC_ADJ_DETECT = 1186;       // "LEVEL DETECT START", push-like
inline constexpr int IDC_ADJ_AUTO = 1187;
inline constexpr int IDC_ADJ_INDICATE = 1188;
inline constexpr int IDC_ADJ_READ = 1185;
inline constexpr int IDC_ADJ_CLOSE = 1;
inline constexpr int IDC_ADJ_SERIAL = 1155;  // the serial number to write
inline constexpr int IDC_ADJ_SERIAL_SPIN = 1157;
inline constexpr int IDC_ADJ_WRITE = 1159;
inline constexpr int IDC_ADJ_READ_RESET = 1158;  // "READ && RESET", hidden
inline constexpr int IDC_ADJ_DIGIT7 = 1213;
inline constexpr int IDC_ADJ_DIGIT8 = 1214;
inline constexpr int IDC_ADJ_VENDOR = 1161;
inline constexpr int IDC_ADJ_MODEL = 1163;
inline constexpr int IDC_ADJ_SERIAL_SHOWN = 1166;
inline constexpr int IDC_ADJ_VERSION = 1169;

// A bar that writes a camera parameter through the document.
struct AdjustParamBar {
    int barId;
    int textId;
    int param;
};
// In the order READ reads them.
inline constexpr std::array<AdjustParamBar, 3> g_adjustParamBars = {{
    {IDC_ADJ_GAIN_LEFT, 1027, 12},
    {IDC_ADJ_GAIN_RIGHT, 1039, 13},
    {IDC_ADJ_SUBV, 1029, 55},
}};

// The pixel-gain bars, channel k = R, GR, GB, B.
struct AdjustPixelGainBar {
    int barId;
    int textId;
    int maximum;
};
inline constexpr std::array<AdjustPixelGainBar, 4> g_adjustPixelGainBars = {{
    {IDC_ADJ_PIXEL_R, 1031, 4095},
    {IDC_ADJ_PIXEL_GR, 1033, 2047},
    {IDC_ADJ_PIXEL_GB, 1035, 2047},
    {IDC_ADJ_PIXEL_B, 1037, 4095},
}};

// The detect-area trackbars, k = start X, width, start Y, height. Width and height are held in
// units of two pixels; their read-outs show pixels.
struct AdjustAreaBar {
    int barId;
    int textId;
    int minimum;
    int maximum;
    int shownFactor;
};
inline constexpr std::array<AdjustAreaBar, 4> g_adjustAreaBars = {{
    {IDC_ADJ_START_X, 1194, 0, 2448, 1},
    {IDC_ADJ_WIDTH, 1195, 1, 1224, 2},
    {IDC_ADJ_START_Y, 1196, 0, 2050, 1},
    {IDC_ADJ_HEIGHT, 1197, 1, 1025, 2},
}};
inline constexpr int ADJ_AREA_PAGE = 20;
inline constexpr int ADJ_TARGET_PAGE = 10;
inline constexpr int ADJ_TARGET_MAX = 255;

// The default detect area: 60 x 60 pixels from (890, 955).
inline constexpr std::array<int, 4> ADJ_DEFAULT_AREA = {890, 30, 955, 30};  // register values

inline constexpr const char* ADJ_LEVEL_PLACEHOLDER = "***.**";
inline constexpr const char* ADJ_TEXT_FINISHED = "Auto adjustment finish.";
inline constexpr const char* ADJ_TEXT_BAD_ADDRESS = "アドレスの入力が不正です。";
inline constexpr const char* ADJ_TEXT_BAD_DATA = "data input error";

// ---- Registers ----------------------------------------------------------------------------------

inline constexpr int ADJ_TARGET_FPGA = 0;
inline constexpr int ADJ_TARGET_EEPROM = 1;

inline constexpr int ADJ_REG_CHANNEL_SELECT = 3;  // 4 + channel selects the sum registers
inline constexpr int ADJ_CHANNEL_SELECT_BASE = 4;
inline constexpr int ADJ_REG_FRAME_COUNT = 12;  // frames minus 1
inline constexpr int ADJ_REG_INDICATE_AREA = 13;
inline constexpr int ADJ_REG_MEASURE_START = 15;
inline constexpr int ADJ_REG_PIXEL_GAIN = 16;    // four pairs, high byte first
inline constexpr int ADJ_REG_MEASURE_MODE = 24;  // 0 while open, 2 at rest
inline constexpr int ADJ_REG_ADJUST_MODE = 99;   // 1 while open, 0 at rest
inline constexpr int ADJ_REG_DETECT_AREA = 100;  // four pairs: X, width / 2, Y, height / 2
inline constexpr int ADJ_REG_SUM = 192;          // six bytes, most significant first
inline constexpr int ADJ_SUM_BYTES = 6;

inline constexpr std::string_view ADJ_RELEASE_MESSAGE = "46AC77899D0B39";

// A one-byte register message, or why there is none.
struct RegByteMessage {
    enum class Refusal { None, Address, Data, Target };
    Refusal refusal = Refusal::None;
    std::string message;  // 14 characters when not refused
    bool Ok() const { return refusal == Refusal::None; }
};
RegByteMessage BuildRegByteWrite(int target, int address, int value);
RegByteMessage BuildRegByteRead(int target, int address);
// The register's value from a read's reply: its first two characters, hexadecimal.
std::optional<int> DecodeRegByteReply(std::string_view reply);

// ---- Measurement and adjustment arithmetic ------------------------------------------------------

inline constexpr int ADJ_CHANNELS = 4;  // R, GR, GB, B
inline constexpr int ADJ_GREEN = 1;     // GR: the channel the others are balanced to
using ChannelLevels = std::array<double, ADJ_CHANNELS>;
using PixelGains = std::array<int, ADJ_CHANNELS>;

inline constexpr int ADJ_FRAME_COUNT = 12;
inline constexpr int ADJ_GAIN_TOLERANCE = 1;
inline constexpr int ADJ_FLAT_TOLERANCE = 5;
inline constexpr int ADJ_CONFIRMATIONS = 3;
inline constexpr int ADJ_TARGET_DEFAULT = 100;
inline constexpr int ADJ_GAIN_MAX = 1023;

// The frame-count-based wait between starting a measurement and reading it.
int MeasurementPeriodMs(int frames);
// The 48-bit sum of the six sum registers, most significant first.
int64_t ChannelSum(std::span<const int, ADJ_SUM_BYTES> bytes);
// A channel's level: the sum per pixel and frame, a quarter of it. Nothing for an empty area.
std::optional<double> LevelOfSum(int64_t sum, int width, int height, int frames);
std::string FormatLevel(double level);  // "%3.2f"

// One step of the master gain towards the target.
struct GainStep {
    bool onTarget = false;
    int gain = 0;          // the new gain (the old one when on target)
    bool atLimit = false;  // off target, but the gain cannot move further that way
};
GainStep AdjustGainStep(double green, int target, int gain, int tolerance = ADJ_GAIN_TOLERANCE);
bool IsFlat(const ChannelLevels& levels, int tolerance = ADJ_FLAT_TOLERANCE);

// The pixel gains that bring every channel to the green level. A dark channel (level 0) keeps
// its gain and is named in `dark`; with a dark green channel every gain is kept.
struct PixelGainBalance {
    PixelGains gains{};
    std::vector<int> dark;  // channels, 0..3
};
PixelGainBalance BalancePixelGains(const ChannelLevels& levels, const PixelGains& gains);
// "R", "GR", "GB", "B".
const char* ChannelName(int channel);

// ---- Camera information and serial number -------------------------------------------------------

inline constexpr int INFO_FIRST_PARAM = 60;
inline constexpr int INFO_VENDOR_FIRST = 60;  // 8 words
inline constexpr int INFO_MODEL_FIRST = 68;   // 8 words
inline constexpr int INFO_SERIAL_FIRST = 76;  // 4 words
inline constexpr int INFO_VERSION_FIRST = 80;  // 2 words
inline constexpr int INFO_PARAMS = 22;         // 60..81
inline constexpr int INFO_PROTECT_PARAM = 82;
inline constexpr int INFO_RELEASE_CODE = 23100;
inline constexpr int SERIAL_WORDS = 4;

// Each word holds two characters, the first in the low byte. A zero byte ends a text.
std::string DecodeInfoName(std::span<const int> words);
// The serial number; `eightDigit` is set when the last word carries an eighth digit and left
// as it is otherwise.
std::string DecodeInfoSerial(std::span<const int> words, bool& eightDigit);
std::string DecodeInfoVersion(std::span<const int> words);  // "1.0.3.2"
// The serial number as the log holds it: the eighth character only for an eight-digit
// number, whatever the last word's high byte holds.
std::string LogSerialNumber(std::span<const int> words, bool eightDigit);

struct CameraInfo {
    std::string vendor;
    std::string model;
    std::string serial;
    std::string version;
    bool eightDigit = false;  // the serial number has eight characters
};
// From the 22 words of parameters 60..81.
CameraInfo DecodeCameraInfo(std::span<const int, INFO_PARAMS> words);

// The up-down control's step of the serial number text.
std::string StepSerialNumber(const std::string& text, bool eightDigit, bool up);

enum class SerialCheck { Ok, Length, Characters };
SerialCheck CheckSerialNumber(const std::string& text, bool eightDigit);
// What the operator is told when a serial number is refused.
std::string SerialRefusalText(SerialCheck check, bool eightDigit);
inline constexpr const char* SERIAL_TEXT_NOT_RELEASED =
    "This camera is not written the Serial Number.\nPlease tell design engineer.";
inline constexpr const char* SERIAL_CAPTION = "VELANCAM-SX";
// Parameters 76..79 for a checked serial number: two characters a word, low byte first.
std::array<int, SERIAL_WORDS> SerialNumberWords(const std::string& text);

// ---- The adjustment log -------------------------------------------------------------------------

inline constexpr const char* ADJUST_LOG_FILE = "./VELANCAM_AdjustData.csv";
inline constexpr const char* ADJUST_LOG_CAPTION = "Serial Number";

struct AdjustLogRecord {
    std::tm when{};
    std::string model;
    std::string serial;
    int gainLeft = 0;   // parameter 12
    int gainRight = 0;  // parameter 13
    int subV = 0;       // parameter 55
    PixelGains pixelGains{};
};
// The header line and a record line, Shift-JIS, each ending in CR LF.
std::string AdjustLogHeader();
std::string AdjustLogLine(const AdjustLogRecord& record);
// "%s is opend. Please close %s" with the file's name.
std::string AdjustLogNotOpenedText(const std::string& file);

// ---- The window's behaviour ---------------------------------------------------------------------

// Timers of the measurement cycle. Start and evaluation never run together; the pause is the
// 100 ms between clearing and setting the start register, and the restore timer finishes a
// close that came while the camera was busy.
inline constexpr int ADJ_TIMER_START = 0;
inline constexpr int ADJ_TIMER_EVALUATE = 1;
inline constexpr int ADJ_TIMER_PAUSE = 2;
inline constexpr int ADJ_TIMER_RESTORE = 3;
inline constexpr int ADJ_START_MS = 1;
inline constexpr int ADJ_PAUSE_MS = 100;
inline constexpr int ADJ_BUSY_RETRY_MS = 50;

// What the window needs of the camera.
class CAdjustCamera {
public:
    virtual ~CAdjustCamera() = default;

    // The frame protocol's command and query: 0 (query: 6, with the six data characters in
    // `reply`) or a negated error code; the operator has not been told yet.
    virtual int SendCommand(std::string_view message) = 0;
    virtual int QueryCommand(std::string_view message, std::string& reply) = 0;
    // Tells the operator why the last exchange failed.
    virtual void ReportError() = 0;

    // Parameter traffic as the document does it: the operator is told of a failure.
    virtual int UploadParam(int index) = 0;
    virtual int SendParam(int index, int value) = 0;
    virtual int GetParam(int index) = 0;
    // The table's default in camera units.
    virtual int GetDefault(int index) = 0;
    // The other windows show the values the program holds.
    virtual void UpdateAllViews() = 0;

    // Whether camera work is under way: a timer tick then waits for a later one.
    virtual bool IsBusy() = 0;
    // Camera work the operator follows (heading and step format are string ids); it ends when
    // the object goes. nullptr: nobody follows, nothing stops it.
    virtual std::unique_ptr<CCameraJob> BeginJob(unsigned headingId, unsigned stepFormatId) = 0;
};

// What the window does for the tool. Controls are known by id.
class CAdjustWindow {
public:
    virtual ~CAdjustWindow() = default;

    // Starts a timer, or restarts it when it runs already.
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    virtual void SetRange(int id, int minimum, int maximum, int pageSize) = 0;
    virtual void SetPosition(int id, int position) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string GetText(int id) = 0;
    virtual bool IsChecked(int id) = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    // A message box with an OK button; an empty caption is the application's title.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // A line in the status bar that stays until the next one.
    virtual void SetStatus(const std::string& text) = 0;
    // The measured levels of a cycle (nothing for a cycle that measured none), and the band
    // the automatic adjustment aims at.
    virtual void AddLevels(const std::optional<ChannelLevels>& levels, int target,
                           int tolerance) = 0;
    virtual void ClearLevels() = 0;
    virtual void HideWindow() = 0;
};

class CAdjust {
public:
    enum class State { Idle, Measuring, Adjusting, Confirming };

    CAdjust(CAdjustWindow& window, CAdjustCamera& camera) : m_window(window), m_camera(camera) {}
    ~CAdjust();
    CAdjust(const CAdjust&) = delete;
    CAdjust& operator=(const CAdjust&) = delete;

    // The window has been made: release, ranges, opening writes, READ, the default area.
    void Init();
    // The window goes: the cycle stops and the registers are put back once more.
    void OnDestroy();

    void OnRead();
    void OnScroll(int id, ScrollRequest request, int thumb);
    void OnIndicateArea();
    void OnAutoAdjust();
    void OnLevelDetect();
    void OnTimer(int id);
    // CLOSE, Escape and the window's close box: the cycle stops, the registers are put back,
    // the window hides.
    void OnClose();

    void OnSerialStep(bool up);
    void OnDigits();
    void OnWrite();
    void OnReadAndReset();

    // One-byte register traffic. A refused address or value is told and nothing is sent; a
    // failed exchange is told. A failed read hands on 0.
    bool WriteRegByte(int target, int address, int value);
    int ReadRegByte(int target, int address);

    State GetState() const;
    const ChannelLevels& Levels() const { return m_level; }
    int Cycles() const { return m_cycles; }
    bool IsReleased() const { return m_released; }
    // Where the last log line went (empty before the first).
    const std::string& LogPath() const { return m_logPath; }
    void SetLogPath(std::string path) { m_logFile = std::move(path); }

    // The steps of a job the operator follows.
    class Steps;

private:
    void PullControls();
    void PushControls();
    void SetBar(int id, int position);
    void ShowParamBar(const AdjustParamBar& bar, int value);
    void ApplyIndicateArea();
    void SetDefaultArea();
    // Reads that a job may stop between two exchanges: false when it did.
    bool ReadAll(Steps* steps);
    bool ReadPixelGains(Steps* steps);
    bool ReadDetectArea(Steps* steps);
    bool ShowCameraInfo(Steps* steps);
    void WritePixelGains();
    void RestoreRegisters();
    void StopTimers();
    bool CycleGoesOn(unsigned run) const;
    // A failed register exchange: told at once, or at the end of a cycle's tick.
    void Failed();

    void RunTick(int id);
    void OnStartTick(unsigned run);
    void OnPauseTick(unsigned run);
    void OnEvaluateTick(unsigned run);
    void OnRestoreTick();
    // Measures the four levels; false when the cycle was stopped meanwhile. `levels` is empty
    // when the area has no pixels.
    bool MeasureLevels(unsigned run, std::optional<ChannelLevels>& levels);
    bool AdjustGain();  // AdjustGainStep on parameter 12: true on target
    void BalanceGains(unsigned run);
    void FinishAdjustment();
    void WriteLogLine();
    std::string AbsoluteLogPath() const;
    // Camera work that runs in one of this window's handlers; a close in the meantime puts
    // the registers back when it is over.
    class Handler;

    CAdjustWindow& m_window;
    CAdjustCamera& m_camera;

    // The window's values, as the controls show them.
    bool m_levelDetect = false;
    bool m_indicateArea = true;
    bool m_autoAdjust = true;
    int m_subV = 0;
    int m_gainLeft = 0;
    int m_gainRight = 0;
    std::array<int, 4> m_area{};  // start X, width, start Y, height in pixels as shown
    int m_target = ADJ_TARGET_DEFAULT;
    int m_gainTolerance = ADJ_GAIN_TOLERANCE;
    int m_frameCount = ADJ_FRAME_COUNT;
    int m_flatTolerance = ADJ_FLAT_TOLERANCE;
    PixelGains m_pixelGain{};
    std::array<std::string, 4> m_levelText = {ADJ_LEVEL_PLACEHOLDER, ADJ_LEVEL_PLACEHOLDER,
                                              ADJ_LEVEL_PLACEHOLDER, ADJ_LEVEL_PLACEHOLDER};
    std::string m_serialText;
    bool m_eightDigit = true;
    ChannelLevels m_level{};
    PixelGains m_readGain{};
    int m_confirmCount = 0;
    int m_confirmNeeded = ADJ_CONFIRMATIONS;
    bool m_confirming = false;

    // Positions the bars show, by id.
    std::map<int, int> m_position;
    std::map<int, std::pair<int, int>> m_range;
    bool m_released = false;  // the opening release was accepted
    unsigned m_run = 0;       // counts presses of LEVEL DETECT START
    int m_cycles = 0;         // measurements of the current run
    int m_handlers = 0;       // handlers with camera work under way
    bool m_restorePending = false;
    bool m_inCycle = false;      // a tick of the measurement cycle is at work
    bool m_cycleFailed = false;  // ...and an exchange of it failed
    bool m_cycleFailureTold = false;
    std::string m_logFile = ADJUST_LOG_FILE;
    std::string m_logPath;
};

// The camera as the settings object reaches it.
class CCameraDataAdjustCamera : public CAdjustCamera {
public:
    explicit CCameraDataAdjustCamera(CCameraData& data) : m_data(data) {}

    int SendCommand(std::string_view message) override;
    int QueryCommand(std::string_view message, std::string& reply) override;
    void ReportError() override;
    int UploadParam(int index) override;
    int SendParam(int index, int value) override;
    int GetParam(int index) override;
    int GetDefault(int index) override;
    void UpdateAllViews() override;
    bool IsBusy() override;
    std::unique_ptr<CCameraJob> BeginJob(unsigned headingId, unsigned stepFormatId) override;

private:
    CCameraData& m_data;
};
