#include "link/CommPort.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <utility>

#include "link/CameraLinkApi.h"
#include "link/UserInterface.h"
#include "link/platform/Clock.h"
#include "link/platform/SharedLibrary.h"

namespace {

// The Camera Link connection is process-wide: one library, one serial reference.
struct CameraLinkState {
    ClSerialInitFn init = nullptr;
    ClSerialReadFn read = nullptr;
    ClSerialWriteFn write = nullptr;
    ClSerialCloseFn close = nullptr;
    void* serialRef = nullptr;
};

CameraLinkState g_cl;

}  // namespace

CCommPort::CCommPort() = default;

CCommPort::~CCommPort()
{
    ClosePort();
}

void CCommPort::SetPlatform(SerialPlatform* platform)
{
    m_platform = platform;
}

void CCommPort::Trace(bool sent, const void* data, int count)
{
    if (m_trace && count > 0) {
        m_trace(sent, static_cast<const uint8_t*>(data), count);
    }
}

Clock& CCommPort::LineClock()
{
    SerialPlatform& platform = m_platform != nullptr ? *m_platform : DefaultSerialPlatform();
    return platform.GetClock();
}

bool CCommPort::IsCameraLinkOpen()
{
    return g_cl.serialRef != nullptr;
}

// ---- Transport -------------------------------------------------------------

int CCommPort::CommFlagsToError(uint32_t flags)
{
    struct FlagCode {
        uint32_t flag;
        int code;
    };
    // The first flag set in this order decides.
    static constexpr FlagCode kOrder[] = {
        {CE_MODE, 12},    {CE_BREAK, 9},   {CE_FRAME, 10},    {CE_IOE, 11},
        {CE_OVERRUN, 13}, {CE_RXOVER, 14}, {CE_RXPARITY, 15}, {CE_TXFULL, 16},
        {CE_DNS, 17},     {CE_PTO, 18},    {CE_OOP, 19},
    };
    for (const FlagCode& fc : kOrder) {
        if (flags & fc.flag) {
            return fc.code;
        }
    }
    return 5;
}

int CCommPort::FailWithLineErrors()
{
    return SetError(CommFlagsToError(m_device->TakeLineErrors()));
}

int CCommPort::OpenSerial(int port, int speed, int byteSize, int stopBits, int parity)
{
    ClosePort();
    if (static_cast<unsigned>(port) > 10u) {
        return SetError(2);
    }
    m_port = port;
    m_speed = speed;

    SerialPlatform& platform = m_platform != nullptr ? *m_platform : DefaultSerialPlatform();
    std::string whyNot;
    m_device = platform.OpenPort(port, whyNot);
    if (!m_device) {
        return SetError(4, std::move(whyNot));
    }
    SerialSettings settings;
    settings.speed = speed;
    settings.byteSize = byteSize;
    settings.stopBits = stopBits;
    settings.parity = parity;
    if (m_device->Configure(settings)) {
        // Whatever the camera still sends to an earlier session is no answer to this one.
        m_answerOwed = false;
        SettleLine(OPEN_SETTLE_QUIET_MS, OPEN_SETTLE_LIMIT_MS);
        return 0;
    }
    // The port stays open with whatever settings the device kept.
    return FailWithLineErrors();
}

int CCommPort::OpenSerial8N1(int port, int speed)
{
    return OpenSerial(port, speed, 8, ONESTOPBIT, NOPARITY);
}

