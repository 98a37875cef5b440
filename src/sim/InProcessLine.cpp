#include "sim/InProcessLine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "link/platform/Clock.h"

struct InProcessLine::Shared {
    std::mutex mutex;
    std::condition_variable hostWakes;    // input for the host, room for its writes, or gone
    std::condition_variable cameraWakes;  // input for the camera, or stop
    std::deque<uint8_t> toCamera;         // written by the host, not yet taken by the camera
    std::deque<uint8_t> toHost;           // arrived at the host's end, not yet read
    bool stopping = false;
    bool gone = false;  // the camera has gone away (stopped, or the hang-up fault)
    bool hostOpen = false;
};

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// What the host may write ahead of the camera taking it, like a UART's transmit queue; a
// write beyond it waits, for as long as the caller allows.
constexpr size_t INPUT_LIMIT = 4096;

SteadyTime After(uint64_t ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

class InProcessHostEnd : public SerialDevice {
public:
    explicit InProcessHostEnd(std::shared_ptr<InProcessLine::Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    ~InProcessHostEnd() override
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->hostOpen = false;
    }
    InProcessHostEnd(const InProcessHostEnd&) = delete;
    InProcessHostEnd& operator=(const InProcessHostEnd&) = delete;

    bool Configure(const SerialSettings& settings) override
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (CheckLost()) {
            return false;
        }
        // The simulated line carries whole bytes at any speed; refuse only what no line can do.
        return settings.speed > 0 && settings.byteSize >= 5 && settings.byteSize <= 8 &&
               settings.stopBits >= ONESTOPBIT && settings.stopBits <= TWOSTOPBITS &&
               settings.parity >= NOPARITY && settings.parity <= SPACEPARITY;
    }

    int Write(const uint8_t* data, int count, uint64_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        if (CheckLost()) {
            return -1;
        }
        if (count <= 0) {
            return 0;
        }
        const SteadyTime deadline = After(timeoutMs);
        int written = 0;
        for (;;) {
            const size_t room = INPUT_LIMIT - std::min(INPUT_LIMIT, m_shared->toCamera.size());
            const auto n = static_cast<int>(std::min(room, static_cast<size_t>(count - written)));
            m_shared->toCamera.insert(m_shared->toCamera.end(), data + written, data + written + n);
            written += n;
            if (n > 0) {
                m_shared->cameraWakes.notify_all();
            }
            if (written == count) {
                return written;
            }
            const bool woke = m_shared->hostWakes.wait_until(lock, deadline, [this] {
                return m_shared->gone || m_shared->toCamera.size() < INPUT_LIMIT;
            });
            if (CheckLost()) {
                return -1;
            }
            if (!woke) {
                m_unsentOutput = true;  // the line did not take it all in time
                return written;
            }
        }
    }

    int ReadAvailable(uint8_t* data, int count) override
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        std::deque<uint8_t>& queue = m_shared->toHost;
        // Answers that arrived before the camera went away are still read first.
        if (m_lost || (queue.empty() && m_shared->gone)) {
            m_lost = true;
            m_errors |= CE_IOE;
            return -1;
        }
        const auto n =
            static_cast<int>(std::min(queue.size(), static_cast<size_t>(std::max(count, 0))));
        std::copy_n(queue.begin(), n, data);
        queue.erase(queue.begin(), queue.begin() + n);
        return n;
    }

    void WaitReadable(uint64_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->hostWakes.wait_until(lock, After(timeoutMs), [this] {
            return m_lost || m_shared->gone || !m_shared->toHost.empty();
        });
    }

    bool Purge(uint32_t flags) override
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_lost || m_shared->gone) {
            return false;
        }
        if (flags & PURGE_RXCLEAR) {
            m_shared->toHost.clear();
        }
        // As on a serial port, a completed write counts as sent (it may carry the ACK that
        // ended the last exchange); only output a write gave up on is discarded.
        if ((flags & PURGE_TXCLEAR) && m_unsentOutput) {
            m_shared->toCamera.clear();
            m_shared->hostWakes.notify_all();
        }
        if (flags & PURGE_TXCLEAR) {
            m_unsentOutput = false;
        }
        return true;
    }

    uint32_t TakeLineErrors() override
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        CheckLost();
        return std::exchange(m_errors, 0u);
    }

