/*
 * Serves a simulated camera on a pseudo-terminal. Open creates the master and slave pair in raw
 * mode. Service drains what the host wrote into the SimSession and queues each timed answer in
 * m_pending. SendDue writes those answers once their time has come, and Run drives both from ppoll
 * together with a stop descriptor. m_pendingBytes counts the queued bytes not yet written and is
 * handed to the session on every receive. CloseLine ends the line and drops any undelivered
 * answers, after which Service returns false.
 */
#include "sim/PtyHost.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <time.h>

#include <cmath>
#include <cstdio>

#include "link/LineText.h"

PtyHost::PtyHost(CameraHandler& handler, const SimOptions& options)
    : m_session(handler, options), m_start(NowMs())
{
}

double PtyHost::NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Built on CLOCK_MONOTONIC, so changes to the wall clock cannot move due times; for example, 2
    // s and 500000 ns give 2000.5 ms.
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

PtyHost::~PtyHost()
{
    CloseLine();
}

bool PtyHost::Open(std::string& error)
{
    // Every failure path calls CloseLine, so a partly built pair is released and m_master ends at
    // -1, which Service and Run treat as a closed line.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + strerror(errno);
        CloseLine();
        return false;
    }
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + strerror(errno);
        CloseLine();
        return false;
    }
    m_path = name;
    // Opening the slave here also lets raw mode be set on it before any host opens the device
    // path.
    m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (m_slave < 0 || tcgetattr(m_slave, &tio) != 0) {
        error = std::string("cannot open ") + m_path + ": " + strerror(errno);
        CloseLine();
        return false;
    }
    // Raw from the start: no echo and no line editing, whatever the host does or does not set.
    cfmakeraw(&tio);
    tcsetattr(m_slave, TCSANOW, &tio);
    // Non-blocking, so Service's read loop stops with EAGAIN once drained, and SendDue's write
    // returns instead of blocking when the host's queue is full.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyHost::CloseLine()
{
    if (m_slave >= 0) {
        close(m_slave);
        m_slave = -1;
    }
    if (m_master >= 0) {
        close(m_master);
        m_master = -1;
    }
    // Clearing the queue makes DueInMs report -1 and PendingBytes report 0 once the line is
    // closed.
    m_pending.clear();
    m_pendingBytes = 0;
}

void PtyHost::Trace(const char* who, const uint8_t* data, size_t count)
{
    if (!m_trace || count == 0) {
        return;
    }
    // Milliseconds since construction; for example, 12345.6 ms is truncated to 12345 and printed
    // as "   12.345 host> ".
    const auto t = static_cast<unsigned long long>(NowMs() - m_start);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%5llu.%03llu %s ", t / 1000, t % 1000, who);
    m_trace(stamp + DescribeLineBytes(data, count));
}

bool PtyHost::Service()
{
    if (m_master < 0) {
        return false;
    }
    uint8_t buf[512];
    for (;;) {
        const ssize_t n = read(m_master, buf, sizeof buf);
        // The hang-up is only checked when the host sends something; those bytes are traced but
        // never reach the session.
        if (n > 0 && m_session.HangUpDue()) {
            // The line goes dead when the host next uses it. Closing it straight after the
            // last answer could discard that answer before the host has read it.
            Trace("host>", buf, static_cast<size_t>(n));
            CloseLine();
            return false;
        }
        if (n > 0) {
            Trace("host>", buf, static_cast<size_t>(n));
            for (SimSession::Out& out :
                 m_session.Receive(buf, static_cast<size_t>(n), NowMs(), m_pendingBytes)) {
                m_pendingBytes += out.bytes.size();
                m_pending.push_back({out.atMs, std::move(out.bytes)});
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Any other result, including 0 or an error other than EINTR, ends the drain.
        break;  // EAGAIN: all taken
    }
    SendDue();
    return true;
}

void PtyHost::SendDue()
{
    const double now = NowMs();
    // Only the front is checked, so answers leave in order and none overtakes an earlier one that
    // is not yet due.
    while (!m_pending.empty() && m_pending.front().atMs <= now) {
        Pending& p = m_pending.front();
        const ssize_t n = write(m_master, p.bytes.data(), p.bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The host is not reading (its input queue is full): try again on the next tick.
            return;
        }
        Trace("cam> ", p.bytes.data(), static_cast<size_t>(n));
        // On a partial write the rest stays at the front; for example, if 6 of 10 bytes are
        // written, 4 remain and m_pendingBytes drops by 6.
        p.bytes.erase(p.bytes.begin(), p.bytes.begin() + n);
        m_pendingBytes -= static_cast<size_t>(n);
        if (!p.bytes.empty()) {
            return;
        }
        m_pending.pop_front();
    }
}

double PtyHost::DueInMs() const
{
    if (m_pending.empty()) {
        return -1;
    }
    const double wait = m_pending.front().atMs - NowMs();
    // Overdue answers report 0, never a negative wait.
    return wait > 0 ? wait : 0;
}

int PtyHost::MsUntilDue() const
{
    const double wait = DueInMs();
    // Rounded up so a poll never wakes before the answer is due; 0.2 ms becomes 1.
    return wait < 0 ? -1 : static_cast<int>(std::ceil(wait));
}

int PtyHost::Run(int stopFd)
{
    while (m_master >= 0) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {stopFd, POLLIN, 0}};
        SendDue();
        double wait = DueInMs();
        // DueInMs is 0 right after SendDue only when the front answer could not be written.
        if (wait == 0) {
            // Still due after sending: the host's input queue is full. Don't spin on it.
            wait = 1;
        }
        timespec ts{};
        if (wait > 0) {
            // For example, 2.5 ms becomes 2500000 ns, giving tv_sec 0 and tv_nsec 2500000.
            const auto ns = static_cast<long long>(wait * 1e6);
            ts.tv_sec = static_cast<time_t>(ns / 1000000000LL);
            ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
        }
        // With nothing pending the wait is -1 and ppoll blocks until the host writes or a stop
        // arrives; with stopFd below 0 only the master is watched.
        const int r = ppoll(fds, stopFd >= 0 ? 2 : 1, wait < 0 ? nullptr : &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        // POLLHUP counts as a stop too, so closing the write end of the stop pipe also ends the
        // run with 0.
        if (stopFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            return 0;
        }
        // Service is also called on a time-out, since that is when queued answers fall due.
        if (!Service()) {
            return 0;
        }
    }
    return 0;
}
