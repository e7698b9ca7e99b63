/*
 * Reads elapsed milliseconds from the system's monotonic clock and pauses the calling thread.
 */
#include "host/linux/MonotonicClock.h"

#include <time.h>

#include <cerrno>

namespace dialdeck::hostlinux {

std::uint32_t MonotonicClock::tickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: 4294967301 ms gives 5.
    return static_cast<std::uint32_t>(ms);
}

void MonotonicClock::sleep(std::uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in left, so signals don't restart the
    // full pause.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace dialdeck::hostlinux