int CCommPort::LoadCameraLinkLibrary(const std::string& fileName)
{
    m_loadError.clear();
    SharedLibrary library;
    if (!library.Open(fileName)) {
        m_loadError = library.LastError();
        return SetError(4, m_loadError);
    }
    CameraLinkState entry;
    entry.init = library.Function<ClSerialInitFn>("clSerialInit");
    entry.read = library.Function<ClSerialReadFn>("clSerialRead");
    entry.write = library.Function<ClSerialWriteFn>("clSerialWrite");
    entry.close = library.Function<ClSerialCloseFn>("clSerialClose");
    const char* missing = !entry.init    ? "clSerialInit"
                          : !entry.read  ? "clSerialRead"
                          : !entry.write ? "clSerialWrite"
                          : !entry.close ? "clSerialClose"
                                         : nullptr;
    if (missing != nullptr) {
        // Not a Camera Link serial library: refuse it before calling anything in it.
        m_loadError = fileName + " is not a Camera Link serial library: it has no " + missing;
        return SetError(4, m_loadError);
    }
    // The library is never unloaded: its entry points stay in use until the process ends.
    library.KeepLoaded();

    if (g_cl.serialRef != nullptr) {
        g_cl.close(g_cl.serialRef);
    }
    g_cl = entry;
    const int32_t result = g_cl.init(0, &g_cl.serialRef);
    if (result < 0) {
        TheUserInterface().MessageBox("Board Open Error", "Error", CUserInterface::Icon::Stop);
    } else if (result > 0) {
        TheUserInterface().MessageBox("Board Open Warning", "Warning", CUserInterface::Icon::Stop);
    }
    if (g_cl.serialRef != nullptr) {
        m_answerOwed = false;
        SettleLine(OPEN_SETTLE_QUIET_MS, OPEN_SETTLE_LIMIT_MS);
    }
    return 0;
}

int CCommPort::ClosePort()
{
    if (m_device) {
        m_device->Purge(PURGE_TXCLEAR | PURGE_RXCLEAR);
        m_device.reset();
    }
    if (g_cl.serialRef != nullptr) {
        g_cl.close(g_cl.serialRef);
        g_cl.serialRef = nullptr;
    }
    return 0;
}

int CCommPort::WriteBytes(const void* buffer, int count, int timeoutMs)
{
    if (count <= 0) {
        return SetError(6);
    }
    if (g_cl.serialRef != nullptr) {
        uint32_t n = static_cast<uint32_t>(count);
        g_cl.write(g_cl.serialRef, static_cast<char*>(const_cast<void*>(buffer)), &n,
                   static_cast<uint32_t>(timeoutMs));
        // Never believe a library that claims more than it was given.
        const int written = n < static_cast<uint32_t>(count) ? static_cast<int>(n) : count;
        Trace(true, buffer, written);
        if (written < count) {
            // A short write is a failure to the caller; give it a cause so that the
            // caller's final report is not "success".
            SetError(5);
        }
        return written;
    }

    if (!m_device) {
        return SetError(3);
    }
    const uint64_t limit = static_cast<uint64_t>(count) * static_cast<uint64_t>(timeoutMs);
    const int written = m_device->Write(static_cast<const uint8_t*>(buffer), count, limit);
    if (written >= 0) {
        Trace(true, buffer, written);
        if (written < count) {
            SetError(5);  // the line did not take the bytes in time
        }
        return written;
    }
    m_device->Purge(PURGE_TXCLEAR);
    FailWithLineErrors();
    return 0;
}

int CCommPort::ReadBytes(void* buffer, int count, int timeoutMs)
{
    if (count <= 0) {
        return SetError(6);
    }
    if (g_cl.serialRef != nullptr) {
        if (ReadCameraLink(static_cast<uint8_t*>(buffer), count, static_cast<uint64_t>(timeoutMs)) <
            count) {
            return SetError(5);
        }
        return count;
    }

    if (!m_device) {
        return SetError(3);
    }
    SerialPlatform& platform = m_platform != nullptr ? *m_platform : DefaultSerialPlatform();
    Clock& clock = platform.GetClock();
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t deadline =
        clock.NowMs() + static_cast<uint64_t>(count) * static_cast<uint64_t>(timeoutMs);
    int got = 0;
    for (;;) {
        const int n = m_device->ReadAvailable(out + got, count - got);
        if (n < 0) {
            break;  // the device is gone: waiting longer cannot help
        }
        if (n > 0) {
            Trace(false, out + got, n);
            got += n;
            if (got == count) {
                return count;
            }
        }
        const uint64_t now = clock.NowMs();
        if (now >= deadline) {
            break;
        }
        WaitForInput(deadline - now);
    }
    m_device->Purge(PURGE_RXCLEAR);
    return FailWithLineErrors();
}

