// COM port numbers to devices: the profile's entries, what wins over them, and matching the
// devices found on the machine (by their stable links) to the ports that reach them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "link/CommPort.h"
#include "link/platform/posix/ComPortMap.h"
#include "model/TempDir.h"
#include "resources/StringTable.h"

namespace {

namespace fs = std::filesystem;

class ComPortProfile : public testing::Test {
protected:
    void SetUp() override { unsetenv("VELANCAM_COM3"); }
    void TearDown() override
    {
        unsetenv("VELANCAM_COM3");
        SetComPortProfileLookup(nullptr);
    }
    static ComPortProfileLookup Entry(std::string path)
    {
        return [path](int port) { return port == 3 ? path : std::string(); };
    }
};

// The profile is a file anyone may edit: an entry that names no device is refused by name
// instead of opening something relative to wherever the program started.
TEST_F(ComPortProfile, EntriesThatNameNoDeviceAreRefused)
{
    struct Case {
        std::string entry;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"/dev/ttyUSB0", true},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", true},
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", true},
        {"ttyUSB0", false},
        {"./ttyUSB0", false},
        {"../dev/ttyUSB0", false},
        {"~/pty", false},
        {"/dev/tty\nUSB0", false},
        {"/dev/\x1b[2Jtty", false},
        {"/dev/tty\x7f", false},
        {"/" + std::string(5000, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const ComPortMapping m = ResolveComPort(3, Entry(c.entry));
        EXPECT_EQ(m.source, ComPortSource::Profile);
        EXPECT_EQ(m.path, c.entry);
        EXPECT_EQ(m.problem.empty(), c.usable);

        if (!c.usable) {
            // Refused before anything is opened, with the entry shown safely.
            SetComPortProfileLookup(Entry(c.entry));
            CCommPort port;
            EXPECT_EQ(port.OpenSerial8N1(3, 9600), -4);
            EXPECT_EQ(port.GetErrorText(), "ERROR - Can not open communciation port.");
            const std::string& detail = port.GetErrorDetail();
            EXPECT_EQ(detail.find('\x1b'), std::string::npos);
            EXPECT_EQ(detail.substr(detail.find('\n') + 1), LoadString(IDS_PORT_BAD_PROFILE_ENTRY));
            EXPECT_EQ(detail.rfind("COM 3: " + PrintableDevicePath(c.entry) +
                                       " (from the profile's Ports/COM3)\n",
                                   0),
                      0u)
                << detail;
        }
    }
}

TEST_F(ComPortProfile, EnvironmentWinsAndTheProfileEntryStaysInView)
{
    ComPortMapping m = ResolveComPort(3, Entry("/dev/serial/by-id/usb-cam"));
    EXPECT_EQ(DescribeComPortSource(m), "from the profile's Ports/COM3");

    setenv("VELANCAM_COM3", "/dev/pts/9", 1);
    m = ResolveComPort(3, Entry("relative-and-refused"));
    EXPECT_EQ(m.source, ComPortSource::Environment);
    EXPECT_EQ(m.path, "/dev/pts/9");
    EXPECT_EQ(m.profileEntry, "relative-and-refused");
    EXPECT_EQ(m.problem, "");  // the entry is not in effect
    EXPECT_EQ(DescribeComPortSource(m), "set by VELANCAM_COM3");

    m = ResolveComPort(4, Entry("/dev/ttyUSB0"));
    EXPECT_EQ(m.source, ComPortSource::Default);
    EXPECT_EQ(m.path, "/dev/ttyS3");
    EXPECT_EQ(m.profileEntry, "");
    EXPECT_EQ(DescribeComPortSource(m), "default");
}

TEST(ComPortText, PathsAndShortNamesForTheOperator)
{
    EXPECT_EQ(PrintableDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(PrintableDevicePath("/dev/tty\nUSB0\\"), "/dev/tty\\x0AUSB0\\\\");
    EXPECT_EQ(PrintableDevicePath("/dev/serial/by-id/usb-Müller_GmbH"),
              "/dev/serial/by-id/usb-Müller_GmbH");

    EXPECT_EQ(ShortDeviceName("/dev/ttyNOPE7"), "ttyNOPE7");
    EXPECT_EQ(ShortDeviceName("/dev/pts/77777"), "pts/77777");
    EXPECT_EQ(ShortDeviceName("/opt/rig/ttyRIG"), "ttyRIG");
    EXPECT_EQ(ShortDeviceName("/dev/null"), "null");

    TempDir dir;
    fs::create_directories(dir.File("dev"));
    PutFile(dir.File("dev/ttyACM4"), {});
    fs::create_symlink("dev/ttyACM4", dir.File("cam"));
    EXPECT_EQ(ShortDeviceName(dir.File("cam")), "ttyACM4");  // where the link leads
}

// A machine with two adapters: one has a stable name twice over (the first by name is kept),
// a stale link leads nowhere, the other adapter has no stable name.
class ByIdLinks : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.File("dev"));
        fs::create_directories(m_dir.File("by-id"));
        PutFile(m_dir.File("dev/ttyFAKE0"), {});
        PutFile(m_dir.File("dev/ttyFAKE1"), {});
        fs::create_symlink("../dev/ttyFAKE0", m_dir.File("by-id/usb-Acme_Cam2"));
        fs::create_symlink("../dev/ttyFAKE0", m_dir.File("by-id/usb-Acme_Cam-if00-port0"));
        fs::create_symlink("../dev/ttyGONE", m_dir.File("by-id/usb-Gone-if00-port0"));
        fs::create_symlink(m_dir.File("dev/ttyFAKE0"), m_dir.File("alias"));

        m_ports = {{m_dir.File("dev/ttyFAKE0"), "", "Cam", "Acme", "A1", 0x0403, 0x6001},
                   {m_dir.File("dev/ttyFAKE1"), "", "", "", "", -1, -1}};
        AttachByIdLinks(m_ports, m_dir.File("by-id"));
    }

