#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "sim/SimSession.h"

// A simulated camera on a pseudo-terminal: the host program opens DevicePath() as it would a
// serial port. Event-loop friendly: poll Fd() for input with a time-out of MsUntilDue(), then
// call Service().
class PtyHost {
public:
    PtyHost(CameraHandler& handler, const SimOptions& options);
    ~PtyHost();
    PtyHost(const PtyHost&) = delete;
    PtyHost& operator=(const PtyHost&) = delete;

    // Creates the pseudo-terminal; false (with the reason in error) when it cannot.
    bool Open(std::string& error);

    const std::string& DevicePath() const { return m_path; }
    int Fd() const { return m_master; }

    // Takes what the host wrote and sends the answers that are due. Returns false once the
    // line has been closed (the hang-up fault).
    bool Service();

    // Milliseconds until the next answer is due (rounded up); -1 when none is pending.
    int MsUntilDue() const;

    // Runs until stopFd becomes readable or the line is closed. Returns 0, or 1 on an error.
    int Run(int stopFd);

    // Receives one line per frame exchanged, e.g. "   12.345 host> ENQ", when tracing.
    void SetTraceSink(std::function<void(const std::string&)> sink) { m_trace = std::move(sink); }

    bool IsClosed() const { return m_master < 0; }
    // Bytes of answers the host has not taken yet (at most SimSession::OUT_QUEUE_LIMIT, or
    // one answer when that alone is longer).
    size_t PendingBytes() const { return m_pendingBytes; }
    SimSession& Session() { return m_session; }

private:
    void Trace(const char* who, const uint8_t* data, size_t count);
    void SendDue();
    void CloseLine();

    SimSession m_session;
    // Monotonic time in milliseconds with fractions: line pacing works in byte times of
    // about a millisecond.
    static double NowMs();
    double DueInMs() const;

    double m_start = 0;
    int m_master = -1;
    int m_slave = -1;  // held open so the master never sees a hang-up between host sessions
    std::string m_path;
    struct Pending {
        double atMs;
        std::vector<uint8_t> bytes;
    };
    std::deque<Pending> m_pending;
    size_t m_pendingBytes = 0;
    std::function<void(const std::string&)> m_trace;
};
