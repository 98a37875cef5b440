#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/CameraJob.h"
#include "link/CommError.h"
#include "link/platform/SerialDevice.h"

class Clock;

// Control bytes of the camera's frame protocol.
inline constexpr uint8_t ENQ = 0x05;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t ETX = 0x03;

// The link to the camera: a COM port or the serial channel of a Camera Link frame grabber
// (lower half), and the camera's framed register protocol on top of it (upper half).
// Every failure records an error code and returns its negation.
class CCommPort : public virtual CCommError {
public:
    static constexpr int MAX_MESSAGE = 22;     // characters in a command message
    static constexpr int REPLY_FRAME = 10;     // bytes in a reply frame
    static constexpr int COMMAND_LENGTH = 14;  // characters in a register command

    // Retry counts and time limits (ms) of the exchange.
    static constexpr int HANDSHAKE_ATTEMPTS = 4;
    static constexpr int FRAME_ATTEMPTS = 4;
    static constexpr int QUERY_ATTEMPTS = 4;
    static constexpr int BAD_REPLIES_PER_ATTEMPT = 4;
    static constexpr int ENQ_WRITE_MS = 1000;
    static constexpr int ENQ_ACK_MS = 1000;
    static constexpr int FRAME_WRITE_MS = 1000;
    static constexpr int FRAME_ACK_MS = 3000;
    static constexpr int STX_WAIT_MS = 4000;
    static constexpr int REPLY_REST_MS = 1000;
    static constexpr int ANSWER_WRITE_MS = 1000;

    // Letting the line settle. The camera's bytes carry no sequence number, so a byte that
    // arrives late answers an earlier prompt and must not be taken for the answer to a later
    // one. At open, input left over from an earlier session is discarded until the line has
    // been quiet for a moment. After a wrong byte, the rest of the burst it came with is let
    // in and discarded before the next attempt. After a wait ran out, the camera may still
    // answer: before anything a late answer could confirm by mistake, input is discarded until
    // the line has been quiet for longer than one ACK wait, since late answers follow each
    // other one wait apart. Each settle is bounded, so a line full of noise cannot hold it.
    static constexpr int OPEN_SETTLE_QUIET_MS = 100;
    static constexpr int OPEN_SETTLE_LIMIT_MS = 1000;
    static constexpr int BURST_SETTLE_QUIET_MS = 50;
    static constexpr int BURST_SETTLE_LIMIT_MS = 500;
    static constexpr int LATE_SETTLE_QUIET_MS = ENQ_ACK_MS + 250;
    static constexpr int LATE_SETTLE_LIMIT_MS = 5000;

    CCommPort();
    ~CCommPort() override;
    CCommPort(const CCommPort&) = delete;
    CCommPort& operator=(const CCommPort&) = delete;

    // Where COM ports come from (nullptr: the real serial devices). Tests install a fake.
    void SetPlatform(SerialPlatform* platform);

    // Called with every byte block that went to (sent = true) or came from the camera.
    using TraceFn = std::function<void(bool sent, const uint8_t* data, int count)>;
    void SetTrace(TraceFn trace) { m_trace = std::move(trace); }
    bool HasTrace() const { return static_cast<bool>(m_trace); }
    // The clock the link's waits read: trace time stamps taken from it match those waits.
    Clock& GetLineClock() { return LineClock(); }

    // ---- Transport ----------------------------------------------------------
    int OpenSerial(int port, int speed, int byteSize, int stopBits, int parity);
    int OpenSerial8N1(int port, int speed);
    int LoadCameraLinkLibrary(const std::string& fileName);
    int ClosePort();
    int WriteBytes(const void* buffer, int count, int timeoutMs);
    int ReadBytes(void* buffer, int count, int timeoutMs);
    int PurgePort(uint32_t flags);
    static int CommFlagsToError(uint32_t flags);

    // Why the last LoadCameraLinkLibrary refused the library (empty when it did not): the
    // loader's own text, or the entry point that is missing.
    const std::string& GetLoadError() const { return m_loadError; }

