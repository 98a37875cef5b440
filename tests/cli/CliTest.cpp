// velancam-cli as scripts use it: arguments, outputs and exit statuses.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "link/CommPort.h"
#include "link/LineText.h"
#include "model/SettingsFile.h"
#include "support/RunProcess.h"
#include "support/SimProcess.h"

namespace {

// Runs the built command-line program with these arguments and returns its exit status and
// captured stdout and stderr, which the tests read as status, out and err.
ProcessResult Cli(const std::vector<std::string>& args)
{
    return RunProcess(VELANCAM_CLI_PATH, args);
}

// Counts newline characters only, so a last line without a trailing newline is not counted; the
// tests use it as a count of printed rows.
int CountLines(const std::string& s)
{
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST(CliArgs, UsageErrors)
{
    // Each word list must be refused. The cases cover a missing or unknown command, commands
    // needing a camera with no connection option, index 84 past the last row 83, reserved row 83,
    // empty file names, malformed numbers, a value wider than 32 bits, two connection options at
    // once and an extra word after info.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {},
             {"--simulate"},
             {"--simulate", "frobnicate"},
             {"get", "3"},  // no connection
             {"--simulate", "get"},
             {"--simulate", "get", "84"},
             {"--simulate", "get", "83"},  // reserved: nothing behind it on the camera
             {"--simulate", "set", "83", "0"},
             {"--simulate", "save", ""},
             {"show", ""},
             {"--simulate", "get", "-1"},
             {"--simulate", "get", "3x"},
             {"--simulate", "set", "3", "ten"},
             {"--simulate", "set", "3", "0x1FFFFFFFF"},
             {"--simulate", "set", "3"},
             {"--simulate", "--com", "1", "get", "3"},
             {"--com", "x", "get", "3"},
             {"--device"},
             {"--frobnicate", "show", "a.qx"},
             {"show"},
             {"info"},  // no connection
             {"--simulate", "info", "all"},
         }) {
        CliOptions o;
        // ParseCliArgs returns an empty string only on success, so any non-empty reason passes;
        // the word list is printed because several cases differ by one word.
        EXPECT_NE(ParseCliArgs(words, o), "") << ::testing::PrintToString(words);
    }
}

// One strict reading of numbers: a single optional sign, then decimal or 0x hexadecimal digits.
TEST(CliArgs, Numbers)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // The cases include both int32 limits and one past each, a second sign in either order, a sign
    // after 0x, leading or trailing spaces and exponent notation.
    for (const Case& c : {
             Case{"976", true, 976},
             Case{"+5", true, 5},
             Case{"-5", true, -5},
             Case{"0x3D0", true, 0x3D0},
             Case{"0X3d0", true, 0x3D0},
             Case{"-0x10", true, -16},
             Case{"2147483647", true, INT32_MAX},
             Case{"-2147483648", true, INT32_MIN},
             Case{"0", true, 0},
             Case{"--5", false, 0},
             Case{"+-5", false, 0},
             Case{"-+5", false, 0},
             Case{"0x-5", false, 0},
             Case{"0x+5", false, 0},
             Case{"--9223372036854775808", false, 0},
             Case{"-9223372036854775808", false, 0},
             Case{"99999999999999999999999", false, 0},
             Case{"2147483648", false, 0},
             Case{"-2147483649", false, 0},
             Case{"0x", false, 0},
             Case{"", false, 0},
             Case{"-", false, 0},
             Case{" 5", false, 0},
             Case{"5 ", false, 0},
             Case{"1e3", false, 0},
             Case{"0x1G", false, 0},
         }) {
        // 12345 is a sentinel: a refused text must leave the output argument exactly as it was.
        int value = 12345;
        EXPECT_EQ(ParseCliNumber(c.text, INT32_MIN, INT32_MAX, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, 12345) << c.text;  // untouched
        }
    }
    int value = 0;
    // The range is checked after parsing: -0x1 is -1, below the minimum 0, and 83 is one past the
    // maximum 82, so both fail; -0 parses to 0, which is inside the range.
    EXPECT_FALSE(ParseCliNumber("-0x1", 0, 82, value));
    EXPECT_FALSE(ParseCliNumber("83", 0, 82, value));
    EXPECT_TRUE(ParseCliNumber("-0", 0, 82, value));
}

