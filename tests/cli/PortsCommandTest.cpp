// velancam-cli ports: where COM 1..10 lead and the serial devices found, as text and JSON; the
// profile's entries for --com; and why a port did not open, on stderr.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/PortsCommand.h"
#include "link/platform/posix/PosixSerialDevice.h"
#include "model/TempDir.h"
#include "support/RunProcess.h"

#include <pty.h>

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process with these words; each test here reads only the
// status, stdout and stderr of the result.
ProcessResult Cli(const std::vector<std::string>& args)
{
    return RunProcess(VELANCAM_CLI_PATH, args);
}

// Builds one COM row. An empty entry prints as "profile":null and an empty problem as
// "problem":null in the JSON listing, as port 5 shows.
ComPortMapping Mapped(int port, std::string path, ComPortSource source, std::string entry = {},
                      std::string problem = {})
{
    ComPortMapping m;
    m.port = port;
    m.path = std::move(path);
    m.source = source;
    m.profileEntry = std::move(entry);
    m.problem = std::move(problem);
    return m;
}

// Two adapters on disk (one with a stable name), and four ports: one set by the environment,
// one by the profile, one with a refused entry, one left at a default that is not there.
class PortsListing : public testing::Test {
protected:
    void SetUp() override
    {
        // The directories live inside the temporary directory, so the files made here go away with
        // the fixture.
        fs::create_directories(m_dir.File("dev"));
        fs::create_directories(m_dir.File("by-id"));
        PutFile(m_dir.File("dev/ttyFAKE0"), {});
        PutFile(m_dir.File("dev/ttyFAKE1"), {});
        // The relative target resolves from by-id/ to dev/ttyFAKE0, so the link leads to the first
        // entry's node.
        fs::create_symlink("../dev/ttyFAKE0", m_dir.File("by-id/usb-Acme_Cam-if00-port0"));
        m_found = {{m_dir.File("dev/ttyFAKE0"), "", "Cam \"Link\"\x1b", "Acme", "A1", 0x0403,
                    0x6001},
                   {m_dir.File("dev/ttyFAKE1"), "", "", "", "", -1, -1}};
        // Per the expected output, this makes the first entry's path the by-id link while its
        // device stays the node, and leaves the second entry's byId null.
        AttachByIdLinks(m_found, m_dir.File("by-id"));
        // One row for each state the listing shows. COM1 is environment-set but keeps a profile
        // entry, which the JSON still reports. COM3 goes through the by-id link, so the device
        // table ties ttyFAKE0 to COM 3. COM4 has a newline in its path and a problem, so it prints
        // as refused with the newline escaped. COM5 is a default path that does not exist.
        m_mappings = {
            Mapped(1, m_dir.File("dev/ttyFAKE1"), ComPortSource::Environment, "/dev/ttyUSB9"),
            Mapped(3, m_dir.File("by-id/usb-Acme_Cam-if00-port0"), ComPortSource::Profile,
                   m_dir.File("by-id/usb-Acme_Cam-if00-port0")),
            Mapped(4, "ttyUSB0\n", ComPortSource::Profile, "ttyUSB0\n", "refused entry"),
            Mapped(5, "/nonexistent/ttyS4", ComPortSource::Default),
        };
    }

    // discovery=false passes no list, so there is no device table and the JSON has "devices":null.
    // none=true passes an empty list, which gives "No serial devices found." or "devices":[]. The
    // empty vector outlives the PrintPorts call, so the pointer stays valid.
    std::string Print(bool json, bool discovery, bool none = false)
    {
        std::ostringstream out;
        const std::vector<SerialPortEntry> empty;
        PrintPorts(out, json, m_mappings, discovery ? (none ? &empty : &m_found) : nullptr);
        return out.str();
    }

    TempDir m_dir;
    std::vector<SerialPortEntry> m_found;
    std::vector<ComPortMapping> m_mappings;
};

