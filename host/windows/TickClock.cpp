/*
 * Forwards to the system's tick counter and Sleep; differences between ticks survive the wrap only
 * in unsigned 32-bit arithmetic.
 */
#include "host/windows/TickClock.h"

#include "host/windows/Win32.h"

namespace dialdeck::hostwindows {

std::uint32_t TickClock::tickCount() {
    return static_cast<std::uint32_t>(::GetTickCount());
}

void TickClock::sleep(std::uint32_t ms) {
    ::Sleep(ms == INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms));  // never for ever
}

}  // namespace dialdeck::hostwindows
