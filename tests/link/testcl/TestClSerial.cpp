// A Camera Link serial library for the tests: its serial channel leads to a simulated camera
// instead of a frame grabber. The program under test loads it with dlopen like a maker's
// library; the tests load the same file (and so share its one instance) to script the camera
// and to see what the program did with the channel.
//
// Built twice: TESTCL_NO_CLOSE leaves out clSerialClose, which makes a library the program
// must refuse.

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <type_traits>
#include <vector>

#include "link/CameraLinkApi.h"
#include "sim/CameraResponder.h"
#include "sim/RegisterFile.h"

#ifdef _WIN32
#define TESTCL_EXPORT extern "C" __declspec(dllexport)
#else
#define TESTCL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Board {
    RegisterFile registers;
    CameraResponder camera{registers};
    std::deque<char> toHost;     // what the camera sent and the host has not read yet
    std::vector<char> fromHost;  // everything the host wrote, in order
    int32_t initResult = 0;
    bool initWritesRef = true;
    int32_t ioResult = 0;       // what read and write return, whatever they did
    bool partialReads = false;  // a timed-out read delivers what was there
    int initCalls = 0;
    uint32_t lastInitIndex = UINT32_MAX;
    int closeCalls = 0;
    int foreignRefs = 0;  // calls with a reference this library never handed out
    uint32_t lastReadTimeout = 0;
    uint32_t lastWriteTimeout = 0;
};

std::unique_ptr<Board> g_board = std::make_unique<Board>();

// The serial reference handed out by clSerialInit; its address is all that matters.
char g_channel;

bool IsOurs(void* serialRef)
{
    if (serialRef != &g_channel) {
        ++g_board->foreignRefs;
        return false;
    }
    return true;
}

}  // namespace

// ---- The serial library's entry points ---------------------------------------

TESTCL_EXPORT int32_t clSerialInit(uint32_t serialIndex, void** serialRef)
{
    Board& b = *g_board;
    ++b.initCalls;
    b.lastInitIndex = serialIndex;
    if (b.initWritesRef) {
        *serialRef = &g_channel;
    }
    return b.initResult;
}

TESTCL_EXPORT int32_t clSerialRead(void* serialRef, char* buffer, uint32_t* numBytes,
                                   uint32_t timeoutMs)
{
    Board& b = *g_board;
    b.lastReadTimeout = timeoutMs;
    if (!IsOurs(serialRef)) {
        *numBytes = 0;
        return -1;
    }
    // A real board would wait up to timeoutMs for the rest; here nothing more can arrive
    // while the caller waits, so a time-out is answered at once, delivering nothing (or,
    // like some boards, what there was).
    if (b.toHost.size() < *numBytes) {
        *numBytes = b.partialReads ? static_cast<uint32_t>(b.toHost.size()) : 0u;
    }
    for (uint32_t i = 0; i < *numBytes; ++i) {
        buffer[i] = b.toHost.front();
        b.toHost.pop_front();
    }
    return b.ioResult;
}

TESTCL_EXPORT int32_t clSerialWrite(void* serialRef, char* buffer, uint32_t* numBytes,
                                    uint32_t timeoutMs)
{
    Board& b = *g_board;
    b.lastWriteTimeout = timeoutMs;
    if (!IsOurs(serialRef)) {
        *numBytes = 0;
        return -1;
    }
    b.fromHost.insert(b.fromHost.end(), buffer, buffer + *numBytes);
    const std::vector<uint8_t> answer =
        b.camera.Feed(reinterpret_cast<const uint8_t*>(buffer), *numBytes);
    b.toHost.insert(b.toHost.end(), answer.begin(), answer.end());
    return b.ioResult;
}

#ifndef TESTCL_NO_CLOSE
TESTCL_EXPORT void clSerialClose(void* serialRef)
{
    ++g_board->closeCalls;
    IsOurs(serialRef);
}
#endif

// The program calls through its own declarations of these entry points: keep them in step.
static_assert(std::is_same_v<decltype(&clSerialInit), ClSerialInitFn>);
static_assert(std::is_same_v<decltype(&clSerialRead), ClSerialReadFn>);
static_assert(std::is_same_v<decltype(&clSerialWrite), ClSerialWriteFn>);
#ifndef TESTCL_NO_CLOSE
static_assert(std::is_same_v<decltype(&clSerialClose), ClSerialCloseFn>);
#endif

// ---- Controls for the tests ------------------------------------------------------

// A fresh camera and board: default answers, nothing queued, all counters at zero.
TESTCL_EXPORT void testcl_reset()
{
    g_board = std::make_unique<Board>();
}

// What the next clSerialInit returns, and whether it fills in the serial reference.
TESTCL_EXPORT void testcl_set_init(int32_t result, int writesRef)
{
    g_board->initResult = result;
    g_board->initWritesRef = writesRef != 0;
}

TESTCL_EXPORT void testcl_set_io_result(int32_t result)
{
    g_board->ioResult = result;
}

TESTCL_EXPORT void testcl_set_partial_reads(int partial)
{
    g_board->partialReads = partial != 0;
}

TESTCL_EXPORT void testcl_set_silent(int silent)
{
    g_board->camera.GetFaults().silent = silent != 0;
}

// Queues bytes for the host as if the camera had sent them.
TESTCL_EXPORT void testcl_push_output(const char* bytes, uint32_t count)
{
    g_board->toHost.insert(g_board->toHost.end(), bytes, bytes + count);
}

// Copies up to `capacity` of the bytes the host wrote; returns how many it wrote in all.
TESTCL_EXPORT uint32_t testcl_host_bytes(char* buffer, uint32_t capacity)
{
    const std::vector<char>& bytes = g_board->fromHost;
    const size_t n = bytes.size() < capacity ? bytes.size() : capacity;
    if (n > 0) {
        std::memcpy(buffer, bytes.data(), n);
    }
    return static_cast<uint32_t>(bytes.size());
}

TESTCL_EXPORT int testcl_init_calls()
{
    return g_board->initCalls;
}

TESTCL_EXPORT uint32_t testcl_last_init_index()
{
    return g_board->lastInitIndex;
}

TESTCL_EXPORT int testcl_close_calls()
{
    return g_board->closeCalls;
}

TESTCL_EXPORT int testcl_foreign_refs()
{
    return g_board->foreignRefs;
}

TESTCL_EXPORT uint32_t testcl_last_read_timeout()
{
    return g_board->lastReadTimeout;
}

TESTCL_EXPORT uint32_t testcl_last_write_timeout()
{
    return g_board->lastWriteTimeout;
}