int CCommPort::ReadCameraLink(uint8_t* out, int count, uint64_t timeoutMs)
{
    // Never a zero time limit: a serial library may read it as "wait for ever".
    auto read = [&](int got, uint64_t wait) {
        uint32_t n = static_cast<uint32_t>(count - got);
        g_cl.read(g_cl.serialRef, reinterpret_cast<char*>(out + got), &n,
                  static_cast<uint32_t>(std::max<uint64_t>(wait, 1)));
        // Never believe a library that claims more than it was asked for.
        n = std::min(n, static_cast<uint32_t>(count - got));
        Trace(false, out + got, static_cast<int>(n));
        return static_cast<int>(n);
    };
    CUserInterface& ui = TheUserInterface();
    if (!ui.WantsIdleCalls()) {
        return read(0, timeoutMs);  // the library waits for the whole time
    }
    // The library waits inside its read, so it is asked in short slices, keeping what each
    // brings: a library that returns all or nothing and one that returns what it has both
    // work. One that gives up before its time has nothing more to give.
    Clock& clock = LineClock();
    const uint64_t deadline = clock.NowMs() + timeoutMs;
    int got = 0;
    for (;;) {
        const uint64_t start = clock.NowMs();
        const uint64_t due = m_lastIdle + CUserInterface::LINK_IDLE_INTERVAL_MS;
        const uint64_t wait =
            std::min(deadline > start ? deadline - start : 0, due > start ? due - start : 0);
        const int n = read(got, wait);
        got += n;
        const uint64_t now = clock.NowMs();
        // Clearly early, not just a clock tick short: the library will give nothing more.
        const bool gaveUp = n == 0 && (now - start) * 2 < wait;
        if (got == count || now >= deadline || gaveUp) {
            return got;
        }
        LinkIdle();
    }
}

void CCommPort::WaitForInput(uint64_t ms)
{
    CUserInterface& ui = TheUserInterface();
    if (ui.WantsIdleCalls()) {
        LinkIdle();
        const uint64_t now = LineClock().NowMs();
        const uint64_t due = m_lastIdle + CUserInterface::LINK_IDLE_INTERVAL_MS;
        ms = std::min(ms, due > now ? due - now : 0);
    }
    if (ms > 0) {
        m_device->WaitReadable(ms);
    }
}

void CCommPort::LinkIdle()
{
    CUserInterface& ui = TheUserInterface();
    if (!ui.WantsIdleCalls()) {
        return;
    }
    Clock& clock = LineClock();
    if (clock.NowMs() >= m_lastIdle + CUserInterface::LINK_IDLE_INTERVAL_MS) {
        ui.OnLinkIdle();
        m_lastIdle = clock.NowMs();
    }
}

void CCommPort::SettleLine(int quietMs, int limitMs)
{
    // Without a wait, only this much is taken, so a flooded line cannot hold the loop.
    constexpr int kInstantLimitBytes = 4096;
    Clock& clock = LineClock();
    const uint64_t start = clock.NowMs();
    const uint64_t limit = start + static_cast<uint64_t>(limitMs);
    uint64_t quietUntil = start + static_cast<uint64_t>(quietMs);
    int taken = 0;
    uint8_t buf[64];

    if (g_cl.serialRef != nullptr) {
        for (;;) {
            const uint64_t now = clock.NowMs();
            const uint64_t until = std::min(quietUntil, limit);
            if (ReadCameraLink(buf, 1, until > now ? until - now : 0) == 0) {
                return;  // quiet for the rest of the window
            }
            ++taken;
            const uint64_t after = clock.NowMs();
            quietUntil = after + static_cast<uint64_t>(quietMs);
            if (quietMs == 0 ? taken >= kInstantLimitBytes : after >= limit) {
                return;
            }
        }
    }

    if (!m_device) {
        return;
    }
    for (;;) {
        const int n = m_device->ReadAvailable(buf, static_cast<int>(sizeof buf));
        if (n < 0) {
            return;  // the device is gone; the next exchange reports it
        }
        const uint64_t now = clock.NowMs();
        if (n > 0) {
            Trace(false, buf, n);
            taken += n;
            quietUntil = now + static_cast<uint64_t>(quietMs);
            if (quietMs == 0 ? taken < kInstantLimitBytes : now < limit) {
                continue;
            }
            break;
        }
        if (now >= quietUntil || now >= limit) {
            break;
        }
        WaitForInput(std::min(quietUntil, limit) - now);
    }
    // Line errors of discarded input say nothing about the next exchange.
    m_device->TakeLineErrors();
}

