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
#include "p2k/TMotoP2KMode.h"

namespace dialdeck::bench {
namespace {

// One dispatched key press: the dispatch clicks row Five's button, whose action presses its
// key on item 0, as the window's click action does.
bool pressOnce(const DefaultBoxes& boxes, p2k::TMotoP2KModemItem& item) {
    std::uint16_t key = kBenchKey;
    bool pressed = false;
    keymap::FormKeyDown(key, boxes, [&](int button) {
        pressed = item.PressKey(kButtonKeyIndex[static_cast<std::size_t>(button)]);
    });
    return pressed;
}

template <typename Clock>
void KeyPressOnVirtualPhone(benchmark::State& state) {
    Clock clock;
    sim::VirtualBus bus(clock);
    bus.setRequestCostMs(0);  // the phone answers at once
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    p2k::TMotoP2KMode link(bus);
    p2k::TMotoP2KModemItem& item = *link.DeviseList().GetItem(0);
    if (!item.Open()) std::abort();
    const DefaultBoxes boxes;

    std::int64_t presses = 0;
    for (auto _ : state) {
        if (!pressOnce(boxes, item)) std::abort();
        // The phone keeps a record of every request; keep it short.
        if ((++presses & 1023) == 0) phone.clearRecords();
    }
    if (phone.keys().size() != static_cast<std::size_t>(presses & 1023)) std::abort();
}

// A device that answers every request at once with the bytes of a ready one-byte reply, and
// keeps nothing: what remains is the time of Dialdeck's own code.
class BareDevice : public fuzzing::OneDeviceHost {
  public:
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
    p2k::TMotoP2KModemItem item(device, usb::TUSBDevise{});
    if (!item.Open()) std::abort();
    const DefaultBoxes boxes;
    for (auto _ : state) {
        if (!pressOnce(boxes, item)) std::abort();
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
    p2k::TMotoP2KMode link(bus);
    const DefaultBoxes boxes;
    std::uint32_t first = 0;
    std::uint32_t all = 0;
    for (auto _ : state) {
        state.PauseTiming();
        phone.clearFaults();
        phone.plug(sim::PhoneMode::P2K);
        bus.dispatchNotices();
        p2k::TMotoP2KModemItem& item = *link.DeviseList().GetItem(0);
        if (!item.Open()) std::abort();
        phone.inject(sim::Fault::NeverCompletes, sim::kForever);
        state.ResumeTiming();

        const std::uint32_t start = clock.tickCount();
        for (int press = 0; press < 20; ++press) {
            if (pressOnce(boxes, item)) std::abort();
            if (press == 0) first = clock.tickCount() - start;
        }
        all = clock.tickCount() - start;
        if (item.IsOpen()) std::abort();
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