// Camera bytes never reach a terminal or a JSON reader unescaped.
TEST(CliOutput, CameraBytesAreEscaped)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        const char* printable;
        const char* json;
    };
    for (const Case& c : {
             Case{"03D000", "03D000", "\"03D000\""},
             Case{"\x1B[2J\0A"s, "\\x1B[2J\\x00A", "\"\\u001b[2J\\u0000A\""},
             Case{"a\\b\"\x7F", "a\\\\b\"\\x7F", "\"a\\\\b\\\"\\u007f\""},
             Case{"\n\t\xC3\xA9\xFF", "\\x0A\\x09\\xC3\\xA9\\xFF",
                  "\"\\n\\u0009\\u00c3\\u00a9\\u00ff\""},
         }) {
        EXPECT_EQ(EscapeLineBytes(c.bytes), c.printable) << c.printable;
        EXPECT_EQ(JsonString(c.bytes, JsonBytes::Raw), c.json) << c.printable;
    }
    // Names and file names keep their UTF-8; bytes that are not UTF-8 are escaped.
    EXPECT_EQ(JsonString("caf\xC3\xA9.qx"), "\"caf\xC3\xA9.qx\"");
    EXPECT_EQ(JsonString("bad\xC3(\xE0\x80\x80\xED\xA0\x80"),
              "\"bad\\u00c3(\\u00e0\\u0080\\u0080\\u00ed\\u00a0\\u0080\"");
}

// The register editor's words: what is refused, and why.
TEST(CliArgs, RegisterWords)
{
    struct Case {
        std::vector<std::string> words;  // after --simulate reg
        const char* why;                 // the start of the reason, "" when accepted
    };
    // The cases set these rules: MODE is fpga or eeprom in any letter case. ADDRESS is exactly two
    // hex digits with no 0x. DATA is two hex digits for dsp and four for common. COUNT is a plain
    // decimal from 1 to 256, with no leading zero and no hex.
    for (const Case& c : {
             Case{{}, "'reg' takes"},
             Case{{"read", "fpga", "tg"}, "'reg' takes"},
             Case{{"read", "fpga", "tg", "3C", "1", "2"}, "'reg' takes"},
             Case{{"write", "fpga", "tg", "3C"}, "'reg' takes"},
             Case{{"peek", "fpga", "tg", "3C"}, "'reg' takes"},
             Case{{"read", "flash", "tg", "3C"}, "MODE"},
             Case{{"read", "fpga", "i/f", "3C"}, "AREA"},
             Case{{"read", "fpga", "tg", "3"}, "アドレスの入力が不正です。"},
             Case{{"read", "fpga", "tg", "0x3C"}, "アドレスの入力が不正です。"},
             Case{{"write", "fpga", "tg", "13C", "zz"}, "アドレスの入力が不正です。"},
             Case{{"write", "fpga", "common", "3C", "ABC"}, "データの入力が不正です。"},
             Case{{"write", "fpga", "dsp", "3C", "00A5"}, "データの入力が不正です。"},
             Case{{"write", "fpga", "info", "3C", "A5"}, "データの入力が不正です。"},
             Case{{"write", "fpga", "lr", "3C", "0x5"}, "データの入力が不正です。"},
             Case{{"read", "fpga", "tg", "3C", "0"}, "COUNT"},
             Case{{"read", "fpga", "tg", "3C", "257"}, "COUNT"},
             Case{{"read", "fpga", "tg", "3C", "0x10"}, "COUNT"},
             Case{{"read", "fpga", "tg", "3C", "-1"}, "COUNT"},
             Case{{"read", "fpga", "tg", "3C", "0016"}, "COUNT"},
             Case{{"read", "eeprom", "info", "7f"}, ""},
             Case{{"read", "FPGA", "afe", "00", "256"}, ""},
             Case{{"write", "eeprom", "dsp", "3c", "a5"}, ""},
             Case{{"write", "fpga", "common", "7F", "12ab"}, ""},
         }) {
        std::vector<std::string> words = {"--simulate", "reg"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        CliOptions o;
        const std::string why = ParseCliArgs(words, o);
        // Only the start of the reason is compared. An empty expected prefix matches any reason,
        // so the next check separates accepted from refused.
        EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why)
            << ::testing::PrintToString(words) << ": " << why;
        EXPECT_EQ(why.empty(), *c.why == '\0') << ::testing::PrintToString(words);
    }
    CliOptions o;
    // Valid register words are still refused when no connection option is given.
    EXPECT_NE(ParseCliArgs({"reg", "read", "fpga", "tg", "00"}, o).find("needs a camera"),
              std::string::npos);
}

TEST(CliArgs, Accepted)
{
    CliOptions o;
    // Options may precede the command in any order, and the words after the command are kept
    // verbatim in args, hex text included.
    EXPECT_EQ(ParseCliArgs({"--json", "--device", "/dev/pts/3", "--trace", "set", "7", "0x3D0"}, o),
              "");
    EXPECT_EQ(o.path, CliOptions::Path::Device);
    EXPECT_EQ(o.device, "/dev/pts/3");
    EXPECT_TRUE(o.json && o.trace);
    EXPECT_EQ(o.command, "set");
    EXPECT_EQ(o.args, (std::vector<std::string>{"7", "0x3D0"}));

    CliOptions show;
    EXPECT_EQ(ParseCliArgs({"show", "a.qx"}, show), "");  // no camera needed
    CliOptions negative;
    // After set's index, "-7" is taken as the value, not as an option.
    EXPECT_EQ(ParseCliArgs({"--simulate", "set", "5", "-7"}, negative), "");
}

class CliProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place and creates a unique directory; a fatal
        // failure in SetUp stops the test before its body runs.
        char tmpl[] = "/tmp/velancam-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // remove_all deletes the directory and everything the test or the program wrote into it.
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The name may include a subfolder that does not exist, as the failing save case relies on.
    std::string File(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

TEST_F(CliProgram, ReadAllPrintsEveryRow)
{
    const ProcessResult r = Cli({"--simulate", "read-all"});
    EXPECT_EQ(r.status, 0) << r.err;
    // There is one row per index from 0 to 83, reserved row 83 included; indexes are right-aligned
    // to two characters, hence the space before 7.
    EXPECT_EQ(CountLines(r.out), 84);
    EXPECT_NE(r.out.find(" 7  Programable Shutter"), std::string::npos);
    EXPECT_NE(r.out.find("83  (Reserved)"), std::string::npos);
}

TEST_F(CliProgram, SaveWritesASettingsFileThatShowReadsBack)
{
    const std::string file = File("camera.qx");
    ASSERT_EQ(Cli({"--simulate", "save", file}).status, 0);
    // save writes exactly the settings file size, and show prints the same table as read-all, so
    // equal output means every simulated value came back unchanged.
    EXPECT_EQ(std::filesystem::file_size(file), SETTINGS_FILE_SIZE);
    const ProcessResult shown = Cli({"show", file});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, Cli({"--simulate", "read-all"}).out);

    const ProcessResult json = Cli({"--json", "show", file});
    // rfind from position 0 is a prefix test: the JSON object starts with the parameters array and
    // row 0.
    EXPECT_EQ(
        json.out.rfind("{\"parameters\":[{\"index\":0,\"name\":\"TRIGGER MODE\",\"value\":0}", 0),
        0u);
}

TEST_F(CliProgram, RefusedSettingsFiles)
{
    std::vector<uint8_t> bytes = EncodeSettings(SettingsValues{});
    const std::string shortFile = File("short.qx");
    // Two bad files are written: the first 100 bytes of a valid encoding, and a full 360 bytes
    // whose byte 5 is altered.
    std::ofstream(shortFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), 100);
    bytes[5] = 'x';  // "TALVxX..."
    const std::string wrong = File("wrong.qx");
    std::ofstream(wrong, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 360);

    ProcessResult r = Cli({"show", wrong});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    // The message names the file by its base name only, without the directory.
    EXPECT_EQ(r.err,
              "File type mismatch.\nFile \"wrong.qx\" does not contain data for  VELANCAM-SX "
              "apprication.\n");
    // load refuses the same file with the same status as show.
    r = Cli({"--simulate", "load", wrong});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    r = Cli({"show", shortFile});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    EXPECT_EQ(r.err, "Unexpected file format.\n");
    // A missing input file and an output that cannot be created each have their own status, for
    // show, load and save alike.
    EXPECT_EQ(Cli({"show", File("missing.qx")}).status, EXIT_NO_INPUT);
    EXPECT_EQ(Cli({"--simulate", "load", File("missing.qx")}).status, EXIT_NO_INPUT);
    EXPECT_EQ(Cli({"--simulate", "save", File("no/such/folder.qx")}).status, EXIT_CANNOT_CREATE);
}

TEST_F(CliProgram, LoadSendsTheFile)
{
    SettingsValues values{};
    values[7] = 1234;
    const std::string file = File("load.qx");
    const std::vector<uint8_t> bytes = EncodeSettings(values);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 360);
    // --trace writes each frame to stderr, so the frame for index 7 is looked up in r.err.
    const ProcessResult r = Cli({"--simulate", "--trace", "load", file});
    EXPECT_EQ(r.status, 0) << r.err;
    // 1234 = 0x04D2 travels most significant byte first: 04 D2 00.
    EXPECT_NE(r.err.find("STX 01FF011104D200 ETX"), std::string::npos) << r.err;
}

TEST_F(CliProgram, OverARealLineToTheSimulator)
{
    // SimProcess runs the simulator program on a device path, so the program talks over a real
    // terminal line instead of its built-in --simulate.
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {}));
    ProcessResult r = Cli({"--device", sim.DevicePath(), "--trace", "set", "7", "976"});
    EXPECT_EQ(r.status, 0) << r.err;
    // 976 is 0x03D0, sent as 03 D0 00 like the load test's value. The two characters after ETX are
    // the frame's checksum.
    EXPECT_NE(r.err.find("host> STX 01FF011103D000 ETX 13"), std::string::npos) << r.err;
    r = Cli({"--device", sim.DevicePath(), "--json", "get", "5"});
    EXPECT_EQ(r.out, "{\"index\":5,\"name\":\"GAIN LEVEL\",\"value\":0,\"changed\":false}\n");
    r = Cli({"--device", sim.DevicePath(), "query", "01FF8111000000"});
    // query sends the message as typed and prints only the reply's data, here 03D000, the 976 set
    // above.
    EXPECT_EQ(r.out, "03D000\n");
    r = Cli({"--device", sim.DevicePath(), "send", std::string(23, 'A')});
    // A 23-character message is refused with status 26 and the operator text, trailing space
    // included.
    EXPECT_EQ(r.status, 26);
    EXPECT_EQ(r.err, "ERROR - Illegal message size of transmission data. \n");
}

