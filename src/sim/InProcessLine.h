#pragma once

#include <memory>
#include <string>
#include <thread>

#include "link/platform/SerialDevice.h"
#include "sim/SimSession.h"

// A simulated camera on a serial line inside this process, for systems without
// pseudo-terminals. The camera's side runs on a thread of its own on the steady clock and
// answers when its session says the bytes have crossed the line, so a host blocks in its
// exchanges as long as it would on a real line. The host's end is a SerialDevice, one at a
// time, as a COM port is one program's.
class InProcessLine {
public:
    InProcessLine(CameraHandler& handler, const SimOptions& options);
    // Stops the camera; host ends still open report the line as gone.
    ~InProcessLine();
    InProcessLine(const InProcessLine&) = delete;
    InProcessLine& operator=(const InProcessLine&) = delete;

    // Starts serving the line (again a no-op once running); false with the reason when the
    // thread cannot be started or the camera has already gone away.
    bool Start(std::string& error);

    // The camera goes away: its thread ends, answers not yet delivered are lost, and the
    // host's end fails from then on with CE_IOE. Afterwards the session can be inspected from
    // the caller's thread.
    void Stop();

    // The host's end of the line; nullptr with the reason when another end is still open or
    // the camera has gone away.
    std::unique_ptr<SerialDevice> OpenHostEnd(std::string& whyNot);

    SimSession& Session() { return m_session; }

    struct Shared;  // the queues both ends use, under one lock

private:
    void Run();

    SimSession m_session;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

// COM port `port` leads to an in-process simulated camera; every other port is the system's.
class InProcessSerialPlatform : public SerialPlatform {
public:
    explicit InProcessSerialPlatform(InProcessLine& line, int port = 1) : m_line(line), m_port(port)
    {
    }

    std::unique_ptr<SerialDevice> OpenPort(int port, std::string& whyNot) override;
    // The system's clock, which the camera's line runs on too.
    Clock& GetClock() override;

private:
    InProcessLine& m_line;
    int m_port;
};
