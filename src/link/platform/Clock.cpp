#include "link/platform/Clock.h"

#include <chrono>

uint64_t SteadyClock::NowMs()
{
    // CLOCK_MONOTONIC on Linux, the performance counter on Windows.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

SteadyClock& SteadyClock::Instance()
{
    static SteadyClock clock;
    return clock;
}
