// libclsersim.so (clsersim.dll on Windows): a simulated VELANCAM-SX behind the Camera Link serial
// entry points, so the program's Camera Link path can be used without a frame grabber. Options for
// the simulated camera (faults, pacing) come from the environment variable VELANCAM_SIM_OPTIONS,
// written as on velancam-sim's command line, e.g. "--fault nak-frames=2 --baud 9600".

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/platform/Clock.h"
#include "sim/CameraModel.h"
#include "sim/SimSession.h"

#ifdef _WIN32
#define CLSIM_EXPORT extern "C" __declspec(dllexport)
#else
#define CLSIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Result codes of the serial entry points.
constexpr int32_t kOk = 0;
constexpr int32_t kInvalidIndex = -10001;
constexpr int32_t kInvalidReference = -10002;
constexpr int32_t kTimeout = -10005;
constexpr int32_t kPortGone = -10006;

struct SimPort {
    explicit SimPort(const SimOptions& options)
        : camera(SteadyClock::Instance()), session(camera, options)
    {
        camera.GetFaults() = options.camera;
    }

    CameraModel camera;
    SimSession session;
    struct Byte {
        double atMs;
        uint8_t value;
    };
    std::deque<Byte> toHost;  // unread answers, bounded by SimSession::OUT_QUEUE_LIMIT
};

// Milliseconds with fractions: a byte on a paced line takes about one millisecond.
using Milliseconds = std::chrono::duration<double, std::milli>;

double Now()
{
    return Milliseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepUntil(double t)
{
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(Milliseconds(t))));
}

}  // namespace

CLSIM_EXPORT int32_t clSerialInit(uint32_t serialIndex, void** serialRef)
{
    if (serialRef == nullptr) {
        return kInvalidReference;
    }
    if (serialIndex != 0) {
        return kInvalidIndex;  // one simulated camera, on serial index 0
    }
    SimOptions options;
    if (const char* env = std::getenv("VELANCAM_SIM_OPTIONS")) {
        std::istringstream in(env);
        std::vector<std::string> words;
        for (std::string w; in >> w;) {
            words.push_back(w);
        }
        std::vector<std::string> rest;
        std::string why = ParseSimOptions(words, options, rest);
        if (why.empty() && !rest.empty()) {
            why = "unknown option '" + rest.front() + "'";
        }
        if (!why.empty()) {
            std::fprintf(stderr, "libclsersim: VELANCAM_SIM_OPTIONS: %s\n", why.c_str());
            return kInvalidIndex;
        }
    }
    *serialRef = new SimPort(options);
    return kOk;
}

CLSIM_EXPORT int32_t clSerialWrite(void* serialRef, char* buffer, uint32_t* numBytes,
                                   uint32_t /*timeoutMs*/)
{
    if (serialRef == nullptr || numBytes == nullptr) {
        return kInvalidReference;
    }
    auto* port = static_cast<SimPort*>(serialRef);
    if (port->session.HangUpDue()) {
        *numBytes = 0;
        return kPortGone;
    }
    const double now = Now();
    for (const SimSession::Out& out : port->session.Receive(
             reinterpret_cast<const uint8_t*>(buffer), *numBytes, now, port->toHost.size())) {
        for (uint8_t b : out.bytes) {
            port->toHost.push_back({out.atMs, b});
        }
    }
    return kOk;
}

CLSIM_EXPORT int32_t clSerialRead(void* serialRef, char* buffer, uint32_t* numBytes,
                                  uint32_t timeoutMs)
{
    if (serialRef == nullptr || numBytes == nullptr) {
        return kInvalidReference;
    }
    auto* port = static_cast<SimPort*>(serialRef);
    const uint32_t want = *numBytes;
    const double deadline = Now() + timeoutMs;
    // All asked bytes or, when they cannot all be there by the deadline, none.
    if (want == 0) {
        return kOk;
    }
    if (port->toHost.size() < want || port->toHost[want - 1].atMs > deadline) {
        SleepUntil(deadline);
        *numBytes = 0;
        return kTimeout;
    }
    SleepUntil(port->toHost[want - 1].atMs);
    for (uint32_t i = 0; i < want; ++i) {
        buffer[i] = static_cast<char>(port->toHost.front().value);
        port->toHost.pop_front();
    }
    return kOk;
}

CLSIM_EXPORT void clSerialClose(void* serialRef)
{
    delete static_cast<SimPort*>(serialRef);
}