TEST_F(PortsListing, TextForPeople)
{
    const std::string d = m_dir.File("");
    const std::string byId = m_dir.File("by-id/usb-Acme_Cam-if00-port0");
    const std::string fake1 = m_dir.File("dev/ttyFAKE1");
    // Right-pads to the width but never cuts; a longer string is kept whole.
    const auto pad = [](std::string s, size_t width) {
        s.resize(std::max(width, s.size()), ' ');
        return s;
    };
    // The DEVICE column is as wide as the longest path, which is the by-id link, plus two spaces.
    // The other column widths are fixed numbers in the expected text.
    const size_t pathWidth = byId.size() + 2;
    // Rows follow the mappings' order. Only ports given in m_mappings appear, so COM 2 is absent
    // here.
    const std::string ports =
        pad("COM", 5) + pad("DEVICE", pathWidth) + pad("SET BY", 31) + "STATE\n" +  //
        pad("1", 5) + pad(fake1, pathWidth) + pad("set by VELANCAM_COM1", 31) + "present\n" +
        pad("3", 5) + pad(byId, pathWidth) + pad("from the profile's Ports/COM3", 31) +
        "present\n" +  //
        pad("4", 5) + pad("ttyUSB0\\x0A", pathWidth) + pad("from the profile's Ports/COM4", 31) +
        "refused\n" +  //
        pad("5", 5) + pad("/nonexistent/ttyS4", pathWidth) + pad("default", 31) +
        "not present\n";
    // Without a device list, only the port table prints.
    EXPECT_EQ(Print(false, false), ports);

    // The device table lists the first entry under its by-id link and the second under its node
    // path. COM names every port that leads to the device.
    const std::string devices =
        pad("DEVICE", pathWidth) + pad("NAME", 10) + pad("DESCRIPTION", 16) + "COM\n" +  //
        pad(byId, pathWidth) + pad("ttyFAKE0", 10) + pad("Cam \"Link\"\\x1B", 16) + "3\n" +
        pad(fake1, pathWidth) + pad("ttyFAKE1", 10) + pad("-", 16) + "1\n";
    // With a device list, one blank line separates the two tables.
    EXPECT_EQ(Print(false, true), ports + "\n" + devices);
    EXPECT_EQ(Print(false, true, true), ports + "\nNo serial devices found.\n");
}

TEST_F(PortsListing, JsonForScripts)
{
    const std::string byId = m_dir.File("by-id/usb-Acme_Cam-if00-port0");
    const std::string fake0 = m_dir.File("dev/ttyFAKE0");
    const std::string fake1 = m_dir.File("dev/ttyFAKE1");
    // One object per mapping, in order. "present" is true only for the two paths that exist as
    // files, and false for the refused COM4 even though it has a path.
    const std::string ports =
        "{\"comPorts\":["
        "{\"com\":1,\"device\":\"" + fake1 + "\",\"source\":\"environment\","
        "\"profile\":\"/dev/ttyUSB9\",\"present\":true,\"problem\":null},"
        "{\"com\":3,\"device\":\"" + byId + "\",\"source\":\"profile\",\"profile\":\"" + byId +
        "\",\"present\":true,\"problem\":null},"
        "{\"com\":4,\"device\":\"ttyUSB0\\n\",\"source\":\"profile\",\"profile\":\"ttyUSB0\\n\","
        "\"present\":false,\"problem\":\"refused entry\"},"
        "{\"com\":5,\"device\":\"/nonexistent/ttyS4\",\"source\":\"default\",\"profile\":null,"
        "\"present\":false,\"problem\":null}],";
    // The port part stays the same in all three calls; only the "devices" value changes.
    EXPECT_EQ(Print(true, false), ports + "\"devices\":null}\n");
    EXPECT_EQ(Print(true, true, true), ports + "\"devices\":[]}\n");
    // Each device gives its path, its node, its by-id link or null, its texts, and its ids as hex
    // or null. "com" is an array of the ports leading to it.
    EXPECT_EQ(Print(true, true),
              ports + "\"devices\":["
                      "{\"path\":\"" + byId + "\",\"device\":\"" + fake0 + "\",\"byId\":\"" +
                  byId +
                  "\",\"description\":\"Cam \\\"Link\\\"\\u001b\",\"manufacturer\":\"Acme\","
                  "\"serialNumber\":\"A1\",\"vendorId\":\"0403\",\"productId\":\"6001\","
                  "\"com\":[3]},"
                  "{\"path\":\"" + fake1 + "\",\"device\":\"" + fake1 + "\",\"byId\":null,"
                  "\"description\":\"\",\"manufacturer\":\"\",\"serialNumber\":\"\","
                  "\"vendorId\":null,\"productId\":null,\"com\":[1]}]}\n");
}