// After the bytes, a tab and what they mean; a camera that refuses frames shows as errors.
TEST_F(CliProgram, TraceDecodesEachLine)
{
    ProcessResult r = Cli({"--simulate", "--trace", "get", "7"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> decoded;
    std::istringstream lines(r.err);
    // Every trace line must hold a tab; the text after it is collected in order.
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        decoded.push_back(line.substr(tab + 1));
    }
    // A get is three exchanges: ENQ and the ready answer, the read frame and its acceptance, then
    // the reply frame and the host's acceptance.
    EXPECT_EQ(decoded, (std::vector<std::string>{
                           "announce command", "ready", "read EEPROM common 11 Programable Shutter",
                           "frame accepted", "reply Programable Shutter = 976", "reply accepted"}));
    // " cam>  " and "host> " are both six characters, so the two sides' bytes line up.
    EXPECT_NE(r.err.find(" cam>  STX 03D000 ETX C3\treply"), std::string::npos) << r.err;

    SimProcess sim;
    // The simulator refuses the first two frames. The set still exits 0, so the frame is sent
    // again after each NAK.
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--fault", "nak-frames=2"}));
    r = Cli({"--device", sim.DevicePath(), "--trace", "set", "3", "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    size_t refused = 0;
    // Each search restarts one character past the last hit, so every NAK line is counted once.
    for (size_t at = r.err.find("cam>  NAK\terror: frame refused\n"); at != std::string::npos;
         at = r.err.find("cam>  NAK\terror: frame refused\n", at + 1)) {
        ++refused;
    }
    EXPECT_EQ(refused, 2u) << r.err;
    // 100 is 0x64. The decoded text names the target and the value.
    EXPECT_NE(r.err.find("host> STX 01FF0108640000 ETX 1A\twrite EEPROM common 08 SHUTTER SPEED "
                         "= 100\n"),
              std::string::npos)
        << r.err;
}

// The register editor's rows over a real line: the release message first, the editor's
// messages, and reads that stop at the end of the area.
TEST_F(CliProgram, RegistersOverARealLine)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {}));
    const std::string device = sim.DevicePath();
    ProcessResult r =
        Cli({"--device", device, "--trace", "reg", "write", "eeprom", "dsp", "3c", "a5"});
    // A write prints nothing on stdout. In the trace, the release frame appears before the write
    // frame, which the position comparison checks.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const size_t release = r.err.find("host> STX 46AC77899D0B39 ETX");
    const size_t write = r.err.find("host> STX 01FF023CA50000 ETX");
    EXPECT_NE(release, std::string::npos) << r.err;
    EXPECT_NE(write, std::string::npos) << r.err;
    EXPECT_LT(release, write);

    r = Cli({"--device", device, "reg", "read", "eeprom", "dsp", "3C"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A separate process reads back the written byte, so the simulator keeps register contents
    // between runs.
    EXPECT_EQ(r.out, "3C A5\n");

    ASSERT_EQ(Cli({"--device", device, "reg", "write", "fpga", "afe", "10", "12AB"}).status, 0);
    // Three fpga afe registers from 0F: only 10 holds the 12AB written above and the others read
    // 0000, four hex digits each.
    r = Cli({"--device", device, "--json", "reg", "read", "fpga", "afe", "0F", "3"});
    EXPECT_EQ(r.out,
              "{\"registers\":[{\"address\":\"0F\",\"data\":\"0000\"},"
              "{\"address\":\"10\",\"data\":\"12AB\"},{\"address\":\"11\",\"data\":\"0000\"}]}\n");
    r = Cli({"--device", device, "--json", "reg", "write", "eeprom", "lr", "00", "7F"});
    // A JSON write reports the register it wrote, in the same form as a read.
    EXPECT_EQ(r.out, "{\"registers\":[{\"address\":\"00\",\"data\":\"7F\"}]}\n");

    // COUNT never runs past the area's last address; an address beyond it is taken as typed.
    struct Case {
        std::vector<std::string> words;
        const char* out;
    };
    for (const Case& c : {
             // eeprom common reads 7D and 7E and stops; eeprom info stops at 7F and fpga lr at FF;
             // fpga common from 7F prints that single row.
             Case{{"eeprom", "common", "7D", "5"}, "7D 0000\n7E 0000\n"},
             Case{{"eeprom", "info", "7E", "256"}, "7E 0000\n7F 0000\n"},
             Case{{"fpga", "common", "7F", "3"}, "7F 0000\n"},
             Case{{"fpga", "lr", "FE", "3"}, "FE 00\nFF 00\n"},
         }) {
        std::vector<std::string> words = {"--device", device, "--trace", "reg", "read"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        r = Cli(words);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.words);
        // The release message and one read per line printed.
        size_t frames = 0;
        for (size_t at = r.err.find("host> STX"); at != std::string::npos;
             at = r.err.find("host> STX", at + 1)) {
            ++frames;
        }
        // In the first case, two rows printed mean three "host> STX" lines.
        EXPECT_EQ(frames, 1u + CountLines(c.out)) << r.err;
    }

    // Refused words over a real line exit with EXIT_USAGE and a reason prefixed by the program
    // name. Three hex digits are refused as eeprom afe data, and one digit as an address.
    r = Cli({"--device", device, "reg", "write", "eeprom", "afe", "10", "123"});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_EQ(r.err.rfind("velancam-cli: データの入力が不正です。", 0), 0u) << r.err;
    r = Cli({"--device", device, "reg", "read", "eeprom", "afe", "1"});
    EXPECT_EQ(r.status, EXIT_USAGE);
    EXPECT_EQ(r.err.rfind("velancam-cli: アドレスの入力が不正です。", 0), 0u) << r.err;
}

// A camera played by the test on a pseudo-terminal: it acknowledges everything and answers each
// command frame with a well-formed reply frame carrying `data`, whatever bytes those are.
class PtyCamera {
public:
    // openpty gives a master end used here and a slave end whose name the program opens. If it
    // fails, the path stays empty and no thread starts, which the tests assert against.
    explicit PtyCamera(std::string data) : m_data(std::move(data))
    {
        if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) == 0) {
            char name[256] = {};
            // The buffer starts zeroed, so name is still a valid empty string if ttyname_r fails.
            ttyname_r(m_slave, name, sizeof name);
            m_path = name;
            m_thread = std::thread([this] { Run(); });
        }
    }
    // Setting m_stop ends Run within one 20 ms poll, and the thread is joined before the
    // descriptors it reads are closed.
    ~PtyCamera()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        close(m_master);
        close(m_slave);
    }
    const std::string& Path() const { return m_path; }