    // Whether camera work is under way: an exchange, or a job between two of its exchanges.
    // A command or query started inside an exchange (from a handler run while the link waits)
    // is refused with code 1; timer handlers that talk to the camera check this and skip
    // their tick instead.
    bool IsBusy() const { return m_busy || m_job != nullptr; }

    // Whether an answer the camera owed may still arrive (a wait for it ran out).
    bool IsAnswerOwed() const { return m_answerOwed; }

    // The long job now running, if any: multi-exchange operations report their steps to it
    // and stop between steps when it asks them to. The caller keeps ownership.
    void SetJob(CCameraJob* job) { m_job = job; }
    CCameraJob* GetJob() const { return m_job; }

    int GetPortNumber() const { return m_port; }
    int GetSpeed() const { return m_speed; }
    bool IsComOpen() const { return m_device != nullptr; }
    static bool IsCameraLinkOpen();

    // ---- Frame protocol -----------------------------------------------------
    int SendCommand(std::string_view message);
    int WaitAck(int timeoutMs);
    // reply must hold at least 7 bytes: the six data characters and a terminating zero.
    int QueryCommand(std::string_view message, char* reply);
    // The same, with all six data characters of the reply (a zero byte among them ends
    // nothing); `data` is emptied when the query fails.
    int QueryCommand(std::string_view message, std::string& data);
    int WriteRegister(int target, int fixed, int command, int address, int min, int max, int value);
    int ReadRegister(int target, int fixed, int command, int address, int min, int max, int& value);
    int CheckReplyFrame(const uint8_t* frame, int length);

    static std::string BuildCommand(int target, int fixed, int command, int address, int min,
                                    int max, int value);
    static int ArrangeValue(int command, int min, int max, int value);
    static int FrameChecksum(const uint8_t* bytes, int count);
    static int ParseHex(const char* chars, int count);
    static bool IsHexDigit(int c);

protected:
    // Calls the user interface's idle hook when one is due (between the steps of long work).
    void LinkIdle();

private:
    int FailWithLineErrors();
    // Waits for input for at most ms, and no longer than until the idle hook is due.
    void WaitForInput(uint64_t ms);
    // The Camera Link path's read: all count bytes within timeoutMs, in slices when the user
    // interface wants idle calls. Returns the number of bytes read.
    int ReadCameraLink(uint8_t* out, int count, uint64_t timeoutMs);
    // Whether a retry should be given up because the operator asked to stop; tells the user
    // interface of the attempt to come otherwise (noAnswer: the last one ran out of time).
    bool BeforeRetry(int next, int attempts, bool noAnswer);
    int RefuseNestedExchange();
    void Trace(bool sent, const void* data, int count);
    Clock& LineClock();
    // Discards input until none has come for quietMs, for at most limitMs; records nothing.
    // With quietMs 0 it takes only what has already arrived.
    void SettleLine(int quietMs, int limitMs);
    // Before a repeated attempt: a wrong byte may have come with more; anything else only
    // needs what is queued discarded.
    void PrepareRetry(int lastResult);
    int SendCommandOnce(std::string_view message, bool newCommand);
    // A query's attempts, inside its exchange.
    int QueryAttempts(std::string_view message, char* reply);

    int m_port = 0;
    int m_speed = 0;
    SerialPlatform* m_platform = nullptr;
    std::unique_ptr<SerialDevice> m_device;
    TraceFn m_trace;
    bool m_answerOwed = false;
    bool m_busy = false;
    uint64_t m_lastIdle = 0;
    std::string m_loadError;
    CCameraJob* m_job = nullptr;
};

// Makes a job the port's current one for the length of a scope.
class CJobScope {
public:
    CJobScope(CCommPort& port, CCameraJob* job) : m_port(port), m_previous(port.GetJob())
    {
        port.SetJob(job);
    }
    ~CJobScope() { m_port.SetJob(m_previous); }
    CJobScope(const CJobScope&) = delete;
    CJobScope& operator=(const CJobScope&) = delete;

private:
    CCommPort& m_port;
    CCameraJob* m_previous;
};
