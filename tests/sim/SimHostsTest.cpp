// The simulator as the program meets it: velancam-sim on a pseudo-terminal, and
// libclsersim.so loaded as a Camera Link serial library. Real time, real processes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "link/CommPort.h"
#include "link/platform/SharedLibrary.h"
#include "model/ParamTable.h"
#include "sim/CameraModel.h"
#include "sim/PtyHost.h"
#include "sim/RegisterFile.h"
#include "support/RunProcess.h"
#include "support/SimProcess.h"

namespace {

constexpr int kCom = 7;  // the COM number the tests point at the simulator

int WriteParam(CCommPort& port, int index, int value)
{
    const ParamDef& r = g_paramTable[index];
    return port.WriteRegister(TARGET_EEPROM, COMMAND_FIXED, r.writeCode, r.address, r.minimum,
                              r.maximum, value);
}

int ReadParam(CCommPort& port, int index, int& value)
{
    const ParamDef& r = g_paramTable[index];
    return port.ReadRegister(ReadTarget(index), COMMAND_FIXED, r.readCode, r.address, r.minimum,
                             r.maximum, value);
}

// Reads a parameter until it leaves `busy`, for at most a few seconds.
int WaitWhile(CCommPort& port, int index, int busy)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int value = busy;
    while (value == busy && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ReadParam(port, index, value) != 0) {
            return -1;
        }
    }
    return value;
}

class SimPty : public testing::Test {
protected:
    void Start(std::vector<std::string> args = {})
    {
        ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, args));
        setenv(("VELANCAM_COM" + std::to_string(kCom)).c_str(), sim.DevicePath().c_str(), 1);
        ASSERT_EQ(port.OpenSerial8N1(kCom, 9600), 0);
    }
    void TearDown() override { port.ClosePort(); }

    SimProcess sim;
    CCommPort port;
};

TEST_F(SimPty, ParametersRoundTripWithTheirDefaults)
{
    Start();
    int value = -1;
    ASSERT_EQ(ReadParam(port, 7, value), 0);
    EXPECT_EQ(value, 976);
    ASSERT_EQ(ReadParam(port, 16, value), 0);
    EXPECT_EQ(value, 2050);
    for (auto [index, v] : {std::pair{5, 300}, {7, 1234}, {16, 2000}, {82, 23100}}) {
        ASSERT_EQ(WriteParam(port, index, v), 0) << index;
        ASSERT_EQ(ReadParam(port, index, value), 0) << index;
        EXPECT_EQ(value, v) << index;
    }
}

