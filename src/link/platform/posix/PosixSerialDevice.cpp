#include "link/platform/posix/PosixSerialDevice.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "link/platform/Clock.h"
#include "link/platform/posix/SerialOpenError.h"

#ifdef __linux__
#include <linux/serial.h>
#endif

namespace {

// Unix98 pseudo-terminal slaves (/dev/pts/N) have major numbers 136 to 143.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

struct SpeedCode {
    int baud;
    speed_t code;
};

// The rates termios can name; anything else is refused rather than rounded.
constexpr SpeedCode kSpeeds[] = {
    {50, B50},           {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},         {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},     {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

// errno values that mean the device itself is gone (unplugged adapter, closed pseudo-terminal).
bool IsGoneError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
}

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

// ---- Line settings ----------------------------------------------------------

bool ApplySerialSettings(const SerialSettings& settings, termios& tio)
{
    const auto speed = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                    [&](const SpeedCode& s) { return s.baud == settings.speed; });
    if (speed == std::end(kSpeeds)) {
        return false;
    }

    tcflag_t size;
    switch (settings.byteSize) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }

    tcflag_t stop;
    switch (settings.stopBits) {
        case ONESTOPBIT:
            stop = 0;
            break;
        // termios has no one and a half stop bits; two is the nearest a UART will send.
        case ONE5STOPBITS:
        case TWOSTOPBITS:
            stop = CSTOPB;
            break;
        default:
            return false;
    }

    tcflag_t parity;
    switch (settings.parity) {
        case NOPARITY:
            parity = 0;
            break;
        case ODDPARITY:
            parity = PARENB | PARODD;
            break;
        case EVENPARITY:
            parity = PARENB;
            break;
#ifdef CMSPAR
        case MARKPARITY:
            parity = PARENB | CMSPAR | PARODD;
            break;
        case SPACEPARITY:
            parity = PARENB | CMSPAR;
            break;
#endif
        default:
            return false;
    }

    cfmakeraw(&tio);
    tcflag_t cleared = CSIZE | CSTOPB | PARENB | PARODD;
#ifdef CMSPAR
    cleared |= CMSPAR;
#endif
#ifdef CRTSCTS
    cleared |= CRTSCTS;
#endif
    tio.c_cflag &= ~cleared;
    tio.c_cflag |= CLOCAL | CREAD | size | stop | parity;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (parity != 0) {
        tio.c_iflag |= INPCK;  // a byte with bad parity must not pass as good data
    }
    // Reads take what is queued and return at once; waiting is done with poll().
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return cfsetispeed(&tio, speed->code) == 0 && cfsetospeed(&tio, speed->code) == 0;
}

// ---- PosixSerialDevice ------------------------------------------------------

std::unique_ptr<PosixSerialDevice> PosixSerialDevice::Open(const std::string& path,
                                                          std::string* whyNot)
{
    // Keeps errno of the step that failed, for the operator.
    const auto refuse = [&](int error, bool modemLines = false) {
        if (whyNot != nullptr) {
            *whyNot = OpenFailureReason(GatherOpenFailureFacts(path, error, modemLines));
        }
        return nullptr;
    };
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return refuse(errno);
    }
    // From here on the device owns the descriptor, so every refusal below closes it.
    std::unique_ptr<PosixSerialDevice> device(new PosixSerialDevice(fd));
    if (!::isatty(fd)) {
        return refuse(ENOTTY);
    }
    // The lock keeps out other instances of this program; TIOCEXCL keeps out other programs
    // (those without privileges, at least).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return refuse(errno);
    }
    // Not on pseudo-terminals: the far end (a simulator) may hold the line open for ever, so
    // the flag would outlive a client that died and lock out the next one. The lock is enough.
    if (!IsPseudoTerminal(fd)) {
        device->m_exclusive = ::ioctl(fd, TIOCEXCL) == 0;
    }

    // The camera's line driver is powered from the handshake lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        // Pseudo-terminals have no modem lines; anything else is a real fault.
        return refuse(errno, true);
    }

    device->m_haveCounters = device->ReadCounters(device->m_counters);
    return device;
}

PosixSerialDevice::~PosixSerialDevice()
{
    if (m_exclusive) {
        ::ioctl(m_fd, TIOCNXCL);
    }
    ::close(m_fd);
}

bool PosixSerialDevice::Configure(const SerialSettings& settings)
{
    if (m_lost) {
        m_pendingErrors |= CE_IOE;
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0 || !ApplySerialSettings(settings, tio)) {
        return false;
    }
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

void PosixSerialDevice::MarkLost()
{
    m_lost = true;
    m_pendingErrors |= CE_IOE;
}

short PosixSerialDevice::PollFor(short events, uint64_t timeoutMs)
{
    Clock& clock = SteadyClock::Instance();
    const uint64_t deadline = clock.NowMs() + timeoutMs;
    for (;;) {
        const uint64_t now = clock.NowMs();
        const uint64_t left = deadline > now ? deadline - now : 0;
        pollfd pfd{m_fd, events, 0};
        const int ready = ::poll(
            &pfd, 1, static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(INT_MAX))));
        if (ready > 0) {
            return pfd.revents;
        }
        if (ready == 0) {
            return 0;
        }
        if (errno != EINTR) {
            // A descriptor that cannot be waited on would turn every wait into a spin.
            return POLLERR;
        }
    }
}

