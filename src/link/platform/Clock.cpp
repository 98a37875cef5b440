#include "link/platform/Clock.h"

#include <time.h>

uint64_t SteadyClock::NowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

SteadyClock& SteadyClock::Instance()
{
    static SteadyClock clock;
    return clock;
}
