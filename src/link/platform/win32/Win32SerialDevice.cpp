// Our headers first: <windows.h> defines CE_*, PURGE_*, ONESTOPBIT and the parities as macros
// (with the same values), which must not rename the serial layer's own constants.
#include "link/platform/win32/Win32SerialDevice.h"

#include "link/platform/Clock.h"
#include "link/platform/posix/ComPortMap.h"
#include "link/platform/posix/SerialOpenError.h"
#include "link/platform/win32/Win32Text.h"
#include "resources/StringTable.h"

#include "link/platform/win32/WindowsApi.h"

#include <algorithm>
#include <utility>

namespace {

// Queue sizes asked of the driver: far above a frame, so a burst never overruns them.
constexpr DWORD kQueueSize = 4096;

// Errors of a read, write or wait that mean the device itself is gone (unplugged adapter,
// removed driver).
bool IsGoneError(DWORD error)
{
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_COMMAND:
        case ERROR_DEVICE_REMOVED:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_OPERATION_ABORTED:
        case ERROR_GEN_FAILURE:
        case ERROR_INVALID_HANDLE:
        case ERROR_NOT_READY:
        case ERROR_FILE_NOT_FOUND:
            return true;
        default:
            return false;
    }
}

// Milliseconds left until `deadline` on the steady clock, as a wait's time limit.
DWORD MsUntil(uint64_t deadline)
{
    const uint64_t now = SteadyClock::Instance().NowMs();
    const uint64_t left = deadline > now ? deadline - now : 0;
    return static_cast<DWORD>(std::min<uint64_t>(left, INFINITE - 1));
}

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE && h != nullptr) {
            ::CloseHandle(h);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// An overlapped block with its own manual-reset event.
struct Overlapped {
    OVERLAPPED ov{};
    Handle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    bool Ready() const { return event.h != nullptr; }
    OVERLAPPED* Reset()
    {
        ov = OVERLAPPED{};
        ov.hEvent = event.h;
        return &ov;
    }
};

}  // namespace

struct Win32SerialDevice::Io {
    Handle port;
    Overlapped read;
    Overlapped write;
    Overlapped wait;
    bool waitPending = false;  // a WaitCommEvent is outstanding on `wait`
    DWORD waitMask = 0;        // what it reports, written by the system when it completes
};

// ---- reasons for the operator -------------------------------------------------------------

std::string Win32OpenFailureReason(unsigned long error, bool notSerial, bool modemLines)
{
    if (modemLines) {
        return FormatString(LoadString(IDS_PORT_MODEM_LINES), {SystemErrorText(error)});
    }
    if (notSerial) {
        return std::string(LoadString(IDS_PORT_NOT_SERIAL));
    }
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return std::string(LoadString(IDS_PORT_NOT_FOUND));
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
        case ERROR_NOT_READY:
        case ERROR_GEN_FAILURE:
            return std::string(LoadString(IDS_PORT_NO_HARDWARE));
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return std::string(LoadString(IDS_PORT_IN_USE));
        case ERROR_ACCESS_DENIED:
            // What a COM port says when another program holds it open.
            return std::string(LoadString(IDS_PORT_DENIED_IN_USE));
        default:
            break;
    }
    return FormatString(LoadString(IDS_PORT_OPEN_FAILED), {SystemErrorText(error)});
}

// ---- Win32SerialDevice ----------------------------------------------------------------------

Win32SerialDevice::Win32SerialDevice(std::unique_ptr<Io> io) : m_io(std::move(io)) {}

