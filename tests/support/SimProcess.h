#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Spawn.h"

// Runs velancam-sim as a child process and learns its device path from its first line.
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the program; false when it did not print a device path within 5 s.
    bool Start(const std::string& program, const std::vector<std::string>& args)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        m_pid = Spawn(program, args, out[1]);
        close(out[1]);
        if (m_pid <= 0) {
            close(out[0]);
            m_pid = -1;
            return false;
        }
        m_out = out[0];
        // Read the first line, waiting at most 5 s in all.
        std::string line;
        char c = 0;
        while (line.size() < 256) {
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0 || read(m_out, &c, 1) != 1) {
                return false;
            }
            if (c == '\n') {
                break;
            }
            line.push_back(c);
        }
        m_path = line;
        return !m_path.empty();
    }

    // Sends a signal and waits for the exit status (-1 when it did not end normally in 5 s).
    int Stop(int sig = SIGTERM)
    {
        if (m_pid <= 0) {
            return -1;
        }
        kill(m_pid, sig);
        int status = 0;
        int result = -1;
        for (int i = 0; i < 500; ++i) {
            const pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            usleep(10000);
        }
        if (result == -1 && waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
        return result;
    }

    const std::string& DevicePath() const { return m_path; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_path;
};
