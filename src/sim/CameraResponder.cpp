#include "sim/CameraResponder.h"

#include <cstdio>

#include "link/CommPort.h"

std::vector<uint8_t> CameraResponder::MakeReplyFrame(std::string_view data)
{
    std::vector<uint8_t> frame;
    frame.push_back(STX);
    for (size_t i = 0; i < 6; ++i) {
        frame.push_back(i < data.size() ? static_cast<uint8_t>(data[i]) : '0');
    }
    frame.push_back(ETX);
    char sum[3];
    std::snprintf(sum, sizeof sum, "%02X", CCommPort::FrameChecksum(frame.data(), 8));
    frame.push_back(static_cast<uint8_t>(sum[0]));
    frame.push_back(static_cast<uint8_t>(sum[1]));
    return frame;
}

std::vector<uint8_t> CameraResponder::Feed(const uint8_t* data, size_t count)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) {
        OnByte(data[i], out);
    }
    if (m_faults.silent) {
        out.clear();
    }
    return out;
}

void CameraResponder::OnByte(uint8_t byte, std::vector<uint8_t>& out)
{
    switch (m_state) {
        case State::AwaitAnswer:
            if (byte == ACK) {
                m_state = State::Idle;
                return;
            }
            if (byte == NAK) {
                // The host rejected the reply: send it again. After its fourth rejection the
                // host gives up and sends the command anew, and a late copy would only land in
                // the middle of that new exchange.
                if (++m_retransmissions < CCommPort::BAD_REPLIES_PER_ATTEMPT) {
                    SendReply(out);
                } else {
                    m_state = State::Idle;
                }
                return;
            }
            [[fallthrough]];  // anything else: the host has moved on
        case State::Idle:
        case State::Announced:
            if (byte == ENQ) {
                AnswerEnq(out);
            } else if (byte == STX && m_state == State::Announced) {
                m_frame.assign(1, byte);
                m_state = State::InFrame;
            } else if (m_state == State::AwaitAnswer) {
                m_state = State::Idle;
            }
            return;
        case State::InFrame:
            // Our frames are hex text with a hex checksum, so ENQ inside one means the host
            // started over (a host killed mid-frame, then a new one): drop the partial frame
            // and answer the ENQ, or the camera would stay deaf to the new host.
            if (byte == ENQ) {
                m_frame.clear();
                AnswerEnq(out);
                return;
            }
            m_frame.push_back(byte);
            // A frame ends two characters after its ETX; a frame that never ends is dropped.
            if (m_frame.size() >= 4 && m_frame[m_frame.size() - 3] == ETX) {
                OnFrameComplete(out);
            } else if (m_frame.size() > MAX_FRAME) {
                m_frame.clear();
                m_state = State::Announced;
            }
            return;
    }
}

void CameraResponder::AnswerEnq(std::vector<uint8_t>& out)
{
    out.push_back(m_faults.wrongAck ? NAK : ACK);
    m_state = State::Announced;
}

void CameraResponder::OnFrameComplete(std::vector<uint8_t>& out)
{
    const size_t n = m_frame.size();
    const char* sumChars = reinterpret_cast<const char*>(&m_frame[n - 2]);
    const bool hex = CCommPort::IsHexDigit(m_frame[n - 2]) && CCommPort::IsHexDigit(m_frame[n - 1]);
    const bool good = hex && (CCommPort::ParseHex(sumChars, 2) & 0xFF) ==
                                 CCommPort::FrameChecksum(m_frame.data(), static_cast<int>(n - 2));
    // After a NAK the host sends the frame again without a new ENQ.
    m_state = State::Announced;
    if (!good || m_faults.nakFrames > 0) {
        if (good) {
            --m_faults.nakFrames;
        }
        out.push_back(NAK);
        return;
    }
    out.push_back(ACK);
    ++m_framesAccepted;
    const std::string message(m_frame.begin() + 1, m_frame.end() - 3);
    const std::optional<std::string> reply = m_handler.Execute(message);
    m_state = State::Idle;
    if (!reply || m_faults.noReply) {
        return;
    }
    m_reply = MakeReplyFrame(*reply);
    m_retransmissions = 0;
    SendReply(out);
}

void CameraResponder::SendReply(std::vector<uint8_t>& out)
{
    for (int i = 0; i < m_faults.noise; ++i) {
        out.push_back(static_cast<uint8_t>('~' - i % 8));
    }
    std::vector<uint8_t> frame = m_reply;
    if (m_faults.badReply > 0) {
        --m_faults.badReply;
        frame[9] = frame[9] == '0' ? '1' : '0';
    }
    out.insert(out.end(), frame.begin(), frame.end());
    m_state = State::AwaitAnswer;
}