std::unique_ptr<Win32SerialDevice> Win32SerialDevice::Open(const std::string& path,
                                                           std::string* whyNot)
{
    const auto refuse = [&](DWORD error, bool notSerial = false, bool modemLines = false) {
        if (whyNot != nullptr) {
            *whyNot = Win32OpenFailureReason(error, notSerial, modemLines);
        }
        return nullptr;
    };
    std::wstring name;
    if (path.empty() || !WideFromUtf8(path, name)) {
        return refuse(ERROR_INVALID_NAME);
    }
    auto io = std::make_unique<Io>();
    // No sharing: a COM port has one user at a time, and the system refuses the second.
    io->port.h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (io->port.h == INVALID_HANDLE_VALUE) {
        return refuse(::GetLastError());
    }
    if (!io->read.Ready() || !io->write.Ready() || !io->wait.Ready()) {
        return refuse(::GetLastError());
    }
    const HANDLE h = io->port.h;
    // A file or a pipe has no line state; only a communications device does.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetFileType(h) != FILE_TYPE_CHAR || !::GetCommState(h, &dcb)) {
        return refuse(::GetLastError(), true);
    }
    // Reads take what is queued and return at once; writes have no time limit of their own
    // (each Write waits with the caller's). Waiting for input is WaitCommEvent's.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    if (!::SetupComm(h, kQueueSize, kQueueSize) || !::SetCommTimeouts(h, &timeouts) ||
        !::SetCommMask(h, EV_RXCHAR)) {
        return refuse(::GetLastError(), true);
    }
    // The camera's line driver is powered from the handshake lines.
    if (!::EscapeCommFunction(h, SETDTR) || !::EscapeCommFunction(h, SETRTS)) {
        const DWORD error = ::GetLastError();
        // Virtual ports without modem lines say so; anything else is a real fault.
        if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
            error != ERROR_INVALID_PARAMETER) {
            return refuse(error, false, true);
        }
    }
    return std::unique_ptr<Win32SerialDevice>(new Win32SerialDevice(std::move(io)));
}

Win32SerialDevice::~Win32SerialDevice()
{
    if (m_io->waitPending) {
        // The system writes into the block until the wait ends: end it before freeing it.
        ::SetCommMask(m_io->port.h, 0);
        ::CancelIoEx(m_io->port.h, &m_io->wait.ov);
        DWORD ignored = 0;
        ::GetOverlappedResult(m_io->port.h, &m_io->wait.ov, &ignored, TRUE);
    }
}

bool Win32SerialDevice::Configure(const SerialSettings& settings)
{
    if (m_lost) {
        m_pendingErrors |= CE_IOE;
        return false;
    }
    const bool valid = settings.speed > 0 && settings.byteSize >= 5 && settings.byteSize <= 8 &&
                       settings.stopBits >= ONESTOPBIT && settings.stopBits <= TWOSTOPBITS &&
                       settings.parity >= NOPARITY && settings.parity <= SPACEPARITY;
    if (!valid) {
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(m_io->port.h, &dcb)) {
        return false;
    }
    dcb.BaudRate = static_cast<DWORD>(settings.speed);
    dcb.ByteSize = static_cast<BYTE>(settings.byteSize);
    dcb.StopBits = static_cast<BYTE>(settings.stopBits);
    dcb.Parity = static_cast<BYTE>(settings.parity);
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity != NOPARITY;  // a byte with bad parity is an error
    // No flow control of either kind; DTR and RTS simply stay on.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;  // errors are collected by TakeLineErrors, not by failing I/O
    return ::SetCommState(m_io->port.h, &dcb) != 0;
}

void Win32SerialDevice::MarkLost()
{
    m_lost = true;
    m_pendingErrors |= CE_IOE;
}

void Win32SerialDevice::Failed(unsigned long error)
{
    if (IsGoneError(error)) {
        MarkLost();
    }
}

long Win32SerialDevice::QueuedInput()
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(m_io->port.h, &errors, &status)) {
        Failed(::GetLastError());
        return m_lost ? -1 : 0;
    }
    m_pendingErrors |= errors;  // taking the status clears them: keep them for TakeLineErrors
    return static_cast<long>(status.cbInQue);
}

int Win32SerialDevice::Write(const uint8_t* data, int count, uint64_t timeoutMs)
{
    if (m_lost) {
        m_pendingErrors |= CE_IOE;
        return -1;
    }
    if (count <= 0) {
        return 0;
    }
    const uint64_t deadline = SteadyClock::Instance().NowMs() + timeoutMs;
    const HANDLE h = m_io->port.h;
    OVERLAPPED* ov = m_io->write.Reset();
    DWORD written = 0;
    if (!::WriteFile(h, data, static_cast<DWORD>(count), nullptr, ov)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) {
            Failed(error);
            m_unsentOutput = true;
            return -1;
        }
        // The line takes the bytes at its own pace: wait for it, but only as long as allowed.
        if (::WaitForSingleObject(ov->hEvent, MsUntil(deadline)) != WAIT_OBJECT_0) {
            ::CancelIoEx(h, ov);
        }
    }
    if (!::GetOverlappedResult(h, ov, &written, TRUE)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_OPERATION_ABORTED) {  // cancelled above: `written` says how far
            Failed(error);
            m_unsentOutput = true;
            return -1;
        }
    }
    if (written < static_cast<DWORD>(count)) {
        m_unsentOutput = true;  // the line did not take it all in time
    }
    return static_cast<int>(written);
}

