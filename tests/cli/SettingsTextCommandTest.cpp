// velancam-cli export, import and diff: settings files as text and back, byte for byte, and
// what differs between two sets of settings.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/SettingsTextCommand.h"
#include "model/SettingsFile.h"
#include "model/SettingsText.h"
#include "support/RunProcess.h"
#include "support/SampleValues.h"
#include "support/SimProcess.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Json = nlohmann::json;

ProcessResult Cli(const std::vector<std::string>& args)
{
    // Runs the built program as a child process; the tests read its status, stdout and stderr.
    return RunProcess(VELANCAM_CLI_PATH, args);
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    // Joins the parts in the order given.
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The header text in 16-bit characters, low byte first.
Bytes WideHeader()
{
    Bytes out;
    // Each character is followed by a zero byte, giving 16-bit characters with the low byte first.
    for (char c : SETTINGS_HEADER) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// The values after a header in one of the archive's length forms.
Bytes WithHeader(const Bytes& prefix, bool wide, const SettingsValues& values)
{
    // The encoded file's first 24 bytes are its own header form. They are dropped and replaced by
    // the given prefix and header text, with the values kept unchanged.
    const Bytes file = EncodeSettings(values);
    const Bytes text = wide ? WideHeader() : Bytes(SETTINGS_HEADER.begin(), SETTINGS_HEADER.end());
    return Cat({prefix, text, Bytes(file.begin() + 24, file.end())});
}

class SettingsTextCli : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so each fixture gets its own directory. If it fails,
        // the test stops there.
        char tmpl[] = "/tmp/velancam-text-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // The whole tree is removed, including the FIFO and any files a test made.
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string File(const std::string& name) const { return dir + "/" + name; }

    static void Put(const std::string& path, const std::string& text)
    {
        // Writes in binary and replaces any file already at the path.
        std::ofstream(path, std::ios::binary) << text;
    }
    static void Put(const std::string& path, const Bytes& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes Read(const std::string& path)
    {
        // Reads the whole file as bytes; a missing file gives an empty vector.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // export --json of a file, then import of what it printed: the settings file written.
    Bytes RoundTrip(const std::string& qx)
    {
        // The --json export goes to stdout, and that text is written to round.json.
        const ProcessResult exported = Cli({"export", qx, "--json"});
        EXPECT_EQ(exported.status, 0) << exported.err;
        const std::string text = File("round.json");
        const std::string out = File("round.qx");
        Put(text, exported.out);
        // The old output is removed first, so a file left by an earlier round cannot pass the
        // comparison.
        std::filesystem::remove(out);
        const ProcessResult imported = Cli({"import", text, out});
        EXPECT_EQ(imported.status, 0) << imported.err;
        // A plain import prints nothing on success.
        EXPECT_EQ(imported.out, "");
        return Read(out);
    }

    std::string dir;
};

// Files the program writes come back byte for byte: from the camera (save) and from values
// spread over every row's range.
TEST_F(SettingsTextCli, ExportThenImportGivesTheSameFile)
{
    const std::string saved = File("camera.qx");
    // The simulated camera's save gives a file the program itself wrote.
    ASSERT_EQ(Cli({"--simulate", "save", saved}).status, 0);
    EXPECT_EQ(RoundTrip(saved), Read(saved));

    const std::string spread = File("spread.qx");
    Put(spread, EncodeSettings(SpreadValues()));
    EXPECT_EQ(RoundTrip(spread), Read(spread));

    SettingsValues paintOn = DefaultValues();
    // The compared bytes must also come back for a value that lies outside its row's table range.
    paintOn[38] = 1;  // PAINT BLACK ON, beyond the row's table range
    const std::string paint = File("paint.qx");
    Put(paint, EncodeSettings(paintOn));
    EXPECT_EQ(RoundTrip(paint), Read(paint));
}

// Every header form the program reads gives the values the program would write for them.
TEST_F(SettingsTextCli, EveryHeaderFormComesBackAsTheProgramWritesIt)
{
    struct Case {
        // The prefix bytes are those in front of the header text. wide chooses 16-bit header
        // characters. trailing bytes come after the values and are not expected back.
        const char* name;
        Bytes prefix;
        bool wide;
        Bytes trailing;
    };
    const std::vector<Case> cases = {
        {"16-bit length", {0xFF, 0x17, 0x00}, false, {}},
        {"32-bit length", {0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x00, 0x00}, false, {}},
        {"wide, byte length", {0xFF, 0xFE, 0xFF, 0x17}, true, {}},
        {"wide, 16-bit length", {0xFF, 0xFE, 0xFF, 0xFF, 0x17, 0x00}, true, {}},
        {"wide, 32-bit length",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x17, 0x00, 0x00, 0x00},
         true,
         {}},
        {"bytes after the values", {0x17}, false, {0xDE, 0xAD, 0xBE, 0xEF}},
    };
    const SettingsValues values = SpreadValues();
    // Whatever form the input uses, import writes the program's own form, so every case compares
    // against one encoding.
    const Bytes expected = EncodeSettings(values);
    for (const Case& c : cases) {
        const std::string file = File("variant.qx");
        Put(file, Cat({WithHeader(c.prefix, c.wide, values), c.trailing}));
        EXPECT_EQ(RoundTrip(file), expected) << c.name;
        // A plain export prints the rows of SettingsToLines for the same values.
        EXPECT_EQ(Cli({"export", file}).out, SettingsToLines(values)) << c.name;
    }
}

// A text that is not right is refused with the row named, exit 65, and nothing written: a
// settings file already there keeps its bytes.
TEST_F(SettingsTextCli, ImportRefusesBadTextsAndWritesNothing)
{
    // Each case differs from a valid text by one edit to a copy of the defaults' JSON.
    Json good = Json::parse(SettingsToJson(DefaultValues()));
    auto edited = [&](const std::function<void(Json&)>& edit) {
        Json doc = good;
        edit(doc);
        return doc.dump();
    };
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // The expected messages show that the array position matches the row index, so erase(42)
    // removes the KNEE row. Setting parameters[5] to index 4 makes index 4 appear twice. The
    // settings-file case passes the first 360 raw bytes of an encoded file as text; the temporary
    // buffer lives until the string is built.
    const std::vector<Case> cases = {
        {"not JSON", "0 TRIGGER MODE 0\n", "bad.json: not JSON: "},
        {"a settings file",
         std::string(reinterpret_cast<const char*>(EncodeSettings({}).data()), 360),
         "bad.json: not JSON: "},
        {"missing row", edited([](Json& d) { d["parameters"].erase(42); }),
         "bad.json: index 42 (KNEE) is missing"},
        {"row given twice", edited([](Json& d) { d["parameters"][5]["index"] = 4; }),
         "bad.json: parameters[5] (index 4, AGC ON/OFF): index 4 is given again"},
        {"misnamed row", edited([](Json& d) { d["parameters"][5]["name"] = "GAMMA LEVEL"; }),
         "parameters[5] (index 5, GAIN LEVEL): the name \"GAMMA LEVEL\" is that of index 18"},
        {"out of range", edited([](Json& d) { d["parameters"][5]["value"] = 400; }),
         "parameters[5] (index 5, GAIN LEVEL): value 400 is outside 0..336"},
        {"index out of range", edited([](Json& d) { d["parameters"][83]["index"] = 99; }),
         "parameters[83]: index 99 is outside 0..83"},
        {"wrong type", edited([](Json& d) { d["parameters"][5]["value"] = "80"; }),
         "value must be a whole number, not the text \"80\""},
    };
    const std::string out = File("out.qx");
    const Bytes before = EncodeSettings(SpreadValues());
    for (const Case& c : cases) {
        const std::string text = File("bad.json");
        Put(text, c.text);
        // The output file is reset to known bytes each time, so any write during a refused import
        // would show up.
        Put(out, before);
        const ProcessResult r = Cli({"import", text, out});
        EXPECT_EQ(r.status, EXIT_FILE_REFUSED) << c.name;
        EXPECT_NE(r.err.find("velancam-cli: bad.json is not taken; nothing was written"),
                  std::string::npos)
            << c.name << ": " << r.err;
        // Every refusal names bad.json and says nothing was written, then gives the row and reason
        // in c.says.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(Read(out), before) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
    // When the output does not exist yet, a refused text creates no file.
    for (const char* name : {"new.qx"}) {
        Put(File("bad.json"), cases[2].text);
        EXPECT_EQ(Cli({"import", File("bad.json"), File(name)}).status, EXIT_FILE_REFUSED);
        EXPECT_FALSE(std::filesystem::exists(File(name))) << "no file made for a refused text";
    }
}

TEST_F(SettingsTextCli, ImportFilesThatCannotBeUsed)
{
    const std::string text = File("good.json");
    Put(text, SettingsToJson(DefaultValues()));
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        int status;
    };
    const std::string fifo = File("fifo.json");
    // The FIFO has no writer. The case expects the program to refuse it rather than block on
    // opening it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The input side fails with EXIT_NO_INPUT and the output side with EXIT_CANNOT_CREATE. Naming
    // the text as its own output is a usage error, and every case prints something on stderr.
    for (const Case& c : {
             Case{"no such text", File("missing.json"), File("a.qx"), EXIT_NO_INPUT},
             Case{"a folder as text", dir, File("a.qx"), EXIT_NO_INPUT},
             Case{"a FIFO as text (not waited on)", fifo, File("a.qx"), EXIT_NO_INPUT},
             Case{"no such folder for the file", text, File("no/such/a.qx"), EXIT_CANNOT_CREATE},
             Case{"a folder as the file", text, dir, EXIT_CANNOT_CREATE},
             Case{"the text itself as the file", text, text, EXIT_USAGE},
         }) {
        const ProcessResult r = Cli({"import", c.in, c.out});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err, "") << c.name;
    }
    const std::string kept = SettingsToJson(DefaultValues());
    // None of the failed imports touched the input text.
    EXPECT_EQ(Read(text), Bytes(kept.begin(), kept.end())) << "the text is kept";

    const ProcessResult json = Cli({"--json", "import", text, File("done.qx")});
    EXPECT_EQ(json.status, 0) << json.err;
    // With --json, import reports the file written and its size, 360 bytes for a full settings
    // file.
    EXPECT_EQ(Json::parse(json.out), Json({{"file", File("done.qx")}, {"bytes", 360}}));
    EXPECT_EQ(Read(File("done.qx")), EncodeSettings(DefaultValues()));
}

// The camera's values come from the program's own read-all: the same frames, the same rows.
TEST_F(SettingsTextCli, ExportFromTheCameraIsTheReadAll)
{
    const ProcessResult lines = Cli({"--simulate", "export"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    // A camera export prints the same lines as read-all.
    EXPECT_EQ(lines.out, Cli({"--simulate", "read-all"}).out);

    const ProcessResult json = Cli({"--simulate", "--trace", "--json", "export"});
    EXPECT_EQ(json.status, 0) << json.err;
    const std::string saved = File("camera.qx");
    ASSERT_EQ(Cli({"--simulate", "save", saved}).status, 0);
    // The JSON of the camera export matches an export of a file saved from the same simulated
    // camera.
    EXPECT_EQ(json.out, Cli({"export", saved, "--json"}).out);

    // The trace's time stamps are virtual time, so two runs match to the byte.
    EXPECT_EQ(json.err, Cli({"--simulate", "--trace", "read-all"}).err);
    // The trace shows the host's frames, which prove the camera was read.
    EXPECT_NE(json.err.find("host> STX 01FF8104000000 ETX"), std::string::npos) << json.err;
}

// A read-all stopped by a signal prints no values and compares nothing: what was not read is
// not reported as the camera's.
TEST_F(SettingsTextCli, SignalStopsTheCameraReadAndNothingIsPrinted)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--baud", "9600"}));  // a read-all takes ~2.8 s
    const std::string saved = File("saved.qx");
    Put(saved, EncodeSettings(DefaultValues()));
    for (const std::vector<std::string>& words : {
             std::vector<std::string>{"--device", sim.DevicePath(), "export", "--json"},
             std::vector<std::string>{"--device", sim.DevicePath(), "diff", saved, "camera"},
         }) {
        // SIGINT is sent during the read, which the comment above puts at about 2.8 s. 130 is 128
        // plus SIGINT's number 2.
        const ProcessResult r = RunProcess(VELANCAM_CLI_PATH, words, SIGINT, 800);
        EXPECT_EQ(r.status, 130) << r.err;
        // Stdout stays empty, so no partly read values or comparisons come out.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("stopped by a signal after "), std::string::npos) << r.err;
    }
}

TEST_F(SettingsTextCli, DiffListsTheDifferingParameters)
{
    // Three rows differ: one shown in dB, one shown as OFF/ON, and one with no shown form.
    SettingsValues a = DefaultValues();
    SettingsValues b = a;
    b[5] = 80;  // GAIN LEVEL
    b[38] = 1;  // PAINT BLACK ON
    b[60] = 7;  // camera information: not on the panel
    const std::string fileA = File("a.qx");
    const std::string fileB = File("b.qx");
    Put(fileA, EncodeSettings(a));
    Put(fileB, EncodeSettings(b));

    ProcessResult r = Cli({"diff", fileA, fileB});
    // Status 1 means the files differ.
    EXPECT_EQ(r.status, 1) << r.err;
    // Each line gives the index right-aligned in two places, the padded name, then the values.
    // Where the row has a shown form, it follows in parentheses, as for GAIN LEVEL 80, which shows
    // as 2.8640 dB.
    EXPECT_EQ(r.out,
              " 5  GAIN LEVEL                     0 (0.0000 dB) -> 80 (2.8640 dB)\n"
              "38  PAINT ON/OFF                   0 (OFF) -> 1 (ON)\n"
              "60  CAMERA INFORMATIION            0 -> 7\n");
    EXPECT_EQ(r.err, "");

    // Swapping the files swaps "a" and "b" in the report.
    r = Cli({"diff", fileB, fileA, "--json"});
    EXPECT_EQ(r.status, 1);
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["a"], fileB);
    EXPECT_EQ(doc["b"], fileA);
    EXPECT_EQ(doc["equal"], false);
    ASSERT_EQ(doc["differences"].size(), 3u);
    EXPECT_EQ(doc["differences"][0], Json({{"index", 5},
                                           {"name", "GAIN LEVEL"},
                                           {"a", 80},
                                           {"b", 0},
                                           {"aShown", "2.8640 dB"},
                                           {"bShown", "0.0000 dB"}}));
    // Row 60 has no shown form, so aShown is null.
    EXPECT_TRUE(doc["differences"][2]["aShown"].is_null());

    // The same file on both sides gives status 0 and "No differences".
    r = Cli({"diff", fileA, fileA});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No differences\n");
    r = Cli({"--json", "diff", fileA, fileA});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Json::parse(r.out)["differences"], Json::array());
    EXPECT_EQ(Json::parse(r.out)["equal"], true);
}

