// dialdeckctl type of one text message (160 characters) with --advance right against the
// virtual phone: on the real clock, where every press costs the transport's 1 ms pause (the
// floor), and on a manual clock, where what is left is Dialdeck's own work and the phone's.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "ctl/TypeCommand.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::bench {
namespace {

constexpr const char* kMessage =
    "Hi Ann, the train is late again. I will be at the station at ten past seven; wait for me "
    "at the cafe by the north gate, please. See you soon! Lots of love, Bob.";

template <typename Clock>
void TypeOneMessage(benchmark::State& state) {
    const std::string text = kMessage;
    if (text.size() != 160) std::abort();
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    const ctl::Console console{out, err, in};
    ctl::TypeArguments arguments;
    arguments.words = {text};
    arguments.advance = multitap::Advance::Right;
    auto prepared = ctl::prepareTyping(arguments, console);
    if (!std::holds_alternative<ctl::TypingJob>(prepared)) std::abort();
    const ctl::TypingJob& job = std::get<ctl::TypingJob>(prepared);

    Clock clock;
    for (auto _ : state) {
        // A fresh phone each time, found and opened as the command does it.
        state.PauseTiming();
        sim::VirtualBus bus(clock);
        bus.setRequestCostMs(0);  // the phone answers at once
        sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
        state.ResumeTiming();
        session::PhoneSession phones(bus);
        if (ctl::typeOnPhone(phones, job, console) != ctl::kExitOk) std::abort();
        state.PauseTiming();
        if (phone.typedText() != text) std::abort();
        state.ResumeTiming();
    }
    state.counters["characters"] = static_cast<double>(job.plan.characters.size());
    state.counters["presses"] = static_cast<double>(job.plan.presses());
    state.counters["pauses"] = static_cast<double>(job.plan.pauses());
}

BENCHMARK(TypeOneMessage<sim::SteadyClock>)
    ->Name("Type/160/AdvanceRight/SteadyClock")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(TypeOneMessage<sim::ManualClock>)
    ->Name("Type/160/AdvanceRight/ManualClock")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dialdeck::bench

BENCHMARK_MAIN();
