#pragma once

#include <memory>
#include <string>

#include "sim/CameraModel.h"

class CCommPort;

// A simulated VELANCAM-SX inside the program, on a 9600-baud line served by a thread of its
// own, so the user interface thread blocks in camera exchanges exactly as it does with a real
// camera. Where the system has pseudo-terminals the line is one, and the program opens it
// through the same termios path as the camera's serial port; elsewhere the line runs inside
// the process.
class CSimulatedCamera {
public:
    enum class Carrier {
        Native,     // a pseudo-terminal where there are any, else the in-process line
        InProcess,  // the in-process line everywhere
    };

    explicit CSimulatedCamera(Carrier carrier = Carrier::Native);
    ~CSimulatedCamera();
    CSimulatedCamera(const CSimulatedCamera&) = delete;
    CSimulatedCamera& operator=(const CSimulatedCamera&) = delete;

    // Creates the line and starts serving it; false with the reason when it cannot.
    bool Start(std::string& error);

    // Makes the camera the link's COM 1: a pseudo-terminal through the process's
    // VELANCAM_COM1 (before the toolkit starts threads that might read the environment), the
    // in-process line as the link's serial platform. Before the camera goes away the link
    // closes its port and forgets the platform (SetPlatform(nullptr)).
    void ConnectAsComOne(CCommPort& link);

    // The device the program opens as the camera's serial port; empty for the in-process line.
    const std::string& DevicePath() const;

    // Ends the thread; the camera can then be inspected from the caller's thread.
    void Stop();
    int FramesAccepted();
    CameraModel& Model() { return m_model; }

    class Line;  // how the camera's line is carried

private:
    CameraModel m_model;
    std::unique_ptr<Line> m_line;
};