TEST_F(SettingsTextCli, DiffWithTheCamera)
{
    const std::string saved = File("camera.qx");
    ASSERT_EQ(Cli({"--simulate", "save", saved}).status, 0);
    ProcessResult r = Cli({"--simulate", "diff", saved, "camera"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "No differences\n");

    Bytes bytes = Read(saved);
    // Values start after the 24-byte header at four bytes each. Byte 24 + 4*18 is the first byte
    // of row 18, and 0x40 there turns 128 into 64.
    bytes[24 + 4 * 18] = 0x40;  // GAMMA LEVEL 128 -> 64
    const std::string changed = File("changed.qx");
    Put(changed, bytes);
    // With the camera as A and the file as B, the line reads camera value -> file value.
    r = Cli({"--simulate", "diff", "camera", changed});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "18  GAMMA LEVEL                    128 -> 64\n");
}

// Errors keep their own statuses, so that 1 always means "they differ".
TEST_F(SettingsTextCli, DiffErrors)
{
    const std::string good = File("good.qx");
    Put(good, EncodeSettings(DefaultValues()));
    Bytes bytes = EncodeSettings(DefaultValues());
    // Cutting the file to 100 bytes makes it too short to be a settings file.
    bytes.resize(100);
    const std::string shortFile = File("short.qx");
    Put(shortFile, bytes);

    ProcessResult r = Cli({"diff", good, shortFile});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    // The refusal names the file by its base name only.
    EXPECT_EQ(r.err, "short.qx: Unexpected file format.\n");
    EXPECT_EQ(r.out, "");
    r = Cli({"diff", File("missing.qx"), good});
    EXPECT_EQ(r.status, EXIT_NO_INPUT);
    EXPECT_EQ(r.out, "");
    // A refused file ends the command before the camera is read.
    r = Cli({"--simulate", "--trace", "diff", shortFile, "camera"});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    // No "host>" frame appears in the trace, which shows that no frame was sent.
    EXPECT_EQ(r.err.find("host>"), std::string::npos) << r.err;
}

