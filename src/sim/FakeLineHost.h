#pragma once

#include <cmath>

#include "link/platform/fake/FakeSerialPlatform.h"
#include "sim/SimSession.h"

// Runs a simulated camera on a fake serial line: whatever the host writes goes to the camera,
// and the camera's answers arrive when the session says they are due, on the line's clock.
class FakeLineHost : public FakePeer {
public:
    FakeLineHost(FakeLine& line, CameraHandler& handler, const SimOptions& options = {})
        : m_session(handler, options)
    {
        line.SetPeer(this);
    }

    void OnReceive(const uint8_t* data, int count, FakeLine& line) override
    {
        const uint64_t now = line.GetClock().NowMs();
        // Tests on the fake line read what they ask for, so nothing is counted as waiting.
        for (const SimSession::Out& out :
             m_session.Receive(data, static_cast<size_t>(count), static_cast<double>(now), 0)) {
            // The fake line counts whole milliseconds: a byte is there once its time has come.
            const auto at = static_cast<uint64_t>(std::ceil(out.atMs));
            line.Send(out.bytes.data(), static_cast<int>(out.bytes.size()), at - now);
        }
        if (m_session.HangUpDue()) {
            line.HangUp();  // answers already sent still arrive
        }
    }

    SimSession& Session() { return m_session; }
    CameraResponder::Faults& Faults() { return m_session.Responder().GetFaults(); }

private:
    SimSession m_session;
};