void CCommPort::PrepareRetry(int lastResult)
{
    if (lastResult == -20) {
        SettleLine(BURST_SETTLE_QUIET_MS, BURST_SETTLE_LIMIT_MS);
    } else {
        SettleLine(0, 0);
    }
}

int CCommPort::PurgePort(uint32_t flags)
{
    if (!m_device) {
        return SetError(3);
    }
    if (!m_device->Purge(flags)) {
        return SetError(8);
    }
    return 0;
}

// ---- Frame protocol --------------------------------------------------------

bool CCommPort::IsHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int CCommPort::FrameChecksum(const uint8_t* bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += bytes[i];
    }
    return static_cast<int>((sum & 0xFFu) ^ 0xFFu);
}

int CCommPort::ParseHex(const char* chars, int count)
{
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const int c = static_cast<unsigned char>(chars[i]);
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else {
            const int upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
            digit = upper - 55;
        }
        // Unsigned arithmetic: callers check for hex digits first, but a long or odd input
        // must not overflow.
        result =
            static_cast<int>(static_cast<unsigned>(result) * 16u + static_cast<unsigned>(digit));
    }
    return result;
}

int CCommPort::ArrangeValue(int command, int min, int max, int value)
{
    const int code = command & 0xFF;
    if (code != 0x01 && code != 0x81) {
        return value;
    }
    const unsigned v = static_cast<unsigned>(value);
    if ((min | max) & 0xFF0000) {
        return static_cast<int>((v & 0xFFu) << 16 | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
    }
    if ((min | max) & 0xFF00) {
        return static_cast<int>((v & 0xFFu) << 8 | ((v >> 8) & 0xFFu));
    }
    return value;
}

std::string CCommPort::BuildCommand(int target, int fixed, int command, int address, int min,
                                    int max, int value)
{
    char text[COMMAND_LENGTH + 1];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", target & 0xFF, fixed & 0xFF,
                  command & 0xFF, address & 0xFF);
    int v = ArrangeValue(command, min, max, value);
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text + 8 + 2 * i, 3, "%02X", v & 0xFF);
        v /= 256;
    }
    return std::string(text, COMMAND_LENGTH);
}

int CCommPort::WaitAck(int timeoutMs)
{
    uint8_t byte = 0;
    const int r = ReadBytes(&byte, 1, timeoutMs);
    if (r != 1) {
        return SetError(1);
    }
    if (byte != ACK) {
        return SetError(20);
    }
    return 0;
}

namespace {

// Marks the port busy for one exchange and tells the user interface, when it ends, that it
// ended and how it went.
class ExchangeScope {
public:
    ExchangeScope(bool& busy, const CCommError& error) : m_busy(busy), m_error(error)
    {
        m_busy = true;
        TheUserInterface().OnExchangeBegin();
    }
    ~ExchangeScope()
    {
        m_busy = false;
        CUserInterface& ui = TheUserInterface();
        ui.OnExchangeEnd();
        ui.OnExchangeResult(m_result >= 0 ? 0 : m_error.GetError());
    }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

    // The exchange's result, passed through.
    int Result(int r)
    {
        m_result = r;
        return r;
    }

private:
    bool& m_busy;
    const CCommError& m_error;
    int m_result = -1;
};

}  // namespace

int CCommPort::RefuseNestedExchange()
{
    // Only a handler run while the link waits can get here, and every such handler must check
    // IsBusy() first: a second exchange would mix its bytes into the first one's.
    assert(!"camera exchange started inside another");
    return SetSoftwareError();
}