private:
    // Under the lock: whether the camera has gone away, noting it among the line errors.
    bool CheckLost()
    {
        if (m_shared->gone && !m_lost) {
            m_lost = true;
        }
        if (m_lost) {
            m_errors |= CE_IOE;
        }
        return m_lost;
    }

    std::shared_ptr<InProcessLine::Shared> m_shared;
    bool m_lost = false;
    bool m_unsentOutput = false;
    uint32_t m_errors = 0;
};

}  // namespace

InProcessLine::InProcessLine(CameraHandler& handler, const SimOptions& options)
    : m_session(handler, options), m_shared(std::make_shared<Shared>())
{
}

InProcessLine::~InProcessLine()
{
    Stop();
}

bool InProcessLine::Start(std::string& error)
{
    if (m_thread.joinable()) {
        return true;
    }
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->gone) {
            error = "the simulated camera has been stopped";
            return false;
        }
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        error = std::string("cannot start the simulated camera's thread: ") + e.what();
        return false;
    }
    return true;
}

void InProcessLine::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stopping = true;
        // Without a thread nobody else would say so.
        m_shared->gone = true;
        m_shared->cameraWakes.notify_all();
        m_shared->hostWakes.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::unique_ptr<SerialDevice> InProcessLine::OpenHostEnd(std::string& whyNot)
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->gone) {
        whyNot = "the simulated camera has been stopped";
        return nullptr;
    }
    if (m_shared->hostOpen) {
        whyNot = "the simulated camera's line is already open";
        return nullptr;
    }
    m_shared->hostOpen = true;
    return std::make_unique<InProcessHostEnd>(m_shared);
}

void InProcessLine::Run()
{
    using Ms = std::chrono::duration<double, std::milli>;
    const SteadyTime start = std::chrono::steady_clock::now();
    // Milliseconds with fractions: line pacing works in byte times of about a millisecond.
    auto nowMs = [start] { return Ms(std::chrono::steady_clock::now() - start).count(); };

    // Answers on their way to the host, each due when its last byte has crossed the line.
    struct Pending {
        double atMs;
        std::vector<uint8_t> bytes;
    };
    std::deque<Pending> pending;
    size_t pendingBytes = 0;

    Shared& s = *m_shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping) {
        if (!s.toCamera.empty()) {
            const std::vector<uint8_t> in(s.toCamera.begin(), s.toCamera.end());
            s.toCamera.clear();
            s.hostWakes.notify_all();  // room for the host's next write
            if (m_session.HangUpDue()) {
                // The line goes dead when the host next uses it, as it does on a terminal.
                break;
            }
            const size_t waiting = pendingBytes + s.toHost.size();
            lock.unlock();
            std::vector<SimSession::Out> outs =
                m_session.Receive(in.data(), in.size(), nowMs(), waiting);
            lock.lock();
            for (SimSession::Out& out : outs) {
                pendingBytes += out.bytes.size();
                pending.push_back({out.atMs, std::move(out.bytes)});
            }
            continue;
        }
        const double now = nowMs();
        bool arrived = false;
        while (!pending.empty() && pending.front().atMs <= now) {
            const std::vector<uint8_t>& bytes = pending.front().bytes;
            s.toHost.insert(s.toHost.end(), bytes.begin(), bytes.end());
            pendingBytes -= bytes.size();
            pending.pop_front();
            arrived = true;
        }
        if (arrived) {
            s.hostWakes.notify_all();
        }
        auto woken = [&s] { return s.stopping || !s.toCamera.empty(); };
        if (pending.empty()) {
            s.cameraWakes.wait(lock, woken);
        } else {
            const auto due = start + std::chrono::ceil<std::chrono::steady_clock::duration>(
                                         Ms(pending.front().atMs));
            s.cameraWakes.wait_until(lock, due, woken);
        }
    }
    // Answers still on their way are lost with the camera; what has arrived stays readable.
    s.gone = true;
    s.hostWakes.notify_all();
}

std::unique_ptr<SerialDevice> InProcessSerialPlatform::OpenPort(int port, std::string& whyNot)
{
    if (port == m_port) {
        return m_line.OpenHostEnd(whyNot);
    }
    return DefaultSerialPlatform().OpenPort(port, whyNot);
}

Clock& InProcessSerialPlatform::GetClock()
{
    return SteadyClock::Instance();
}
