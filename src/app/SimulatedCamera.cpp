#include "app/SimulatedCamera.h"

#include <QByteArray>
#include <QtGlobal>
#include <thread>

#include "link/CommPort.h"
#include "link/platform/Clock.h"
#include "sim/InProcessLine.h"

class CSimulatedCamera::Line {
public:
    virtual ~Line() = default;
    virtual bool Start(std::string& error) = 0;
    virtual void Stop() = 0;
    virtual void ConnectAsComOne(CCommPort& link) = 0;
    virtual const std::string& DevicePath() const = 0;
    virtual SimSession& Session() = 0;
};

namespace {

// A line as fast as the camera's: the factory reset and the detections take their time in
// the camera, and a panel that polls them sees them finish as it would on a real line.
SimOptions RealLine()
{
    SimOptions options;
    options.baud = 9600;
    return options;
}

class InProcessCarrier : public CSimulatedCamera::Line {
public:
    explicit InProcessCarrier(CameraModel& model) : m_line(model, RealLine()), m_platform(m_line) {}
    bool Start(std::string& error) override { return m_line.Start(error); }
    void Stop() override { m_line.Stop(); }
    // COM 1 leads to the camera; every other port is still the system's.
    void ConnectAsComOne(CCommPort& link) override { link.SetPlatform(&m_platform); }
    const std::string& DevicePath() const override { return m_noDevice; }
    SimSession& Session() override { return m_line.Session(); }

private:
    InProcessLine m_line;
    InProcessSerialPlatform m_platform;
    const std::string m_noDevice;
};

}  // namespace

#if defined(_WIN32)

namespace {

// No pseudo-terminals: the in-process line is the native one.
std::unique_ptr<CSimulatedCamera::Line> NativeLine(CameraModel& model)
{
    return std::make_unique<InProcessCarrier>(model);
}

}  // namespace

#else

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "sim/PtyHost.h"

namespace {

// The camera on a pseudo-terminal, so the program's serial port code runs as with a camera.
class PtyCarrier : public CSimulatedCamera::Line {
public:
    explicit PtyCarrier(CameraModel& model) : m_host(model, RealLine()) {}
    ~PtyCarrier() override
    {
        Stop();
        for (int& fd : m_stop) {
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
        }
    }
    PtyCarrier(const PtyCarrier&) = delete;
    PtyCarrier& operator=(const PtyCarrier&) = delete;

    bool Start(std::string& error) override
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

    void Stop() override
    {
        if (!m_thread.joinable()) {
            return;
        }
        const char b = 1;
        // The pipe is empty until now, so the byte always fits.
        [[maybe_unused]] const ssize_t n = write(m_stop[1], &b, 1);
        m_thread.join();
    }

    void ConnectAsComOne(CCommPort& /*link*/) override
    {
        qputenv("VELANCAM_COM1", QByteArray::fromStdString(m_host.DevicePath()));
    }
    const std::string& DevicePath() const override { return m_host.DevicePath(); }
    SimSession& Session() override { return m_host.Session(); }

private:
    PtyHost m_host;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

std::unique_ptr<CSimulatedCamera::Line> NativeLine(CameraModel& model)
{
    return std::make_unique<PtyCarrier>(model);
}

}  // namespace

#endif

CSimulatedCamera::CSimulatedCamera(Carrier carrier)
    : m_model(SteadyClock::Instance()),
      m_line(carrier == Carrier::InProcess ? std::make_unique<InProcessCarrier>(m_model)
                                           : NativeLine(m_model))
{
}

CSimulatedCamera::~CSimulatedCamera()
{
    Stop();
}

bool CSimulatedCamera::Start(std::string& error)
{
    return m_line->Start(error);
}

void CSimulatedCamera::ConnectAsComOne(CCommPort& link)
{
    m_line->ConnectAsComOne(link);
}

const std::string& CSimulatedCamera::DevicePath() const
{
    return m_line->DevicePath();
}

void CSimulatedCamera::Stop()
{
    m_line->Stop();
}

int CSimulatedCamera::FramesAccepted()
{
    return m_line->Session().Responder().FramesAccepted();
}
