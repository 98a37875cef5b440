#include "app/SimulatedCamera.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "link/platform/Clock.h"

namespace {

// A line as fast as the camera's: the factory reset and the detections take their time in
// the camera, and a panel that polls them sees them finish as it would on a real line.
SimOptions RealLine()
{
    SimOptions options;
    options.baud = 9600;
    return options;
}

}  // namespace

CSimulatedCamera::CSimulatedCamera() : m_model(SteadyClock::Instance()), m_host(m_model, RealLine())
{
}

CSimulatedCamera::~CSimulatedCamera()
{
    Stop();
    for (int& fd : m_stop) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

bool CSimulatedCamera::Start(std::string& error)
{
    if (m_thread.joinable()) {
        return true;
    }
    if (m_stop[0] < 0 && pipe2(m_stop, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create a pipe: ") + strerror(errno);
        return false;
    }
    if (!m_host.Open(error)) {
        return false;
    }
    m_thread = std::thread([this] { m_host.Run(m_stop[0]); });
    return true;
}

void CSimulatedCamera::Stop()
{
    if (!m_thread.joinable()) {
        return;
    }
    const char b = 1;
    // The pipe is empty until now, so the byte always fits.
    [[maybe_unused]] const ssize_t n = write(m_stop[1], &b, 1);
    m_thread.join();
}