bool CCommPort::BeforeRetry(int next, int attempts, bool noAnswer)
{
    CUserInterface& ui = TheUserInterface();
    if (ui.StopRequested()) {
        return false;
    }
    if (noAnswer) {
        ui.OnNoAnswer(next, attempts);
    }
    return true;
}

int CCommPort::SendCommand(std::string_view message)
{
    if (m_busy) {
        return RefuseNestedExchange();
    }
    ExchangeScope exchange(m_busy, *this);
    return exchange.Result(SendCommandOnce(message, true));
}

// newCommand is false when a query sends its message again: a late answer to the same
// message is as good as a fresh one, so the earlier attempt's reply need not be waited out.
int CCommPort::SendCommandOnce(std::string_view message, bool newCommand)
{
    if (message.size() > static_cast<size_t>(MAX_MESSAGE)) {
        return SetError(26);
    }
    if (newCommand && m_answerOwed) {
        // An earlier command's answer may still be on its way: let it come and go first.
        SettleLine(LATE_SETTLE_QUIET_MS, LATE_SETTLE_LIMIT_MS);
        m_answerOwed = false;
    }
    PurgePort(PURGE_TXCLEAR | PURGE_RXCLEAR);  // on the Camera Link path this fails harmlessly

    uint8_t frame[MAX_MESSAGE + 4];
    int length = 0;
    frame[length++] = STX;
    std::memcpy(frame + length, message.data(), message.size());
    length += static_cast<int>(message.size());
    frame[length++] = ETX;
    char sum[3];
    std::snprintf(sum, sizeof sum, "%0*X", 2, FrameChecksum(frame, length));
    frame[length++] = static_cast<uint8_t>(sum[0]);
    frame[length++] = static_cast<uint8_t>(sum[1]);

    int last = 0;
    bool handshakeRanOut = false;
    bool announced = false;
    for (int attempt = 0; attempt < HANDSHAKE_ATTEMPTS && !announced; ++attempt) {
        if (attempt > 0) {
            if (!BeforeRetry(attempt + 1, HANDSHAKE_ATTEMPTS, last != -20)) {
                break;
            }
            PrepareRetry(last);
        }
        const uint8_t enq = ENQ;
        if (WriteBytes(&enq, 1, ENQ_WRITE_MS) != 1) {
            last = -GetError();
            continue;
        }
        last = WaitAck(ENQ_ACK_MS);
        if (last == 0) {
            announced = true;
        } else if (last != -20) {
            handshakeRanOut = true;
            m_answerOwed = true;
        }
    }
    if (!announced) {
        return SetError(1);
    }
    for (int attempt = 0; attempt < FRAME_ATTEMPTS; ++attempt) {
        if (attempt == 0 && handshakeRanOut) {
            // The ACK taken may have answered an earlier ENQ, with the answers to the later
            // ones still to come: none of them may pass for the frame's ACK.
            SettleLine(LATE_SETTLE_QUIET_MS, LATE_SETTLE_LIMIT_MS);
            if (newCommand) {
                m_answerOwed = false;
            }
        } else if (attempt > 0) {
            if (!BeforeRetry(attempt + 1, FRAME_ATTEMPTS, last != -20)) {
                break;
            }
            PrepareRetry(last);
        }
        if (WriteBytes(frame, length, FRAME_WRITE_MS) != length) {
            last = -GetError();
            continue;
        }
        // All attempts carry the same frame, so a late ACK to an earlier one confirms it too.
        last = WaitAck(FRAME_ACK_MS);
        if (last == 0) {
            return 0;
        }
        if (last != -20) {
            m_answerOwed = true;
        }
    }
    return SetError(1);
}

int CCommPort::CheckReplyFrame(const uint8_t* frame, int length)
{
    if (length != REPLY_FRAME) {
        return SetError(21);
    }
    if (frame[0] != STX) {
        return SetError(22);
    }
    if (frame[7] != ETX) {
        return SetError(23);
    }
    if (!IsHexDigit(frame[8]) || !IsHexDigit(frame[9])) {
        return SetError(24);
    }
    const int expected = ParseHex(reinterpret_cast<const char*>(frame + 8), 2) & 0xFF;
    if (FrameChecksum(frame, 8) != expected) {
        return SetError(25);
    }
    return 0;
}