TEST_F(SimPty, FactoryResetSeenThroughReads)
{
    Start();
    ASSERT_EQ(WriteParam(port, 5, 300), 0);
    ASSERT_EQ(WriteParam(port, 45, 1), 0);
    int value = -1;
    ASSERT_EQ(ReadParam(port, 45, value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(WaitWhile(port, 45, 1), 0);
    ASSERT_EQ(ReadParam(port, 5, value), 0);
    EXPECT_EQ(value, g_paramTable[5].defaultValue);
}

TEST_F(SimPty, RawWritesNeedTheReleaseMessage)
{
    Start();
    // DSP area, register 0x40, FPGA: a raw register the program's service tools write.
    auto write = [&](int v) {
        return port.SendCommand(CCommPort::BuildCommand(0, 0xFF, 0x02, 0x40, 0, 0, v));
    };
    auto read = [&](int& v) { return port.ReadRegister(0, 0xFF, 0x82, 0x40, 0, 0, v); };
    int before = -1;
    ASSERT_EQ(read(before), 0);
    ASSERT_EQ(write(before + 5), 0);  // acknowledged...
    int value = -1;
    ASSERT_EQ(read(value), 0);
    EXPECT_EQ(value, before);  // ...and ignored
    ASSERT_EQ(port.SendCommand("46AC77899D0B39"), 0);
    ASSERT_EQ(write(before + 5), 0);
    ASSERT_EQ(read(value), 0);
    EXPECT_EQ(value, before + 5);
}

TEST_F(SimPty, WhiteSpotRunFillsTheSpotTable)
{
    Start();
    const int threshold = 40;
    ASSERT_EQ(WriteParam(port, 50, threshold), 0);
    ASSERT_EQ(WriteParam(port, 51, 1), 0);
    EXPECT_EQ(WaitWhile(port, 51, 1), 0);

    size_t expected = 0;
    for (const CameraModel::HotPixel& p : CameraModel::HotPixels()) {
        expected += p.brightness > threshold ? 1 : 0;
    }
    ASSERT_GT(expected, 0u);
    ASSERT_LE(expected, static_cast<size_t>(CameraModel::SPOT_TABLE_SIZE));
    // Each entry is the first four characters of the reply, as one 16-bit number.
    auto entry = [&](int reg) {
        char reply[7] = {};
        char message[15];
        std::snprintf(message, sizeof message, "00FF91%02X000000", reg);
        EXPECT_EQ(port.QueryCommand(message, reply), 6);
        return CCommPort::ParseHex(reply, 4);
    };
    size_t found = 0;
    for (int i = 0; i < CameraModel::SPOT_TABLE_SIZE; ++i) {
        const int x = entry(2 * i);
        if (x == CameraModel::SPOT_END) {
            break;
        }
        EXPECT_LT(x, CameraModel::SENSOR_WIDTH);
        EXPECT_LT(entry(2 * i + 1), CameraModel::SENSOR_HEIGHT);
        ++found;
    }
    EXPECT_EQ(found, expected);
}

// Faults chosen from the simulator's command line behave as the protocol expects; the slow
// ones (silence, lost replies) are covered on virtual time.
TEST_F(SimPty, FaultsFromTheCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int result;
    };
    for (const Case& c :
         {Case{{"--fault", "nak-frames=4"}, -20}, Case{{"--fault", "wrong-ack"}, -20},
          Case{{"--fault", "bad-reply=2", "--fault", "noise"}, 0},
          // Four bad replies end an attempt and the command is sent again.
          Case{{"--fault", "bad-reply=4"}, 0}, Case{{"--fault", "bad-reply=100"}, -25},
          Case{{"--fault", "delay=150", "--baud", "9600"}, 0}}) {
        SimProcess s;
        ASSERT_TRUE(s.Start(VELANCAM_SIM_PATH, c.args));
        setenv("VELANCAM_COM8", s.DevicePath().c_str(), 1);
        CCommPort p;
        ASSERT_EQ(p.OpenSerial8N1(8, 9600), 0);
        int value = -1;
        EXPECT_EQ(ReadParam(p, 7, value), c.result) << c.args[1];
        if (c.result == 0) {
            EXPECT_EQ(value, 976);
        }
    }
}

TEST_F(SimPty, HangUpClosesTheLine)
{
    Start({"--fault", "hangup-after=1"});
    ASSERT_EQ(WriteParam(port, 3, 10), 0);
    const auto t0 = std::chrono::steady_clock::now();
    int value = -1;
    EXPECT_EQ(ReadParam(port, 3, value), -11);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST(SimProgram, LinkIsMadeAndRemovedAndSignalsEndIt)
{
    char dir[] = "/tmp/velancam-sim-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link = std::string(dir) + "/cam";
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--link", link}));
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(sim.DevicePath(), target);
    EXPECT_EQ(sim.Stop(SIGINT), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    rmdir(dir);
}

TEST(SimProgram, RefusesBadArguments)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--fault", "smoke"},
                                                 {"--baud", "x"},
                                                 {"--frobnicate"},
                                                 {"--link="},
                                                 {"--link", "/tmp/"},
                                                 {"--link", "/tmp/.."}}) {
        SimProcess sim;
        EXPECT_FALSE(sim.Start(VELANCAM_SIM_PATH, args)) << args[0];
        EXPECT_EQ(sim.Stop(0), 64) << args[0];
    }
}

