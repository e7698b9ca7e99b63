#pragma once

#include <cstdint>

#include "usb/Clock.h"

namespace dialdeck::hostlinux {

// GetTickCount and Sleep: milliseconds of CLOCK_MONOTONIC (wrapping at 2^32) and real pauses.
class MonotonicClock final : public usb::Clock {
  public:
    std::uint32_t tickCount() override;
    void sleep(std::uint32_t ms) override;
};

}  // namespace dialdeck::hostlinux
