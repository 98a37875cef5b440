#pragma once

#include <functional>
#include <string>
#include <vector>

// COM port numbers and the serial devices behind them. COM port n is the device in the
// environment variable VELANCAM_COM<n> when that is set and not empty, else the profile's entry
// Ports/COM<n>, else the system's own name for it (/dev/ttyS<n-1>; \\.\COMn on Windows). The
// desktop program and velancam-cli show the same mapping and the devices found beside it.

inline constexpr int COM_PORT_FIRST = 1;
inline constexpr int COM_PORT_LAST = 10;

// The system's own name for COM port <N>, as help texts write it.
#if defined(_WIN32)
inline constexpr const char* DEFAULT_COM_PORT_FORM = "\\\\.\\COM<N>";
#else
inline constexpr const char* DEFAULT_COM_PORT_FORM = "/dev/ttyS<N-1>";
#endif

// Where the stable names of USB serial adapters live; they survive replugging and reordering.
inline constexpr const char* SERIAL_BY_ID_DIR = "/dev/serial/by-id";

enum class ComPortSource { Environment, Profile, Default };

struct ComPortMapping {
    int port = 0;
    std::string path;  // the device path in effect
    ComPortSource source = ComPortSource::Default;
    // The profile's entry for the port, also when the environment overrides it ("" for none).
    std::string profileEntry;
    // Why the entry in effect names no usable device ("" when it does); such a port never opens.
    std::string problem;
};

// Returns the profile's entry for a port, or "" when there is none.
using ComPortProfileLookup = std::function<std::string(int port)>;

std::string ComPortVariable(int port);    // "VELANCAM_COM3"
std::string ComPortProfileKey(int port);  // "Ports/COM3"
std::string DefaultComPortPath(int port);  // "/dev/ttyS2"; on Windows "\\.\COM3"

// The mapping of a port through the environment, the given profile and the default.
ComPortMapping ResolveComPort(int port, const ComPortProfileLookup& profile);
// The same through the profile lookup installed for the serial layer (none by default).
ComPortMapping ResolveComPort(int port);

// The device path behind COM port `port` (see ResolveComPort).
std::string ComPortDevicePath(int port);

// Where the serial layer's profile entries come from (an empty function: no profile).
void SetComPortProfileLookup(ComPortProfileLookup lookup);

// Why a profile entry cannot name a device (relative, control characters, too long); "" when
// it can. The profile is a file anyone may edit; a relative path would depend on the folder
// the program happens to start in.
std::string CheckProfileDevicePath(const std::string& path);

// Where the mapping came from, for the operator: "set by VELANCAM_COM3", "from the profile's
// Ports/COM3", "default".
std::string DescribeComPortSource(const ComPortMapping& mapping);

// The device file a path leads to, links followed; "" when there is nothing there.
std::string ResolveDevicePath(const std::string& path);

// A path as text for the operator: control characters as \xHH, so a hand-edited entry can
// neither break a line of output nor pose as another.
std::string PrintableDevicePath(const std::string& path);

// A short name for a narrow label: "ttyUSB0", "pts/3"; links are followed first.
std::string ShortDeviceName(const std::string& path);

// A serial device found on this machine.
struct SerialPortEntry {
    std::string device;  // where the system has it, e.g. /dev/ttyUSB0
    std::string byId;    // its stable link in SERIAL_BY_ID_DIR, or ""
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    int vendorId = -1;  // USB ids; -1 when the device has none
    int productId = -1;

    // The path to keep in the profile: the stable link when there is one.
    const std::string& PreferredPath() const { return byId.empty() ? device : byId; }
};

// Fills in each entry's link in `byIdDir` (the link whose target is the entry's device). Where
// several links lead to one device, the first by name is taken, so the choice never changes.
void AttachByIdLinks(std::vector<SerialPortEntry>& ports,
                     const std::string& byIdDir = SERIAL_BY_ID_DIR);

// Whether a mapped path reaches the device found: written as its device or its stable link,
// or leading to the same device file.
bool MapsToDevice(const std::string& path, const SerialPortEntry& entry);

// The ports, of those given, whose path in effect reaches the device found.
std::vector<int> ComPortsOf(const SerialPortEntry& entry,
                            const std::vector<ComPortMapping>& mappings);
