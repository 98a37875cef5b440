/*
 * Parses command-line words into CliOptions and runs one command against the settings object
 * theCameraData, printing text or JSON on out and failures on err. ParseCliArgs checks every word
 * before anything opens, so RunCli parses arguments again and ignores those results; it must
 * therefore only get options that ParseCliArgs accepted. RunCli first handles the commands that
 * need no camera, then opens the chosen connection (an in-process simulated camera, a device
 * standing in as COM 1, a COM port or a Camera Link library) and dispatches on the command name.
 * Every return after the connection attempt goes through finish, which flushes the trace, removes
 * the trace and before-text hooks, closes the port and drops the platform. CliUserInterface sends
 * the core's message boxes to err and keeps the job counts used by the "stopped by a signal"
 * lines, while FrameTracer turns traced bytes into timed line-monitor rows.
 */
#include "cli/Cli.h"

#include "cli/PortsCommand.h"
#include "cli/SettingsTextCommand.h"
#include "cli/StopSignal.h"
#include "cli/WhiteSpotCommand.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/WhiteSpotCommand.h"
#include "link/LineText.h"
#include "link/UserInterface.h"
#include "link/UserJob.h"
#include "link/platform/Clock.h"
#include "link/platform/fake/FakeSerialPlatform.h"
#include "model/CameraData.h"
#include "model/LineDecoder.h"
#include "model/TalvoDoc.h"
#include "resources/StringTable.h"
#include "sim/CameraModel.h"
#include "sim/FakeLineHost.h"
#include "tools/Adjust.h"
#include "tools/CommandMenu.h"
#include "tools/FactoryCheck.h"

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8SequenceLength(std::string_view s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t min = 0;
    // The lead byte sets the sequence length and the smallest code point that length may encode;
    // lead bytes below C2 (ASCII, continuation bytes and the overlong C0/C1) and above F4 give 0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string does not count as valid.
    if (i + n > s.size()) {
        return 0;
    }
    // 0x7F >> n keeps the payload bits of the lead byte: 0x1F for n = 2, 0x0F for n = 3, 0x07 for
    // n = 4.
    uint32_t cp = c & (0x7Fu >> n);
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Every following byte must have the form 10xxxxxx; its six low bits are appended to the
        // code point.
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = cp << 6 | (b & 0x3Fu);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF (F4 90 80
    // 80 decodes to 0x110000) and UTF-16 surrogates (ED A0 80 decodes to U+D800).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

// One row of the command table: the exact number of words the command takes after its name, unless
// ARGS_OWN_CHECK, and whether ParseCliArgs demands a connection option for it.
struct CommandInfo {
    const char* name;
    int args;  // ARGS_OWN_CHECK: the command checks its words itself
    bool needsCamera;
};

constexpr int ARGS_OWN_CHECK = -1;

// Names are compared exactly, so letter case matters. export, import and diff say false because
// whether they need the camera depends on their words, which ParseCliArgs tests through
// SettingsTextNeedsCamera.
constexpr CommandInfo kCommands[] = {
    {"read-all", 0, true},
    {"get", 1, true},
    {"set", 2, true},
    {"save", 1, true},
    {"load", 1, true},
    {"show", 1, false},
    {"send", 1, true},
    {"query", 1, true},
    {"reg", ARGS_OWN_CHECK, true},
    {"factory-set", 0, true},
    {"check", ARGS_OWN_CHECK, true},
    {"white-spot", ARGS_OWN_CHECK, true},
    {"info", 0, true},
    {"ports", 0, false},
    {"export", ARGS_OWN_CHECK, false},  // the camera only without a file
    {"import", ARGS_OWN_CHECK, false},
    {"diff", ARGS_OWN_CHECK, false},  // the camera only for the word camera
};

// Linear search of kCommands; nullptr for an unknown name.
const CommandInfo* FindCommand(const std::string& name)
{
    for (const CommandInfo& c : kCommands) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

// Message boxes of the core go to stderr: the operator texts of failures, board warnings.
class CliUserInterface : public CUserInterface {
public:
    // Installs itself as the core's user interface for as long as it exists and clears that on
    // destruction, so core calls made meanwhile reach err.
    explicit CliUserInterface(std::ostream& err) : m_err(err) { SetUserInterface(this); }
    ~CliUserInterface() override { SetUserInterface(nullptr); }

    int MessageBox(const std::string& text, const std::string& /*caption*/, Icon /*icon*/,
                   Buttons buttons) override
    {
        if (m_beforeText) {
            m_beforeText();
        }
        m_err << text << '\n';
        // No operator is there to answer, so the negative choice is returned: No for a Yes/No box,
        // OK for an OK box, Cancel for any other buttons.
        return buttons == Buttons::YesNo ? IDNO : buttons == Buttons::Ok ? IDOK : IDCANCEL;
    }

    // Why it happened follows the operator text, a line each, as the tool's own remarks.
    int MessageBoxWithDetail(const std::string& text, const std::string& detail,
                             const std::string& caption, Icon icon, Buttons buttons) override
    {
        const int answer = MessageBox(text, caption, icon, buttons);
        // Each line of the detail gets the tool's prefix; an empty detail adds no lines.
        std::istringstream lines(detail);
        for (std::string line; std::getline(lines, line);) {
            m_err << "velancam-cli: " << line << '\n';
        }
        return answer;
    }

    // A signal stops retries after the attempt in progress, and jobs between two parameters.
    bool StopRequested() override { return StopSignal() != 0; }
    // Only the counts of the latest step are kept; RunCli's stopped messages print them as "after
    // STEP of TOTAL".
    void OnJobStep(int step, int total, const std::string& /*text*/) override
    {
        m_step = step;
        m_total = total;
    }

    int Step() const { return m_step; }
    int Total() const { return m_total; }
    // Runs before each text, so a trace's lines come before the failure they led to.
    void SetBeforeText(std::function<void()> before) { m_beforeText = std::move(before); }

private:
    std::ostream& m_err;
    std::function<void()> m_beforeText;
    int m_step = 0;
    int m_total = 0;
};

// Prints what goes over the line as the line monitor shows it: one line per protocol unit,
// with the time since the first, the bytes, and after a tab what they mean.
class FrameTracer {
public:
    // m_start is taken at construction, so printed times count from when the tracer was built. The
    // decoder's callback holds err by reference, so err must outlive the tracer.
    FrameTracer(std::ostream& err, Clock& clock)
        : m_clock(clock),
          m_start(clock.NowMs()),
          m_decoder([&err](const LineEntry& line) { err << FormatLineEntry(line) << '\n'; })
    {
    }
    // Finishing at destruction lets the decoder print a unit still open; in RunCli that happens
    // after finish has closed the port.
    ~FrameTracer() { m_decoder.Finish(Now()); }

    void Add(bool sent, const uint8_t* data, int count)
    {
        // Bytes go to the decoder with the time relative to m_start; it groups them into protocol
        // units itself.
        m_decoder.Feed(Now(), sent, data, static_cast<size_t>(count));
    }

    // Before other output: what is due by now, such as a wait that ran out.
    void Flush() { m_decoder.Poll(Now()); }

private:
    uint64_t Now() { return m_clock.NowMs() - m_start; }

    Clock& m_clock;
    uint64_t m_start;
    CLineDecoder m_decoder;
};

// A camera simulated inside this process, on virtual time. The line takes its time as one at
// 9600 baud would, so the camera's own work (a factory reset) ends after as many exchanges.
struct InProcessCamera {
    // Members are built in declaration order: platform first, then model on its virtual clock,
    // then host on port 1 of that platform, which RunCli opens as COM 1.
    InProcessCamera() : model(platform.Virtual()), host(platform.AddPort(1), model, Line9600()) {}
    static SimOptions Line9600()
    {
        SimOptions line;
        line.baud = 9600;
        return line;
    }
    FakeSerialPlatform platform;
    CameraModel model;
    FakeLineHost host;
};

int Failed(CCameraData& data)
{
    const int code = data.GetError();
    // Error codes 2..ERROR_CODE_MAX become the exit status as they are; any other code, 0
    // included, becomes 1, so a failure never exits 0. E.g. a Camera Link board that did not open
    // leaves no error code and exits 1.
    return code >= 2 && code <= CCommError::ERROR_CODE_MAX ? code : 1;
}

void PrintRows(std::ostream& out, bool json, const SettingsValues& values)
{
    // Parameter names come from a fresh CParamStore; values are printed as given, for every index
    // below PARAM_COUNT.
    CParamStore names;
    if (json) {
        out << "{\"parameters\":[";
        // JSON: one object per index, comma-separated, the name escaped as UTF-8 text.
        for (int i = 0; i < PARAM_COUNT; ++i) {
            out << (i ? "," : "") << "{\"index\":" << i
                << ",\"name\":" << JsonString(names.GetParamName(i)) << ",\"value\":" << values[i]
                << "}";
        }
        out << "]}\n";
        return;
    }
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // Text rows pad the index to 2 and the name to 30 columns; snprintf cuts a line longer
        // than the 96-byte buffer.
        char line[96];
        std::snprintf(line, sizeof line, "%2d  %-30s %d\n", i, names.GetParamName(i).c_str(),
                      values[i]);
        out << line;
    }
}

// Copies what the settings object holds for each parameter (GetValue with 0 as second argument),
// not a fresh read; the callers upload from the camera first.
SettingsValues StoredValues(CCameraData& data)
{
    SettingsValues v{};
    for (int i = 0; i < PARAM_COUNT; ++i) {
        v[i] = data.GetValue(i, 0);
    }
    return v;
}

// ---- info: the camera's information block ---------------------------------------------------

struct InfoField {
    const char* label;  // text output
    const char* key;    // JSON
    // A pointer to a string member of CameraInfo, read as info.*text, so one table drives both
    // output forms in the same order.
    std::string CameraInfo::*text;
};

constexpr InfoField kInfoFields[] = {
    {"Vendor", "vendor", &CameraInfo::vendor},
    {"Model", "model", &CameraInfo::model},
    {"Serial number", "serial", &CameraInfo::serial},
    {"Version", "version", &CameraInfo::version},
};

// The texts are the camera's bytes, not text of ours: escaped like every other camera data.
void PrintCameraInfo(std::ostream& out, bool json, const CameraInfo& info)
{
    if (json) {
        const char* separator = "{";
        for (const InfoField& f : kInfoFields) {
            out << separator << JsonString(f.key) << ':'
                << JsonString(info.*f.text, JsonBytes::Raw);
            separator = ",";
        }
        out << "}\n";
        return;
    }
    for (const InfoField& f : kInfoFields) {
        out << f.label << ": " << EscapeLineBytes(info.*f.text) << '\n';
    }
}

// ---- reg: the register editor's rows on the command line ----------------------------------

constexpr int REG_COUNT_MAX = 256;  // every address of an area

// The words after "reg", as the register editor reads its controls: the hexadecimal texts are
// taken as they stand, with letters in capitals as the editor's edits make them.
struct RegisterArgs {
    bool write = false;
    const CommandMenuMode* mode = nullptr;
    const CommandMenuArea* area = nullptr;
    std::string address;
    std::string data;  // write
    // Stays 1 unless a read gives a fifth word.
    int count = 1;     // read
};

// Upper-cases byte by byte through unsigned char, as std::toupper requires; "3c" becomes "3C" and
// other bytes stay as they are.
std::string Capitals(std::string_view text)
{
    std::string s(text);
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// Returns an empty string or what is wrong; the editor's own texts for a refused address or
// data, with the reason after them.
std::string ParseRegisterArgs(const std::vector<std::string>& args, RegisterArgs& r)
{
    // Word counts: read takes 4 or 5 words (read MODE AREA ADDRESS [COUNT]), write exactly 5; any
    // other count, no words included, gets the usage text.
    const bool read = !args.empty() && args[0] == "read";
    r.write = !args.empty() && args[0] == "write";
    if (!(read && (args.size() == 4 || args.size() == 5)) && !(r.write && args.size() == 5)) {
        return "'reg' takes: read MODE AREA ADDRESS [COUNT], or write MODE AREA ADDRESS DATA";
    }
    r.mode = FindCommandMenuModeByName(args[1]);
    if (r.mode == nullptr) {
        return "MODE must be fpga or eeprom";
    }
    r.area = FindCommandMenuAreaByName(args[2]);
    if (r.area == nullptr) {
        return "AREA must be common, dsp, tg, afe, if, info or lr";
    }
    // The address is tested before it is upper-cased, so 3c and 3C both pass; the refusal starts
    // with the editor's own text.
    if (!IsCommandMenuAddress(args[3])) {
        return std::string(CM_TEXT_BAD_ADDRESS) +
               " ADDRESS must be exactly two hexadecimal digits, e.g. 3C";
    }
    r.address = Capitals(args[3]);
    if (r.write) {
        // The number of data digits depends on the area through dataDigits, and the refusal names
        // that number and the area.
        if (!IsCommandMenuData(*r.area, args[4])) {
            return std::string(CM_TEXT_BAD_DATA) + " DATA must be exactly " +
                   std::to_string(r.area->dataDigits) + " hexadecimal digits in the " +
                   r.area->name + " area";
        }
        r.data = Capitals(args[4]);
    } else if (args.size() == 5) {
        const std::string& n = args[4];
        // At most three decimal digits go to stoi, so stoi cannot throw and 999 is the largest
        // value it sees; any other word becomes 0 and fails the range test. E.g. "0x10" gives 0
        // and is refused, "256" is accepted, "257" is refused.
        const bool digits =
            !n.empty() && n.size() <= 3 &&
            std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
        r.count = digits ? std::stoi(n) : 0;
        if (r.count < 1 || r.count > REG_COUNT_MAX) {
            return "COUNT must be a decimal number of registers from 1 to " +
                   std::to_string(REG_COUNT_MAX);
        }
    }
    return {};
}

// Checking only: parses into a throwaway RegisterArgs so ParseCliArgs can refuse bad words before
// any connection is made.
std::string CheckRegisterArgs(const std::vector<std::string>& args)
{
    RegisterArgs r;
    return ParseRegisterArgs(args, r);
}

// The addresses a read covers: the one typed, then the next ones up to COUNT in all, never past
// the area's last address.
std::vector<std::string> RegisterAddresses(const RegisterArgs& r)
{
    // The first entry is the address as typed, in capitals; the following ones are formatted as
    // two uppercase hex digits. E.g. FE with COUNT 5 in an area whose last address is FF gives FE
    // and FF only.
    std::vector<std::string> addresses = {r.address};
    const int first = CCommPort::ParseHex(r.address.data(), 2);
    // Stops at COUNT addresses in all or at the area's last address, whichever comes first.
    for (int a = first + 1; a < first + r.count && a <= r.area->lastAddress; ++a) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X", a);
        addresses.emplace_back(text);
    }
    return addresses;
}

int RunRegisterCommand(const CliOptions& o, CCameraData& data, FrameTracer& tracer,
                       std::ostream& out, std::ostream& err)
{
    // The words were accepted by ParseCliArgs; they are parsed again here to fill RegisterArgs.
    RegisterArgs r;
    if (const std::string why = ParseRegisterArgs(o.args, r); !why.empty()) {
        err << "velancam-cli: " << why << '\n';  // checked when the words were parsed
        return EXIT_USAGE;
    }
    // Raw writes outside the common area count only after the release message; a camera that
    // did not take it would acknowledge writes it then ignores.
    if (data.SendCommand(WRITE_PROTECT_RELEASE_MESSAGE) < 0) {
        data.ReportError();
        return Failed(data);
    }

    // Rows are printed only after every exchange succeeded; a failure midway prints none of the
    // registers already read.
    std::vector<std::pair<std::string, std::string>> rows;  // address, data
    if (r.write) {
        // A write sends a single message and waits only for its acknowledgement; the row kept for
        // JSON is the data that was sent, not a value read back.
        const CommandMenuMessage m = BuildRowWrite(*r.mode, *r.area, r.address, r.data);
        if (data.SendCommand(m.message) < 0) {
            data.ReportError();
            return Failed(data);
        }
        rows.emplace_back(r.address, r.data);
    } else {
        const std::vector<std::string> addresses = RegisterAddresses(r);
        const int total = static_cast<int>(addresses.size());
        CUserJob job(data, std::string(LoadString(IDS_JOB_REG_READ_ALL)), IDS_JOB_REG_READING);
        for (int k = 0; k < total; ++k) {
            // A stop is checked before each register, so an exchange in progress always finishes.
            // Step then counts the registers read: a signal before the fourth read prints "after 3
            // of N".
            if (job.CancelRequested()) {
                tracer.Flush();
                err << "velancam-cli: stopped by a signal after " << job.Step() << " of "
                    << job.Total() << " registers read\n";
                // 128 plus the signal number, the shell convention: 130 for SIGINT.
                return 128 + StopSignal();
            }
            job.OnStep(k + 1, total, addresses[k]);
            const CommandMenuMessage m = BuildRowRead(*r.mode, *r.area, addresses[k]);
            // The reply buffer is zeroed; only its first six bytes are decoded, zero bytes among
            // them included.
            char reply[CCommPort::REPLY_FRAME] = {};
            if (data.QueryCommand(m.message, reply) < 0) {
                data.ReportError();
                return Failed(data);
            }
            rows.emplace_back(addresses[k], DecodeRowReply(*r.area, std::string_view(reply, 6)));
        }
    }

    tracer.Flush();
    if (o.json) {
        out << "{\"registers\":[";
        for (size_t k = 0; k < rows.size(); ++k) {
            out << (k ? "," : "") << "{\"address\":" << JsonString(rows[k].first)
                << ",\"data\":" << JsonString(rows[k].second, JsonBytes::Raw) << "}";
        }
        out << "]}\n";
    } else if (!r.write) {
        for (const auto& [address, value] : rows) {
            out << address << ' ' << EscapeLineBytes(value) << '\n';
        }
    }
    return 0;
}

}  // namespace

std::string JsonString(std::string_view s, JsonBytes kind)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else if (const size_t n =
                       kind == JsonBytes::Utf8Text && c >= 0x80 ? Utf8SequenceLength(s, i) : 0;
                   n > 0) {
            out.append(s.substr(i, n));
            // Skips the rest of the sequence; the loop's ++i then moves past its last byte.
            i += n - 1;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    return out + "\"";
}

// Accepts at most one sign, then decimal digits or 0x/0X with hex digits, and writes out only when
// the value lies in [lo, hi]; on failure out is left as it was. E.g. "-0x10" gives -16, "+-5" is
// refused, and "0x" alone is read as decimal and refused at the x.
bool ParseCliNumber(std::string_view text, long long lo, long long hi, int& out)
{
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The prefix counts only when at least one character follows it, so hexadecimal needs 0x plus
    // digits.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Digits only from here: from_chars would take a second sign.
    const auto isDigit = [base](char c) {
        return (c >= '0' && c <= '9') ||
               (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    if (s.empty() || !std::all_of(s.begin(), s.end(), isDigit)) {
        return false;
    }
    unsigned long long magnitude = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || ptr != s.data() + s.size()) {
        return false;  // too large for any range we take
    }
    // Every range taken is within 32 bits; a larger magnitude is refused before it is signed,
    // so nothing is ever negated outside its type's range.
    if (magnitude > 0xFFFFFFFFull) {
        return false;
    }
    // Callers pass ranges inside int, so the final cast keeps the value. E.g. for set, 0xFFFFFFFF
    // passes the 32-bit test but exceeds INT32_MAX and is refused, while "-0x80000000" gives
    // INT32_MIN.
    const long long v =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (v < lo || v > hi) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

namespace {

// ---- factory-set and check: the panel's FACTORY SET and CHECK for test stations -------------

// The words after "check": nothing, or --log FILE.
std::string ParseCheckArgs(const std::vector<std::string>& args, std::string& logPath)
{
    // The default path is set first, so a caller has a usable log path with no words, and a
    // refusal leaves the default in place.
    logPath = CHECK_LOG_FILE;
    if (args.empty()) {
        return {};
    }
    if (args.size() == 2 && args[0] == "--log" && !args[1].empty()) {
        logPath = args[1];
        return {};
    }
    return "'check' takes only --log FILE";
}

// The words after "white-spot": nothing, or --threshold N (0..255).
std::string ParseWhiteSpotArgs(const std::vector<std::string>& args, std::optional<int>& threshold)
{
    // Reset first, so no words or a refusal leave the threshold empty, meaning none is written.
    threshold.reset();
    if (args.empty()) {
        return {};
    }
    int n = 0;
    // Exactly two words; the number may be decimal or 0x hexadecimal, so 0xFF is 255.
    if (args.size() == 2 && args[0] == "--threshold" && ParseCliNumber(args[1], 0, 255, n)) {
        threshold = n;
        return {};
    }
    return "'white-spot' takes only --threshold N, N from 0 to 255";
}

// Prints the verdict where the window would show it.
class CliVerdict : public CCheckVerdictWindow {
public:
    // Keeps the last verdict shown; RunCheckCommand prints its text, or nothing when none was
    // shown.
    void ShowVerdict(const CheckVerdict& verdict) override { shown = verdict; }
    std::optional<CheckVerdict> shown;
};

// Runs FactorySet through a document factory and maps its outcome: Done exits 0, StillBusy
// EXIT_FACTORY_BUSY, a stop 128 plus the signal, and the three failures the camera data's error
// code through Failed. JSON goes out only for Done and StillBusy, with the number of reads made.
int RunFactorySetCommand(const CliOptions& o, CTalvoDoc& doc, std::ostream& out, std::ostream& err)
{
    CTalvoDocFactory factory(doc);
    const FactorySetResult r = FactorySet(factory);
    using Outcome = FactorySetResult::Outcome;
    if (o.json && (r.outcome == Outcome::Done || r.outcome == Outcome::StillBusy)) {
        out << "{\"completed\":" << (r.outcome == Outcome::Done ? "true" : "false")
            << ",\"reads\":" << r.reads << "}\n";
    }
    switch (r.outcome) {
        case Outcome::Done:
            return 0;
        case Outcome::StillBusy:
            err << "velancam-cli: FACTORY SETTING still read 1 after " << r.reads
                << " reads; the camera has not reported the end of its reset\n";
            return EXIT_FACTORY_BUSY;
        case Outcome::Cancelled:
            err << "velancam-cli: stopped by a signal after " << r.reads << " reads\n";
            return 128 + StopSignal();
        case Outcome::WriteFailed:
        case Outcome::ReadFailed:
        case Outcome::ReadBackFailed:
            break;
    }
    return Failed(doc.Data());
}

int RunCheckCommand(const CliOptions& o, CTalvoDoc& doc, std::ostream& out, std::ostream& err)
{
    std::string logPath;
    // The words were accepted by ParseCliArgs, so the refusal text is ignored and only logPath is
    // used.
    ParseCheckArgs(o.args, logPath);
    CTalvoDocFactory factory(doc);
    CliVerdict verdict;
    const CheckResult r = CheckAgainstDefaults(factory, verdict, logPath);
    using Outcome = CheckResult::Outcome;
    if (r.outcome == Outcome::ReadFailed) {
        return Failed(doc.Data());
    }
    if (r.outcome == Outcome::Cancelled) {
        err << "velancam-cli: stopped by a signal before everything was read\n";
        return 128 + StopSignal();
    }
    // The indices without the blank after each.
    std::vector<int> indices;
    // The mismatches text is read as whitespace-separated numbers, stopping at the first word that
    // is not one; "3 17 " gives 3 and 17.
    std::istringstream list(r.mismatches);
    for (int i = 0; list >> i;) {
        indices.push_back(i);
    }
    // Only a pass counts as logged; the other outcomes that reach here report logged as false.
    const bool logged = r.outcome == Outcome::Passed;
    if (o.json) {
        out << "{\"verdict\":" << JsonString(verdict.shown ? verdict.shown->text : "")
            << ",\"mismatches\":[";
        for (size_t i = 0; i < indices.size(); ++i) {
            out << (i ? "," : "") << indices[i];
        }
        out << "],\"log\":" << JsonString(logPath) << ",\"logged\":" << (logged ? "true" : "false")
            << "}\n";
    } else {
        out << (verdict.shown ? verdict.shown->text : "");
        for (int i : indices) {
            out << ' ' << i;
        }
        out << '\n';
    }
    switch (r.outcome) {
        case Outcome::Passed:
            return 0;
        case Outcome::Failed:
            return EXIT_CHECK_NG;
        default:
            return EXIT_CANNOT_CREATE;  // passed, but the line is not in the log; stderr says why
    }
}

}  // namespace

// Options come first: scanning stops at the first word that does not start with '-', which becomes
// the command, and the words after it are the command's. Returns an empty string when the line is
// accepted, else the text to show; --help ends checking once the options are read, so --help alone
// needs no command.
std::string ParseCliArgs(const std::vector<std::string>& words, CliOptions& o)
{
    size_t i = 0;
    // Refuses a second connection option, even the same one again: --com 1 --com 2 is refused.
    auto setPath = [&](CliOptions::Path p) -> std::string {
        if (o.path != CliOptions::Path::None) {
            return "choose one connection: --com, --device, --cl-lib or --simulate";
        }
        o.path = p;
        return {};
    };
    for (; i < words.size(); ++i) {
        const std::string& w = words[i];
        // An empty word or a lone '-' also ends the options and is taken as the command.
        if (w.empty() || w[0] != '-' || w == "-") {
            break;
        }
        // Takes the next word as the option's value and moves i past it; fails when no word is
        // left.
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= words.size()) {
                return false;
            }
            v = words[++i];
            return true;
        };
        std::string v;
        // why carries setPath's refusal for this option and is checked once the option is handled.
        std::string why;
        if (w == "--help" || w == "-h") {
            o.help = true;
        } else if (w == "--json") {
            o.json = true;
        } else if (w == "--trace") {
            o.trace = true;
        } else if (w == "--simulate") {
            why = setPath(CliOptions::Path::Simulate);
        } else if (w == "--com") {
            // The port's own range test decides what exists (COM1..COM10).
            if (!value(v) || !ParseCliNumber(v, 0, 255, o.com)) {
                return "--com needs a port number, 1 to 10";
            }
            why = setPath(CliOptions::Path::Com);
        } else if (w == "--device") {
            if (!value(v) || v.empty()) {
                return "--device needs the path of a serial device";
            }
            o.device = v;
            why = setPath(CliOptions::Path::Device);
        } else if (w == "--cl-lib") {
            if (!value(v) || v.empty()) {
                return "--cl-lib needs the file of a Camera Link serial library";
            }
            // The library file travels in o.device as well; path tells RunCli how to open it.
            o.device = v;
            why = setPath(CliOptions::Path::CameraLink);
        } else {
            return "unknown option '" + w + "'";
        }
        if (!why.empty()) {
            return why;
        }
    }
    if (o.help) {
        return {};
    }
    if (i >= words.size()) {
        return "no command given";
    }
    o.command = words[i++];
    // Every word after the command belongs to it, even one starting with '-'.
    o.args.assign(words.begin() + static_cast<long>(i), words.end());
    const CommandInfo* c = FindCommand(o.command);
    if (c == nullptr) {
        return "unknown command '" + o.command + "'";
    }
    // A fixed-count command needs exactly that many words, so "get 5 6" is refused.
    if (c->args != ARGS_OWN_CHECK && static_cast<int>(o.args.size()) != c->args) {
        return "'" + o.command + "' takes " + std::to_string(c->args) +
               (c->args == 1 ? " argument" : " arguments");
    }
    // o.args[0] exists here because save, load and show each take exactly one word, tested just
    // above.
    if ((o.command == "save" || o.command == "load" || o.command == "show") && o.args[0].empty()) {
        return "'" + o.command + "' needs the name of a settings file";
    }
    // The connection test comes before the number tests, so "get 99" without a connection reports
    // the missing connection first.
    if (c->needsCamera && o.path == CliOptions::Path::None) {
        return "'" + o.command +
               "' needs a camera: give --com N, --device PATH, --cl-lib FILE or --simulate";
    }
    int n = 0;
    // Row 83 is reserved: the camera has nothing behind it to read or write.
    if ((o.command == "get" || o.command == "set") &&
        !ParseCliNumber(o.args[0], 0, PARAM_COUNT - 2, n)) {
        return "INDEX must be a parameter index from 0 to 82";
    }
    // VALUE may span the whole int range; n is thrown away because RunCli parses the words again.
    if (o.command == "set" && !ParseCliNumber(o.args[1], INT32_MIN, INT32_MAX, n)) {
        return "VALUE must be a whole number, decimal or 0x hexadecimal";
    }
    if (o.command == "reg") {
        return CheckRegisterArgs(o.args);
    }
    if (o.command == "check") {
        std::string logPath;
        return ParseCheckArgs(o.args, logPath);
    }
    if (o.command == "white-spot") {
        std::optional<int> threshold;
        return ParseWhiteSpotArgs(o.args, threshold);
    }
    // For export, import and diff their own parser decides, and a connection is demanded only when
    // the parsed words need the camera.
    if (IsSettingsTextCommand(o.command)) {
        SettingsTextArgs t;
        if (std::string why = ParseSettingsTextArgs(o.command, o.args, t); !why.empty()) {
            return why;
        }
        if (SettingsTextNeedsCamera(t) && o.path == CliOptions::Path::None) {
            return "'" + o.command +
                   "' of the camera needs a connection: give --com N, --device PATH, --cl-lib "
                   "FILE or --simulate";
        }
    }
    return {};
}

// Expects options accepted by ParseCliArgs, which is why the argument parses below ignore their
// results. Help, ports, settings-text commands without a camera and show all run before any
// connection is made.
int RunCli(const CliOptions& o, std::ostream& out, std::ostream& err)
{
    if (o.help) {
        out << CliHelp();
        return 0;
    }
    // The interface is installed before any core call so message boxes reach err; doc works on the
    // same theCameraData.
    CliUserInterface ui(err);
    CCameraData& data = theCameraData;
    CTalvoDoc doc(data);

    if (o.command == "ports") {
        return RunPortsCommand(o.json, out, err);
    }

    if (IsSettingsTextCommand(o.command)) {
        SettingsTextArgs t;
        ParseSettingsTextArgs(o.command, o.args, t);
        if (!SettingsTextNeedsCamera(t)) {
            return RunSettingsTextCommand(t, o.json, nullptr, out, err);
        }
    }

    // show decodes the file without the document: an unreadable file exits EXIT_NO_INPUT, a file
    // too large or with refused content EXIT_FILE_REFUSED.
    if (o.command == "show") {
        std::vector<uint8_t> bytes;
        std::string error;
        const FileReadStatus read = ReadFileBytes(o.args[0], bytes, error);
        if (read != FileReadStatus::Ok) {
            err << error << '\n';
            return read == FileReadStatus::TooLarge ? EXIT_FILE_REFUSED : EXIT_NO_INPUT;
        }
        const DecodedSettings d = DecodeSettings(bytes.data(), bytes.size());
        if (d.status != DecodedSettings::Ok) {
            err << CTalvoDoc::RefusalText(d.status, o.args[0]) << '\n';
            return EXIT_FILE_REFUSED;
        }
        PrintRows(out, o.json, d.values);
        return 0;
    }

    // Connect. COM N follows the desktop program's Ports/COM<N> entries too, where this build
    // can read them.
    UseProfileForCliComPorts();
    // Owns the in-process camera for the whole run; data's platform points into it, and finish
    // clears that pointer before the camera is destroyed on return.
    std::unique_ptr<InProcessCamera> simulated;
    int r = 0;
    switch (o.path) {
        case CliOptions::Path::Simulate:
            simulated = std::make_unique<InProcessCamera>();
            data.SetPlatform(&simulated->platform);
            r = data.OpenComPort(1, 9600);
            break;
        case CliOptions::Path::Device:
            // The device stands in for COM 1 of this process.
            SetProcessVariable("VELANCAM_COM1", o.device);
            r = data.OpenComPort(1, 9600);
            break;
        case CliOptions::Path::Com:
            r = data.OpenComPort(o.com, 9600);
            break;
        case CliOptions::Path::CameraLink:
            r = data.OpenCameraLink(o.device);  // a refusal's reason is in its message
            if (r == 0 && !CCommPort::IsCameraLinkOpen()) {
                r = -1;  // the board did not open; its message is already on stderr
            }
            break;
        case CliOptions::Path::None:
            break;
    }
    // With a simulated camera, trace times follow its virtual clock, so they show simulated line
    // time; otherwise the steady clock is used.
    Clock& clock = simulated ? static_cast<Clock&>(simulated->platform.Virtual())
                             : static_cast<Clock&>(SteadyClock::Instance());
    FrameTracer tracer(err, clock);
    // Without --trace the tracer is still built but never gets bytes, and its flushes only let the
    // decoder poll.
    if (o.trace) {
        data.SetTrace(
            [&](bool sent, const uint8_t* bytes, int count) { tracer.Add(sent, bytes, count); });
        ui.SetBeforeText([&] { tracer.Flush(); });
    }
    // Every return after the connection attempt goes through finish, even one after a failed open,
    // so the hooks are removed and the port closed on each path.
    auto finish = [&](int status) {
        tracer.Flush();
        ui.SetBeforeText(nullptr);
        data.SetTrace(nullptr);
        // The port is closed while its platform is still set, and the platform is dropped
        // afterwards.
        data.ClosePort();
        data.SetPlatform(nullptr);
        return status;
    };
    // Stopped by a signal between two parameters: say how far the work got.
    auto stopped = [&](const char* done) {
        tracer.Flush();
        err << "velancam-cli: stopped by a signal after " << ui.Step() << " of " << ui.Total()
            << " parameters " << done << '\n';
        return finish(128 + StopSignal());
    };
    // diff keeps exit 1 for differing settings, so a failed connection without an error code
    // (Failed gives 1) exits EXIT_UNAVAILABLE instead; with a real error code diff exits with it
    // like the other commands.
    if (r < 0 && o.command == "diff" && Failed(data) == 1) {
        return finish(EXIT_UNAVAILABLE);  // 1 is diff's "the settings differ"
    }
    if (r < 0) {
        return finish(Failed(data));
    }

    const std::string& cmd = o.command;
    if (IsSettingsTextCommand(cmd)) {
        SettingsTextArgs t;
        ParseSettingsTextArgs(cmd, o.args, t);
        // The camera's values come from the program's own read-all.
        const auto readAll = [&](SettingsValues& values) {
            CUserJob job(data, cmd, IDS_JOB_READING);
            const int read = doc.UploadAll();
            tracer.Flush();
            if (read == JOB_CANCELLED) {
                err << "velancam-cli: stopped by a signal after " << ui.Step() << " of "
                    << ui.Total() << " parameters read\n";
                return 128 + StopSignal();
            }
            if (read < 0) {
                return Failed(data);
            }
            values = StoredValues(data);
            return 0;
        };
        return finish(RunSettingsTextCommand(t, o.json, readAll, out, err));
    }
    if (cmd == "read-all") {
        CUserJob job(data, "read-all", IDS_JOB_READING);
        r = doc.UploadAll();
        // The stop is tested before r < 0, so a cancelled job gets the signal's exit status
        // instead of an error code.
        if (r == JOB_CANCELLED) {
            return stopped("read");
        }
        if (r < 0) {
            return finish(Failed(data));
        }
        tracer.Flush();
        PrintRows(out, o.json, StoredValues(data));
        return finish(0);
    }
    if (cmd == "info") {
        // The adjustment window's refresh: every word of the block read from the camera, in
        // order; nothing is printed from a block read only in part.
        std::array<int, INFO_PARAMS> words{};
        CUserJob job(data, "info", IDS_JOB_READING);
        // A stop is checked before each word; any failed read ends the command with nothing
        // printed.
        for (int k = 0; k < INFO_PARAMS; ++k) {
            if (job.CancelRequested()) {
                return stopped("read");
            }
            // The words are the parameters from INFO_FIRST_PARAM on, kept in order for
            // DecodeCameraInfo.
            const int index = INFO_FIRST_PARAM + k;
            job.OnStep(k + 1, INFO_PARAMS, data.GetParamName(index));
            if (doc.UploadParam(index) < 0) {
                return finish(Failed(data));
            }
            words[k] = data.GetValue(index, 0);
        }
        tracer.Flush();
        PrintCameraInfo(out, o.json, DecodeCameraInfo(words));
        return finish(0);
    }
    if (cmd == "get" || cmd == "set") {
        int index = 0;
        // Results ignored: ParseCliArgs already accepted these words, so index lies within
        // 0..PARAM_COUNT - 2.
        ParseCliNumber(o.args[0], 0, PARAM_COUNT - 2, index);
        int value = 0;
        if (cmd == "set") {
            ParseCliNumber(o.args[1], INT32_MIN, INT32_MAX, value);
            r = doc.SendParam(index, value);
        } else {
            r = doc.UploadParam(index);
        }
        if (r < 0) {
            return finish(Failed(data));
        }
        tracer.Flush();
        if (o.json) {
            out << "{\"index\":" << index << ",\"name\":" << JsonString(data.GetParamName(index))
                << ",\"value\":" << data.GetValue(index, 0)
                << ",\"changed\":" << (r > 0 ? "true" : "false") << "}\n";
        } else if (cmd == "get") {
            // Text output prints the value only for get; a successful set prints nothing.
            out << data.GetValue(index, 0) << '\n';
        }
        return finish(0);
    }
    if (cmd == "save") {
        // Everything is read first, so the file holds the camera's current values; a stop before
        // the end writes no file.
        CUserJob job(data, "save", IDS_JOB_READING);
        r = doc.UploadAll();
        if (r == JOB_CANCELLED) {
            return stopped("read; nothing saved");
        }
        if (r < 0) {
            return finish(Failed(data));
        }
        // A failed write exits EXIT_CANNOT_CREATE rather than an error code; the JSON byte count
        // is the fixed settings file size.
        if (!doc.SaveDocument(o.args[0])) {
            return finish(EXIT_CANNOT_CREATE);
        }
        if (o.json) {
            out << "{\"file\":" << JsonString(o.args[0]) << ",\"bytes\":" << SETTINGS_FILE_SIZE
                << "}\n";
        }
        return finish(0);
    }
    if (cmd == "load") {
        int sent = 0;
        // OpenDocument reads the file and sends its values, passing the send result back through
        // sent. Failed and Mismatch both exit EXIT_FILE_REFUSED, an unreadable file EXIT_NO_INPUT.
        switch (doc.OpenDocument(o.args[0], &sent)) {
            case CTalvoDoc::OpenResult::Unreadable:
                return finish(EXIT_NO_INPUT);
            case CTalvoDoc::OpenResult::Failed:
                return finish(EXIT_FILE_REFUSED);
            case CTalvoDoc::OpenResult::Mismatch:
                return finish(EXIT_FILE_REFUSED);
            case CTalvoDoc::OpenResult::Opened:
                break;
        }
        // sent is looked at only once the file opened; a stop while sending reports how many
        // parameters were written.
        if (sent == JOB_CANCELLED) {
            return stopped("written");
        }
        if (sent < 0) {
            return finish(Failed(data));
        }
        if (o.json) {
            out << "{\"file\":" << JsonString(o.args[0]) << ",\"sent\":true}\n";
        }
        return finish(0);
    }
    if (cmd == "send") {
        // Waits only for the acknowledgement; a failure shows its text and exits with the error
        // code.
        if (data.SendCommand(o.args[0]) < 0) {
            data.ReportError();
            return finish(Failed(data));
        }
        if (o.json) {
            out << "{\"message\":" << JsonString(o.args[0], JsonBytes::Raw)
                << ",\"acknowledged\":true}\n";
        }
        return finish(0);
    }
    if (cmd == "reg") {
        return finish(RunRegisterCommand(o, data, tracer, out, err));
    }
    if (cmd == "factory-set") {
        return finish(RunFactorySetCommand(o, doc, out, err));
    }
    if (cmd == "check") {
        return finish(RunCheckCommand(o, doc, out, err));
    }
    if (cmd == "white-spot") {
        std::optional<int> threshold;
        // Threshold words were already accepted; an empty optional means none was given.
        ParseWhiteSpotArgs(o.args, threshold);
        // Pending trace lines go out before the command prints anything of its own.
        tracer.Flush();
        if (simulated) {
            // The simulated camera runs on virtual time: a wait moves its clock.
            return finish(RunWhiteSpotCommand(data, threshold, o.json, out, err, [&](int ms) {
                simulated->platform.Virtual().Advance(static_cast<uint64_t>(ms));
            }));
        }
        return finish(RunWhiteSpotCommand(data, threshold, o.json, out, err));
    }
    if (cmd == "query") {
        // Seven zeroed bytes take the reply; only the first six are printed.
        char buffer[7] = {};
        if (data.QueryCommand(o.args[0], buffer) < 0) {
            data.ReportError();
            return finish(Failed(data));
        }
        tracer.Flush();
        // All six bytes, whatever they are: a zero byte does not end the reply.
        const std::string_view reply(buffer, 6);
        if (o.json) {
            out << "{\"message\":" << JsonString(o.args[0], JsonBytes::Raw)
                << ",\"reply\":" << JsonString(reply, JsonBytes::Raw) << "}\n";
        } else {
            out << EscapeLineBytes(reply) << '\n';
        }
        return finish(0);
    }
    // A command name with no branch above exits EXIT_USAGE, after finish has closed the port.
    return finish(EXIT_USAGE);
}

const char* CliHelp()
{
    // Built once, on the first call, as a function-local static, so the returned pointer stays
    // valid for the rest of the program; DEFAULT_COM_PORT_FORM is spliced into the --com line.
    static const std::string help = std::string("Usage: velancam-cli [--com N | --device PATH | --cl-lib FILE | --simulate]\n"
           "                    [--json] [--trace] COMMAND [ARGS]\n"
           "\n"
           "Reads and writes the settings of a VELANCAM-SX camera.\n"
           "\n"
           "Connection (one of them; 'show', 'ports', 'import' and the files of 'export' and\n"
           "'diff' need none):\n"
           "  --com N         COM port N (1..10): the device in $VELANCAM_COM<N>, else the\n"
           "                  desktop program's profile entry Ports/COM<N> (set in its Ports\n"
           "                  window; not read by builds without Qt), else ") +
        DEFAULT_COM_PORT_FORM +
        "\n"
           "  --device PATH   the serial device at PATH (9600 baud, 8 data bits, no parity, 1 stop "
           "bit)\n"
           "  --cl-lib FILE   a Camera Link frame grabber's serial library\n"
           "  --simulate      a simulated camera inside this program\n"
           "\n"
           "Commands:\n"
           "  read-all            read every readable parameter; print all 84 rows: index, name, "
           "value\n"
           "  get INDEX           read one parameter (0..82) from the camera; print its value\n"
           "  set INDEX VALUE     write one parameter (0..82); VALUE decimal or 0x hex, with\n"
           "                      at most one sign\n"
           "  save FILE           read all, then store FILE as a settings file\n"
           "  load FILE           open FILE as the program does: take its bulk values and send "
           "them\n"
           "  show FILE           print a settings file's 84 values; no camera needed\n"
           "  send MESSAGE        send a raw message (no reply awaited beyond the "
           "acknowledgement)\n"
           "  query MESSAGE       send a raw message and print the reply's six data characters\n"
           "                      (bytes that are not printable as \\xHH, a backslash as \\\\)\n"
           "  reg read MODE AREA ADDRESS [COUNT]\n"
           "                      read the register at ADDRESS and the ones after it, COUNT in\n"
           "                      all (decimal, default 1), never past the end of the area;\n"
           "                      print a line per register: ADDRESS DATA\n"
           "  reg write MODE AREA ADDRESS DATA\n"
           "                      write one register. MODE: fpga or eeprom. AREA: common, dsp,\n"
           "                      tg, afe, if, info or lr. ADDRESS: two hex digits. DATA: four\n"
           "                      hex digits in common, afe and info, two in the others, sent in\n"
           "                      the order typed. Both send the write-protect release message\n"
           "                      first\n"
           "  factory-set         return the camera to its factory settings: write FACTORY\n"
           "                      SETTING = 1, read it until the camera clears it (at most 50\n"
           "                      reads), then read everything back\n"
           "  check [--log FILE]  read everything and compare parameters 0..52 (but 12 and 13)\n"
           "                      with their defaults; print OK, or NG and the differing\n"
           "                      indices. A pass appends date, model name and serial number to\n"
           "                      FILE (default ./VELANCAM_Check.csv, Shift-JIS, CR LF)\n"
           "  white-spot [--threshold N]\n"
           "                      start the camera's white-spot detection (writing the\n"
           "                      threshold first when given), wait for it and print the spots\n"
           "                      found: \"No. n: x = X,  y = Y\" lines\n"
           "  info                read the camera's information block (parameters 60..81) and\n"
           "                      print its vendor, model, serial number and version, one\n"
           "                      \"Label: text\" line each (camera bytes escaped as for query)\n"
           "  export [FILE] [--json]\n"
           "                      print the 84 values of the settings file FILE, or of the\n"
           "                      camera (read-all) when no file is named or FILE is the\n"
           "                      word camera, as lines (index, name, value) or as JSON with\n"
           "                      what the panel shows for each\n"
           "  import TEXT OUT     turn the JSON TEXT (as export --json prints it) into the\n"
           "                      settings file OUT; refused, writing nothing, when a row is\n"
           "                      missing, given twice, misnamed or outside its range\n"
           "  diff A B [--json]   list the parameters whose values differ between the settings\n"
           "                      files A and B (either may be the word camera: read-all): index,\n"
           "                      name, A's value -> B's value; \"No differences\" when equal\n"
           "  ports               list COM 1..10 (device, what set it: VELANCAM_COM<N>, the\n"
           "                      profile or the default, whether it is present) and the serial\n"
           "                      devices of this machine (stable /dev/serial/by-id name where\n"
           "                      there is one, description, the COM ports that reach it)\n"
           "\n"
           "Options:\n"
           "  --json          print machine-readable output\n"
           "  --trace         print every frame sent and received, with time stamps, on stderr:\n"
           "                  a line per ENQ, ACK, NAK or frame (time, host> or cam>, the\n"
           "                  bytes), then a tab and what it means; \"error: \" marks a refused\n"
           "                  frame, a bad checksum, noise or a wait that ran out\n"
           "  --help          show this text\n"
           "\n"
           "Exit status:\n"
           "  0      success (diff: no differences)\n"
           "  1      diff: the settings differ\n"
           "  1      the connection could not be made for a reason without an error code\n"
           "         (a Camera Link board that did not open; its message is on stderr)\n"
           "  2..27  a camera operation failed with this error code; its text is on stderr\n"
           "  64     the command line is wrong\n"
           "  65     a settings file was refused (not a settings file, or it ends early), or\n"
           "         import: the text was refused (nothing is written)\n"
           "  66     a file could not be read\n"
           "  69     diff: the connection could not be made for a reason without an error\n"
           "         code (where other commands exit 1)\n"
           "  69     ports: this build cannot list the machine's serial devices (made without\n"
           "         Qt Serial Port); the COM ports are listed all the same\n"
           "  73     a file could not be written\n"
           "         (check: passed, but the line could not be added to the log)\n"
           "  75     factory-set: the camera still reported FACTORY SETTING 1 after 50 reads\n"
           "  76     check: NG, some parameters differ from their defaults\n"
           "  80     white-spot: the camera found more spots than it can list\n"
           "  81     white-spot: the camera reported a detection error\n"
           "  82     white-spot: the detection had not ended after 60 s\n"
           "  130    stopped by SIGINT (143: SIGTERM) between two parameters; the exchange in\n"
           "         progress is finished first, and a second signal ends the program at once\n";
    return help.c_str();
}