private:
    void Run()
    {
        std::string frame;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            // The 20 ms timeout keeps the loop checking m_stop while the line is idle; timeouts
            // and errors both simply retry.
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            char buf[64];
            // A frame can span several reads, so frame keeps its bytes across passes of the loop.
            const ssize_t n = read(m_master, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                const auto b = static_cast<uint8_t>(buf[i]);
                // Outside a frame, ENQ gets an immediate ACK. Any other byte but STX, such as the
                // host's ACK of a reply, is ignored.
                if (frame.empty() && b == ENQ) {
                    Write("\x06");
                } else if (!frame.empty() || b == STX) {
                    frame.push_back(static_cast<char>(b));
                    // A frame ends two bytes after ETX, the host's checksum characters, which are
                    // not checked here.
                    if (frame.size() >= 4 && frame[frame.size() - 3] == ETX) {
                        std::string reply = "\x02" + m_data + "\x03";
                        char sum[3];
                        // The checksum covers the first 8 reply bytes. For the six-byte data used
                        // in these tests, that is STX, the data and ETX, printed as two uppercase
                        // hex digits.
                        std::snprintf(sum, sizeof sum, "%02X",
                                      CCommPort::FrameChecksum(
                                          reinterpret_cast<const uint8_t*>(reply.data()), 8));
                        // The ACK accepts the host's frame, and the reply follows in the same
                        // write.
                        Write("\x06" + reply + sum);
                        frame.clear();
                    }
                }
            }
        }
    }
    void Write(const std::string& bytes)
    {
        [[maybe_unused]] const ssize_t n = write(m_master, bytes.data(), bytes.size());
    }

    std::string m_data;
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    // The destructor sets this flag on the test thread while Run reads it on its own thread, hence
    // atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(CliProgram, QueryPrintsEveryReplyByteSafely)
{
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the string; without it the data would end after J.
    PtyCamera camera("\x1B[2J\0A"s);
    ASSERT_FALSE(camera.Path().empty());
    ProcessResult r = Cli({"--device", camera.Path(), "query", "01FF8111000000"});
    EXPECT_EQ(r.status, 0) << r.err;
    // query's output matches EscapeLineBytes for text and the Raw JsonString form for JSON.
    EXPECT_EQ(r.out, "\\x1B[2J\\x00A\n");
    r = Cli({"--device", camera.Path(), "--json", "query", "01FF8111000000"});
    EXPECT_EQ(r.out, "{\"message\":\"01FF8111000000\",\"reply\":\"\\u001b[2J\\u0000A\"}\n");
}

