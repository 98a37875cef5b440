// Reads the 83 readable parameters one by one from velancam-sim over a pseudo-terminal, once
// on an unpaced line and once paced at 9600 baud, and prints the time taken, how it compares
// with the time the bytes need on a real line, and the CPU time of the reading process.
//
// Usage: sim_read_all [path/to/velancam-sim]

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/CommPort.h"
#include "model/ParamTable.h"
#include "support/SimProcess.h"

namespace {

double Seconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wall = 0;
    double cpu = 0;
    int reads = 0;
    bool ok = false;
};

Figures ReadAll(const std::string& sim, int baud)
{
    Figures f;
    SimProcess process;
    std::vector<std::string> args;
    if (baud > 0) {
        args = {"--baud", std::to_string(baud)};
    }
    if (!process.Start(sim, args)) {
        std::fprintf(stderr, "cannot start %s\n", sim.c_str());
        return f;
    }
    setenv("VELANCAM_COM9", process.DevicePath().c_str(), 1);
    CCommPort port;
    if (port.OpenSerial8N1(9, 9600) != 0) {
        std::fprintf(stderr, "cannot open %s\n", process.DevicePath().c_str());
        return f;
    }
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    const double cpu0 = CpuSeconds();
    f.ok = true;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const ParamDef& row = g_paramTable[i];
        if (!(row.flags & PF_READ)) {
            continue;
        }
        int value = 0;
        if (port.ReadRegister(ReadTarget(i), COMMAND_FIXED, row.readCode, row.address, row.minimum,
                              row.maximum, value) != 0) {
            std::fprintf(stderr, "read of row %d failed: %s\n", i, port.GetErrorText().c_str());
            f.ok = false;
            break;
        }
        ++f.reads;
    }
    f.wall = Seconds(CLOCK_MONOTONIC) - wall0;
    f.cpu = CpuSeconds() - cpu0;
    return f;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string sim = argc > 1 ? argv[1] : "build/bin/velancam-sim";
    // One read exchange puts 32 bytes on the line (ENQ, ACK, 18-byte frame, ACK, 10-byte
    // reply, ACK), 10 bits each.
    const double lineLimit = 83 * 32 * 10 / 9600.0;

    const Figures fast = ReadAll(sim, 0);
    const Figures paced = ReadAll(sim, 9600);
    if (!fast.ok || !paced.ok) {
        return 1;
    }
    std::printf("read-all over a pseudo-terminal, %d reads each\n", fast.reads);
    std::printf(
        "  unpaced:    wall %8.2f ms   cpu %6.2f ms (%5.2f %% of wall)   target <= 25 ms: %s\n",
        fast.wall * 1e3, fast.cpu * 1e3, 100 * fast.cpu / fast.wall, Verdict(fast.wall <= 0.025));
    std::printf(
        "  9600 baud:  wall %8.2f ms   line limit %.2f ms   ratio %.4f   target <= 1.05: %s\n",
        paced.wall * 1e3, lineLimit * 1e3, paced.wall / lineLimit,
        Verdict(paced.wall / lineLimit <= 1.05));
    std::printf("              cpu %6.2f ms (%5.2f %% of wall)   target <= 2 %%: %s\n",
                paced.cpu * 1e3, 100 * paced.cpu / paced.wall,
                Verdict(paced.cpu / paced.wall <= 0.02));
    return 0;
}
