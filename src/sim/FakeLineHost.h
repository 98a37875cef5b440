#pragma once

#include "link/platform/fake/FakeSerialPlatform.h"
#include "sim/CameraResponder.h"

// Runs a simulated camera on a fake serial line: whatever the host writes goes to the
// camera's responder, and the camera's answers come back after an optional delay.
class FakeLineHost : public FakePeer {
public:
    FakeLineHost(FakeLine& line, CameraHandler& handler) : m_responder(handler)
    {
        line.SetPeer(this);
    }

    void OnReceive(const uint8_t* data, int count, FakeLine& line) override
    {
        const std::vector<uint8_t> out = m_responder.Feed(data, static_cast<size_t>(count));
        line.Send(out.data(), static_cast<int>(out.size()), m_delayMs);
    }

    CameraResponder& Responder() { return m_responder; }
    CameraResponder::Faults& Faults() { return m_responder.GetFaults(); }
    void SetDelay(uint64_t ms) { m_delayMs = ms; }

private:
    CameraResponder m_responder;
    uint64_t m_delayMs = 0;
};
