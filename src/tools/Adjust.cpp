/*
 * Implements the logic of a camera adjustment window: free functions build and decode
 * register-byte messages, turn measured sums into channel levels and gain steps, decode and encode
 * the camera's information and serial-number words, and format the adjustment log line. CAdjust
 * connects these to a window (m_window) and a camera interface (m_camera), keeping its own copy of
 * the controls' state that PullControls and PushControls move to and from the window. Level
 * detection runs as a chain of one-shot timers, start then pause then evaluate then start again,
 * and each tick checks a run counter so a stopped run ends. A count of active handlers and the
 * camera's busy flag decide when a tick or a register restore may talk to the camera.
 * CCameraDataAdjustCamera forwards each camera call to a camera data object.
 */
#include "tools/Adjust.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "link/CommPort.h"
#include "link/UserInterface.h"
#include "link/UserJob.h"
#include "model/CameraData.h"
#include "model/ParamTable.h"
#include "panel/PanelLogic.h"
#include "resources/StringTable.h"
#include "tools/CsvLog.h"

namespace {

std::string Printf(const char* format, int value)
{
    // A fixed 32-byte buffer is enough for the short formats used here; snprintf cuts a longer
    // result rather than overflowing it.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The text as a C string would hold it: it ends at its first zero byte.
std::string UpToZero(std::string s)
{
    // find returns npos when there is no zero byte; the min with size turns that into an erase of
    // nothing, so a string without a zero comes back whole.
    s.erase(std::min(s.find('\0'), s.size()));
    return s;
}

char Low(int word)
{
    // Low and High split a 16-bit parameter word into its two characters, low byte first: for
    // 0x3231 Low gives '1' (0x31) and High gives '2' (0x32).
    return static_cast<char>(word & 0xFF);
}

char High(int word)
{
    return static_cast<char>((word >> 8) & 0xFF);
}

// A number as the C library's atoi reads it: leading digits after an optional sign, 0 for
// none; out of the int range it stays at the limit instead of wrapping.
long long LeadingNumber(const std::string& text)
{
    // Whitespace is skipped first, as atoi does. For example "  -12ab" gives -12, "abc" gives 0,
    // and "99999999999" stops growing at INT_MAX.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Clamping on every digit keeps n from overflowing long long however many digits follow; a
        // negative number is only ever the negated clamp, so it bottoms out at -INT_MAX.
        n = std::min<long long>(n * 10 + (text[i] - '0'), INT_MAX);
    }
    return negative ? -n : n;
}

bool IsDigit(char c)
{
    // Only ASCII '0' to '9' count, unlike std::isdigit, whose answer can depend on the locale and
    // which must not be given a negative char.
    return c >= '0' && c <= '9';
}

}  // namespace

// ---- Register messages ------------------------------------------------------------------------

RegByteMessage BuildRegByteWrite(int target, int address, int value)
{
    RegByteMessage m;
    // The address is checked before the value, so a message with both out of range reports only
    // the address. No target is refused here: any target other than ADJ_TARGET_FPGA gets the
    // second prefix.
    if (address < 0 || address > 0xFF) {
        m.refusal = RegByteMessage::Refusal::Address;
        return m;
    }
    if (value < 0 || value > 0xFF) {
        m.refusal = RegByteMessage::Refusal::Data;
        return m;
    }
    // Addresses 99 to 107 get a different selector field in the message. For example, target FPGA,
    // address 0x10 and value 0x05 build "00FF" + "02" + "10" + "05" + "0000", which gives
    // "00FF0210050000".
    const bool common = address >= 99 && address <= 107;
    m.message = std::string(target == ADJ_TARGET_FPGA ? "00FF" : "01FF") + (common ? "01" : "02") +
                Printf("%02X", address) + Printf("%02X", value) + "0000";
    return m;
}

RegByteMessage BuildRegByteRead(int target, int address)
{
    RegByteMessage m;
    // Unlike the write, a read refuses an unknown target; ReadRegByte answers that refusal with 0
    // and shows nothing.
    if (target != ADJ_TARGET_FPGA && target != ADJ_TARGET_EEPROM) {
        m.refusal = RegByteMessage::Refusal::Target;
        return m;
    }
    if (address < 0 || address > 0xFF) {
        m.refusal = RegByteMessage::Refusal::Address;
        return m;
    }
    const bool common = address >= 99 && address <= 107;
    // The read message has the same layout as the write, with the selector 81 or 82 and zeros
    // where the data byte would go, so it is also 14 characters long.
    m.message = std::string(target == ADJ_TARGET_FPGA ? "00FF" : "01FF") + (common ? "81" : "82") +
                Printf("%02X", address) + "000000";
    return m;
}

std::optional<int> DecodeRegByteReply(std::string_view reply)
{
    // Only the first two characters of the reply are used, and both must be hex digits: a reply
    // "3F..." gives 63, while an empty, one-character or non-hex reply gives no value.
    if (reply.size() < 2 || !CCommPort::IsHexDigit(reply[0]) ||
        !CCommPort::IsHexDigit(reply[1])) {
        return std::nullopt;
    }
    return CCommPort::ParseHex(reply.data(), 2);
}

// ---- Measurement and adjustment arithmetic ------------------------------------------------------

int MeasurementPeriodMs(int frames)
{
    // Integer arithmetic, truncating: 12 frames give 12000 / 12 + 200 = 1200 ms, and 5 frames give
    // 5000 / 12 = 416, plus 200, which is 616 ms.
    return frames * 1000 / 12 + 200;
}

int64_t ChannelSum(std::span<const int, ADJ_SUM_BYTES> bytes)
{
    // The bytes are read big-endian, the first one being the most significant, and each is masked
    // to eight bits: {0x01, 0x02, 0x03} gives 0x010203.
    int64_t sum = 0;
    for (const int b : bytes) {
        sum = (sum << 8) | (b & 0xFF);
    }
    return sum;
}

std::optional<double> LevelOfSum(int64_t sum, int width, int height, int frames)
{
    // A zero or negative area or frame count gives no level instead of a division by zero;
    // MeasureLevels shows a placeholder for such a channel and marks the cycle's levels empty.
    if (width <= 0 || height <= 0 || frames <= 0) {
        return std::nullopt;
    }
    const double pixels = static_cast<double>(width) * height * frames;
    // The mean per pixel and frame, scaled by 0.25: a sum of 4,000,000 over a 100 by 100 area and
    // 10 frames is 40 per pixel, giving a level of 10.
    return static_cast<double>(sum) / pixels * 0.25;
}

std::string FormatLevel(double level)
{
    char text[64];
    // Two decimals, with a minimum width of three characters: 10 becomes "10.00" and 3.14159
    // becomes "3.14".
    std::snprintf(text, sizeof text, "%3.2f", level);
    return text;
}

