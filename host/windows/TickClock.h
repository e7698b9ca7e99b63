#pragma once

#include <cstdint>

#include "usb/Clock.h"

namespace dialdeck::hostwindows {

// GetTickCount (milliseconds since the system started, wrapping at 2^32) and Sleep.
class TickClock final : public usb::Clock {
  public:
    std::uint32_t tickCount() override;
    void sleep(std::uint32_t ms) override;
};

}  // namespace dialdeck::hostwindows
