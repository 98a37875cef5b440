#include "link/platform/posix/ComPortMap.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "resources/StringTable.h"

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

ComPortProfileLookup& InstalledLookup()
{
    static ComPortProfileLookup lookup;
    return lookup;
}

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string ComPortVariable(int port)
{
    return "VELANCAM_COM" + std::to_string(port);
}

std::string ComPortProfileKey(int port)
{
    return "Ports/COM" + std::to_string(port);
}

std::string DefaultComPortPath(int port)
{
    // Port 0 becomes /dev/ttyS-1, which simply does not open.
    return "/dev/ttyS" + std::to_string(port - 1);
}

ComPortMapping ResolveComPort(int port, const ComPortProfileLookup& profile)
{
    ComPortMapping m;
    m.port = port;
    if (profile) {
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

std::string CheckProfileDevicePath(const std::string& path)
{
    const bool usable = !path.empty() && path[0] == '/' && path.size() < PATH_MAX &&
                        std::none_of(path.begin(), path.end(), [](char c) {
                            return IsControl(static_cast<unsigned char>(c));
                        });
    return usable ? std::string() : std::string(LoadString(IDS_PORT_BAD_PROFILE_ENTRY));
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

std::string ResolveDevicePath(const std::string& path)
{
    if (path.empty()) {
        return {};
    }
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), ::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string PrintableDevicePath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c) || c == '\\') {
            char hex[8];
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
    const std::string& p = resolved.empty() ? path : resolved;
    if (p.rfind("/dev/", 0) == 0 && p.size() > 5) {
        return p.substr(5);
    }
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos || slash + 1 == p.size() ? p : p.substr(slash + 1);
}

void AttachByIdLinks(std::vector<SerialPortEntry>& ports, const std::string& byIdDir)
{
    // Device file -> its link, the first by name. Without the folder (no USB serial adapter
    // has been plugged in since start-up) no device has a stable name.
    std::map<std::string, std::string> links;
    DirHandle dir(::opendir(byIdDir.c_str()));
    while (const dirent* e = dir ? ::readdir(dir.get()) : nullptr) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string link = byIdDir + "/" + name;
        const std::string target = ResolveDevicePath(link);
        if (target.empty()) {
            continue;  // a link left behind by an adapter that has gone
        }
        auto [it, added] = links.emplace(target, link);
        if (!added && link < it->second) {
            it->second = link;
        }
    }
    for (SerialPortEntry& p : ports) {
        const std::string target = ResolveDevicePath(p.device);
        const auto it = links.find(target.empty() ? p.device : target);
        p.byId = it != links.end() ? it->second : std::string();
    }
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
    return !target.empty() && target == ResolveDevicePath(entry.device);
}

std::vector<int> ComPortsOf(const SerialPortEntry& entry,
                            const std::vector<ComPortMapping>& mappings)
{
    std::vector<int> ports;
    for (const ComPortMapping& m : mappings) {
        if (m.problem.empty() && MapsToDevice(m.path, entry)) {
            ports.push_back(m.port);
        }
    }
    return ports;
}