GainStep AdjustGainStep(double green, int target, int gain, int tolerance)
{
    GainStep step;
    // The tolerance test is strict: with a tolerance of 5, a green level exactly 5 away from the
    // target is not on target and still moves the gain.
    const double d = std::fabs(green - target);
    if (tolerance > d) {
        step.onTarget = true;
        step.gain = gain;
        return step;
    }
    // The coarse step scales the gain by the level's ratio to the target. Where it cannot
    // work - a dark green channel, or a gain it would leave where it is (0 stays 0) - the
    // fine step moves it instead, so the adjustment always gets on.
    std::optional<int> coarse;
    if (green > 0 && target > 0) {
        const double r = green / target;
        if (std::fabs(1 - r) > 0.1) {
            // For example green 150, target 100 and gain 200 give r = 1.5 and a new gain of
            // trunc(200 / 1.5) = 133. A ratio within 10 % of 1 leaves the coarse step unset, so
            // the fine step takes over near the target.
            const double scaled = std::trunc(gain / r);
            coarse = static_cast<int>(std::clamp(scaled, 0.0, double(ADJ_GAIN_MAX)));
        }
    } else if (target <= 0 && green > 0) {
        coarse = 0;  // any light is too much
    }
    if (coarse && *coarse != gain) {
        step.gain = *coarse;
    } else if (green > target) {
        // The fine step moves the gain by the whole-number distance plus one: green 104, target
        // 100 and gain 50 give 50 - 4 - 1 = 45. The opposite direction is capped at ADJ_GAIN_MAX.
        step.gain = std::max(0, gain - static_cast<int>(d) - 1);
    } else {
        step.gain = std::min(ADJ_GAIN_MAX, gain + static_cast<int>(d) + 1);
    }
    // atLimit means neither step could change the gain, for example a gain already at 0 with green
    // still above the target; AdjustGain then shows a status message but still sends the unchanged
    // gain.
    step.atLimit = step.gain == gain;
    return step;
}

bool IsFlat(const ChannelLevels& levels, int tolerance)
{
    // Every channel, green included, must lie within the tolerance of the green level, boundary
    // included; with a tolerance of 3, levels 100, 103, 97 and 100 count as flat.
    return std::all_of(levels.begin(), levels.end(), [&](double level) {
        return std::fabs(level - levels[ADJ_GREEN]) <= tolerance;
    });
}

PixelGainBalance BalancePixelGains(const ChannelLevels& levels, const PixelGains& gains)
{
    // Caps for each channel's gain, in the channel order ChannelName uses.
    static constexpr PixelGains kMaximum = {4095, 2047, 2047, 4095};
    PixelGainBalance balance;
    balance.gains = gains;
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        // The test is written as !(level > 0), so zero, negative and NaN levels all count as dark;
        // dark channels keep their gains and are listed for the caller to report.
        if (!(levels[k] > 0)) {
            balance.dark.push_back(k);
        }
    }
    // With green dark the gains come back unchanged, though the dark list is still filled.
    if (!(levels[ADJ_GREEN] > 0)) {
        return balance;  // nothing to balance to
    }
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        if (!(levels[k] > 0)) {
            continue;
        }
        // Each lit channel is scaled towards the green level: green 100, a channel at 50 with gain
        // 1000 gives 2000, capped at that channel's maximum. Green itself comes out unchanged
        // unless it was above its cap.
        const double wanted = std::trunc(levels[ADJ_GREEN] / levels[k] * gains[k]);
        balance.gains[k] = static_cast<int>(std::min(wanted, double(kMaximum[k])));
    }
    return balance;
}

const char* ChannelName(int channel)
{
    static constexpr const char* kNames[ADJ_CHANNELS] = {"R", "GR", "GB", "B"};
    // An index outside the four channels gives "" rather than reading past the table.
    return channel >= 0 && channel < ADJ_CHANNELS ? kNames[channel] : "";
}

// ---- Camera information and serial number -------------------------------------------------------

std::string DecodeInfoName(std::span<const int> words)
{
    std::string name;
    // Characters are taken low byte first and the name ends at the first zero byte, whether it is
    // a low or a high byte; a name that fills all the words has no zero and uses every byte.
    for (const int w : words) {
        if (Low(w) == 0) {
            break;
        }
        name += Low(w);
        if (High(w) == 0) {
            break;
        }
        name += High(w);
    }
    return name;
}

std::string DecodeInfoSerial(std::span<const int> words, bool& eightDigit)
{
    std::string serial;
    // The serial is at most SERIAL_WORDS words. The first words give two characters each, and the
    // last word gives its low byte always and its high byte only when that byte is a digit; such a
    // digit marks an eight-digit serial. eightDigit is only ever set to true here, never cleared.
    const size_t n = std::min<size_t>(words.size(), SERIAL_WORDS);
    for (size_t i = 0; i + 1 < n; ++i) {
        serial += Low(words[i]);
        serial += High(words[i]);
    }
    if (n == SERIAL_WORDS) {
        serial += Low(words[3]);
        if (IsDigit(High(words[3]))) {
            serial += High(words[3]);
            eightDigit = true;
        }
    }
    return UpToZero(serial);
}

std::string DecodeInfoVersion(std::span<const int> words)
{
    std::string version;
    for (size_t i = 0; i < std::min<size_t>(words.size(), 2); ++i) {
        for (const char c : {Low(words[i]), High(words[i])}) {
            if (!version.empty()) {
                version += '.';
            }
            version += c;
        }
    }
    return UpToZero(version);
}

CameraInfo DecodeCameraInfo(std::span<const int, INFO_PARAMS> words)
{
    CameraInfo info;
    // Each subspan offset counts from INFO_FIRST_PARAM, because words holds the information block
    // starting at that parameter; the lengths 8, 8, 4 and 2 are the words each field takes.
    info.vendor = DecodeInfoName(words.subspan(INFO_VENDOR_FIRST - INFO_FIRST_PARAM, 8));
    info.model = DecodeInfoName(words.subspan(INFO_MODEL_FIRST - INFO_FIRST_PARAM, 8));
    info.serial = DecodeInfoSerial(words.subspan(INFO_SERIAL_FIRST - INFO_FIRST_PARAM, 4),
                                   info.eightDigit);
    info.version = DecodeInfoVersion(words.subspan(INFO_VERSION_FIRST - INFO_FIRST_PARAM, 2));
    return info;
}

std::string LogSerialNumber(std::span<const int> words, bool eightDigit)
{
    std::string serial;
    // Unlike DecodeInfoSerial, the eight-digit choice comes from the caller, not from the data:
    // the last word's high byte is added only when eightDigit is set. The words of "1234567"
    // (0x3231, 0x3433, 0x3635, 0x0037) give "1234567" back.
    for (size_t i = 0; i < std::min<size_t>(words.size(), SERIAL_WORDS); ++i) {
        serial += Low(words[i]);
        if (i + 1 < SERIAL_WORDS || eightDigit) {
            serial += High(words[i]);
        }
    }
    return UpToZero(serial);
}

std::string StepSerialNumber(const std::string& text, bool eightDigit, bool up)
{
    const int delta = up ? 1 : -1;
    if (eightDigit) {
        // An eight-digit serial keeps its first three characters and steps only the last five as a
        // number: "12X34567" stepped up gives "12X" + "34568".
        const std::string prefix = text.substr(0, 3);
        const std::string last = text.size() > 5 ? text.substr(text.size() - 5) : text;
        const long long n = LeadingNumber(last) + delta;
        // Stepping past 99999 or below 0 wraps to 00000: "12X99999" stepped up gives "12X00000".
        if (n < 0 || n > 99999) {
            return prefix + "00000";
        }
        return prefix + Printf("%05d", static_cast<int>(n));
    }
    const long long n = LeadingNumber(text) + delta;
    // A seven-digit serial steps as one number, zero-padded to seven digits: "0000123" up gives
    // "0000124", and "0000000" down gives -1, which becomes "0000000".
    return Printf("%07d", n < 0 || n > 9999999 ? 0 : static_cast<int>(n));
}

