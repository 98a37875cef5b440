// velancam-sim: a simulated VELANCAM-SX on a pseudo-terminal.
//
// Prints the device path on its first line; a host program opens that path as it would the
// camera's serial port (for example through VELANCAM_COM1). Ends on SIGINT or SIGTERM.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/platform/Clock.h"
#include "sim/CameraModel.h"
#include "sim/PtyHost.h"
#include "sim/SimOptions.h"

namespace {

int g_stopPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char b = 1;
    // Nothing useful can be done if the pipe is full: a stop is already pending then.
    [[maybe_unused]] ssize_t n = write(g_stopPipe[1], &b, 1);
}

void Usage(FILE* out)
{
    std::fprintf(out,
                 "Usage: velancam-sim [--link PATH] [--trace] [--fault NAME[=N]]... [--baud N]\n"
                 "\n"
                 "Plays a VELANCAM-SX camera on a new pseudo-terminal and prints its device path\n"
                 "on the first line of output. Point the program at it, e.g.\n"
                 "  VELANCAM_COM1=$(path) velancam-cli --com 1 read-all\n"
                 "\n"
                 "  --link PATH       also make PATH a symbolic link to the device; refused while\n"
                 "                    another running simulator holds PATH, removed at exit only\n"
                 "                    while it still points at this simulator's device\n"
                 "%s"
                 "  --help            show this text\n",
                 SimOptionsHelp());
}

// The --link path of this simulator. While it runs it holds the path, so a second simulator
// given the same path (however it is spelt) is refused instead of taking the link over. The
// hold is an abstract Unix socket named after the folder's device and inode and the link's
// name: the kernel drops it when the process ends, even by SIGKILL, so a link left behind by a
// dead simulator is simply replaced, and there is no lock file to leave behind or to race for
// in a shared folder. Every step works on the folder opened once, so renaming or re-linking
// the folder meanwhile cannot send a later step somewhere else.
class DeviceLink {
public:
    DeviceLink() = default;
    ~DeviceLink()
    {
        Remove();
        if (m_hold >= 0) {
            close(m_hold);  // only after the link is gone: nobody may take it over before
        }
        if (m_dir >= 0) {
            close(m_dir);
        }
    }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // The file name the link gets; empty when path names a folder.
    static std::string NameOf(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        return name == "." || name == ".." ? std::string() : name;
    }

    // Holds path for this process; false, with the reason in error, when it cannot.
    bool Claim(const std::string& path, std::string& error)
    {
        m_path = path;
        const size_t slash = path.rfind('/');
        m_name = NameOf(path);
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
        m_dir = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (m_dir < 0 || fstat(m_dir, &st) != 0) {
            error = "cannot use the folder " + folder + " for " + path + ": " + strerror(errno);
            return false;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const socklen_t length = HoldName(st, addr);
        // Bound but never listening: nothing can connect to it or queue anything on it.
        m_hold = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_hold >= 0 && bind(m_hold, reinterpret_cast<sockaddr*>(&addr), length) == 0) {
            return true;
        }
        if (errno == EADDRINUSE) {
            error = path + " is held by another running simulator; stop it or choose another path";
        } else {
            error = "cannot hold " + path + ": " + strerror(errno);
        }
        return false;
    }

    // Points the link at target, replacing a stale symbolic link but never another kind of
    // file: the path may be in a shared folder.
    bool Make(const std::string& target, std::string& error)
    {
        struct stat st {};
        if (fstatat(m_dir, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = m_path + " exists and is not a symbolic link; not replacing it";
                return false;
            }
            if (unlinkat(m_dir, m_name.c_str(), 0) != 0 && errno != ENOENT) {
                error = "cannot replace " + m_path + ": " + strerror(errno);
                return false;
            }
        }
        if (symlinkat(target.c_str(), m_dir, m_name.c_str()) != 0) {
            error = "cannot create " + m_path + ": " + strerror(errno);
            return false;
        }
        m_target = target;
        return true;
    }