int Win32SerialDevice::ReadAvailable(uint8_t* data, int count)
{
    if (m_lost) {
        m_pendingErrors |= CE_IOE;
        return -1;
    }
    if (count <= 0) {
        return 0;
    }
    // Only what is queued is asked for, so the read completes at once (the time-outs say the
    // same, but not every driver keeps to them for overlapped reads).
    const long queued = QueuedInput();
    if (queued <= 0) {
        return m_lost ? -1 : 0;
    }
    count = static_cast<int>(std::min<long>(count, queued));
    const HANDLE h = m_io->port.h;
    OVERLAPPED* ov = m_io->read.Reset();
    DWORD got = 0;
    if (!::ReadFile(h, data, static_cast<DWORD>(count), nullptr, ov) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        MarkLost();  // a read of a healthy line fails for no other reason
        return -1;
    }
    if (!::GetOverlappedResult(h, ov, &got, TRUE)) {
        MarkLost();
        return -1;
    }
    return static_cast<int>(got);
}

void Win32SerialDevice::WaitReadable(uint64_t timeoutMs)
{
    if (m_lost) {
        return;
    }
    const uint64_t deadline = SteadyClock::Instance().NowMs() + timeoutMs;
    const HANDLE h = m_io->port.h;
    for (;;) {
        const long queued = QueuedInput();
        if (queued != 0) {
            return;  // input to take, or the device is gone
        }
        if (!m_io->waitPending) {
            OVERLAPPED* ov = m_io->wait.Reset();
            m_io->waitMask = 0;
            if (::WaitCommEvent(h, &m_io->waitMask, ov)) {
                continue;  // something arrived already: look at the queue again
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING) {
                // A device that cannot be waited on would turn every wait into a spin.
                MarkLost();
                return;
            }
            m_io->waitPending = true;
            // A byte that came between the look at the queue and the start of the wait
            // raises no event of its own.
            const long now = QueuedInput();
            if (now != 0) {
                return;
            }
        }
        // An unfinished wait stays outstanding for the next call; it ends when a byte comes.
        if (::WaitForSingleObject(m_io->wait.ov.hEvent, MsUntil(deadline)) != WAIT_OBJECT_0) {
            return;
        }
        m_io->waitPending = false;
        DWORD ignored = 0;
        if (!::GetOverlappedResult(h, &m_io->wait.ov, &ignored, FALSE)) {
            const DWORD error = ::GetLastError();
            if (IsGoneError(error) && error != ERROR_OPERATION_ABORTED) {
                MarkLost();
                return;
            }
        }
        if (SteadyClock::Instance().NowMs() >= deadline) {
            QueuedInput();
            return;
        }
    }
}

bool Win32SerialDevice::Purge(uint32_t flags)
{
    if (m_lost) {
        return false;
    }
    const bool tx = (flags & PURGE_TXCLEAR) != 0;
    const bool rx = (flags & PURGE_RXCLEAR) != 0;
    if (!tx && !rx) {
        return true;  // nothing is ever pending inside this device, so aborting is a no-op
    }
    // A completed write counts as sent; only output a write gave up on is discarded, so the
    // ACK that ended the previous exchange is never dropped.
    const bool dropOutput = tx && m_unsentOutput;
    m_unsentOutput = false;
    DWORD what = 0;
    if (dropOutput) {
        what |= PURGE_TXABORT | PURGE_TXCLEAR;
    }
    if (rx) {
        what |= PURGE_RXCLEAR;
    }
    if (what == 0) {
        return true;
    }
    if (!::PurgeComm(m_io->port.h, what)) {
        Failed(::GetLastError());
        return false;
    }
    return true;
}

uint32_t Win32SerialDevice::TakeLineErrors()
{
    if (!m_lost) {
        QueuedInput();  // collects the errors the driver has seen
    }
    return std::exchange(m_pendingErrors, 0u);
}

std::unique_ptr<SerialDevice> OpenSystemSerialDevice(const std::string& path, std::string* whyNot)
{
    return Win32SerialDevice::Open(path, whyNot);
}