SerialCheck CheckSerialNumber(const std::string& text, bool eightDigit)
{
    // The expected length is 7, or 8 for an eight-digit serial; length is checked before the
    // characters, so a wrong-length text is refused for its length whatever it holds.
    if (text.size() != static_cast<size_t>(7 + (eightDigit ? 1 : 0))) {
        return SerialCheck::Length;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only in an eight-digit serial may the third character be X, Y or Z; "12X34567" passes,
        // while "12A34567" is refused for its characters.
        const bool series = eightDigit && i == 2 && (c == 'X' || c == 'Y' || c == 'Z');
        if (!IsDigit(c) && !series) {
            return SerialCheck::Characters;
        }
    }
    return SerialCheck::Ok;
}

std::string SerialRefusalText(SerialCheck check, bool eightDigit)
{
    // The length message includes the expected digit count; Ok has no refusal text and gives an
    // empty string.
    switch (check) {
        case SerialCheck::Length:
            return "シリアルナンバを書き込めませんでした.\n" +
                   std::to_string(7 + (eightDigit ? 1 : 0)) + " 桁の数字を入力してください. ";
        case SerialCheck::Characters:
            return "シリアルナンバを書き込めませんでした.\n数値を入力してください. ";
        case SerialCheck::Ok:
            break;
    }
    return {};
}

std::array<int, SERIAL_WORDS> SerialNumberWords(const std::string& text)
{
    // Longer text is cut to two characters per word and shorter text is padded with zero bytes, so
    // the words hold no stray bytes past the end.
    std::string padded = text.substr(0, 2 * SERIAL_WORDS);
    padded.resize(2 * SERIAL_WORDS, '\0');
    std::array<int, SERIAL_WORDS> words{};
    for (int i = 0; i < SERIAL_WORDS; ++i) {
        // The first character goes in the low byte: "1234567" gives 0x3231, 0x3433, 0x3635 and
        // 0x0037, the last word's zero high byte being the padding.
        words[i] = static_cast<unsigned char>(padded[2 * i]) |
                   static_cast<unsigned char>(padded[2 * i + 1]) << 8;
    }
    return words;
}

// ---- The adjustment log -------------------------------------------------------------------------

std::string AdjustLogHeader()
{
    // The header is converted to Shift JIS once, the first time it is needed, and the static keeps
    // it for later calls.
    static const std::string header = [] {
        const std::optional<std::string> sjis = ToShiftJis(
            "日時,機種名,シリアルNo.,標準感度1,標準感度2,サブ電圧,Rピクセルゲイン,"
            "GRピクセルゲイン,GBピクセルゲイン,Bピクセルゲイン");
        // If the conversion fails, the header is only the CRLF line end.
        return sjis.value_or(std::string()) + "\r\n";
    }();
    return header;
}

std::string AdjustLogLine(const AdjustLogRecord& record)
{
    char date[64];
    // The fields are padded with spaces, not zeros: a one-digit month or day is written as a space
    // and the digit, and minutes have no leading zero.
    std::snprintf(date, sizeof date, "%4d.%2d.%2d %d:%d,", record.when.tm_year + 1900,
                  record.when.tm_mon + 1, record.when.tm_mday, record.when.tm_hour,
                  record.when.tm_min);
    // The model and serial are cut at their first zero byte so that no padding ends up inside the
    // CSV line.
    std::string line = date + UpToZero(record.model) + ',' + UpToZero(record.serial) + ',';
    // Every value, the last one included, is followed by a comma, so the line ends with a comma
    // before CRLF.
    for (const int v : {record.gainLeft, record.gainRight, record.subV}) {
        line += std::to_string(v) + ',';
    }
    for (const int v : record.pixelGains) {
        line += std::to_string(v) + ',';
    }
    return line + "\r\n";
}

std::string AdjustLogNotOpenedText(const std::string& file)
{
    // The message names only the file's name as CsvLogFileName gives it, not the full path.
    const std::string name = CsvLogFileName(file);
    return name + " is opend. Please close " + name;
}

// ---- The window's behaviour ---------------------------------------------------------------------

// Camera work in one of the window's handlers. A close that comes meanwhile (its button takes
// input while the camera works) puts the registers back once the work is over.
class CAdjust::Handler {
public:
    // The constructor and destructor count the handlers at work; only the last one to end may run
    // a restore that OnClose put off.
    explicit Handler(CAdjust& adjust) : m_adjust(adjust) { ++m_adjust.m_handlers; }
    ~Handler()
    {
        // The restore also waits for the camera to be idle; if it is still busy, OnRestoreTick's
        // timer keeps trying and does the restore later.
        if (--m_adjust.m_handlers == 0 && m_adjust.m_restorePending && !m_adjust.m_camera.IsBusy()) {
            m_adjust.m_restorePending = false;
            m_adjust.m_window.StopTimer(ADJ_TIMER_RESTORE);
            m_adjust.RestoreRegisters();
        }
    }
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

private:
    CAdjust& m_adjust;
};

// The steps of a job the operator follows; without a job every step goes on.
class CAdjust::Steps {
public:
    // The job is owned here and ends with this object; a null job gives steps that never report
    // progress and never stop on a cancel.
    Steps(std::unique_ptr<CCameraJob> job, int total) : m_job(std::move(job)), m_total(total) {}

    // Whether to go on with the next exchange.
    bool Next(const std::string& what)
    {
        // Once stopped, a Steps object stays stopped. A cancel is checked only after the first
        // step has begun, so a fresh job always begins its first exchange.
        if (m_stopped || (m_job && m_step > 0 && m_job->CancelRequested())) {
            m_stopped = true;
            return false;
        }
        // The step is counted before it is reported, so a job sees steps numbered from 1 up to the
        // total.
        ++m_step;
        if (m_job) {
            m_job->OnStep(m_step, m_total, what);
        }
        return true;
    }
    bool Stopped() const { return m_stopped; }
    int Done() const { return m_step; }  // a refused step was never begun
    int Total() const { return m_total; }

private:
    std::unique_ptr<CCameraJob> m_job;
    int m_total;
    int m_step = 0;
    bool m_stopped = false;
};

namespace {

// Exchanges of READ: pixel gains, detect area, three parameters, the information block.
constexpr int READ_STEPS = 8 + 8 + 3 + INFO_PARAMS;
// READ && RESET: the restore, the information block, the defaults, the refresh.
constexpr int RESET_WRITES = 53 - 2;
// One step for the restore, one for each information upload, one for each default write, and
// INFO_PARAMS more for the reread by ShowCameraInfo.
constexpr int RESET_STEPS = 1 + INFO_PARAMS + RESET_WRITES + INFO_PARAMS;

bool Go(CAdjust::Steps* steps, const std::string& what)
{
    // A null Steps means a read with no job, as in BalanceGains and WriteLogLine: every exchange
    // goes on.
    return steps == nullptr || steps->Next(what);
}

std::string RegisterName(int address)
{
    // Addresses are shown as two upper-case hex digits.
    return Printf("%02X", address);
}

}  // namespace

CAdjust::~CAdjust() = default;

void CAdjust::PullControls()
{
    // Copies the window's check boxes and serial edit into the members that the rest of CAdjust
    // reads; a handler calls this before acting on the operator's choices.
    m_levelDetect = m_window.IsChecked(IDC_ADJ_DETECT);
    m_autoAdjust = m_window.IsChecked(IDC_ADJ_AUTO);
    m_indicateArea = m_window.IsChecked(IDC_ADJ_INDICATE);
    m_serialText = m_window.GetText(IDC_ADJ_SERIAL);
}

