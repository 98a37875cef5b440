#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the camera does with a command message once its frame has been accepted.
class CameraHandler {
public:
    virtual ~CameraHandler() = default;
    // Carries out the message. For a read, returns the six data characters of the reply;
    // for anything else, std::nullopt (the frame's ACK is the whole answer).
    virtual std::optional<std::string> Execute(std::string_view message) = 0;
};

// The camera's side of the frame protocol, driven byte by byte: answers ENQ with ACK (even
// in the middle of a frame, where it drops the partial frame), checks command frames (ACK or
// NAK), sends reply frames and retransmits them after NAK.
// Optional faults make it misbehave the way a bad line or a broken camera would.
class CameraResponder {
public:
    struct Faults {
        bool silent = false;    // never answers anything
        bool wrongAck = false;  // answers ENQ (and frames) with a byte other than ACK
        int nakFrames = 0;      // rejects the next N good command frames with NAK
        int badReply = 0;       // corrupts the checksum of the next N reply frames
        int noise = 0;          // sends N noise bytes before every reply frame
        bool noReply = false;   // acknowledges reads but never sends the reply
    };

    explicit CameraResponder(CameraHandler& handler) : m_handler(handler) {}

    // Feeds bytes from the host; returns the bytes the camera sends back.
    std::vector<uint8_t> Feed(const uint8_t* data, size_t count);

    Faults& GetFaults() { return m_faults; }

    // Command frames accepted so far (for hang-up-after-N and tests).
    int FramesAccepted() const { return m_framesAccepted; }

    // A well-formed reply frame carrying six data characters.
    static std::vector<uint8_t> MakeReplyFrame(std::string_view data);

    static constexpr size_t MAX_FRAME = 26;

private:
    enum class State { Idle, Announced, InFrame, AwaitAnswer };

    void OnByte(uint8_t byte, std::vector<uint8_t>& out);
    void AnswerEnq(std::vector<uint8_t>& out);
    void OnFrameComplete(std::vector<uint8_t>& out);
    void SendReply(std::vector<uint8_t>& out);

    CameraHandler& m_handler;
    Faults m_faults;
    State m_state = State::Idle;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_reply;
    int m_framesAccepted = 0;
    int m_retransmissions = 0;
};
