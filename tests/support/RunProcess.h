/*
 * Spawns a program with its standard output and error on two pipes, then polls both until each
 * reaches end of file and appends what arrives. The poll timeout is the time left until the
 * optional signal is due, so the signal goes out once, near its deadline, while output keeps
 * draining. Only after both pipes close does it reap the child and record its status.
 */
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Spawn.h"

// Runs a program to its end and collects what it printed.
struct ProcessResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// With a signal, it is sent once, signalAfterMs after the start (unless the program ended).
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                int signal = 0, int signalAfterMs = 0)
{
    ProcessResult result;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    const pid_t pid = Spawn(program, args, out[1], err[1]);
    // The parent must close its copies of the write ends, or the reads below would never see end
    // of file after the child exits.
    close(out[1]);
    close(err[1]);
    if (pid > 0) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int open = 2;
        timespec started{};
        clock_gettime(CLOCK_MONOTONIC, &started);
        // Returns -1 (poll waits without limit) when no signal is pending, 0 once it is due, and
        // otherwise the milliseconds left; for example, signalAfterMs 500 with 120 ms elapsed
        // gives 380.
        auto msUntilSignal = [&]() -> int {
            if (signal == 0) {
                return -1;
            }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long ms = (now.tv_sec - started.tv_sec) * 1000LL +
                                 (now.tv_nsec - started.tv_nsec) / 1000000LL;
            return ms >= signalAfterMs ? 0 : static_cast<int>(signalAfterMs - ms);
        };
        while (open > 0) {
            const int wait = msUntilSignal();
            if (wait == 0) {
                kill(pid, signal);
                // Cleared so the signal is sent only once; from then on poll waits without a
                // timeout.
                signal = 0;
                continue;
            }
            const int ready = poll(fds, 2, wait);
            if (ready == 0 || (ready < 0 && errno == EINTR)) {
                continue;
            }
            if (ready < 0) {
                break;
            }
            for (int i = 0; i < 2; ++i) {
                // POLLHUP counts too: a pipe whose writer has gone reads 0 bytes, and that retires
                // its descriptor.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) {
                    continue;
                }
                char buf[4096];
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
                } else {
                    // A read of 0 or an error retires the entry; poll ignores a negative fd.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out[0]);
    close(err[0]);
    return result;
}