void CAdjust::PushControls()
{
    // Writes the members back to the window: check boxes, the area and pixel-gain read-outs, the
    // level texts and the target. Callers use it after changing state so that the window matches.
    m_window.SetChecked(IDC_ADJ_DETECT, m_levelDetect);
    m_window.SetChecked(IDC_ADJ_AUTO, m_autoAdjust);
    m_window.SetChecked(IDC_ADJ_INDICATE, m_indicateArea);
    for (int k = 0; k < 4; ++k) {
        m_window.SetText(g_adjustAreaBars[k].textId, Printf("%d", m_area[k]));
        m_window.SetText(g_adjustPixelGainBars[k].textId, Printf("%d", m_pixelGain[k]));
        m_window.SetText(IDC_ADJ_LEVEL_FIRST + k, m_levelText[k]);
    }
    m_window.SetText(IDC_ADJ_TARGET_TEXT, Printf("%d", m_target));
    // The serial number is the operator's text: only stepping it changes what the edit shows,
    // so a read never takes back what was typed.
}

void CAdjust::SetBar(int id, int position)
{
    // m_position records each bar's position so OnScroll can step from it and put a bar back when
    // a change is refused.
    m_position[id] = position;
    m_window.SetPosition(id, position);
}

void CAdjust::ShowParamBar(const AdjustParamBar& bar, int value)
{
    SetBar(bar.barId, value);
    const ParamDef& row = g_paramTable[bar.param];
    // The text shows the value converted by the parameter table's FromCamera when the row has one,
    // while the bar keeps the camera's raw value.
    m_window.SetText(bar.textId, Printf(" %d ", row.FromCamera ? row.FromCamera(value) : value));
}

bool CAdjust::WriteRegByte(int target, int address, int value)
{
    // Returns false on a refusal, with a message box, or on a failed send, which Failed reports or
    // notes for the cycle; the callers that restore registers stop at the first false.
    const RegByteMessage m = BuildRegByteWrite(target, address, value);
    if (m.refusal == RegByteMessage::Refusal::Address) {
        m_window.ShowMessage(ADJ_TEXT_BAD_ADDRESS, "");
        return false;
    }
    if (m.refusal == RegByteMessage::Refusal::Data) {
        m_window.ShowMessage(ADJ_TEXT_BAD_DATA, RegisterName(address));
        return false;
    }
    if (m_camera.SendCommand(m.message) < 0) {
        Failed();
        return false;
    }
    return true;
}

int CAdjust::ReadRegByte(int target, int address)
{
    const RegByteMessage m = BuildRegByteRead(target, address);
    // A refused target is answered silently with 0.
    if (m.refusal == RegByteMessage::Refusal::Target) {
        return 0;
    }
    if (m.refusal == RegByteMessage::Refusal::Address) {
        m_window.ShowMessage(ADJ_TEXT_BAD_ADDRESS, "");
        return 0;
    }
    std::string reply;
    if (m_camera.QueryCommand(m.message, reply) < 0) {
        Failed();
        return 0;  // the operator has been told; the caller goes on with a defined value
    }
    const std::optional<int> value = DecodeRegByteReply(reply);
    if (!value) {
        // The status names the register and the first two characters of the reply, cut at any zero
        // byte.
        m_window.SetStatus(FormatString(LoadString(IDS_ADJ_BAD_REPLY),
                                        {RegisterName(address), UpToZero(reply.substr(0, 2))}));
        // A bad reply inside the measurement cycle ends that cycle; marking it as told keeps
        // RunTick from opening an error box on top of the status message.
        if (m_inCycle) {
            m_cycleFailed = true;
            m_cycleFailureTold = true;  // the status bar says why
        }
        return 0;
    }
    return *value;
}

void CAdjust::Failed()
{
    // A camera that stops answering during the measurement cycle would bring an error box for
    // every exchange of every cycle: the cycle stops and tells once, when it is over.
    if (m_inCycle) {
        m_cycleFailed = true;
        return;
    }
    m_camera.ReportError();
}

void CAdjust::Init()
{
    // The handler keeps ticks and deferred restores away from the camera while Init does its work.
    Handler handler(*this);
    // If this first message fails, nothing else is set up: m_range stays empty and OnScroll then
    // ignores every bar.
    if (m_camera.SendCommand(ADJ_RELEASE_MESSAGE) < 0) {
        m_camera.ReportError();
        return;
    }
    m_released = true;
    auto setRange = [this](int id, int minimum, int maximum, int page) {
        // m_range holds the limits OnScroll steps within, kept next to the window's own range.
        m_range[id] = {minimum, maximum};
        m_window.SetRange(id, minimum, maximum, page);
    };
    for (const AdjustParamBar& bar : g_adjustParamBars) {
        const ParamDef& row = g_paramTable[bar.param];
        setRange(bar.barId, row.minimum, row.maximum, 0);
    }
    for (const AdjustPixelGainBar& bar : g_adjustPixelGainBars) {
        setRange(bar.barId, 0, bar.maximum, 0);
    }
    for (const AdjustAreaBar& bar : g_adjustAreaBars) {
        setRange(bar.barId, bar.minimum, bar.maximum, ADJ_AREA_PAGE);
    }
    setRange(IDC_ADJ_TARGET, 0, ADJ_TARGET_MAX, ADJ_TARGET_PAGE);
    SetBar(IDC_ADJ_TARGET, m_target);
    // The spin control has a range but no entry in m_range, so OnScroll ignores it.
    m_window.SetRange(IDC_ADJ_SERIAL_SPIN, 0, 99999999, 0);
    m_window.SetChecked(IDC_ADJ_DIGIT7, !m_eightDigit);
    m_window.SetChecked(IDC_ADJ_DIGIT8, m_eightDigit);
    m_window.EnableControl(IDC_ADJ_GAIN_RIGHT, true);
    m_window.EnableControl(1039, true);

    // The mode registers are set before the read, and SetDefaultArea runs after OnRead, so the
    // area that OnRead shows is then replaced by the defaults.
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_MODE, 0);
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_ADJUST_MODE, 1);
    OnRead();
    ApplyIndicateArea();
    SetDefaultArea();
    PushControls();
}

void CAdjust::SetDefaultArea()
{
    // Each area value takes two consecutive registers, high byte first; 300, for example, is
    // written as 1 and 44.
    for (int k = 0; k < 4; ++k) {
        const int v = ADJ_DEFAULT_AREA[k];
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_DETECT_AREA + 2 * k, v >> 8);
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_DETECT_AREA + 2 * k + 1, v & 0xFF);
    }
    for (int k = 0; k < 4; ++k) {
        SetBar(g_adjustAreaBars[k].barId, ADJ_DEFAULT_AREA[k]);
        // The bar holds the register value, while m_area holds it times the bar's shownFactor,
        // which is the figure shown and used as width and height in MeasureLevels.
        m_area[k] = ADJ_DEFAULT_AREA[k] * g_adjustAreaBars[k].shownFactor;
    }
}

void CAdjust::OnRead()
{
    Handler handler(*this);
    // The job shows progress over READ_STEPS exchanges and can be cancelled between them.
    Steps steps(m_camera.BeginJob(IDS_JOB_ADJ_READ, IDS_JOB_ADJ_READING), READ_STEPS);
    if (ReadAll(&steps)) {
        return;
    }
    // Only a stopped read reaches here, and the status gives how many steps were begun out of the
    // total.
    m_window.SetStatus(FormatString(LoadString(IDS_ADJ_READ_STOPPED),
                                    {std::to_string(steps.Done()), std::to_string(steps.Total())}));
}