    static ComPortMapping Mapped(int port, std::string path, std::string problem = {})
    {
        ComPortMapping m;
        m.port = port;
        m.path = std::move(path);
        m.source = ComPortSource::Profile;
        m.problem = std::move(problem);
        return m;
    }

    TempDir m_dir;
    std::vector<SerialPortEntry> m_ports;
};

TEST_F(ByIdLinks, DevicesGetTheirStableName)
{
    EXPECT_EQ(m_ports[0].byId, m_dir.File("by-id/usb-Acme_Cam-if00-port0"));
    EXPECT_EQ(m_ports[0].PreferredPath(), m_ports[0].byId);
    EXPECT_EQ(m_ports[1].byId, "");
    EXPECT_EQ(m_ports[1].PreferredPath(), m_dir.File("dev/ttyFAKE1"));

    // Without the folder (no USB adapter ever seen) nothing is named.
    std::vector<SerialPortEntry> again = m_ports;
    AttachByIdLinks(again, m_dir.File("no-such-folder"));
    EXPECT_EQ(again[0].byId, "");
}

TEST_F(ByIdLinks, PortsReachTheDeviceByAnyOfItsNames)
{
    const std::vector<ComPortMapping> mappings = {
        Mapped(1, m_dir.File("dev/ttyFAKE1")),
        Mapped(3, m_dir.File("by-id/usb-Acme_Cam-if00-port0")),
        Mapped(5, m_dir.File("alias")),
        Mapped(6, m_dir.File("by-id/usb-Acme_Cam2")),
        Mapped(7, m_dir.File("by-id/usb-Gone-if00-port0")),
        Mapped(8, m_dir.File("dev/ttyFAKE0"), "refused"),  // an entry not in effect
        Mapped(9, ""),
    };
    EXPECT_EQ(ComPortsOf(m_ports[0], mappings), (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(ComPortsOf(m_ports[1], mappings), (std::vector<int>{1}));

    // Devices reported by name only (nothing on disk) match as written.
    const SerialPortEntry listed{"/dev/ttyNOPE9", "/dev/serial/by-id/usb-nope", "", "", "", -1, -1};
    EXPECT_TRUE(MapsToDevice("/dev/serial/by-id/usb-nope", listed));
    EXPECT_TRUE(MapsToDevice("/dev/ttyNOPE9", listed));
    EXPECT_FALSE(MapsToDevice("/dev/ttyNOPE8", listed));
    EXPECT_FALSE(MapsToDevice("", listed));
}

}  // namespace
