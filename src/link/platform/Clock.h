#pragma once

#include <cstdint>

// Monotonic millisecond clock. Every deadline of the camera link reads one of these, so tests
// can run the link on virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;
};

// The process's monotonic clock (std::chrono::steady_clock).
class SteadyClock : public Clock {
public:
    uint64_t NowMs() override;
    static SteadyClock& Instance();
};
