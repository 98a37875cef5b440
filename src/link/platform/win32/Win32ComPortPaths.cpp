// The parts of the COM port mapping that depend on how this system names serial devices:
// COM port n is the device \\.\COMn; there are no links to follow and no stable names.

#include "link/platform/posix/ComPortMap.h"
#include "link/platform/win32/Win32Text.h"
#include "resources/StringTable.h"

#include "link/platform/win32/WindowsApi.h"

#include <algorithm>

namespace {

// The longest path the wide file calls take.
constexpr size_t kMaxPath = 32767;

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string DefaultComPortPath(int port)
{
    // The device namespace reaches COM10 and above too, which the bare name "COM10" does not.
    return "\\\\.\\COM" + std::to_string(port);
}

std::string CheckProfileDevicePath(const std::string& path)
{
    // A device (\\.\COM3) or a full path (C:\...); nothing relative to the start-up folder.
    const bool absolute =
        path.rfind("\\\\", 0) == 0 || (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' &&
                                       (path[2] == '\\' || path[2] == '/'));
    const bool usable =
        absolute && path.size() < kMaxPath && std::none_of(path.begin(), path.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F;
        });
    return usable ? std::string() : std::string(LoadString(IDS_PORT_BAD_PROFILE_ENTRY));
}

std::string ResolveDevicePath(const std::string& path)
{
    // Device names are not links: a device is what it is called, when it is there at all.
    std::wstring wide;
    if (path.empty() || !WideFromUtf8(path, wide)) {
        return {};
    }
    if (wide.rfind(L"\\\\.\\", 0) == 0) {
        // Asked of the system by name, never opened: opening a port raises its modem lines.
        wchar_t target[1024];
        return ::QueryDosDeviceW(wide.substr(4).c_str(), target, 1024) != 0 ? path
                                                                              : std::string();
    }
    return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES ? path : std::string();
}

void AttachByIdLinks(std::vector<SerialPortEntry>& ports, const std::string& /*byIdDir*/)
{
    for (SerialPortEntry& p : ports) {
        p.byId.clear();
    }
}
