// The parts of the COM port mapping that depend on how this system names serial devices:
// termios device files under /dev, links followed, stable names in /dev/serial/by-id.

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <memory>

#include "link/platform/posix/ComPortMap.h"
#include "resources/StringTable.h"

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace

std::string DefaultComPortPath(int port)
{
    // Port 0 becomes /dev/ttyS-1, which simply does not open.
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::string CheckProfileDevicePath(const std::string& path)
{
    const bool usable = !path.empty() && path[0] == '/' && path.size() < PATH_MAX &&
                        std::none_of(path.begin(), path.end(), [](char c) {
                            const auto u = static_cast<unsigned char>(c);
                            return u < 0x20 || u == 0x7F;
                        });
    return usable ? std::string() : std::string(LoadString(IDS_PORT_BAD_PROFILE_ENTRY));
}

std::string ResolveDevicePath(const std::string& path)
{
    if (path.empty()) {
        return {};
    }
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), ::free);
    return resolved ? std::string(resolved.get()) : std::string();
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
