// The key path, from a key-down handed to the dispatch to PressKey's return, against a phone
// that answers at once: on the real clock (with the transport's real 1 ms pause), on a manual
// clock (the pause is free: what is left is Dialdeck's own cost plus the virtual phone's), and
// against a bare device that only answers (Dialdeck's own cost alone); and a phone that stops
// answering, with key presses queued behind the first.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "BenchSupport.h"
#include "OneDeviceHost.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "keymap/KeyDispatch.h"
#include "session/PhoneSession.h"

namespace dialdeck::bench {
namespace {

// One dispatched key press: the dispatch clicks row Five's button, whose action presses its
// key on the session's phone in use, as the window's click action does.
bool pressOnce(const DefaultBoxes& boxes, session::PhoneSession& phones) {
    std::uint16_t key = kBenchKey;
    bool pressed = false;
    keymap::FormKeyDown(key, boxes, [&](int button) {
        pressed = phones.press(kButtonKeyIndex[static_cast<std::size_t>(button)]);
    });
    return pressed;
}

template <typename Clock>
void KeyPressOnVirtualPhone(benchmark::State& state) {
    Clock clock;
    sim::VirtualBus bus(clock);
    bus.setRequestCostMs(0);  // the phone answers at once
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    session::PhoneSession phones(bus);
    if (!phones.openPhone()) std::abort();
    const DefaultBoxes boxes;

    std::int64_t presses = 0;
    for (auto _ : state) {
        if (!pressOnce(boxes, phones)) std::abort();
        // The phone keeps a record of every request; keep it short.
        if ((++presses & 1023) == 0) phone.clearRecords();
    }
    if (phone.keys().size() != static_cast<std::size_t>(presses & 1023)) std::abort();
}

// A device that answers every request at once with the bytes of a ready one-byte reply, and
// keeps nothing: what remains is the time of Dialdeck's own code. It is listed as one phone in
// P2K mode.
class BareDevice : public fuzzing::OneDeviceHost {
  public:
    std::vector<usb::PresentDevice> presentDevices(usb::DeviceKind kind) override {
        if (kind != usb::DeviceKind::P2KInterface) return {};
        return {{"bare", "bare", "Motorola Test Command Interface"}};
    }
    usb::ControlResult controlRequest(usb::DeviceHandle, std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output, std::uint32_t) override {
        if (input[0] == 0xC1) {
            // Status: one reply of 13 bytes waits. Fetch: its data length 1 at bytes 14-15.
            output[5] = 1;
            output[6] = 0;
            output[7] = 13;
            output[14] = 0;
            output[15] = 1;
            return {usb::RequestOutcome::Completed, true, input[1] == 0x00 ? 8u : 19u};
        }
        return {usb::RequestOutcome::Completed, true, 0};
    }
    usb::Clock& clock() override { return clock_; }

  private:
    sim::ManualClock clock_;
};

void KeyPressOnBareDevice(benchmark::State& state) {
    BareDevice device;
    session::PhoneSession phones(device);
    if (!phones.openPhone()) std::abort();
    const DefaultBoxes boxes;
    for (auto _ : state) {
        if (!pressOnce(boxes, phones)) std::abort();
    }
}

// The dispatch alone, for a key that no box names: the 44 box reads and comparisons.
void DispatchUnassignedKey(benchmark::State& state) {
    const DefaultBoxes boxes;
    int clicks = 0;
    for (auto _ : state) {
        std::uint16_t key = keymap::vk::VK_F1 + 11;  // F12
        keymap::FormKeyDown(key, boxes, [&](int) { ++clicks; });
        benchmark::DoNotOptimize(key);
    }
    if (clicks != 0) std::abort();
}

// A phone that stops answering, and 20 key presses queued behind the first (a held key's
// repeats): the first press waits out the transport's limits and closes the phone, the other 19
// return at once. Counters: "first_press_ms" and "all_20_ms", the time on the bus's clock (on
// the manual clock the waits cost no real time; on the steady clock they are real).
template <typename Clock>
void TwentyPressesOnAPhoneThatStopsAnswering(benchmark::State& state) {
    Clock clock;
    sim::VirtualBus bus(clock);
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    session::PhoneSession phones(bus);
    const DefaultBoxes boxes;
    std::uint32_t first = 0;
    std::uint32_t all = 0;
    for (auto _ : state) {
        state.PauseTiming();
        phone.clearFaults();
        phone.plug(sim::PhoneMode::P2K);
        bus.dispatchNotices();
        if (!phones.openPhone()) std::abort();
        phone.inject(sim::Fault::NeverCompletes, sim::kForever);
        state.ResumeTiming();

        const std::uint32_t start = clock.tickCount();
        for (int press = 0; press < 20; ++press) {
            if (pressOnce(boxes, phones)) std::abort();
            if (press == 0) first = clock.tickCount() - start;
        }
        all = clock.tickCount() - start;
        if (phones.phoneOpen()) std::abort();
    }
    state.counters["first_press_ms"] = first;
    state.counters["all_20_ms"] = all;
}

BENCHMARK(TwentyPressesOnAPhoneThatStopsAnswering<sim::ManualClock>)
    ->Name("TwentyPresses/PhoneStopsAnswering/ManualClock")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(TwentyPressesOnAPhoneThatStopsAnswering<sim::SteadyClock>)
    ->Name("TwentyPresses/PhoneStopsAnswering/SteadyClock")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(KeyPressOnVirtualPhone<sim::SteadyClock>)
    ->Name("KeyPress/VirtualPhone/SteadyClock")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
BENCHMARK(KeyPressOnVirtualPhone<sim::ManualClock>)
    ->Name("KeyPress/VirtualPhone/ManualClock")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KeyPressOnBareDevice)->Name("KeyPress/BareDevice")->Unit(benchmark::kMicrosecond);
BENCHMARK(DispatchUnassignedKey)->Name("Dispatch/UnassignedKey")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dialdeck::bench

BENCHMARK_MAIN();
