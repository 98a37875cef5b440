// velancam-sim: a simulated VELANCAM-SX on a pseudo-terminal.
//
// Prints the device path on its first line; a host program opens that path as it would the
// camera's serial port (for example through VELANCAM_COM1). Ends on SIGINT or SIGTERM.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
                 "  --link PATH       also make PATH a symbolic link to the device\n"
                 "%s"
                 "  --help            show this text\n",
                 SimOptionsHelp());
}

// Makes linkPath point at target, replacing an old link but never another kind of file.
bool MakeLink(const std::string& target, const std::string& linkPath, std::string& error)
{
    struct stat st {};
    if (lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = linkPath + " exists and is not a symbolic link; not replacing it";
            return false;
        }
        unlink(linkPath.c_str());
    }
    if (symlink(target.c_str(), linkPath.c_str()) != 0) {
        error = "cannot create " + linkPath + ": " + strerror(errno);
        return false;
    }
    return true;
}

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
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--help" || rest[i] == "-h") {
            Usage(stdout);
            return 0;
        }
        if (rest[i] == "--link" && i + 1 < rest.size()) {
            linkPath = rest[++i];
        } else if (rest[i].rfind("--link=", 0) == 0) {
            linkPath = rest[i].substr(7);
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

    Clock& clock = SteadyClock::Instance();
    CameraModel camera(clock);
    PtyHost host(camera, options);
    std::string error;
    if (!host.Open(error)) {
        std::fprintf(stderr, "velancam-sim: %s\n", error.c_str());
        return 1;
    }
    if (!linkPath.empty() && !MakeLink(host.DevicePath(), linkPath, error)) {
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
    if (!linkPath.empty()) {
        unlink(linkPath.c_str());
    }
    return rc;
}