bool CAdjust::ReadAll(Steps* steps)
{
    // The pixel gains are read first, then the area, the three parameters and the information
    // block, in the order that READ_STEPS counts them.
    if (!ReadPixelGains(steps) || !ReadDetectArea(steps)) {
        return false;
    }
    for (const AdjustParamBar& bar : g_adjustParamBars) {
        if (!Go(steps, std::string(LoadString(g_paramTable[bar.param].nameId)))) {
            return false;
        }
        // The upload's result is not checked here, and GetParam then gives whatever value the
        // program holds for the parameter.
        m_camera.UploadParam(bar.param);
        const int value = m_camera.GetParam(bar.param);
        // Parameters 12 and 13 go to the two gains and any other bar's value goes to m_subV;
        // OnReadAndReset skips these same two when writing defaults.
        if (bar.param == 12) {
            m_gainLeft = value;
        } else if (bar.param == 13) {
            m_gainRight = value;
        } else {
            m_subV = value;
        }
        ShowParamBar(bar, value);
    }
    return ShowCameraInfo(steps);
}

bool CAdjust::ReadPixelGains(Steps* steps)
{
    // A refused step stops the read; channels read before it keep their new gains and the rest
    // keep their old ones.
    bool complete = true;
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        int bytes[2] = {};
        for (int half = 0; half < 2; ++half) {
            const int address = ADJ_REG_PIXEL_GAIN + 2 * k + half;
            if (!Go(steps, FormatString(LoadString(IDS_ADJ_STEP_REGISTER),
                                        {RegisterName(address)}))) {
                complete = false;
                break;
            }
            bytes[half] = ReadRegByte(ADJ_TARGET_FPGA, address);
        }
        if (!complete) {
            break;
        }
        // The two registers hold the gain high byte first: 0x0F and 0xFF give 4095.
        m_readGain[k] = bytes[0] * 256 + bytes[1];
        // m_readGain keeps what the camera holds, for BalancePixelGains to scale, and m_pixelGain
        // is what the window shows and WritePixelGains sends.
        m_pixelGain[k] = m_readGain[k];
        SetBar(g_adjustPixelGainBars[k].barId, m_readGain[k]);
    }
    PushControls();
    return complete;
}

bool CAdjust::ReadDetectArea(Steps* steps)
{
    // All eight bytes are gathered before anything is applied, so a stop part-way through leaves
    // the shown area unchanged.
    std::array<int, 4> values{};
    for (int k = 0; k < 4; ++k) {
        int bytes[2] = {};
        for (int half = 0; half < 2; ++half) {
            const int address = ADJ_REG_DETECT_AREA + 2 * k + half;
            if (!Go(steps, FormatString(LoadString(IDS_ADJ_STEP_REGISTER),
                                        {RegisterName(address)}))) {
                return false;
            }
            bytes[half] = ReadRegByte(ADJ_TARGET_FPGA, address);
        }
        values[k] = bytes[0] * 256 + bytes[1];
    }
    for (int k = 0; k < 4; ++k) {
        m_area[k] = values[k] * g_adjustAreaBars[k].shownFactor;
        SetBar(g_adjustAreaBars[k].barId, values[k]);
    }
    PushControls();
    return true;
}

bool CAdjust::ShowCameraInfo(Steps* steps)
{
    for (int i = 0; i < INFO_PARAMS; ++i) {
        if (!Go(steps, std::string(LoadString(g_paramTable[INFO_FIRST_PARAM + i].nameId)))) {
            return false;
        }
        // A failed upload ends the read-out without counting as a stop, so callers carry on; the
        // vendor, model, serial and version texts keep what they showed.
        if (m_camera.UploadParam(INFO_FIRST_PARAM + i) < 0) {
            return true;  // told; the read-outs keep their text
        }
    }
    std::array<int, INFO_PARAMS> words{};
    for (int i = 0; i < INFO_PARAMS; ++i) {
        words[i] = m_camera.GetParam(INFO_FIRST_PARAM + i);
    }
    const CameraInfo info = DecodeCameraInfo(words);
    m_window.SetText(IDC_ADJ_VENDOR, info.vendor);
    m_window.SetText(IDC_ADJ_MODEL, info.model);
    m_window.SetText(IDC_ADJ_SERIAL_SHOWN, info.serial);
    m_window.SetText(IDC_ADJ_VERSION, info.version);
    if (info.eightDigit) {
        // An eight-digit number found on the camera switches the choice to eight digits, and the
        // radio buttons then show that choice.
        m_eightDigit = true;  // never cleared here: a seven-digit number leaves the choice
    }
    m_window.SetChecked(IDC_ADJ_DIGIT7, !m_eightDigit);
    m_window.SetChecked(IDC_ADJ_DIGIT8, m_eightDigit);
    return true;
}

void CAdjust::ApplyIndicateArea()
{
    // The register follows the indicate check box as last pulled from the window.
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_INDICATE_AREA, m_indicateArea ? 1 : 0);
}

void CAdjust::OnScroll(int id, ScrollRequest request, int thumb)
{
    // Only bars that Init set up have a range; any other id is ignored.
    const auto range = m_range.find(id);
    if (range == m_range.end()) {
        return;  // not set up: the opening release failed
    }
    const int current = m_position[id];
    // No next position means the request does not move the bar, and it is put back to where it
    // was.
    const std::optional<int> next =
        StepPosition(request, thumb, current, range->second.first, range->second.second);
    if (!next) {
        m_window.SetPosition(id, current);
        return;
    }
    const int v = *next;
    // Created only once a change will be sent, so a refused scroll takes no part in the handler
    // count.
    Handler handler(*this);
    for (const AdjustParamBar& bar : g_adjustParamBars) {
        if (bar.barId == id) {
            if (m_camera.SendParam(bar.param, v) < 0) {
                m_window.SetPosition(id, current);  // told; the bar stays where it was
                return;
            }
            ShowParamBar(bar, v);
            return;
        }
    }
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        if (g_adjustPixelGainBars[k].barId == id) {
            // The pixel gain goes to the EEPROM target, high byte first; the writes' results are
            // not checked, and the shown gain follows the bar either way.
            WriteRegByte(ADJ_TARGET_EEPROM, ADJ_REG_PIXEL_GAIN + 2 * k, v >> 8);
            WriteRegByte(ADJ_TARGET_EEPROM, ADJ_REG_PIXEL_GAIN + 2 * k + 1, v & 0xFF);
            m_pixelGain[k] = v;
            m_window.SetText(g_adjustPixelGainBars[k].textId, Printf("%d", v));
            SetBar(id, v);
            return;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const AdjustAreaBar& bar = g_adjustAreaBars[k];
        if (bar.barId == id) {
            SetBar(id, v);
            // The area goes to the FPGA target, and m_area is kept in shown units, for the
            // read-out and for MeasureLevels.
            WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_DETECT_AREA + 2 * k, v >> 8);
            WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_DETECT_AREA + 2 * k + 1, v & 0xFF);
            m_area[k] = v * bar.shownFactor;
            m_window.SetText(bar.textId, Printf("%d", m_area[k]));
            return;
        }
    }
    // The target level is only stored; it is sent nowhere, and the cycle compares the green level
    // with it.
    if (id == IDC_ADJ_TARGET) {
        SetBar(id, v);
        m_target = v;
        m_window.SetText(IDC_ADJ_TARGET_TEXT, Printf("%d", v));
    }
}

void CAdjust::OnIndicateArea()
{
    // The handler count keeps a tick from talking to the camera while the register is written.
    Handler handler(*this);
    PullControls();
    ApplyIndicateArea();
    PushControls();
}