bool PosixSerialDevice::LineHungUp()
{
    pollfd pfd{m_fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & kHangUpEvents) != 0;
}

int PosixSerialDevice::Write(const uint8_t* data, int count, uint64_t timeoutMs)
{
    if (m_lost) {
        m_pendingErrors |= CE_IOE;
        return -1;
    }
    if (count <= 0) {
        return 0;
    }
    Clock& clock = SteadyClock::Instance();
    const uint64_t deadline = clock.NowMs() + timeoutMs;
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(m_fd, data + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                if (IsGoneError(errno)) {
                    MarkLost();
                }
                m_unsentOutput = true;
                return -1;
            }
        }
        // The output queue is full: wait for room, but only as long as the caller allows.
        const uint64_t now = clock.NowMs();
        if (now >= deadline) {
            break;
        }
        const short revents = PollFor(POLLOUT, deadline - now);
        if (revents & kHangUpEvents) {
            MarkLost();
            return -1;
        }
    }
    if (written < count) {
        m_unsentOutput = true;  // the line did not take it all in time
    }
    return written;
}

int PosixSerialDevice::ReadAvailable(uint8_t* data, int count)
{
    if (m_lost) {
        m_pendingErrors |= CE_IOE;
        return -1;
    }
    if (count <= 0) {
        return 0;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, data, static_cast<size_t>(count));
        if (n > 0) {
            return static_cast<int>(n);
        }
        if (n == 0) {
            // With VMIN = VTIME = 0 an empty queue also reads as 0 bytes; only a line that
            // reports a hang-up is gone.
            if (LineHungUp()) {
                MarkLost();
                return -1;
            }
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        MarkLost();  // EIO, ENXIO, ENODEV, or anything else a read should never fail with
        return -1;
    }
}

void PosixSerialDevice::WaitReadable(uint64_t timeoutMs)
{
    if (m_lost) {
        return;
    }
    const short revents = PollFor(POLLIN, timeoutMs);
    // A hang-up with input still queued lets the reader take that input first; the read
    // after it finds the line gone.
    if ((revents & kHangUpEvents) && !(revents & POLLIN)) {
        MarkLost();
    }
}

bool PosixSerialDevice::Purge(uint32_t flags)
{
    if (m_lost) {
        return false;
    }
    const bool tx = (flags & PURGE_TXCLEAR) != 0;
    const bool rx = (flags & PURGE_RXCLEAR) != 0;
    if (!tx && !rx) {
        return true;  // nothing is ever pending inside this device, so aborting is a no-op
    }
    // A completed write counts as sent, as on a line whose writes return once the bytes are
    // out: the kernel may still hold them (a pseudo-terminal until the far end reads them), and
    // flushing them would drop, say, the ACK that ended the previous exchange. Only output a
    // write gave up on is discarded.
    const bool dropOutput = tx && m_unsentOutput;
    m_unsentOutput = false;
    if (!dropOutput && !rx) {
        return true;
    }
    const int queue = dropOutput && rx ? TCIOFLUSH : (dropOutput ? TCOFLUSH : TCIFLUSH);
    return ::tcflush(m_fd, queue) == 0;
}

bool PosixSerialDevice::ReadCounters(LineCounters& counters) const
{
#ifdef __linux__
    serial_icounter_struct icount{};
    if (::ioctl(m_fd, TIOCGICOUNT, &icount) != 0) {
        return false;
    }
    counters.frame = icount.frame;
    counters.overrun = icount.overrun;
    counters.parity = icount.parity;
    counters.brk = icount.brk;
    counters.bufOverrun = icount.buf_overrun;
    return true;
#else
    (void)counters;
    return false;
#endif
}

uint32_t PosixSerialDevice::CounterErrors()
{
    LineCounters now;
    if (!m_haveCounters || !ReadCounters(now)) {
        return 0;
    }
    uint32_t flags = 0;
    if (now.frame != m_counters.frame) {
        flags |= CE_FRAME;
    }
    if (now.overrun != m_counters.overrun) {
        flags |= CE_OVERRUN;
    }
    if (now.parity != m_counters.parity) {
        flags |= CE_RXPARITY;
    }
    if (now.brk != m_counters.brk) {
        flags |= CE_BREAK;
    }
    if (now.bufOverrun != m_counters.bufOverrun) {
        flags |= CE_RXOVER;
    }
    m_counters = now;
    return flags;
}

uint32_t PosixSerialDevice::TakeLineErrors()
{
    uint32_t flags = std::exchange(m_pendingErrors, 0u);
    if (!m_lost) {
        flags |= CounterErrors();
    }
    return flags;
}

std::unique_ptr<SerialDevice> OpenSystemSerialDevice(const std::string& path, std::string* whyNot)
{
    return PosixSerialDevice::Open(path, whyNot);
}
