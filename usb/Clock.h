#pragma once

#include <cstdint>

namespace dialdeck::usb {

// Milliseconds since some start, wrapping at 2^32, and a blocking pause.
// Tests drive a manual clock so that time-outs take no real time.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::uint32_t tickCount() = 0;
    virtual void sleep(std::uint32_t ms) = 0;
};

}  // namespace dialdeck::usb