void CAdjust::OnAutoAdjust()
{
    // Only the member changes; the next evaluate tick reads it.
    PullControls();
}

void CAdjust::OnLevelDetect()
{
    PullControls();
    // Raising the run makes CycleGoesOn false for any tick of the earlier run, so that tick
    // schedules nothing further.
    ++m_run;  // a tick still at work belongs to the run before
    if (m_levelDetect) {
        // A new run starts with no confirmations and no cycles counted, and the first timer starts
        // it.
        m_confirmCount = 0;
        m_confirming = false;
        m_cycles = 0;
        m_window.ClearLevels();
        m_window.StartTimer(ADJ_TIMER_START, ADJ_START_MS);
    } else {
        StopTimers();
    }
}

void CAdjust::StopTimers()
{
    // The restore timer is left alone; only OnDestroy and a finished restore stop it.
    m_window.StopTimer(ADJ_TIMER_START);
    m_window.StopTimer(ADJ_TIMER_PAUSE);
    m_window.StopTimer(ADJ_TIMER_EVALUATE);
}

bool CAdjust::CycleGoesOn(unsigned run) const
{
    // A cycle goes on only while it belongs to the current run, level detection is on, and no
    // exchange of the cycle has failed.
    return run == m_run && m_levelDetect && !m_cycleFailed;
}

CAdjust::State CAdjust::GetState() const
{
    // Auto adjust only matters while level detection is on, and confirming takes precedence over
    // both adjusting and measuring.
    if (!m_levelDetect) {
        return State::Idle;
    }
    if (m_confirming) {
        return State::Confirming;
    }
    return m_autoAdjust ? State::Adjusting : State::Measuring;
}

void CAdjust::OnTimer(int id)
{
    // The restore timer is handled apart from the three measurement timers, and unknown ids are
    // ignored.
    switch (id) {
        case ADJ_TIMER_START:
        case ADJ_TIMER_PAUSE:
        case ADJ_TIMER_EVALUATE:
            RunTick(id);
            break;
        case ADJ_TIMER_RESTORE:
            OnRestoreTick();
            break;
        default:
            break;
    }
}

void CAdjust::RunTick(int id)
{
    // Each timer fires once: it is stopped first and started again only by the next step of the
    // cycle or by the retry below.
    m_window.StopTimer(id);
    // Ticks never nest an exchange in other camera work: they come back a little later.
    if (m_handlers > 0 || m_camera.IsBusy()) {
        m_window.StartTimer(id, ADJ_BUSY_RETRY_MS);
        return;
    }
    PullControls();
    Handler handler(*this);
    // The run is captured before the work, so a handler that stops or restarts detection during it
    // makes the cycle end.
    const unsigned run = m_run;
    m_inCycle = true;
    m_cycleFailed = false;
    m_cycleFailureTold = false;
    if (id == ADJ_TIMER_START) {
        OnStartTick(run);
    } else if (id == ADJ_TIMER_PAUSE) {
        OnPauseTick(run);
    } else {
        OnEvaluateTick(run);
    }
    m_inCycle = false;
    // A failure ends level detection only if the run is still current; a run stopped or restarted
    // meanwhile needs no shutdown here.
    if (m_cycleFailed && run == m_run) {
        StopTimers();
        m_levelDetect = false;
        m_confirming = false;
        PushControls();
        m_window.SetStatus(std::string(LoadString(IDS_ADJ_CYCLE_FAILED)));
        if (!m_cycleFailureTold) {
            m_camera.ReportError();
        }
    }
    // Cleared again so that failures after the cycle are reported at once by Failed.
    m_cycleFailed = false;
}

void CAdjust::OnStartTick(unsigned run)
{
    // Levels from the previous cycle are cleared before a new measurement begins.
    m_level = {};
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_MODE, 0);
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_CHANNEL_SELECT, ADJ_CHANNEL_SELECT_BASE);
    // The register is given the frame count minus one, while MeasurementPeriodMs and LevelOfSum
    // use the count itself.
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_FRAME_COUNT, m_frameCount - 1);
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_START, 0);
    if (CycleGoesOn(run)) {
        // The camera needs the start register low for a while before the rising edge.
        m_window.StartTimer(ADJ_TIMER_PAUSE, ADJ_PAUSE_MS);
    }
}

void CAdjust::OnPauseTick(unsigned run)
{
    // The rising edge on the start register begins the measurement, and the evaluate tick reads
    // the sums once the measurement period has passed.
    WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_MEASURE_START, 1);
    if (CycleGoesOn(run)) {
        m_window.StartTimer(ADJ_TIMER_EVALUATE, MeasurementPeriodMs(m_frameCount));
    }
}

bool CAdjust::MeasureLevels(unsigned run, std::optional<ChannelLevels>& levels)
{
    // Set when any channel's area gives no level; the cycle then shows placeholders and adjusts
    // nothing.
    bool empty = false;
    for (int i = 0; i < ADJ_CHANNELS; ++i) {
        // Checked before each channel, so a run stopped or failed meanwhile reads no further
        // channels.
        if (!CycleGoesOn(run)) {
            return false;
        }
        WriteRegByte(ADJ_TARGET_FPGA, ADJ_REG_CHANNEL_SELECT, ADJ_CHANNEL_SELECT_BASE + i);
        std::array<int, ADJ_SUM_BYTES> bytes{};
        for (int j = 0; j < ADJ_SUM_BYTES; ++j) {
            bytes[j] = ReadRegByte(ADJ_TARGET_FPGA, ADJ_REG_SUM + j);
        }
        // The sum reads return 0 on a failure, so a failed read must not be taken as a dark
        // channel.
        if (m_cycleFailed) {
            // No level from a sum that was not read: the window shows none this cycle.
            m_levelText.fill(ADJ_LEVEL_PLACEHOLDER);
            return false;
        }
        const std::optional<double> level =
            LevelOfSum(ChannelSum(bytes), m_area[1], m_area[3], m_frameCount);
        if (level) {
            m_level[i] = *level;
            m_levelText[i] = FormatLevel(*level);
        } else {
            m_level[i] = 0.0;
            m_levelText[i] = ADJ_LEVEL_PLACEHOLDER;
            empty = true;
        }
    }
    if (!CycleGoesOn(run)) {
        return false;
    }
    if (empty) {
        m_window.SetStatus(FormatString(LoadString(IDS_ADJ_EMPTY_AREA),
                                        {std::to_string(m_area[1]), std::to_string(m_area[3])}));
        // An empty cycle still counts and is added to the window's history, but with no levels.
        levels.reset();
    } else {
        levels = m_level;
    }
    return true;
}

