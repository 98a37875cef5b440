#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/CameraResponder.h"
#include "sim/SimOptions.h"

// One simulated camera on one line, independent of how the line is carried (a fake line, a
// pseudo-terminal, a Camera Link serial library). It turns the host's bytes into the camera's
// answers and says when each answer is due, applying the answer delay and the line pacing.
class SimSession {
public:
    struct Out {
        double atMs;  // when the bytes have arrived at the host's end (same time base as now)
        std::vector<uint8_t> bytes;
    };

    // Bytes of answers a host may leave unread, like a camera's transmit buffer. An answer
    // that would not fit behind those already waiting is lost, as on a UART that overruns;
    // the limit keeps a host that never reads from growing the simulator without end.
    static constexpr size_t OUT_QUEUE_LIMIT = 4096;

    SimSession(CameraHandler& handler, const SimOptions& options);

    // The host's bytes that reached the camera's end at nowMs. Returns the answers, in order.
    // Times are in milliseconds with fractions, since a byte at 9600 baud takes 1.04 ms.
    // `waiting` is how many bytes of earlier answers the host has not taken yet.
    std::vector<Out> Receive(const uint8_t* data, size_t count, double nowMs, size_t waiting);

    // True once the line should be closed (the hang-up fault).
    bool HangUpDue() const;

    CameraResponder& Responder() { return m_responder; }
    const SimOptions& Options() const { return m_options; }

private:
    CameraResponder m_responder;
    SimOptions m_options;
    double m_byteMs = 0;     // time one byte takes on the line (0: unpaced)
    double m_inFreeAt = 0;   // when the last received byte has been taken in
    double m_outFreeAt = 0;  // when the line towards the host is free again
};