// A camera that answers late and refuses every frame: the late ACK of an ENQ must not pass for
// the frame's, on the serial line and through a Camera Link serial library alike.
TEST_F(CliProgram, LateAcknowledgementsConfirmNoRefusedWrite)
{
    SimProcess sim;
    ASSERT_TRUE(
        sim.Start(VELANCAM_SIM_PATH, {"--fault", "delay=1100", "--fault", "nak-frames=1000"}));
    // Every frame is refused and every answer comes late, so the set must fail with status 20
    // rather than take the ENQ's late ACK as the frame's acceptance.
    EXPECT_EQ(Cli({"--device", sim.DevicePath(), "set", "7", "976"}).status, 20);

    // The library simulator takes its fault options from this variable. It is removed right after
    // the run so later tests start without faults.
    setenv("VELANCAM_SIM_OPTIONS", "--fault delay=1100 --fault nak-frames=1000", 1);
    // --cl-lib loads the given serial library instead of opening a device path.
    const ProcessResult r = Cli({"--cl-lib", CLSERSIM_PATH, "set", "7", "976"});
    unsetenv("VELANCAM_SIM_OPTIONS");
    EXPECT_EQ(r.status, 20) << r.err;
}

// A signal lets the exchange in progress finish, then stops the work between two parameters.
TEST_F(CliProgram, SignalStopsReadAllBetweenParameters)
{
    SimProcess sim;
    // The low baud rate keeps the read-all running long enough for the signal to arrive mid-run.
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--baud", "9600"}));  // a read-all takes ~2.8 s
    const ProcessResult r = RunProcess(
        VELANCAM_CLI_PATH, {"--device", sim.DevicePath(), "--trace", "read-all"}, SIGINT, 800);
    // 130 is 128 plus SIGINT's number 2, the usual status for a run ended by a signal; 143 below
    // is 128 plus SIGTERM's 15.
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.out, "");  // no table of values half read
    EXPECT_NE(r.err.find("stopped by a signal after "), std::string::npos) << r.err;
    // A stop reported after 83 of 83 would mean the read had finished, so that text must be
    // absent.
    EXPECT_EQ(r.err.find("after 83 of 83"), std::string::npos) << r.err;
    // The last thing the host sent is the ACK of a complete reply: no exchange was cut.
    const size_t lastHost = r.err.rfind("host> ");
    ASSERT_NE(lastHost, std::string::npos);
    // Adding 6 skips "host> ", leaving the sent item and its tab.
    EXPECT_EQ(r.err.substr(lastHost + 6, 4), "ACK\t") << r.err;

    // A register read stops between two registers in the same way.
    const ProcessResult reg = RunProcess(
        VELANCAM_CLI_PATH,
        {"--device", sim.DevicePath(), "reg", "read", "eeprom", "dsp", "00", "256"}, SIGINT, 800);
    EXPECT_EQ(reg.status, 130) << reg.err;
    EXPECT_EQ(reg.out, "");
    EXPECT_NE(reg.err.find("stopped by a signal after "), std::string::npos) << reg.err;
    // The register read reports its progress as a count out of the 256 requested.
    EXPECT_NE(reg.err.find(" of 256 registers read"), std::string::npos) << reg.err;

    const std::string file = File("interrupted.qx");
    EXPECT_EQ(
        RunProcess(VELANCAM_CLI_PATH, {"--device", sim.DevicePath(), "save", file}, SIGTERM, 800)
            .status,
        143);
    // An interrupted save leaves no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(CliProgram, WhiteSpotDetectionListsTheSpots)
{
    ProcessResult r = Cli({"--simulate", "white-spot", "--threshold", "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Text output numbers the spots from 1, and JSON lists them with their x coordinates first. A
    // threshold of 256 is refused, and so is an extra word.
    EXPECT_EQ(r.out.rfind("No. 1: x = ", 0), 0u) << r.out;
    r = Cli({"--simulate", "--json", "white-spot"});
    EXPECT_EQ(r.out.rfind("{\"spots\":[{\"x\":", 0), 0u) << r.out;
    EXPECT_EQ(Cli({"--simulate", "white-spot", "--threshold", "256"}).status, EXIT_USAGE);
    EXPECT_EQ(Cli({"--simulate", "white-spot", "extra"}).status, EXIT_USAGE);
}

// The information block as the adjustment window shows it, read from the camera each time.
TEST_F(CliProgram, InfoPrintsTheCameraInformation)
{
    ProcessResult r = Cli({"--simulate", "info"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The text form prints one "Label: value" line per field.
    EXPECT_EQ(r.out,
              "Vendor: NORVIK INC.\nModel: VELANCAM-SX\nSerial number: 21X00417\n"
              "Version: 1.0.3.2\n");

    // A seven-digit serial number written over a real line as the adjustment window writes
    // it, after its release message: the high byte of 79 stays 0.
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {}));
    const std::string device = sim.DevicePath();
    // The release message is sent with send before the words are written.
    ASSERT_EQ(Cli({"--device", device, "send", "46AC77899D0B39"}).status, 0);
    // Each word holds two ASCII digits, low byte first: 0x3231 gives "12", 0x3433 "34", 0x3635
    // "56" and 0x37 gives "7", so the serial reads 1234567.
    for (const auto& [index, word] :
         std::vector<std::pair<const char*, const char*>>{{"82", "23100"},
                                                          {"76", "0x3231"},
                                                          {"77", "0x3433"},
                                                          {"78", "0x3635"},
                                                          {"79", "0x37"}}) {
        ASSERT_EQ(Cli({"--device", device, "set", index, word}).status, 0) << index;
    }
    r = Cli({"--device", device, "info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nSerial number: 1234567\n"), std::string::npos) << r.out;
}

TEST_F(CliProgram, InfoAsJson)
{
    ProcessResult r = Cli({"--simulate", "--json", "info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"vendor\":\"NORVIK INC.\",\"model\":\"VELANCAM-SX\",\"serial\":\"21X00417\","
              "\"version\":\"1.0.3.2\"}\n");

    // Every word ESC and 0xFF: neither reaches a terminal or a JSON reader as it is.
    PtyCamera camera("1BFF00");
    ASSERT_FALSE(camera.Path().empty());
    // Every reply word yields ESC then 0xFF. Vendor and model each come out as eight such pairs,
    // the serial as seven characters, and the version as four dotted fields, all escaped.
    r = Cli({"--device", camera.Path(), "--json", "info"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string pairs;
    for (int i = 0; i < 8; ++i) {
        pairs += "\\u001b\\u00ff";
    }
    EXPECT_EQ(r.out, "{\"vendor\":\"" + pairs + "\",\"model\":\"" + pairs + "\",\"serial\":\"" +
                         pairs.substr(0, 3 * 12 + 6) +
                         "\",\"version\":\"\\u001b.\\u00ff.\\u001b.\\u00ff\"}\n");
    r = Cli({"--device", camera.Path(), "info"});
    // Text output escapes the same bytes as \x1B and \xFF.
    EXPECT_NE(r.out.find("\nVersion: \\x1B.\\xFF.\\x1B.\\xFF\n"), std::string::npos) << r.out;
}

// A camera that stops answering half way through the block: its error, and nothing printed.
TEST_F(CliProgram, InfoFromACameraThatStopsPrintsNothing)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--fault", "hangup-after=10"}));
    const ProcessResult r = Cli({"--device", sim.DevicePath(), "--json", "info"});
    // The simulator hangs up partway through the block. The run exits 11 with the I/O error text,
    // and stdout stays empty because no partial block is printed.
    EXPECT_EQ(r.status, 11);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR - Serial communication I/O error.\n");
}

TEST_F(CliProgram, CameraFailuresExitWithTheirCode)
{
    SimProcess silent;
    ASSERT_TRUE(silent.Start(VELANCAM_SIM_PATH, {"--fault", "silent"}));
    ProcessResult r = Cli({"--device", silent.DevicePath(), "get", "3"});
    // A camera that never answers gives status 5 and the two-line timeout text.
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "ERROR - Communication time out detected.\nCheck the connection.\n");
    // A release message that fails ends the work before any register is touched.
    r = Cli({"--device", silent.DevicePath(), "reg", "write", "eeprom", "dsp", "3C", "A5"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "ERROR - Communication time out detected.\nCheck the connection.\n");

    // The operator text, then why: the port, its device and where that came from, the reason.
    std::ofstream(File("not-a-device")) << "a plain file\n";
    r = Cli({"--device", File("not-a-device"), "get", "3"});
    EXPECT_EQ(r.status, 4);
    // The --device path is reported as COM 1, set by an environment variable, followed by the
    // reason. A regular file is refused as not a serial device; a missing path gets a hint about
    // the adapter.
    EXPECT_EQ(r.err, "ERROR - Can not open communciation port.\nvelancam-cli: COM 1: " +
                         File("not-a-device") +
                         " (set by VELANCAM_COM1)\nvelancam-cli: Not a serial device.\n");
    r = Cli({"--device", "/nonexistent/ttyUSB9", "get", "3"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err,
              "ERROR - Can not open communciation port.\nvelancam-cli: COM 1: /nonexistent/ttyUSB9 "
              "(set by VELANCAM_COM1)\nvelancam-cli: No such device: nothing is there. Is the "
              "serial adapter plugged in?\n");
    // A --com number of 11 is refused with status 2.
    EXPECT_EQ(Cli({"--com", "11", "get", "3"}).status, 2);

    // A serial library that cannot be loaded: the operator text, then the loader's reason.
    r = Cli({"--cl-lib", File("libmissing.so"), "get", "3"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err.rfind("ERROR - Can not open communciation port.\nvelancam-cli: ", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("libmissing.so"), std::string::npos) << r.err;
    // With the operator text, the loader's reason makes exactly two lines.
    EXPECT_EQ(CountLines(r.err), 2) << "the reason once: " << r.err;
}

TEST(CliHelpText, ExplainsEveryCommandAndStatus)
{
    const ProcessResult r = Cli({"--help"});
    EXPECT_EQ(r.status, 0);
    // The help text must name each command with its arguments, each option, and the numbers 64 and
    // 65.
    for (const char* word :
         {"read-all", "get INDEX", "set INDEX VALUE", "save FILE", "load FILE", "show FILE",
          "send MESSAGE", "query MESSAGE", "reg read MODE AREA ADDRESS [COUNT]",
          "reg write MODE AREA ADDRESS DATA", "info", "--json", "--trace", "--simulate", "--cl-lib",
          "--device", "--com", "64", "65"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

}  // namespace

// ---- factory-set and check ----------------------------------------------------------------

TEST_F(CliProgram, FactorySetWaitsForTheCamera)
{
    ProcessResult r = Cli({"--simulate", "--json", "factory-set"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The simulated factory reset completes, and the JSON also reports how many reads it took.
    EXPECT_NE(r.out.find("{\"completed\":true,\"reads\":"), std::string::npos) << r.out;

    // A camera whose reset never ends: given up after 50 reads with its own status.
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--fault", "factory-stuck"}));
    r = Cli({"--device", sim.DevicePath(), "--json", "factory-set"});
    EXPECT_EQ(r.status, EXIT_FACTORY_BUSY) << r.err;
    // With factory-stuck, the JSON reports completed as false together with the read count.
    EXPECT_EQ(r.out, "{\"completed\":false,\"reads\":50}\n");
}

TEST_F(CliProgram, CheckPrintsTheVerdictAndLogsPasses)
{
    const std::string log = File("check.csv");
    SimProcess sim;
    // One simulator serves the whole test, so values set here persist into the later checks.
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {}));
    const std::string device = sim.DevicePath();

    // Two passing checks append to the same log, leaving a header line plus one line per pass:
    // three newlines in all.
    ProcessResult r = Cli({"--device", device, "check", "--log", log});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
    r = Cli({"--device", device, "check", "--log", log});
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(log, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The first 25 bytes are the header line exactly as written here, ending in CR LF.
    EXPECT_EQ(bytes.substr(0, 25),
              "\x93\xFA\x8E\x9E,\x8B\x40\x8E\xED\x96\xBC,\x83\x56\x83\x8A\x83\x41\x83\x8BNo.\r\n");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3) << bytes;

    // TRIGGER MODE 1 and DATA BIT 2: NG, and the log stays as it was.
    const std::string triggerMode = Cli({"--device", device, "get", "0"}).out;
    const std::string dataBit = Cli({"--device", device, "get", "8"}).out;
    ASSERT_EQ(Cli({"--device", device, "set", "0", "1"}).status, 0);
    ASSERT_EQ(Cli({"--device", device, "set", "8", "2"}).status, 0);
    r = Cli({"--device", device, "check", "--log", log});
    EXPECT_EQ(r.status, EXIT_CHECK_NG) << r.err;
    // NG is followed by the indexes that differ. JSON adds the log path and logged false.
    EXPECT_EQ(r.out, "NG 0 8\n");
    r = Cli({"--device", device, "--json", "check", "--log", log});
    EXPECT_EQ(r.out, "{\"verdict\":\"NG\",\"mismatches\":[0,8],\"log\":" + JsonString(log) +
                         ",\"logged\":false}\n");
    std::ifstream again(log, std::ios::binary);
    // The log is byte for byte what it was, so a failing check appends nothing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), bytes);

    // Back at the factory state, but the log is a folder: the verdict, then why nothing was
    // logged.
    ASSERT_EQ(
        Cli({"--device", device, "set", "0", triggerMode.substr(0, triggerMode.size() - 1)}).status,
        0);
    ASSERT_EQ(Cli({"--device", device, "set", "8", dataBit.substr(0, dataBit.size() - 1)}).status,
              0);
    r = Cli({"--device", device, "check", "--log", dir});
    // The verdict still reaches stdout, but the status and the message naming the path twice
    // report that nothing was logged.
    EXPECT_EQ(r.status, EXIT_CANNOT_CREATE);
    EXPECT_EQ(r.out, "OK\n");
    EXPECT_EQ(r.err, dir + " is opend. Please close " + dir + "\n");

    // --log with no path after it, or an extra word, is a usage error.
    EXPECT_EQ(Cli({"--simulate", "check", "--log"}).status, EXIT_USAGE);
    EXPECT_EQ(Cli({"--simulate", "check", "extra"}).status, EXIT_USAGE);
}