void CAdjust::OnEvaluateTick(unsigned run)
{
    std::optional<ChannelLevels> levels;
    // A stopped or failed measurement adds nothing to the window's history and schedules no next
    // cycle.
    if (!MeasureLevels(run, levels)) {
        PushControls();
        return;
    }
    ++m_cycles;
    m_window.AddLevels(levels, m_target, m_gainTolerance);
    // A cycle without levels adjusts nothing: there is nothing to go by.
    if (levels && m_autoAdjust) {
        // Both conditions together end adjusting and start confirming; otherwise the gain step and
        // the pixel-gain balance run in the same cycle.
        if (AdjustGain() && IsFlat(m_level, m_flatTolerance)) {
            m_autoAdjust = false;
            m_confirming = true;
        } else if (CycleGoesOn(run)) {
            BalanceGains(run);
            m_autoAdjust = true;
        }
        PushControls();
    }
    // This also runs in the cycle that has just entered confirming, so that cycle already counts
    // as the first confirmation and calls AdjustGain again.
    if (levels && m_confirming && CycleGoesOn(run)) {
        ++m_confirmCount;
        const bool good = AdjustGain() && IsFlat(m_level, m_flatTolerance);
        // A good result counts only once m_confirmNeeded cycles have confirmed it, and
        // FinishAdjustment then ends the run, so no new start timer is set.
        if (good && m_confirmCount >= m_confirmNeeded) {
            FinishAdjustment();
            return;
        }
        // A confirmation that fails returns to adjusting and counts the confirmations from zero
        // again.
        if (!good) {
            m_confirming = false;
            m_autoAdjust = true;
            m_confirmCount = 0;
        }
    }
    PushControls();
    // Each cycle schedules the next start tick, as long as the run goes on.
    if (CycleGoesOn(run)) {
        m_window.StartTimer(ADJ_TIMER_START, ADJ_START_MS);
    }
}

bool CAdjust::AdjustGain()
{
    // Only the left gain is adjusted, and only on the green level.
    const GainStep step =
        AdjustGainStep(m_level[ADJ_GREEN], m_target, m_gainLeft, m_gainTolerance);
    if (step.onTarget) {
        return true;
    }
    if (step.atLimit) {
        m_window.SetStatus(FormatString(
            LoadString(IDS_ADJ_GAIN_AT_LIMIT),
            {std::to_string(step.gain), FormatLevel(m_level[ADJ_GREEN]), std::to_string(m_target)}));
    }
    m_gainLeft = step.gain;
    // The new gain goes to the first parameter bar; a failed send during the cycle ends it as
    // already told.
    if (m_camera.SendParam(g_adjustParamBars[0].param, m_gainLeft) < 0 && m_inCycle) {
        m_cycleFailed = true;
        m_cycleFailureTold = true;  // the document has told
    }
    ShowParamBar(g_adjustParamBars[0], m_gainLeft);
    return false;
}

void CAdjust::BalanceGains(unsigned run)
{
    // The gains are read afresh, without a job, so the balance scales what the camera holds rather
    // than what the window shows.
    ReadPixelGains(nullptr);
    // Never write gains computed from a failed read, nor after the operator stopped the run
    // while they were read.
    if (!CycleGoesOn(run)) {
        return;
    }
    // Dark channels keep their read gains; the status names them, for example "R, B".
    const PixelGainBalance balance = BalancePixelGains(m_level, m_readGain);
    if (!balance.dark.empty()) {
        std::string names;
        for (const int k : balance.dark) {
            names += (names.empty() ? "" : ", ") + std::string(ChannelName(k));
        }
        m_window.SetStatus(FormatString(LoadString(IDS_ADJ_DARK_CHANNEL), {names}));
    }
    // All four gains are written, including those that did not change.
    m_pixelGain = balance.gains;
    WritePixelGains();
}

void CAdjust::WritePixelGains()
{
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        const int gain = m_pixelGain[k];
        // Only four bits of the high byte are kept, so the two registers hold at most 4095.
        WriteRegByte(ADJ_TARGET_EEPROM, ADJ_REG_PIXEL_GAIN + 2 * k, (gain >> 8) & 0xF);
        WriteRegByte(ADJ_TARGET_EEPROM, ADJ_REG_PIXEL_GAIN + 2 * k + 1, gain & 0xFF);
    }
    for (int k = 0; k < ADJ_CHANNELS; ++k) {
        SetBar(g_adjustPixelGainBars[k].barId, m_pixelGain[k]);
    }
    PushControls();
}

void CAdjust::FinishAdjustment()
{
    // The run ends: timers stop, both modes go off, and the indicate register is set again from
    // the check box before the operator is told.
    StopTimers();
    m_autoAdjust = false;
    m_confirming = false;
    m_levelDetect = false;
    PushControls();
    ApplyIndicateArea();
    m_window.SetStatus(
        FormatString(LoadString(IDS_ADJ_FINISHED), {std::to_string(m_cycles)}));
    m_window.ShowMessage(ADJ_TEXT_FINISHED, "");
}

void CAdjust::OnClose()
{
    StopTimers();
    // Raising the run makes any tick still at work end without scheduling another.
    ++m_run;
    if (m_handlers > 0 || m_camera.IsBusy()) {
        // The camera is at work for this window or another: put the registers back when
        // it is done, not in the middle of it.
        m_restorePending = true;
        // The restore timer then retries until the camera is free; a Handler destructor can also
        // do the restore first, and either way it runs once.
        m_window.StartTimer(ADJ_TIMER_RESTORE, ADJ_BUSY_RETRY_MS);
    } else {
        RestoreRegisters();
    }
    PushControls();
    m_window.HideWindow();
}

void CAdjust::OnRestoreTick()
{
    // The restore has already been done by a Handler destructor, so only the timer is left to
    // stop.
    if (!m_restorePending) {
        m_window.StopTimer(ADJ_TIMER_RESTORE);
        return;
    }
    if (m_handlers > 0 || m_camera.IsBusy()) {
        return;  // the timer comes again
    }
    m_window.StopTimer(ADJ_TIMER_RESTORE);
    // The flag is cleared before the restore, so a Handler ending during it does not restore a
    // second time.
    m_restorePending = false;
    Handler handler(*this);
    RestoreRegisters();
}

void CAdjust::OnDestroy()
{
    StopTimers();
    m_window.StopTimer(ADJ_TIMER_RESTORE);
    ++m_run;
    // A pending restore is dropped: if the camera is busy now, the window goes without one.
    m_restorePending = false;
    // An exchange cannot start inside other camera work; the window then goes without.
    if (m_handlers == 0 && !m_camera.IsBusy()) {
        Handler handler(*this);
        RestoreRegisters();
    }
}

void CAdjust::RestoreRegisters()
{
    // Registers that the window changes, each with the value it is put back to; only these five
    // are restored.
    static constexpr std::array<std::pair<int, int>, 5> kRest = {{
        {ADJ_REG_CHANNEL_SELECT, 0},
        {ADJ_REG_MEASURE_START, 0},
        {ADJ_REG_MEASURE_MODE, 2},
        {ADJ_REG_ADJUST_MODE, 0},
        {ADJ_REG_INDICATE_AREA, 0},
    }};
    for (const auto& [address, value] : kRest) {
        // WriteRegByte has already told the operator; the registers after the failed one are left
        // as they are.
        if (!WriteRegByte(ADJ_TARGET_FPGA, address, value)) {
            return;
        }
    }
}

// ---- Serial number ------------------------------------------------------------------------------

void CAdjust::OnSerialStep(bool up)
{
    PullControls();
    // The typed text is stepped as it stands: a non-numeric text counts as 0.
    m_serialText = StepSerialNumber(m_serialText, m_eightDigit, up);
    PushControls();
    // Set explicitly, since PushControls never writes the serial edit.
    m_window.SetText(IDC_ADJ_SERIAL, m_serialText);
}

void CAdjust::OnDigits()
{
    // Only the seven-digit button is read: when it is not checked, the serial counts as eight
    // digits.
    m_eightDigit = !m_window.IsChecked(IDC_ADJ_DIGIT7);
}

