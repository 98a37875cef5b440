/*
 * Turns a failed open of a serial device into a sentence for the operator. GatherOpenFailureFacts
 * runs first. It reads the device file's permission bits and owning group, and checks whether this
 * process owns the file or is in that group. When the open itself reported the port busy, it also
 * lists up to three other processes holding the resolved device, found through their /proc
 * descriptor links. OpenFailureReason then picks a string-table message from the errno and those
 * facts. Neither function keeps any state between calls.
 */
#include "link/platform/posix/SerialOpenError.h"

#include <dirent.h>
#include <errno.h>
#include <grp.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <type_traits>

#include "link/platform/posix/ComPortMap.h"
#include "resources/StringTable.h"

namespace {

// Lets unique_ptr close each directory stream on every exit, including the early continues in
// Holders.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The group serial devices belong to on the usual distributions; suggested when the device's
// own group is unknown or is root's, which nobody should join for a serial port.
constexpr const char* kSerialGroup = "dialout";

// Holders stops scanning once this many are found, so the message stays short.
constexpr size_t kMaxHolders = 3;

std::string SystemText(int error)
{
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const auto text = [&](auto r) -> const char* {
        // Chosen at compile time by return type: the GNU form returns a char* used as is, while
        // the XSI form fills `buffer` and returns 0 on success.
        if constexpr (std::is_same_v<decltype(r), char*>) {
            return r;
        } else {
            return r == 0 ? buffer : "unknown error";
        }
    };
    return text(::strerror_r(error, buffer, sizeof buffer));
}

bool InGroup(gid_t gid)
{
    if (::getegid() == gid) {
        return true;
    }
    // The first call only counts the supplementary groups; only the first `got` entries of the
    // second call are searched.
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

std::string GroupName(gid_t gid)
{
    group g{};
    group* found = nullptr;
    // ERANGE means the buffer is too small: it doubles from 4096 up to 1 MiB (eight doublings),
    // and an unknown group yields "".
    std::vector<char> buffer(4096);
    while (::getgrgid_r(gid, &g, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->gr_name != nullptr ? std::string(found->gr_name)
                                                         : std::string();
}

// The programs, other than this one, with a descriptor on the device file. Only processes
// this one may look into are seen (all of them for root).
std::vector<std::string> Holders(const std::string& device)
{
    std::vector<std::string> holders;
    DirHandle proc(::opendir("/proc"));
    if (!proc || device.empty()) {
        return holders;
    }
    const std::string self = std::to_string(::getpid());
    while (const dirent* p = ::readdir(proc.get())) {
        const std::string pid = p->d_name;
        // Only all-digit /proc entries are processes; this process is skipped so its own
        // descriptor is never listed.
        if (pid.empty() || pid == self ||
            !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const std::string fdDir = "/proc/" + pid + "/fd";
        DirHandle fds(::opendir(fdDir.c_str()));
        if (!fds) {
            continue;
        }
        bool holds = false;
        while (const dirent* f = ::readdir(fds.get())) {
            char target[PATH_MAX];
            const std::string link = fdDir + "/" + f->d_name;
            // readlink does not terminate the text, so exactly n bytes are compared; the link
            // target must equal the whole device path, which is why the caller passes the resolved
            // path.
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && device.compare(0, std::string::npos, target, static_cast<size_t>(n)) == 0) {
                holds = true;
                break;
            }
        }
        if (!holds) {
            continue;
        }
        std::string name;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::getline(comm, name);
        // The name is the program's own choice: no control characters reach the operator.
        holders.push_back(FormatString(LoadString(IDS_PORT_HOLDER),
                                       {PrintableDevicePath(name), pid}));
        if (holders.size() == kMaxHolders) {
            break;
        }
    }
    return holders;
}

}  // namespace

OpenFailureFacts GatherOpenFailureFacts(const std::string& path, int error, bool modemLines)
{
    OpenFailureFacts facts;
    facts.error = error;
    facts.modemLines = modemLines;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // 07777 keeps setuid, setgid, sticky and permission bits and drops the file type; for
        // example 020660 becomes 0660.
        facts.mode = st.st_mode & 07777;
        facts.group = GroupName(st.st_gid);
        // Owning the file counts as being in its group, so the group advice is not given to the
        // owner.
        facts.inGroup = ::geteuid() == st.st_uid || InGroup(st.st_gid);
    }
    // /proc is scanned only when the open reported the port busy, never when the modem lines
    // failed.
    if (!modemLines && (error == EBUSY || error == EWOULDBLOCK || error == EAGAIN)) {
        facts.holders = Holders(ResolveDevicePath(path));
    }
    return facts;
}

std::string OpenFailureReason(const OpenFailureFacts& f)
{
    if (f.modemLines) {
        return FormatString(LoadString(IDS_PORT_MODEM_LINES), {SystemText(f.error)});
    }
    switch (f.error) {
        case ENOENT:
        case ENOTDIR:
            return std::string(LoadString(IDS_PORT_NOT_FOUND));
        case ENODEV:
        case ENXIO:
        case EIO:
            return std::string(LoadString(IDS_PORT_NO_HARDWARE));
        case EBUSY:
        case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
        case EAGAIN:
#endif
        {
            if (f.holders.empty()) {
                return std::string(LoadString(IDS_PORT_IN_USE));
            }
            std::string list;
            for (const std::string& h : f.holders) {
                // Holders are joined with ", ", for example "a (process 12), b (process 40)".
                list += (list.empty() ? "" : ", ") + h;
            }
            return FormatString(LoadString(IDS_PORT_IN_USE_BY), {list});
        }
        case EACCES:
        case EPERM: {
            if (f.inGroup) {
                // Group membership is not what is missing: the file itself keeps us out.
                char mode[8];
                // The mode is masked to 07777, so at most four octal digits plus the terminator
                // fit in 8 bytes.
                std::snprintf(mode, sizeof mode, "%04o", f.mode);
                return FormatString(LoadString(IDS_PORT_DENIED_MODE), {mode});
            }
            // A device owned by group root, or by an unknown group, leads to suggesting
            // kSerialGroup instead.
            const std::string group =
                f.group.empty() || f.group == "root" ? std::string(kSerialGroup) : f.group;
            return FormatString(LoadString(IDS_PORT_DENIED_GROUP), {group});
        }
        case ENOTTY:
        case EISDIR:
            return std::string(LoadString(IDS_PORT_NOT_SERIAL));
        default:
            break;
    }
    // Any errno without its own advice is shown with the system's text.
    return FormatString(LoadString(IDS_PORT_OPEN_FAILED), {SystemText(f.error)});
}
