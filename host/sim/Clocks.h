#pragma once

#include <chrono>
#include <cstdint>

#include "usb/Clock.h"

namespace dialdeck::sim {

// A clock that moves only when told: sleep() advances it at once, so a test sees a
// 5-second time-out as 5000 ms on the clock without waiting.
class ManualClock : public usb::Clock {
  public:
    explicit ManualClock(std::uint32_t start = 0) : now_(start) {}

    std::uint32_t tickCount() override { return now_; }
    void sleep(std::uint32_t ms) override { now_ += ms; }

    void advance(std::uint32_t ms) { now_ += ms; }
    void set(std::uint32_t now) { now_ = now; }

  private:
    std::uint32_t now_;
};

// Real time: milliseconds since the clock was made, and real pauses.
class SteadyClock : public usb::Clock {
  public:
    std::uint32_t tickCount() override;
    void sleep(std::uint32_t ms) override;

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace dialdeck::sim