int CCommPort::QueryCommand(std::string_view message, std::string& data)
{
    char buffer[REPLY_FRAME] = {};
    const int r = QueryCommand(message, buffer);
    data = r >= 0 ? std::string(buffer, 6) : std::string();
    return r;
}

int CCommPort::QueryCommand(std::string_view message, char* reply)
{
    if (m_busy) {
        return RefuseNestedExchange();
    }
    ExchangeScope exchange(m_busy, *this);
    return exchange.Result(QueryAttempts(message, reply));
}

int CCommPort::QueryAttempts(std::string_view message, char* reply)
{
    Clock& clock = LineClock();
    bool noAnswer = false;
    for (int attempt = 0; attempt < QUERY_ATTEMPTS; ++attempt) {
        if (attempt > 0 && !BeforeRetry(attempt + 1, QUERY_ATTEMPTS, noAnswer)) {
            break;
        }
        noAnswer = false;
        if (SendCommandOnce(message, attempt == 0) < 0) {
            return SetError(1);
        }
        int badReplies = 0;
        while (badReplies < BAD_REPLIES_PER_ATTEMPT) {
            uint8_t frame[REPLY_FRAME];
            // Wait for STX, skipping anything else, for one time limit in all: stray bytes do
            // not start the wait again. A time-out or a line error ends the attempt, so a line
            // that keeps reporting errors cannot hold the query either.
            bool gotStx = false;
            const uint64_t deadline = clock.NowMs() + STX_WAIT_MS;
            for (;;) {
                const uint64_t now = clock.NowMs();
                const bool lastLook = now >= deadline;
                // The last look after a stray byte still waits a little: a serial library may
                // read a zero time limit as "wait for ever".
                const int wait = lastLook ? 1 : static_cast<int>(deadline - now);
                if (ReadBytes(frame, 1, wait) != 1) {
                    break;
                }
                if (frame[0] == STX) {
                    gotStx = true;
                    break;
                }
                if (lastLook) {
                    SetError(5);
                    break;
                }
            }
            if (!gotStx) {
                m_answerOwed = true;  // the reply may still come
                noAnswer = true;
                break;
            }
            if (ReadBytes(frame + 1, REPLY_FRAME - 1, REPLY_REST_MS) != REPLY_FRAME - 1) {
                m_answerOwed = true;
                break;
            }
            if (CheckReplyFrame(frame, REPLY_FRAME) < 0) {
                const uint8_t nak = NAK;
                WriteBytes(&nak, 1, ANSWER_WRITE_MS);
                ++badReplies;
                continue;
            }
            const uint8_t ack = ACK;
            if (WriteBytes(&ack, 1, ANSWER_WRITE_MS) >= 0) {
                std::memcpy(reply, frame + 1, 6);
                reply[6] = '\0';
                return 6;
            }
            ++badReplies;
        }
    }
    return SetError(1);
}

int CCommPort::WriteRegister(int target, int fixed, int command, int address, int min, int max,
                             int value)
{
    return SendCommand(BuildCommand(target, fixed, command, address, min, max, value));
}

int CCommPort::ReadRegister(int target, int fixed, int command, int address, int min, int max,
                            int& value)
{
    value = 0;
    char buffer[COMMAND_LENGTH + 1];
    const std::string message = BuildCommand(target, fixed, command, address, min, max, 0);
    const int r = QueryCommand(message, buffer);
    if (r < 0) {
        return SetError(1);
    }
    if (r != 6) {
        return SetError(21);
    }
    for (int i = 0; i < 6; ++i) {
        if (!IsHexDigit(static_cast<unsigned char>(buffer[i]))) {
            return SetError(24);
        }
    }
    const int raw =
        ParseHex(buffer, 2) + 256 * ParseHex(buffer + 2, 2) + 65536 * ParseHex(buffer + 4, 2);
    value = ArrangeValue(command, min, max, raw);
    return 0;
}