    // Removes the link, but only while it still points at this simulator's device: someone
    // may have pointed the path elsewhere since.
    void Remove()
    {
        if (m_target.empty()) {
            return;
        }
        char now[PATH_MAX];
        const ssize_t n = readlinkat(m_dir, m_name.c_str(), now, sizeof now);
        if (n >= 0 && std::string(now, static_cast<size_t>(n)) == m_target) {
            unlinkat(m_dir, m_name.c_str(), 0);
        }
        m_target.clear();
    }

private:
    // The abstract socket's name: folder device and inode, then the link's name, or a hash
    // of it when the whole would not fit ("//" cannot occur in the plain form).
    socklen_t HoldName(const struct stat& folder, sockaddr_un& addr) const
    {
        char head[64];
        std::snprintf(head, sizeof head, "velancam-sim-link:%llx:%llx/",
                      static_cast<unsigned long long>(folder.st_dev),
                      static_cast<unsigned long long>(folder.st_ino));
        std::string name = head + m_name;
        if (name.size() > sizeof addr.sun_path - 1) {
            uint64_t hash = 14695981039346656037ULL;  // FNV-1a
            for (unsigned char c : m_name) {
                hash = (hash ^ c) * 1099511628211ULL;
            }
            char tail[24];
            std::snprintf(tail, sizeof tail, "/%016llx", static_cast<unsigned long long>(hash));
            name = head + std::string(tail);
        }
        // sun_path[0] stays 0: the abstract namespace.
        std::memcpy(addr.sun_path + 1, name.data(), name.size());
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    }

    std::string m_path;
    std::string m_name;
    std::string m_target;  // what this simulator pointed the link at, once it has
    int m_dir = -1;
    int m_hold = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    SimOptions options;
    std::vector<std::string> rest;
    if (std::string why = ParseSimOptions(words, options, rest); !why.empty()) {
        std::fprintf(stderr, "velancam-sim: %s\n", why.c_str());
        return 64;
    }
    std::string linkPath;
    bool wantLink = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--help" || rest[i] == "-h") {
            Usage(stdout);
            return 0;
        }
        if (rest[i] == "--link" || rest[i].rfind("--link=", 0) == 0) {
            wantLink = true;
            if (rest[i] != "--link") {
                linkPath = rest[i].substr(7);
            } else if (i + 1 < rest.size()) {
                linkPath = rest[++i];
            } else {
                linkPath.clear();
            }
            if (linkPath.empty()) {
                std::fprintf(stderr, "velancam-sim: --link needs a path\n");
                return 64;
            }
            if (DeviceLink::NameOf(linkPath).empty()) {
                std::fprintf(stderr,
                             "velancam-sim: --link needs the path of a file, not a folder: '%s'\n",
                             linkPath.c_str());
                return 64;
            }
        } else {
            std::fprintf(stderr, "velancam-sim: unknown argument '%s'\n\n", rest[i].c_str());
            Usage(stderr);
            return 64;
        }
    }

    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("velancam-sim: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    DeviceLink deviceLink;
    if (wantLink && !deviceLink.Claim(linkPath, error)) {
        std::fprintf(stderr, "velancam-sim: %s\n", error.c_str());
        return 1;
    }
    Clock& clock = SteadyClock::Instance();
    CameraModel camera(clock);
    camera.GetFaults() = options.camera;
    PtyHost host(camera, options);
    if (!host.Open(error)) {
        std::fprintf(stderr, "velancam-sim: %s\n", error.c_str());
        return 1;
    }
    if (wantLink && !deviceLink.Make(host.DevicePath(), error)) {
        std::fprintf(stderr, "velancam-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", host.DevicePath().c_str());
    std::fflush(stdout);
    if (options.trace) {
        host.SetTraceSink([](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        });
    }

    const int rc = host.Run(g_stopPipe[0]);
    if (host.IsClosed()) {
        std::fprintf(stderr, "velancam-sim: line closed after %d frames\n",
                     host.Session().Responder().FramesAccepted());
    }
    deviceLink.Remove();
    return rc;
}