TEST(SettingsTextCliArgs, Words)
{
    struct Case {
        std::vector<std::string> words;
        bool ok;
    };
    // Options such as --simulate must come before the command. The camera as a source needs
    // --simulate. An empty file name, a second camera, an extra file and an unknown flag are each
    // refused.
    for (const Case& c : {
             Case{{"export", "a.qx"}, true},
             Case{{"export", "a.qx", "--json"}, true},
             Case{{"--simulate", "export"}, true},
             Case{{"export"}, false},  // the camera, with no connection
             Case{{"export", "a.qx", "b.qx"}, false},
             Case{{"export", "a.qx", "--simulate"}, false},
             Case{{"export", ""}, false},
             Case{{"import", "a.json", "a.qx"}, true},
             Case{{"import", "a.json"}, false},
             Case{{"import", "a.json", "a.qx", "b.qx"}, false},
             Case{{"diff", "a.qx", "b.qx"}, true},
             Case{{"diff", "a.qx", "b.qx", "--json"}, true},
             Case{{"--simulate", "diff", "a.qx", "camera"}, true},
             Case{{"--simulate", "diff", "camera", "a.qx"}, true},
             Case{{"diff", "a.qx", "camera"}, false},  // no connection
             Case{{"--simulate", "diff", "camera", "camera"}, false},
             Case{{"diff", "a.qx"}, false},
             Case{{"diff", "a.qx", "b.qx", "c.qx"}, false},
             Case{{"diff", "a.qx", "--frobnicate", "b.qx"}, false},
         }) {
        CliOptions o;
        // ParseCliArgs returns an empty reason when it accepts the words.
        const std::string why = ParseCliArgs(c.words, o);
        EXPECT_EQ(why.empty(), c.ok) << testing::PrintToString(c.words) << ": " << why;
    }
    const ProcessResult help = Cli({"--help"});
    // The help text must list the usage of all three commands.
    for (const char* word : {"export [FILE] [--json]", "import TEXT OUT", "diff A B [--json]"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
