// The key path through the Linux host against a phone mocked by umockdev (run under
// umockdev-wrapper): libusb control transfers to a mocked usbfs node answered on umockdev's
// thread, and the real 1 ms pause. The host's calls are timed, so that the time of Dialdeck's
// core shows apart from the time spent in the host, libusb and the mock, and from the pause.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "BenchSupport.h"
#include "Testbed.h"
#include "host/linux/LinuxHost.h"
#include "keymap/KeyDispatch.h"
#include "session/PhoneSession.h"

namespace dialdeck::bench {
namespace {

using Nanoseconds = std::chrono::nanoseconds;
using SteadyTime = std::chrono::steady_clock;

// Passes ticks and pauses to the inner clock and adds up the wall time the pauses really took,
// which can exceed the milliseconds asked for. It keeps a reference, so the inner clock must
// outlive it.
class TimedClock : public usb::Clock {
  public:
    explicit TimedClock(usb::Clock& inner) : inner_(inner) {}
    std::uint32_t tickCount() override { return inner_.tickCount(); }
    void sleep(std::uint32_t ms) override {
        const auto start = SteadyTime::now();
        inner_.sleep(ms);
        slept += SteadyTime::now() - start;
    }
    Nanoseconds slept{0};

  private:
    usb::Clock& inner_;
};

// The Linux host with its control requests and pauses timed.
class TimedHost : public usb::Host {
  public:
    // Pauses made through this host's clock() are summed in clock_. A pause the inner host makes
    // during a request stays part of that request's time, so none is counted twice.
    explicit TimedHost(usb::Host& inner) : inner_(inner), clock_(inner.clock()) {}

    // Apart from controlRequest and clock, the calls go straight through, untimed, so one made
    // during a press would show up in core_us.
    std::vector<usb::PresentDevice> presentDevices(usb::DeviceKind kind) override {
        return inner_.presentDevices(kind);
    }
    std::unique_ptr<usb::DeviceWatch> watch(usb::DeviceKind kind,
                                            usb::DeviceChangeHandler handler) override {
        return inner_.watch(kind, std::move(handler));
    }
    void dispatchNotices() override { inner_.dispatchNotices(); }
    int noticeFd() const override { return inner_.noticeFd(); }
    void setNoticesPendingCallback(std::function<void()> callback) override {
        inner_.setNoticesPendingCallback(std::move(callback));
    }
    usb::DeviceHandle open(const std::string& path) override { return inner_.open(path); }
    bool close(usb::DeviceHandle h) override { return inner_.close(h); }
    usb::ControlResult controlRequest(usb::DeviceHandle h, std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output,
                                      std::uint32_t waitLimitMs) override {
        const auto start = SteadyTime::now();
        const usb::ControlResult result = inner_.controlRequest(h, input, output, waitLimitMs);
        // A request that returns a failed result counts too: the sum covers what a press waited
        // for, not what succeeded.
        inRequests += SteadyTime::now() - start;
        ++requests;
        return result;
    }
    std::optional<std::uint32_t> commBaudRate(usb::DeviceHandle h) override {
        return inner_.commBaudRate(h);
    }
    std::optional<usb::CommTimeouts> getCommTimeouts(usb::DeviceHandle h) override {
        return inner_.getCommTimeouts(h);
    }
    bool setCommTimeouts(usb::DeviceHandle h, const usb::CommTimeouts& t) override {
        return inner_.setCommTimeouts(h, t);
    }
    usb::WriteResult writeFile(usb::DeviceHandle h, std::span<const std::uint8_t> b) override {
        return inner_.writeFile(h, b);
    }
    // Has to be the timed clock; with the inner one, slept would stay 0 and the pause would land
    // in core_us.
    usb::Clock& clock() override { return clock_; }

    TimedClock& timedClock() { return clock_; }
    Nanoseconds inRequests{0};
    std::int64_t requests = 0;

  private:
    usb::Host& inner_;
    TimedClock clock_;
};

// Converts to double before dividing, so fractions survive: 5,000,000 ns over 2000 presses gives
// 2.5.
double perPressMicroseconds(Nanoseconds total, std::int64_t presses) {
    return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(presses);
}

void KeyPressThroughLinuxHost(benchmark::State& state) {
    // The order of these declarations matters: destruction runs backwards, so the session ends
    // before the hosts it works through, and the hosts before the mocked bed.
    hostlinux::test::Testbed bed;
    hostlinux::test::PhoneUsb phoneUsb(bed, "/dev/bus/usb/001/005");
    bed.add(hostlinux::test::devices::p2kPhone(hostlinux::test::devices::kP2KPhone, 1, 5));
    hostlinux::LinuxHost linuxHost;
    TimedHost host(linuxHost);
    session::PhoneSession phones(host);
    if (phones.presentPhones().size() != 1) std::abort();
    if (!phones.openPhone()) std::abort();
    const DefaultBoxes boxes;

    Nanoseconds total{0};
    for (auto _ : state) {
        const auto start = SteadyTime::now();
        std::uint16_t key = kBenchKey;
        // Stays false when no box names the key, so a press that never reached the phone ends the
        // run instead of lowering the averages.
        bool pressed = false;
        keymap::FormKeyDown(key, boxes, [&](int button) {
            pressed = phones.press(kButtonKeyIndex[static_cast<std::size_t>(button)]);
        });
        total += SteadyTime::now() - start;
        if (!pressed) std::abort();
    }
    const std::int64_t presses = state.iterations();
    const Nanoseconds pause = host.timedClock().slept;
    state.counters["host_us"] = perPressMicroseconds(host.inRequests, presses);
    state.counters["pause_us"] = perPressMicroseconds(pause, presses);
    // What is left after the host and the pause: a press of 1300 us with 200 in requests and 1060
    // paused leaves 40.
    state.counters["core_us"] = perPressMicroseconds(total - host.inRequests - pause, presses);
    state.counters["requests"] = static_cast<double>(host.requests) / static_cast<double>(presses);
}

// The pause sleeps and the mock answers on another thread, so the main thread's CPU time would
// miss both; wall time is the measure here.
BENCHMARK(KeyPressThroughLinuxHost)
    ->Name("KeyPress/LinuxHost/umockdev")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(2000);

}  // namespace
}  // namespace dialdeck::bench

BENCHMARK_MAIN();
