/*
 * Simulates serial lines in memory on one virtual clock. A test adds FakeLines to a
 * FakeSerialPlatform and opens them as FakeSerialDevices. Host writes are logged and handed at
 * once to the line's peer, whose Send replies are queued byte by byte with an arrival time. Reads
 * return only bytes whose time has come, and WaitReadable advances the shared clock to the next
 * arrival or the time-out, so waits cost no real time. Switches on the line make configure, write
 * or purge fail, or hang the line up.
 */
#include "link/platform/fake/FakeSerialPlatform.h"

#include <algorithm>
#include <utility>

namespace {

class FunctionPeer : public FakePeer {
public:
    explicit FunctionPeer(std::function<void(const uint8_t*, int, FakeLine&)> fn)
        : m_fn(std::move(fn))
    {
    }
    void OnReceive(const uint8_t* data, int count, FakeLine& line) override
    {
        m_fn(data, count, line);
    }

private:
    std::function<void(const uint8_t*, int, FakeLine&)> m_fn;
};

}  // namespace

void FakeLine::SetPeer(std::function<void(const uint8_t*, int, FakeLine&)> fn)
{
    // The line owns the wrapper, so the raw peer pointer stays valid for as long as the line
    // lives.
    m_ownedPeer = std::make_unique<FunctionPeer>(std::move(fn));
    m_peer = m_ownedPeer.get();
}

void FakeLine::Send(const uint8_t* data, int count, uint64_t delayMs)
{
    if (m_hungUp || count <= 0) {
        return;
    }
    // All bytes of one send share one arrival time: sent at 100 ms with a delay of 50, they all
    // become readable at 150.
    const uint64_t at = m_clock.NowMs() + delayMs;
    for (int i = 0; i < count; ++i) {
        m_toHost.push_back({at, data[i]});
    }
    // Keep the queue in arrival order even when a later send has a shorter delay.
    std::stable_sort(m_toHost.begin(), m_toHost.end(),
                     [](const Pending& a, const Pending& b) { return a.at < b.at; });
    // The event is stamped with the arrival time rather than the time of the call.
    m_events.push_back({at, false, std::vector<uint8_t>(data, data + count)});
}

void FakeLine::Send(std::string_view bytes, uint64_t delayMs)
{
    Send(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), delayMs);
}

std::vector<uint8_t> FakeLine::HostBytes() const
{
    std::vector<uint8_t> out;
    for (const Event& e : m_events) {
        if (e.fromHost) {
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
    }
    return out;
}

// The host's end of a FakeLine.
class FakeSerialDevice : public SerialDevice {
public:
    explicit FakeSerialDevice(FakeLine& line) : m_line(line)
    {
        m_line.m_open = true;
        ++m_line.m_opens;
    }
    ~FakeSerialDevice() override { m_line.m_open = false; }

    bool Configure(const SerialSettings& settings) override
    {
        if (m_line.m_configureFails) {
            return false;
        }
        m_line.m_settings = settings;
        return true;
    }

    int Write(const uint8_t* data, int count, uint64_t /*timeoutMs*/) override
    {
        if (m_line.m_hungUp) {
            m_line.m_lineErrors |= CE_IOE;
            return -1;
        }
        if (m_line.m_writeFails) {
            return -1;
        }
        // With a limit of 3 and a count of 10, only 3 bytes are logged and delivered, and 3 is
        // returned as a short write. A negative limit means no limit.
        const int n = m_line.m_writeLimit >= 0 ? std::min(count, m_line.m_writeLimit) : count;
        m_line.m_events.push_back(
            {m_line.m_clock.NowMs(), true, std::vector<uint8_t>(data, data + n)});
        if (m_line.m_peer != nullptr && n > 0) {
            // The peer answers synchronously inside the host's write, so its replies are already
            // queued when Write returns.
            m_line.m_peer->OnReceive(data, n, m_line);
        }
        return n;
    }

    int ReadAvailable(uint8_t* data, int count) override
    {
        int n = 0;
        const uint64_t now = m_line.m_clock.NowMs();
        while (n < count && !m_line.m_toHost.empty() && m_line.m_toHost.front().at <= now) {
            data[n++] = m_line.m_toHost.front().byte;
            m_line.m_toHost.pop_front();
        }
        // Bytes already queued still drain after a hang-up; only an empty read reports the line
        // gone.
        if (n == 0 && m_line.m_hungUp) {
            m_line.m_lineErrors |= CE_IOE;
            return -1;
        }
        return n;
    }

    void WaitReadable(uint64_t timeoutMs) override
    {
        if (m_line.m_hungUp) {
            return;
        }
        uint64_t until = m_line.m_clock.NowMs() + timeoutMs;
        if (!m_line.m_toHost.empty()) {
            // Stops at the first pending byte even if it is not yet due. At time 0, with a
            // time-out of 1000 and a byte due at 200, the clock moves to 200. AdvanceTo never
            // moves it back.
            until = std::min(until, m_line.m_toHost.front().at);
        }
        m_line.m_clock.AdvanceTo(until);
    }

    bool Purge(uint32_t flags) override
    {
        ++m_line.m_purges;
        if (m_line.m_purgeFails) {
            return false;
        }
        if (flags & PURGE_RXCLEAR) {
            // Only what has already arrived is discarded; bytes still on the wire come later.
            const uint64_t now = m_line.m_clock.NowMs();
            while (!m_line.m_toHost.empty() && m_line.m_toHost.front().at <= now) {
                m_line.m_toHost.pop_front();
            }
        }
        return true;
    }

    uint32_t TakeLineErrors() override { return std::exchange(m_line.m_lineErrors, 0u); }

private:
    FakeLine& m_line;
};

FakeLine& FakeSerialPlatform::AddPort(int port)
{
    // operator[] inserts an empty slot on first use, which is then filled, so repeated calls
    // return the same line.
    auto& slot = m_lines[port];
    if (!slot) {
        slot = std::make_unique<FakeLine>(m_clock);
    }
    return *slot;
}

FakeLine* FakeSerialPlatform::Line(int port)
{
    auto it = m_lines.find(port);
    return it == m_lines.end() ? nullptr : it->second.get();
}

std::unique_ptr<SerialDevice> FakeSerialPlatform::OpenPort(int port, std::string& whyNot)
{
    FakeLine* line = Line(port);
    if (line == nullptr) {
        whyNot = "COM " + std::to_string(port) + ": no such fake line";
        return nullptr;
    }
    if (line->IsOpen()) {
        whyNot = "COM " + std::to_string(port) + ": the fake line is open already";
        return nullptr;  // ports are opened exclusively
    }
    whyNot.clear();
    return std::make_unique<FakeSerialDevice>(*line);
}
