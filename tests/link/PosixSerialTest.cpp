/*
 * Tests the POSIX serial layer: mapping COM port numbers to device paths, turning open failures
 * into advice, converting line settings to raw termios, and driving CCommPort and
 * PosixSerialDevice over real pseudo-terminals. The PosixPty fixture points COM 7 at a pty's slave
 * through VELANCAM_COM7. It can run a CameraResponder on the master side in a thread, which
 * records every byte the host sent under a mutex. Helpers fork children to open a device without
 * privileges or to hold it as another process would, and the children report back through pipes.
 * Timing checks compare wall time with process CPU time to tell a blocking wait from a busy loop.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/CommPort.h"
#include "link/platform/posix/PosixSerialDevice.h"
#include "link/platform/posix/SerialOpenError.h"
#include "model/TempDir.h"
#include "sim/CameraResponder.h"
#include "sim/RegisterFile.h"

namespace {

using namespace std::chrono_literals;

// Fractional milliseconds elapsed on the steady clock since `since`.
double WallMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// CPU time of every thread in the process, in milliseconds, so a running camera thread counts too.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// ---- COM port numbers to device paths ---------------------------------------

class PosixComPortMapping : public testing::Test {
protected:
    // Clears the variables so a setting inherited from the calling shell cannot override the
    // mappings under test.
    void SetUp() override
    {
        unsetenv("VELANCAM_COM3");
        unsetenv("VELANCAM_COM4");
    }
    void TearDown() override
    {
        unsetenv("VELANCAM_COM3");
        SetComPortProfileLookup(nullptr);
    }
};

TEST_F(PosixComPortMapping, EnvironmentBeatsProfileWhichBeatsTheDefault)
{
    // With no variable and no profile entry, the default is /dev/ttyS followed by the port minus
    // one. So 3 gives ttyS2, and 0 gives ttyS-1, since the port is not range-checked.
    EXPECT_EQ(ComPortDevicePath(3), "/dev/ttyS2");
    EXPECT_EQ(ComPortDevicePath(0), "/dev/ttyS-1");

    SetComPortProfileLookup(
        [](int port) { return port == 3 ? std::string("/dev/ttyUSB0") : std::string(); });
    EXPECT_EQ(ComPortDevicePath(3), "/dev/ttyUSB0");
    EXPECT_EQ(ComPortDevicePath(4), "/dev/ttyS3");  // no entry for this port

    setenv("VELANCAM_COM3", "", 1);
    EXPECT_EQ(ComPortDevicePath(3), "/dev/ttyUSB0");  // an empty variable is not a setting
    setenv("VELANCAM_COM3", "/dev/pts/9", 1);
    EXPECT_EQ(ComPortDevicePath(3), "/dev/pts/9");
    EXPECT_EQ(ComPortDevicePath(4), "/dev/ttyS3");
}

// ---- Why a device did not open ----------------------------------------------

TEST(OpenFailureReason, SaysWhatToDoAboutIt)
{
    struct Case {
        const char* name;
        OpenFailureFacts facts;
        const char* reason;
    };
    // Builds the facts about one failed open: the errno, the device's group, whether the user is
    // in that group, the processes holding the device, and whether the failure came from raising
    // the modem lines.
    const auto facts = [](int error, std::string group = {}, bool inGroup = false,
                          std::vector<std::string> holders = {}, bool modemLines = false) {
        OpenFailureFacts f;
        f.error = error;
        f.group = std::move(group);
        f.inGroup = inGroup;
        f.holders = std::move(holders);
        f.modemLines = modemLines;
        return f;
    };
    // Tracing the table: ENOENT and ENOTDIR mean nothing is there; ENXIO, ENODEV and EIO mean no
    // port answers. EBUSY and EWOULDBLOCK list the holders, joined by commas. EACCES and EPERM
    // advise joining the device's group, but dialout when the group is root or unknown, and name
    // the mode when the user is already in the group. The modem-lines flag overrides what EIO
    // would otherwise say.
    const std::vector<Case> cases = {
        {"nothing there", facts(ENOENT),
         "No such device: nothing is there. Is the serial adapter plugged in?"},
        {"a folder on the way is a file", facts(ENOTDIR),
         "No such device: nothing is there. Is the serial adapter plugged in?"},
        {"no UART behind the node", facts(ENXIO),
         "No such device: no serial port answers behind this device file."},
        {"driver gone", facts(ENODEV),
         "No such device: no serial port answers behind this device file."},
        {"port without hardware", facts(EIO),
         "No such device: no serial port answers behind this device file."},
        {"exclusive flag of another program", facts(EBUSY), "In use by another program."},
        {"lock of another instance", facts(EWOULDBLOCK, {}, false, {"velancam (process 4242)"}),
         "In use by another program: velancam (process 4242)."},
        {"several holders", facts(EBUSY, {}, false, {"minicom (process 7)", "cat (process 9)"}),
         "In use by another program: minicom (process 7), cat (process 9)."},
        {"not in the device's group", facts(EACCES, "dialout"),
         "Permission denied. Join the dialout group: sudo usermod -aG dialout $USER, then log in "
         "again."},
        {"the device's own group", facts(EACCES, "uucp"),
         "Permission denied. Join the uucp group: sudo usermod -aG uucp $USER, then log in "
         "again."},
        {"nobody joins root's group for a port", facts(EPERM, "root"),
         "Permission denied. Join the dialout group: sudo usermod -aG dialout $USER, then log in "
         "again."},
        {"group unknown", facts(EACCES),
         "Permission denied. Join the dialout group: sudo usermod -aG dialout $USER, then log in "
         "again."},
        {"in the group, but the mode keeps us out", facts(EACCES, "dialout", true),
         "Permission denied: the device file's permissions (mode 0000) let you neither read nor "
         "write it."},
        {"a file or a console", facts(ENOTTY), "Not a serial device."},
        {"a folder", facts(EISDIR), "Not a serial device."},
        {"handshake lines", facts(EIO, {}, false, {}, true),
         "The handshake lines (DTR, RTS) could not be raised: Input/output error."},
        {"anything else", facts(ELOOP), "Cannot open it: Too many levels of symbolic links."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenFailureReason(c.facts), c.reason) << c.name;
    }
}

// What a process without privileges is told when it opens `path`. Run as root, the open
// happens in a child that has given its privileges up; nullopt when that cannot be done.
std::optional<std::string> ReasonWithoutPrivileges(const std::string& path)
{
    std::string why;
    // Without root the open runs right here, and the reason is returned directly.
    if (geteuid() != 0) {
        EXPECT_EQ(PosixSerialDevice::Open(path, &why), nullptr);
        return why;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const gid_t nogroup = 65534;
        // The supplementary groups and the gid have to go before the uid, because after setuid the
        // process may no longer change them. Exit status 2 means the drop failed.
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        const bool opened = PosixSerialDevice::Open(path, &why) != nullptr;
        [[maybe_unused]] const ssize_t n = write(pipeFds[1], why.data(), why.size());
        // Exit 1 means the device opened, and 0 means it was refused, with the reason already sent
        // through the pipe.
        _exit(opened ? 1 : 0);
    }
    // The parent closes its write end, so the read loop sees end of file once the child exits.
    close(pipeFds[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that did not exit normally, or could not drop its privileges, yields nullopt, which
    // the caller turns into a skip.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) {
        return std::nullopt;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the device opened without privileges";
    return got;
}

// Another process that holds `path` the way this program does, until it is destroyed.
class OtherHolder {
public:
    // Forks a child that opens `path` as this program does, answers 'y' or 'n' over a pipe, then
    // sleeps until killed. If the pipe cannot be made, m_pid stays -1 and Holding is false.
    explicit OtherHolder(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            // The child gets SIGKILL if the test process dies, so it cannot be left holding the
            // device.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            auto device = PosixSerialDevice::Open(path);
            const char answer = device ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = write(ready[1], &answer, 1);
            // The child never returns into the test runner; only a signal ends it.
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char answer = 0;
        // Blocks until the child has answered, so the device is already held (or refused) when the
        // constructor returns.
        m_holding = m_pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    // Killing and reaping the child releases its hold on the device, which the check after
    // other.reset() relies on.
    ~OtherHolder()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    bool Holding() const { return m_holding; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

// Reads the kernel's name for this process. A forked holder keeps the same name, so it forms the
// expected "<name> (process <pid>)".
std::string OwnProgramName()
{
    std::string name;
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
    return name;
}

// ---- Line settings to termios -----------------------------------------------

struct LineCase {
    SerialSettings settings;
    bool accepted;
    // Only the listed frame bits are compared; the remaining flags are checked separately in the
    // test.
    tcflag_t frameBits;  // CSIZE, CSTOPB and the parity bits expected
    speed_t speed;
};

class LineSettings : public testing::TestWithParam<LineCase> {};

// Starts from a cooked terminal with flow control on. Every accepted setting must leave it fully
// raw, with receiver on, modem control ignored, no flow control, and INPCK exactly when parity is
// used.
TEST_P(LineSettings, MapToRawTermios)
{
    const LineCase& c = GetParam();
    // Start from a cooked terminal with flow control left on by some other program.
    termios tio{};
    tio.c_iflag = IXON | IXOFF | IXANY | ICRNL | INPCK;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    tio.c_cflag = CS8 | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | HUPCL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 5;

    ASSERT_EQ(ApplySerialSettings(c.settings, tio), c.accepted);
    if (!c.accepted) {
        return;
    }
    EXPECT_EQ(tio.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR), c.frameBits);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
    EXPECT_EQ((tio.c_iflag & INPCK) != 0, (c.frameBits & PARENB) != 0);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // VMIN and VTIME of 0 make a read return at once with whatever is queued.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetispeed(&tio), c.speed);
    EXPECT_EQ(cfgetospeed(&tio), c.speed);
}

// Traced: ONE5STOPBITS maps to CSTOPB; ODDPARITY adds PARENB|PARODD; MARKPARITY gives
// PARENB|CMSPAR|PARODD; SPACEPARITY gives PARENB|CMSPAR. Any refused case leaves frameBits and
// speed as 0 and is not compared.
INSTANTIATE_TEST_SUITE_P(
    PosixSerial, LineSettings,
    testing::Values(
        LineCase{{9600, 8, ONESTOPBIT, NOPARITY}, true, CS8, B9600},
        LineCase{{19200, 7, TWOSTOPBITS, EVENPARITY}, true, CS7 | CSTOPB | PARENB, B19200},
        LineCase{
            {115200, 5, ONE5STOPBITS, ODDPARITY}, true, CS5 | CSTOPB | PARENB | PARODD, B115200},
        LineCase{
            {4000000, 6, ONESTOPBIT, MARKPARITY}, true, CS6 | PARENB | CMSPAR | PARODD, B4000000},
        LineCase{{50, 8, ONESTOPBIT, SPACEPARITY}, true, CS8 | PARENB | CMSPAR, B50},
        // Refused: speeds termios cannot name (0 would mean "hang up"), sizes, stop bits and
        // parities that do not exist.
        LineCase{{12345, 8, ONESTOPBIT, NOPARITY}, false, 0, 0},
        LineCase{{0, 8, ONESTOPBIT, NOPARITY}, false, 0, 0},
        LineCase{{9600, 4, ONESTOPBIT, NOPARITY}, false, 0, 0},
        LineCase{{9600, 9, ONESTOPBIT, NOPARITY}, false, 0, 0},
        LineCase{{9600, 8, 3, NOPARITY}, false, 0, 0},
        LineCase{{9600, 8, ONESTOPBIT, 5}, false, 0, 0},
        LineCase{{9600, 8, ONESTOPBIT, -1}, false, 0, 0}));

// ---- Real pseudo-terminals --------------------------------------------------

constexpr int kPort = 7;
// Must name kPort, since the open-failure details expect "(set by VELANCAM_COM7)".
constexpr const char* kPortVariable = "VELANCAM_COM7";

// A pseudo-terminal behind COM port kPort. The master side can play the camera on a thread
// of its own, recording every byte the host sent.
class PosixPty : public testing::Test {
protected:
    void SetUp() override
    {
        // The slave stays open here for the whole test, so the camera side never sees a
        // hang-up between the host closing and reopening the port.
        ASSERT_EQ(openpty(&m_master, &m_slave, nullptr, nullptr, nullptr), 0);
        char name[256] = {};
        ASSERT_EQ(ttyname_r(m_slave, name, sizeof name), 0);
        m_slavePath = name;
        // Points COM 7 at the slave's name, so CCommPort opens this pty.
        setenv(kPortVariable, name, 1);
    }

    // The camera thread is stopped before the descriptors close, so it never reads a closed
    // master. m_master can already be -1 after the hang-up test.
    void TearDown() override
    {
        StopCamera();
        unsetenv(kPortVariable);
        for (int fd : {m_master, m_slave}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    void StartCamera()
    {
        ASSERT_EQ(pipe2(m_stop, O_CLOEXEC), 0);
        m_camera = std::thread([this] { RunCamera(); });
    }

    // Does nothing if no camera was started. Otherwise one byte on the stop pipe wakes poll, and
    // the thread ends before the pipe is closed.
    void StopCamera()
    {
        if (!m_camera.joinable()) {
            return;
        }
        const char quit = 'q';
        ASSERT_EQ(write(m_stop[1], &quit, 1), 1);
        m_camera.join();
        close(m_stop[0]);
        close(m_stop[1]);
    }

    std::vector<uint8_t> Seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;

private:
    // Waits on the master and the stop pipe together. It records each chunk read, feeds it to the
    // responder, and writes the whole reply back, retrying short writes and EINTR. End of file or
    // any other error ends the thread.
    void RunCamera()
    {
        RegisterFile registers;
        CameraResponder responder(registers);
        for (;;) {
            pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // The stop request is checked before reading, so it wins even when bytes are pending.
            if (fds[1].revents != 0) {
                return;
            }
            uint8_t buffer[256];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.insert(m_seen.end(), buffer, buffer + n);
            }
            const std::vector<uint8_t> out = responder.Feed(buffer, static_cast<size_t>(n));
            size_t sent = 0;
            while (sent < out.size()) {
                const ssize_t w = write(m_master, out.data() + sent, out.size() - sent);
                if (w < 0 && errno == EINTR) {
                    continue;
                }
                if (w <= 0) {
                    return;
                }
                sent += static_cast<size_t>(w);
            }
        }
    }

    std::thread m_camera;
    int m_stop[2] = {-1, -1};
    std::mutex m_mutex;
    std::vector<uint8_t> m_seen;
};

TEST_F(PosixPty, RegisterWriteAndReadBackEndToEnd)
{
    StartCamera();
    CCommPort port;
    ASSERT_EQ(port.OpenSerial8N1(kPort, 19200), 0);

    termios tio{};
    // The slave's termios shows what the open set: 19200 baud output and no canonical mode or
    // echo.
    ASSERT_EQ(tcgetattr(m_slave, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);

    ASSERT_EQ(port.WriteRegister(0x01, 0xFF, 0x01, 0x11, 0, 1536, 976), 0);
    const std::string frame =
        "\x02"
        "01FF011103D000"
        "\x03"
        "13";
    std::vector<uint8_t> expected{ENQ};
    expected.insert(expected.end(), frame.begin(), frame.end());
    // The camera saw exactly one ENQ followed by the frame, with no repeated handshake.
    EXPECT_EQ(Seen(), expected);

    int value = 0;
    EXPECT_EQ(port.ReadRegister(0x01, 0xFF, 0x81, 0x11, 0, 1536, value), 0);
    EXPECT_EQ(value, 976);
}

TEST_F(PosixPty, PathsThatAreNotTerminalsAreRefused)
{
    // /dev/null exists but is not a terminal, and the other path does not exist. Both give -4 and
    // leave the port closed.
    for (const char* path : {"/dev/null", "/nonexistent/velancam-tty"}) {
        SCOPED_TRACE(path);
        setenv(kPortVariable, path, 1);
        CCommPort port;
        EXPECT_EQ(port.OpenSerial8N1(kPort, 9600), -4);
        EXPECT_FALSE(port.IsComOpen());
    }
}

TEST_F(PosixPty, PortIsHeldExclusivelyUntilClosed)
{
    CCommPort first;
    CCommPort second;
    ASSERT_EQ(first.OpenSerial8N1(kPort, 9600), 0);
    // A second CCommPort in the same process is refused while the first holds the device, and
    // succeeds once it is closed.
    EXPECT_EQ(second.OpenSerial8N1(kPort, 9600), -4);
    EXPECT_TRUE(first.IsComOpen());

    first.ClosePort();
    EXPECT_EQ(second.OpenSerial8N1(kPort, 9600), 0);
}

// The operator text stays as it is; the detail under it names the port, its device and where
// the mapping came from, then says why.
TEST_F(PosixPty, OpenFailuresSayWhy)
{
    TempDir dir;
    chmod(dir.File("").c_str(), 0755);  // a process without privileges may look inside
    const std::string locked = dir.File("ttyLOCKED");
    PutFile(locked, {});
    // A file with mode 0 is the target of the refusal checked at the end.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);

    struct Case {
        const char* name;
        std::string path;
        std::function<std::shared_ptr<void>()> hold;  // what keeps the device busy meanwhile
        std::string reason;
    };
    CCommPort self;
    std::shared_ptr<OtherHolder> other;
    const std::vector<Case> cases = {
        {"nothing there", "/nonexistent/velancam-tty", nullptr,
         "No such device: nothing is there. Is the serial adapter plugged in?"},
        {"not a terminal", "/dev/null", nullptr, "Not a serial device."},
        {"a folder", dir.File(""), nullptr, "Not a serial device."},
        {"held by another port of this program", m_slavePath,
         [&]() -> std::shared_ptr<void> {
             EXPECT_EQ(self.OpenSerial8N1(kPort, 9600), 0);
             // A shared_ptr holding a null pointer still runs its deleter, so dropping `busy`
             // closes `self` at the end of that case.
             return std::shared_ptr<void>(nullptr, [&](void*) { self.ClosePort(); });
         },
         "In use by another program."},
        {"held by another process", m_slavePath,
         [&]() -> std::shared_ptr<void> {
             other = std::make_shared<OtherHolder>(m_slavePath);
             EXPECT_TRUE(other->Holding());
             return other;
         },
         ""},  // names the holder; filled in below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv(kPortVariable, c.path.c_str(), 1);
        // `busy` is released at the end of each pass. `other` also keeps the holder, so the child
        // keeps the device until other.reset().
        const std::shared_ptr<void> busy = c.hold ? c.hold() : nullptr;
        // A case with an empty reason expects the holder named: this program's own name, because
        // the holder is a fork of it, and the child's pid.
        const std::string reason =
            !c.reason.empty() ? c.reason
                              : "In use by another program: " + OwnProgramName() + " (process " +
                                    std::to_string(other->Pid()) + ").";
        CCommPort port;
        EXPECT_EQ(port.OpenSerial8N1(kPort, 9600), -4);
        EXPECT_FALSE(port.IsComOpen());
        EXPECT_EQ(port.GetErrorText(), "ERROR - Can not open communciation port.");
        EXPECT_EQ(port.GetErrorDetail(),
                  "COM 7: " + c.path + " (set by VELANCAM_COM7)\n" + reason);
    }
    // The lock goes with its holder.
    other.reset();
    setenv(kPortVariable, m_slavePath.c_str(), 1);
    CCommPort port;
    // Once the holder is gone, the open succeeds and no detail is left over.
    EXPECT_EQ(port.OpenSerial8N1(kPort, 9600), 0);
    EXPECT_EQ(port.GetErrorDetail(), "");

    // Root is not stopped by mode bits, so under root the open runs in a child without privileges.
    const std::optional<std::string> denied = ReasonWithoutPrivileges(locked);
    if (!denied) {
        GTEST_SKIP() << "cannot give up root's privileges here to see a refusal";
    }
    // Without privileges in a file's group (root's here) the advice is the serial group; the
    // owner of a file with mode 000 is told about the mode instead.
    EXPECT_EQ(*denied,
              geteuid() == 0
                  ? "Permission denied. Join the dialout group: sudo usermod -aG dialout $USER, "
                    "then log in again."
                  : "Permission denied: the device file's permissions (mode 0000) let you "
                    "neither read nor write it.");
}

TEST_F(PosixPty, RefusedSpeedLeavesThePortOpen)
{
    CCommPort port;
    // A pseudo-terminal keeps no line error counters, so the refusal is a plain 5.
    EXPECT_EQ(port.OpenSerial8N1(kPort, 12345), -5);
    // The speed 12345 is refused with -5, but the device stays open.
    EXPECT_TRUE(port.IsComOpen());
}

TEST_F(PosixPty, SilentLineTimesOutWithoutSpinning)
{
    CCommPort port;
    ASSERT_EQ(port.OpenSerial8N1(kPort, 9600), 0);

    uint8_t byte = 0;
    const double cpuBefore = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    // Nothing will arrive, so the read gives up with the time-out after about 200 ms.
    EXPECT_EQ(port.ReadBytes(&byte, 1, 200), -5);
    const double wall = WallMs(start);
    const double cpu = ProcessCpuMs() - cpuBefore;

    EXPECT_GE(wall, 190.0);  // the millisecond clock may round the start down
    EXPECT_LT(wall, 5000.0);
    EXPECT_LT(cpu, wall / 4);  // a polling loop would burn about as much CPU as wall time
}

TEST_F(PosixPty, HangUpFailsReadsAndWritesAtOnce)
{
    CCommPort port;
    ASSERT_EQ(port.OpenSerial8N1(kPort, 9600), 0);

    // Hang up while the read is waiting, so the wait itself must notice.
    std::thread hangUp([fd = m_master] {
        std::this_thread::sleep_for(100ms);
        close(fd);
    });
    uint8_t byte = 0;
    const auto start = std::chrono::steady_clock::now();
    const int result = port.ReadBytes(&byte, 1, 5000);
    const double wall = WallMs(start);
    hangUp.join();
    // The descriptor is already closed, so TearDown must skip it.
    m_master = -1;

    // The hang-up ends the wait with -11 well before the 5 s limit.
    EXPECT_EQ(result, -11);
    EXPECT_LT(wall, 2000.0);

    // After the hang-up a write sends nothing and records error 11, and a later read fails at once
    // as well.
    EXPECT_EQ(port.WriteBytes(&byte, 1, 1000), 0);
    EXPECT_EQ(port.GetError(), 11);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(port.ReadBytes(&byte, 1, 5000), -11);
    EXPECT_LT(WallMs(again), 2000.0);
}

TEST_F(PosixPty, PurgeClearsOnlyTheNamedQueue)
{
    // Uses the device directly, with the default SerialSettings, to see each purge flag on its
    // own.
    auto device = PosixSerialDevice::Open(m_slavePath);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Configure(SerialSettings{}));
    uint8_t buffer[8];

    ASSERT_EQ(write(m_master, "abc", 3), 3);
    // Waits until the three bytes are readable, so the purge acts on bytes that have already
    // arrived.
    device->WaitReadable(2000);
    // Clearing the output queue and aborting leave received bytes alone, while PURGE_RXCLEAR drops
    // them. A pty reports no line errors.
    EXPECT_TRUE(device->Purge(PURGE_TXCLEAR | PURGE_TXABORT | PURGE_RXABORT));
    EXPECT_EQ(device->ReadAvailable(buffer, sizeof buffer), 3);

    ASSERT_EQ(write(m_master, "abc", 3), 3);
    device->WaitReadable(2000);
    EXPECT_TRUE(device->Purge(PURGE_RXCLEAR));
    EXPECT_EQ(device->ReadAvailable(buffer, sizeof buffer), 0);
    EXPECT_EQ(device->TakeLineErrors(), 0u);
}

// The ACK that ends an exchange must reach the camera even when the next command's purge
// comes before the far end has read it.
TEST_F(PosixPty, PurgeKeepsWhatACompletedWriteSent)
{
    auto device = PosixSerialDevice::Open(m_slavePath);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Configure(SerialSettings{}));
    const uint8_t ack = ACK;
    ASSERT_EQ(device->Write(&ack, 1, 1000), 1);
    // An output purge right after a completed Write must not discard the byte already sent, so the
    // master still reads the ACK.
    EXPECT_TRUE(device->Purge(PURGE_TXCLEAR | PURGE_RXCLEAR));
    pollfd p{m_master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    uint8_t got = 0;
    EXPECT_EQ(read(m_master, &got, 1), 1);
    EXPECT_EQ(got, ACK);
}

TEST_F(PosixPty, FullOutputQueueGivesAShortWriteAfterWaiting)
{
    auto device = PosixSerialDevice::Open(m_slavePath);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Configure(SerialSettings{}));

    // Nobody reads the master side, so the terminal's queue fills long before this is out.
    const std::vector<uint8_t> data(1 << 20, 0x55);
    const double cpuBefore = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    // With a 200 ms limit, Write waits the whole time and then returns the short count already
    // written, blocking rather than spinning.
    const int written = device->Write(data.data(), static_cast<int>(data.size()), 200);
    const double wall = WallMs(start);
    const double cpu = ProcessCpuMs() - cpuBefore;

    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(data.size()));
    EXPECT_GE(wall, 190.0);
    EXPECT_LT(wall, 5000.0);
    EXPECT_LT(cpu, wall / 4);
}

}  // namespace
