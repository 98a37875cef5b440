#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/platform/Clock.h"
#include "link/platform/SerialDevice.h"

// A clock that moves only when told to: waits on a fake line advance it, so a test of a
// multi-second time-out runs at once and can check the exact elapsed time.
class VirtualClock : public Clock {
public:
    uint64_t NowMs() override { return m_now; }
    void Advance(uint64_t ms) { m_now += ms; }
    void AdvanceTo(uint64_t t)
    {
        if (t > m_now) {
            m_now = t;
        }
    }

private:
    uint64_t m_now = 0;
};

class FakeLine;

// The far end of a fake line (a simulated camera, or a test's script).
class FakePeer {
public:
    virtual ~FakePeer() = default;
    // Bytes the host has just written; answer with line.Send().
    virtual void OnReceive(const uint8_t* data, int count, FakeLine& line) = 0;
};

// One fake serial line: what the host wrote, what the peer queued for the host, and the
// faults of the line itself (short writes, failing writes, line errors, hang-up).
class FakeLine {
public:
    explicit FakeLine(VirtualClock& clock) : m_clock(clock) {}

    void SetPeer(FakePeer* peer) { m_peer = peer; }
    // Convenience for tests: a function as the peer.
    void SetPeer(std::function<void(const uint8_t*, int, FakeLine&)> fn);

    // Peer to host: the bytes become readable delayMs from now.
    void Send(const uint8_t* data, int count, uint64_t delayMs = 0);
    void Send(std::string_view bytes, uint64_t delayMs = 0);

    // Line faults.
    void RaiseLineErrors(uint32_t flags) { m_lineErrors |= flags; }
    void HangUp() { m_hungUp = true; }
    bool IsHungUp() const { return m_hungUp; }
    void SetWriteLimit(int maxBytes) { m_writeLimit = maxBytes; }  // -1: no limit
    void SetWriteFails(bool fails) { m_writeFails = fails; }
    void SetConfigureFails(bool fails) { m_configureFails = fails; }
    void SetPurgeFails(bool fails) { m_purgeFails = fails; }

    // What happened on the line.
    struct Event {
        uint64_t timeMs;
        bool fromHost;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Event>& Events() const { return m_events; }
    std::vector<uint8_t> HostBytes() const;  // everything the host wrote, in order
    int PurgeCount() const { return m_purges; }
    const SerialSettings& Settings() const { return m_settings; }
    bool IsOpen() const { return m_open; }
    int OpenCount() const { return m_opens; }
    VirtualClock& GetClock() { return m_clock; }
    void ClearEvents() { m_events.clear(); }

private:
    friend class FakeSerialDevice;

    VirtualClock& m_clock;
    FakePeer* m_peer = nullptr;
    std::unique_ptr<FakePeer> m_ownedPeer;
    struct Pending {
        uint64_t at;
        uint8_t byte;
    };
    std::deque<Pending> m_toHost;
    std::vector<Event> m_events;
    uint32_t m_lineErrors = 0;
    bool m_hungUp = false;
    int m_writeLimit = -1;
    bool m_writeFails = false;
    bool m_configureFails = false;
    bool m_purgeFails = false;
    bool m_open = false;
    int m_opens = 0;
    int m_purges = 0;
    SerialSettings m_settings;
};

// COM ports that exist only in memory, all on one virtual clock.
class FakeSerialPlatform : public SerialPlatform {
public:
    // Creates (or returns) the line behind COM port `port`; only such ports can be opened.
    FakeLine& AddPort(int port);
    FakeLine* Line(int port);

    std::unique_ptr<SerialDevice> OpenPort(int port, std::string& whyNot) override;
    Clock& GetClock() override { return m_clock; }
    VirtualClock& Virtual() { return m_clock; }

private:
    VirtualClock m_clock;
    std::map<int, std::unique_ptr<FakeLine>> m_lines;
};