void CAdjust::OnWrite()
{
    Handler handler(*this);
    // The protect parameter is released first; if that fails, nothing is checked or written.
    if (m_camera.SendParam(INFO_PROTECT_PARAM, INFO_RELEASE_CODE) < 0) {
        m_window.ShowMessage(SERIAL_TEXT_NOT_RELEASED, SERIAL_CAPTION);
        return;
    }
    PullControls();
    const SerialCheck check = CheckSerialNumber(m_serialText, m_eightDigit);
    if (check != SerialCheck::Ok) {
        m_window.ShowMessage(SerialRefusalText(check, m_eightDigit), "");
        return;
    }
    const std::array<int, SERIAL_WORDS> words = SerialNumberWords(m_serialText);
    // The first failed send ends the write with no log line, leaving any words already sent on the
    // camera.
    for (int i = 0; i < SERIAL_WORDS; ++i) {
        if (m_camera.SendParam(INFO_SERIAL_FIRST + i, words[i]) < 0) {
            return;
        }
    }
    WriteLogLine();
}

void CAdjust::WriteLogLine()
{
    AdjustLogRecord record;
    // The model is taken from the values the program holds, without a new upload.
    std::array<int, 8> model{};
    for (int i = 0; i < 8; ++i) {
        model[i] = m_camera.GetParam(INFO_MODEL_FIRST + i);
    }
    record.model = DecodeInfoName(model);
    // Read afresh; a failed read is told, and the line holds the value the program has.
    std::array<int, SERIAL_WORDS> serial{};
    for (int i = 0; i < SERIAL_WORDS; ++i) {
        // The serial words are uploaded before they are read, so the log shows what the camera
        // holds after the write.
        m_camera.UploadParam(INFO_SERIAL_FIRST + i);
        serial[i] = m_camera.GetParam(INFO_SERIAL_FIRST + i);
    }
    record.serial = LogSerialNumber(serial, m_eightDigit);
    int* const targets[3] = {&record.gainLeft, &record.gainRight, &record.subV};
    for (int i = 0; i < 3; ++i) {
        m_camera.UploadParam(g_adjustParamBars[i].param);
        *targets[i] = m_camera.GetParam(g_adjustParamBars[i].param);
    }
    // Reading the pixel gains again also updates the window's gain bars.
    ReadPixelGains(nullptr);
    record.pixelGains = m_readGain;
    const std::time_t t = std::time(nullptr);
    record.when = LocalTimeOf(t);

    std::string error;
    // The header is passed with every line; whether it ends up in the file depends on
    // AppendCsvLog.
    switch (AppendCsvLog(m_logFile, AdjustLogHeader(), AdjustLogLine(record), error)) {
        case CsvLogStatus::Written: {
            // The path is worked out only after a successful write, and the status shows it with
            // the serial.
            m_logPath = AbsoluteLogPath();
            m_window.SetStatus(
                FormatString(LoadString(IDS_ADJ_LOGGED), {record.serial, m_logPath}));
            break;
        }
        case CsvLogStatus::NotOpened:
            m_window.SetStatus(FormatString(LoadString(IDS_ADJ_LOG_NOT_OPENED), {m_logFile, error}));
            m_window.ShowMessage(AdjustLogNotOpenedText(m_logFile), ADJUST_LOG_CAPTION);
            break;
        case CsvLogStatus::NotWritten:
            m_window.ShowMessage(
                FormatString(LoadString(IDS_ADJ_LOG_NOT_WRITTEN), {m_logFile, error}),
                ADJUST_LOG_CAPTION);
            break;
    }
}

std::string CAdjust::AbsoluteLogPath() const
{
    // An absolute name is returned as it is.
    if (!m_logFile.empty() && std::filesystem::path(m_logFile).is_absolute()) {
        return m_logFile;
    }
    std::string name = m_logFile;
    // A leading "./" is dropped, so "./adjust.csv" becomes the working directory, a separator and
    // "adjust.csv".
    if (name.rfind("./", 0) == 0) {
        name.erase(0, 2);
    }
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // Without a working directory the name is returned as given.
    if (ec) {
        return m_logFile;
    }
    return cwd.string() + static_cast<char>(std::filesystem::path::preferred_separator) + name;
}

void CAdjust::OnReadAndReset()
{
    // The whole reset runs as one job of RESET_STEPS steps, and each helper below advances the
    // same steps.
    Handler handler(*this);
    Steps steps(m_camera.BeginJob(IDS_JOB_ADJ_RESET, IDS_JOB_ADJ_READING), RESET_STEPS);
    // A stop sets the status with the counts and still refreshes all views, since some defaults
    // may already have been sent.
    const auto stopped = [&] {
        m_window.SetStatus(FormatString(
            LoadString(IDS_ADJ_READ_STOPPED),
            {std::to_string(steps.Done()), std::to_string(steps.Total())}));
        m_camera.UpdateAllViews();
    };
    if (!steps.Next(std::string(LoadString(IDS_ADJ_STEP_RESTORE)))) {
        return stopped();
    }
    // The restore's result is not checked; a failed write has already told the operator.
    RestoreRegisters();
    for (int i = 0; i < INFO_PARAMS; ++i) {
        if (!steps.Next(std::string(LoadString(g_paramTable[INFO_FIRST_PARAM + i].nameId)))) {
            return stopped();
        }
        // A failed upload stops the uploads but not the reset; the defaults below are still
        // written.
        if (m_camera.UploadParam(INFO_FIRST_PARAM + i) < 0) {
            break;
        }
    }
    for (int i = 0; i <= 52; ++i) {
        // Parameters 12 and 13, which ReadAll stores as the two gains, keep their values.
        if (i == 12 || i == 13) {
            continue;
        }
        if (!steps.Next(std::string(LoadString(g_paramTable[i].nameId)))) {
            return stopped();
        }
        // Each parameter gets its default; a failed send does not stop the loop.
        m_camera.SendParam(i, m_camera.GetDefault(i));
    }
    m_camera.UpdateAllViews();
    // ShowCameraInfo reads the information block a second time, and a stop there reports the same
    // way.
    if (!ShowCameraInfo(&steps)) {
        stopped();
    }
}

// ---- The camera as the settings object reaches it -----------------------------------------------

int CCameraDataAdjustCamera::SendCommand(std::string_view message)
{
    // The methods below forward each call to the camera data object and return its result
    // unchanged.
    return m_data.SendCommand(message);
}

int CCameraDataAdjustCamera::QueryCommand(std::string_view message, std::string& reply)
{
    return m_data.QueryCommand(message, reply);
}

void CCameraDataAdjustCamera::ReportError()
{
    m_data.ReportError();
}

int CCameraDataAdjustCamera::UploadParam(int index)
{
    return m_data.UploadParam(index);
}

int CCameraDataAdjustCamera::SendParam(int index, int value)
{
    return m_data.SendParam(index, value);
}

int CCameraDataAdjustCamera::GetParam(int index)
{
    // The value is read with a second argument of 0 passed to GetValue, as GetDefault below does
    // with GetDefault.
    return m_data.GetValue(index, 0);
}

int CCameraDataAdjustCamera::GetDefault(int index)
{
    return m_data.GetDefault(index, 0);
}

void CCameraDataAdjustCamera::UpdateAllViews()
{
    // The views are refreshed through the user interface object, not through the camera data.
    TheUserInterface().UpdateAllViews();
}

bool CCameraDataAdjustCamera::IsBusy()
{
    return m_data.IsBusy();
}

std::unique_ptr<CCameraJob> CCameraDataAdjustCamera::BeginJob(unsigned headingId,
                                                              unsigned stepFormatId)
{
    // The heading's text is loaded now, while the step format is passed as its resource id.
    return std::make_unique<CUserJob>(m_data, std::string(LoadString(headingId)), stepFormatId);
}