std::string LinkTarget(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// Runs velancam-sim where it should refuse to start: its exit status and what it said. One
// that starts anyway (prints a device path) is killed at once and reported as status -1.
ProcessResult RunRefused(const std::vector<std::string>& args)
{
    ProcessResult result;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return result;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = Spawn(VELANCAM_SIM_PATH, args, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    if (pid > 0) {
        pollfd p{out[0], POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, 5000) <= 0 || read(out[0], &c, 1) != 0) {
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        char buf[512];
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) {
            result.err.append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    close(err[0]);
    return result;
}

// --link in a folder of its own.
class SimLink : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/velancam-link-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        link = dir + "/cam";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dir;
    std::string link;
};

TEST_F(SimLink, ALiveSimulatorKeepsItsLink)
{
    SimProcess first;
    ASSERT_TRUE(first.Start(VELANCAM_SIM_PATH, {"--link", link}));
    const std::string firstDevice = first.DevicePath();
    const std::string alias = dir + "/alias";
    ASSERT_EQ(symlink(dir.c_str(), alias.c_str()), 0);
    // The same link however it is spelt.
    for (const std::string& spelling : {link, dir + "/./cam", dir + "//cam", alias + "/cam"}) {
        const ProcessResult second = RunRefused({"--link", spelling});
        EXPECT_EQ(second.status, 1) << spelling;
        EXPECT_THAT(second.err, testing::HasSubstr("is held by another running simulator"))
            << spelling;
        EXPECT_EQ(LinkTarget(link), firstDevice) << spelling;
    }
    // Killed, a simulator cannot clean up: its link is stale and the next one takes it over.
    first.Stop(SIGKILL);
    ASSERT_EQ(LinkTarget(link), firstDevice);
    SimProcess next;
    ASSERT_TRUE(next.Start(VELANCAM_SIM_PATH, {"--link", link}));
    EXPECT_EQ(LinkTarget(link), next.DevicePath());
}

TEST_F(SimLink, RemovedAtExitOnlyWhileItPointsAtTheSimulator)
{
    // A link to nothing is stale too.
    ASSERT_EQ(symlink("/nonexistent/velancam", link.c_str()), 0);
    SimProcess sim;
    ASSERT_TRUE(sim.Start(VELANCAM_SIM_PATH, {"--link", link}));
    EXPECT_EQ(LinkTarget(link), sim.DevicePath());
    // Pointed elsewhere by hand while the simulator runs: the simulator leaves it alone.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    EXPECT_EQ(LinkTarget(link), "/dev/null");
}

// A host that writes and never reads: what the simulator holds for it stays bounded, and once
// the host reads again the camera answers as before.
TEST(SimPtyHost, AnswersForAHostThatNeverReadsAreBounded)
{
    RegisterFile regs;
    PtyHost host(regs, {});
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    const int fd = open(host.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The terminal's own buffers fill first; after that the simulator holds the answers.
    const std::vector<uint8_t> enqs(1024, ENQ);
    size_t most = 0;
    int chunksAfterFull = 0;
    for (int i = 0; i < 2000 && chunksAfterFull < 16; ++i) {
        ASSERT_GT(write(fd, enqs.data(), enqs.size()), 0);
        ASSERT_TRUE(host.Service());
        most = std::max(most, host.PendingBytes());
        chunksAfterFull += host.PendingBytes() > 0 ? 1 : 0;
    }
    ASSERT_EQ(chunksAfterFull, 16);
    EXPECT_LE(most, SimSession::OUT_QUEUE_LIMIT);

    // Read everything, then a read command gets its reply.
    auto readSome = [&](std::vector<uint8_t>& got) {
        pollfd p{fd, POLLIN, 0};
        uint8_t buf[4096];
        const ssize_t n = poll(&p, 1, 5000) > 0 ? read(fd, buf, sizeof buf) : -1;
        if (n > 0) {
            got.insert(got.end(), buf, buf + n);
        }
        return host.Service() && n > 0;
    };
    std::vector<uint8_t> got;
    while (host.PendingBytes() > 0) {
        ASSERT_TRUE(readSome(got));
    }
    const std::string frame =
        "\x05\x02"
        "01FF8108000000\x03"
        "1C";
    ASSERT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    ASSERT_TRUE(host.Service());
    got.clear();
    // Acknowledgements still in the terminal come first.
    auto stx = got.end();
    while ((stx = std::find(got.begin(), got.end(), STX)) == got.end() || got.end() - stx < 10) {
        ASSERT_TRUE(readSome(got));
    }
    const std::vector<uint8_t> reply(stx, stx + 10);
    EXPECT_EQ(reply, CameraResponder::MakeReplyFrame(std::string(stx + 1, stx + 7)));
    close(fd);
}

class SimClLibrary : public testing::Test {
protected:
    void TearDown() override
    {
        port.ClosePort();
        unsetenv("VELANCAM_SIM_OPTIONS");
    }
    CCommPort port;
};

TEST_F(SimClLibrary, CameraBehindTheSerialLibrary)
{
    ASSERT_EQ(port.LoadCameraLinkLibrary(CLSERSIM_PATH), 0);
    ASSERT_TRUE(CCommPort::IsCameraLinkOpen());
    int value = -1;
    ASSERT_EQ(WriteParam(port, 7, 1111), 0);
    ASSERT_EQ(ReadParam(port, 7, value), 0);
    EXPECT_EQ(value, 1111);
    ASSERT_EQ(WriteParam(port, 45, 1), 0);
    EXPECT_EQ(WaitWhile(port, 45, 1), 0);
    ASSERT_EQ(ReadParam(port, 7, value), 0);
    EXPECT_EQ(value, 976);
}

TEST_F(SimClLibrary, FaultsFromTheEnvironment)
{
    setenv("VELANCAM_SIM_OPTIONS", "--fault nak-frames=4", 1);
    ASSERT_EQ(port.LoadCameraLinkLibrary(CLSERSIM_PATH), 0);
    EXPECT_EQ(WriteParam(port, 3, 1), -20);
}

// A host that never reads: the library holds at most the limit for it, and answers again once
// the host has read.
TEST_F(SimClLibrary, AnswersForAHostThatNeverReadsAreBounded)
{
    SharedLibrary lib;
    ASSERT_TRUE(lib.Open(CLSERSIM_PATH)) << lib.LastError();
    const auto clInit = lib.Function<int32_t (*)(uint32_t, void**)>("clSerialInit");
    const auto clWrite =
        lib.Function<int32_t (*)(void*, char*, uint32_t*, uint32_t)>("clSerialWrite");
    const auto clRead =
        lib.Function<int32_t (*)(void*, char*, uint32_t*, uint32_t)>("clSerialRead");
    const auto clClose = lib.Function<void (*)(void*)>("clSerialClose");
    ASSERT_TRUE(clInit && clWrite && clRead && clClose);
    void* ref = nullptr;
    ASSERT_EQ(clInit(0, &ref), 0);

    constexpr uint32_t kLimit = SimSession::OUT_QUEUE_LIMIT;
    std::vector<char> bytes(2 * kLimit, static_cast<char>(ENQ));
    uint32_t n = 2 * kLimit;
    ASSERT_EQ(clWrite(ref, bytes.data(), &n, 0), 0);
    n = kLimit + 1;
    EXPECT_NE(clRead(ref, bytes.data(), &n, 0), 0);  // no more than the limit is there
    n = kLimit;
    ASSERT_EQ(clRead(ref, bytes.data(), &n, 0), 0);
    EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + kLimit, static_cast<char>(ACK)), kLimit);

    char enq = static_cast<char>(ENQ);
    n = 1;
    ASSERT_EQ(clWrite(ref, &enq, &n, 0), 0);
    ASSERT_EQ(clRead(ref, bytes.data(), &n, 0), 0);
    EXPECT_EQ(bytes[0], static_cast<char>(ACK));
    clClose(ref);
}

}  // namespace