// The program itself, with a profile of its own and a variable for one port.
class PortsProgram : public testing::Test {
protected:
    void SetUp() override
    {
        // The old value is kept so TearDown can put the user's setting back.
        if (const char* old = getenv("XDG_CONFIG_HOME")) {
            m_oldConfig = old;
        }
        // The program's profile is looked up under this directory. The file written below sets
        // COM3 to a path that does not exist.
        setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        fs::create_directories(m_dir.File("config/Norvik Inc."));
        std::ofstream(m_dir.File("config/Norvik Inc./ VELANCAM-SX.conf"))
            << "[Ports]\nCOM3=/nonexistent/velancam-cam\n";
        // The expected rows show the child picking this up as COM 4.
        setenv("VELANCAM_COM4", "/nonexistent/velancam-env", 1);
    }
    void TearDown() override
    {
        // The variable is removed and XDG_CONFIG_HOME restored, so later tests in this process see
        // neither.
        unsetenv("VELANCAM_COM4");
        if (m_oldConfig) {
            setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    TempDir m_dir;
    std::optional<std::string> m_oldConfig;
};

TEST_F(PortsProgram, ListsEveryPortAndWhatSetIt)
{
    ProcessResult r = Cli({"ports"});
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    // The output has a header plus COM 1..10, so rows[n] is COM n. A device table can add more
    // rows after these.
    ASSERT_GE(rows.size(), 11u) << r.out;
    // rfind(prefix, 0) == 0 tests whether the row starts with the prefix.
    EXPECT_EQ(rows[0].rfind("COM  DEVICE ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[4].rfind("4    /nonexistent/velancam-env ", 0), 0u) << rows[4];
    EXPECT_NE(rows[4].find("set by VELANCAM_COM4"), std::string::npos) << rows[4];
    EXPECT_NE(rows[10].find("default"), std::string::npos) << rows[10];
    // The result depends on whether the build can discover ports. With discovery, the profile's
    // COM3 is read and shown as not present. Without it, the command exits EXIT_UNAVAILABLE, says
    // why on stderr, leaves COM3 at its default, and prints exactly the 11 rows.
    if (HavePortDiscovery()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(rows[3].rfind("3    /nonexistent/velancam-cam ", 0), 0u) << rows[3];
        EXPECT_NE(rows[3].find("from the profile's Ports/COM3"), std::string::npos);
        EXPECT_NE(rows[3].find("not present"), std::string::npos);
    } else {
        // Said plainly, with the mapping this build does know.
        EXPECT_EQ(r.status, EXIT_UNAVAILABLE);
        EXPECT_NE(r.err.find("this build has no port discovery"), std::string::npos) << r.err;
        EXPECT_EQ(rows[3].rfind("3    /dev/ttyS2 ", 0), 0u) << rows[3];
        EXPECT_EQ(rows.size(), 11u) << "no device list: " << r.out;
    }

    r = Cli({"--json", "ports"});
    EXPECT_EQ(r.out.rfind("{\"comPorts\":[{\"com\":1,", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("{\"com\":4,\"device\":\"/nonexistent/velancam-env\",\"source\":"
                         "\"environment\","),
              std::string::npos)
        << r.out;
    // Without discovery, the JSON ends with "devices":null.
    EXPECT_NE(r.out.find(HavePortDiscovery() ? "],\"devices\":[" : "],\"devices\":null}"),
              std::string::npos)
        << r.out;

    CliOptions o;
    // A word after "ports" is refused by the parser, which returns a nonempty reason, and by the
    // program, which exits EXIT_USAGE.
    EXPECT_NE(ParseCliArgs({"ports", "extra"}, o), "");
    EXPECT_EQ(Cli({"ports", "extra"}).status, EXIT_USAGE);
}

// --com N takes the profile's entry where the build reads it; a port that does not open says
// why on stderr, after the operator text.
TEST_F(PortsProgram, OpenFailuresGiveTheirReasonOnStderr)
{
    // Exit status 4 comes with three stderr lines: the operator text, which port and what set it,
    // then the reason it did not open.
    ProcessResult r = Cli({"--com", "3", "get", "3"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, HavePortDiscovery()
                         ? "ERROR - Can not open communciation port.\n"
                           "velancam-cli: COM 3: /nonexistent/velancam-cam (from the profile's "
                           "Ports/COM3)\n"
                           "velancam-cli: No such device: nothing is there. Is the serial adapter "
                           "plugged in?\n"
                         : "ERROR - Can not open communciation port.\n"
                           "velancam-cli: COM 3: /dev/ttyS2 (default)\n"
                           "velancam-cli: No such device: nothing is there. Is the serial adapter "
                           "plugged in?\n");

    // A line this test holds as the program would: the tool names the holder.
    int master = -1;
    int slave = -1;
    // openpty gives a connected master and slave pair. The slave's name is the path handed to the
    // program.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    char name[256] = {};
    ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
    // The test opens the line itself, so the program finds it already held by this process.
    auto held = PosixSerialDevice::Open(name);
    ASSERT_NE(held, nullptr);
    std::string self;
    // /proc/self/comm holds this process's name, which the program is expected to report along
    // with getpid().
    std::getline(std::ifstream("/proc/self/comm"), self);
    // The expected text reports the --device path as COM 1, set by VELANCAM_COM1.
    r = Cli({"--device", name, "get", "3"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "ERROR - Can not open communciation port.\nvelancam-cli: COM 1: " +
                         std::string(name) +
                         " (set by VELANCAM_COM1)\nvelancam-cli: In use by another program: " +
                         self + " (process " + std::to_string(getpid()) + ").\n");
    // The test's own device is released first, then both pty ends are closed.
    held.reset();
    close(slave);
    close(master);
}

}  // namespace
