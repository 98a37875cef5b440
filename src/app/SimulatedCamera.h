#pragma once

#include <memory>
#include <string>
#include <thread>

#include "sim/CameraModel.h"
#include "sim/PtyHost.h"

// A simulated VELANCAM-SX inside the program, on a 9600-baud pseudo-terminal served by a
// thread of its own: the program opens DevicePath() as it would the camera's serial port, and its
// user interface thread blocks in camera exchanges exactly as it does with a real camera.
class CSimulatedCamera {
public:
    CSimulatedCamera();
    ~CSimulatedCamera();
    CSimulatedCamera(const CSimulatedCamera&) = delete;
    CSimulatedCamera& operator=(const CSimulatedCamera&) = delete;

    // Creates the pseudo-terminal and starts serving it; false with the reason when it cannot.
    bool Start(std::string& error);
    const std::string& DevicePath() const { return m_host.DevicePath(); }

    // Ends the thread; the camera can then be inspected from the caller's thread.
    void Stop();
    int FramesAccepted() { return m_host.Session().Responder().FramesAccepted(); }
    CameraModel& Model() { return m_model; }

private:
    CameraModel m_model;
    PtyHost m_host;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};
