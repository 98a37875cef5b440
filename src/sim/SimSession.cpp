#include "sim/SimSession.h"

#include <algorithm>
#include <cstdio>

#include "link/CommPort.h"

SimSession::SimSession(CameraHandler& handler, const SimOptions& options)
    : m_responder(handler), m_options(options)
{
    m_responder.GetFaults() = options.faults;
    // Start bit, 8 data bits, stop bit.
    m_byteMs = options.baud > 0 ? 10000.0 / options.baud : 0.0;
}

std::vector<SimSession::Out> SimSession::Receive(const uint8_t* data, size_t count, double now,
                                                 size_t waiting)
{
    std::vector<Out> outs;
    if (HangUpDue()) {
        return outs;
    }
    for (size_t i = 0; i < count; ++i) {
        // On a paced line the bytes came one after the other, each taking a byte time.
        double arrived = now;
        if (m_byteMs > 0) {
            arrived = std::max(now, m_inFreeAt) + m_byteMs;
            m_inFreeAt = arrived;
        }
        std::vector<uint8_t> answer = m_responder.Feed(data + i, 1);
        // With nothing waiting an answer always goes out, however long its noise makes it.
        if (answer.empty() || (waiting > 0 && waiting + answer.size() > OUT_QUEUE_LIMIT)) {
            continue;
        }
        waiting += answer.size();
        const double start = std::max(arrived + m_options.delayMs, m_outFreeAt);
        const double done = start + m_byteMs * static_cast<double>(answer.size());
        m_outFreeAt = done;
        outs.push_back({done, std::move(answer)});
        if (HangUpDue()) {
            break;
        }
    }
    return outs;
}

bool SimSession::HangUpDue() const
{
    return m_options.hangupAfter >= 0 && m_responder.FramesAccepted() >= m_options.hangupAfter;
}
