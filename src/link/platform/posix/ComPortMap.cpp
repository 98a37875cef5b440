/*
 * Turns COM port numbers into device paths. It checks the environment variable first, then the
 * installed profile lookup, then the system default, and records where the path came from and any
 * problem with a profile entry. Other functions turn mappings into text for the operator, with
 * control characters escaped, and match mappings to devices found on the machine. The profile
 * lookup is process-wide state: SetComPortProfileLookup replaces it, and every ResolveComPort call
 * without its own lookup reads it.
 */
#include "link/platform/posix/ComPortMap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "link/platform/posix/SerialOpenError.h"
#include "resources/StringTable.h"

namespace {

ComPortProfileLookup& InstalledLookup()
{
    static ComPortProfileLookup lookup;
    return lookup;
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// A backslash is doubled where it is no path separator, so \xHH stays unambiguous; on Windows
// every device name is full of them and stays as the operator typed it.
#if defined(_WIN32)
constexpr bool kEscapeBackslash = false;
#else
constexpr bool kEscapeBackslash = true;
#endif

}  // namespace

std::string ComPortVariable(int port)
{
    return "VELANCAM_COM" + std::to_string(port);
}

std::string ComPortProfileKey(int port)
{
    return "Ports/COM" + std::to_string(port);
}

ComPortMapping ResolveComPort(int port, const ComPortProfileLookup& profile)
{
    ComPortMapping m;
    m.port = port;
    if (profile) {
        // The profile is read even when the environment wins, so the entry it overrides can still
        // be shown.
        m.profileEntry = profile(port);
    }
    if (const char* value = std::getenv(ComPortVariable(port).c_str());
        value != nullptr && *value != '\0') {
        // The environment is the operator's word for this run; it is taken as it stands.
        m.path = value;
        m.source = ComPortSource::Environment;
        return m;
    }
    if (!m.profileEntry.empty()) {
        m.path = m.profileEntry;
        m.source = ComPortSource::Profile;
        // An entry that fails the check is still returned as the path. With problem set, the
        // platform refuses to open it.
        m.problem = CheckProfileDevicePath(m.path);
        return m;
    }
    m.path = DefaultComPortPath(port);
    return m;
}

ComPortMapping ResolveComPort(int port)
{
    return ResolveComPort(port, InstalledLookup());
}

std::string ComPortDevicePath(int port)
{
    return ResolveComPort(port).path;
}

void SetComPortProfileLookup(ComPortProfileLookup lookup)
{
    InstalledLookup() = std::move(lookup);
}

std::string DescribeComPortSource(const ComPortMapping& mapping)
{
    switch (mapping.source) {
        case ComPortSource::Environment:
            return FormatString(LoadString(IDS_PORT_SET_BY), {ComPortVariable(mapping.port)});
        case ComPortSource::Profile:
            return FormatString(LoadString(IDS_PORT_FROM_PROFILE),
                                {ComPortProfileKey(mapping.port)});
        case ComPortSource::Default:
            break;
    }
    return std::string(LoadString(IDS_PORT_DEFAULT));
}

std::string PrintableDevicePath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c) || (kEscapeBackslash && c == '\\')) {
            char hex[8];
            // A tab becomes \x09, and off Windows a backslash becomes two backslashes. The buffer
            // fits the four characters of \xHH plus the terminator.
            std::snprintf(hex, sizeof hex, c == '\\' ? "\\\\" : "\\x%02X", c);
            out += hex;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string ShortDeviceName(const std::string& path)
{
    const std::string resolved = ResolveDevicePath(path);
    // Links are followed where possible; a path that resolves to nothing is shortened as written.
    const std::string& p = resolved.empty() ? path : resolved;
    // /dev/ttyUSB0 gives ttyUSB0 and /dev/pts/3 gives pts/3. A bare /dev/ fails this test and,
    // ending in a slash, is returned whole by the rule below.
    if (p.rfind("/dev/", 0) == 0 && p.size() > 5) {
        return p.substr(5);
    }
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos || slash + 1 == p.size() ? p : p.substr(slash + 1);
}

bool MapsToDevice(const std::string& path, const SerialPortEntry& entry)
{
    if (path.empty()) {
        return false;
    }
    if (path == entry.device || (!entry.byId.empty() && path == entry.byId)) {
        return true;
    }
    const std::string target = ResolveDevicePath(path);
    // Both sides are resolved, so a by-id link and its device file match. Paths that lead nowhere
    // resolve to empty and never match.
    return !target.empty() && target == ResolveDevicePath(entry.device);
}

std::vector<int> ComPortsOf(const SerialPortEntry& entry,
                            const std::vector<ComPortMapping>& mappings)
{
    std::vector<int> ports;
    for (const ComPortMapping& m : mappings) {
        // Mappings with a problem are skipped, since such ports never open.
        if (m.problem.empty() && MapsToDevice(m.path, entry)) {
            ports.push_back(m.port);
        }
    }
    return ports;
}

std::string ComPortOpenFailureDetail(const ComPortMapping& mapping, const std::string& reason)
{
    const std::string line =
        FormatString(LoadString(IDS_PORT_DETAIL_LINE),
                     {std::to_string(mapping.port), PrintableDevicePath(mapping.path),
                      DescribeComPortSource(mapping)});
    // The reason, when there is one, goes on its own line below the port line.
    return reason.empty() ? line : line + "\n" + reason;
}
