// velancam-cli as scripts use it: arguments, outputs and exit statuses.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "model/SettingsFile.h"
#include "support/RunProcess.h"
#include "support/SimProcess.h"

namespace {

ProcessResult Cli(const std::vector<std::string>& args)
{
    return RunProcess(VELANCAM_CLI_PATH, args);
}

int CountLines(const std::string& s)
{
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST(CliArgs, UsageErrors)
{
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {},
             {"--simulate"},
             {"--simulate", "frobnicate"},
             {"get", "3"},  // no connection
             {"--simulate", "get"},
             {"--simulate", "get", "84"},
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
         }) {
        CliOptions o;
        EXPECT_NE(ParseCliArgs(words, o), "") << ::testing::PrintToString(words);
    }
}

TEST(CliArgs, Accepted)
{
    CliOptions o;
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
    EXPECT_EQ(ParseCliArgs({"--simulate", "set", "5", "-7"}, negative), "");
}

class CliProgram : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/velancam-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string File(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

TEST_F(CliProgram, ReadAllPrintsEveryRow)
{
    const ProcessResult r = Cli({"--simulate", "read-all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountLines(r.out), 84);
    EXPECT_NE(r.out.find(" 7  Programable Shutter"), std::string::npos);
    EXPECT_NE(r.out.find("83  (Reserved)"), std::string::npos);
}

TEST_F(CliProgram, SaveWritesASettingsFileThatShowReadsBack)
{
    const std::string file = File("camera.qx");
    ASSERT_EQ(Cli({"--simulate", "save", file}).status, 0);
    EXPECT_EQ(std::filesystem::file_size(file), SETTINGS_FILE_SIZE);
    const ProcessResult shown = Cli({"show", file});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, Cli({"--simulate", "read-all"}).out);

    const ProcessResult json = Cli({"--json", "show", file});
    EXPECT_EQ(
        json.out.rfind("{\"parameters\":[{\"index\":0,\"name\":\"TRIGGER MODE\",\"value\":0}", 0),
        0u);
}

TEST_F(CliProgram, RefusedSettingsFiles)
{
    std::vector<uint8_t> bytes = EncodeSettings(SettingsValues{});
    const std::string shortFile = File("short.qx");
    std::ofstream(shortFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), 100);
    bytes[5] = 'x';  // "TALVxX..."
    const std::string wrong = File("wrong.qx");
    std::ofstream(wrong, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 360);

    ProcessResult r = Cli({"show", wrong});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    EXPECT_EQ(r.err,
              "File type mismatch.\nFile \"wrong.qx\" does not contain data for  VELANCAM-SX "
              "apprication.\n");
    r = Cli({"--simulate", "load", wrong});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    r = Cli({"show", shortFile});
    EXPECT_EQ(r.status, EXIT_FILE_REFUSED);
    EXPECT_EQ(r.err, "Unexpected file format.\n");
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
    const ProcessResult r = Cli({"--simulate", "--trace", "load", file});
    EXPECT_EQ(r.status, 0) << r.err;
    // 1234 = 0x04D2 travels most significant byte first: 04 D2 00.
    EXPECT_NE(r.err.find("STX 01FF011104D200 ETX"), std::string::npos) << r.err;
}

TEST_F(CliProgram, OverARealLineToTheSimulator)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {}));
    ProcessResult r = Cli({"--device", sim.DevicePath(), "--trace", "set", "7", "976"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("host> STX 01FF011103D000 ETX 13"), std::string::npos) << r.err;
    r = Cli({"--device", sim.DevicePath(), "--json", "get", "5"});
    EXPECT_EQ(r.out, "{\"index\":5,\"name\":\"GAIN LEVEL\",\"value\":0,\"changed\":false}\n");
    r = Cli({"--device", sim.DevicePath(), "query", "01FF8111000000"});
    EXPECT_EQ(r.out, "03D000\n");
    r = Cli({"--device", sim.DevicePath(), "send", std::string(23, 'A')});
    EXPECT_EQ(r.status, 26);
    EXPECT_EQ(r.err, "ERROR - Illegal message size of transmission data. \n");
}

TEST_F(CliProgram, CameraFailuresExitWithTheirCode)
{
    SimProcess silent;
    ASSERT_TRUE(silent.Start(VELANCAM_SIM_PATH, {"--fault", "silent"}));
    ProcessResult r = Cli({"--device", silent.DevicePath(), "get", "3"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "ERROR - Communication time out detected.\nCheck the connection.\n");

    r = Cli({"--device", File("not-a-device"), "get", "3"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "ERROR - Can not open communciation port.\n");
    EXPECT_EQ(Cli({"--com", "11", "get", "3"}).status, 2);
}

TEST(CliHelpText, ExplainsEveryCommandAndStatus)
{
    const ProcessResult r = Cli({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"read-all", "get INDEX", "set INDEX VALUE", "save FILE", "load FILE",
                             "show FILE", "send MESSAGE", "query MESSAGE", "--json", "--trace",
                             "--simulate", "--cl-lib", "--device", "--com", "64", "65"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
