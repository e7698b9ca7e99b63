/*
 * Measures and waits in real time on the steady clock, which changes to the system's date do not
 * move.
 */
#include "host/sim/Clocks.h"

#include <thread>

namespace dialdeck::sim {

std::uint32_t SteadyClock::tickCount() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SteadyClock::sleep(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace dialdeck::sim
