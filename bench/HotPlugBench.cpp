// Hot-plug: plug and unplug cycles of a virtual phone through the phone session, whose arrival
// handling the window's handlers call (the phone in use opened, every modem opened and
// switched), on a manual clock. Each cycle plugs the phone in P2K mode and pulls it, then plugs it
// as a modem, lets the switch bring it back in P2K mode, and pulls it. Prints one line per figure:
//   <name> <value>
// Time per cycle, and resident memory, heap in use and open descriptors after the first cycles
// and at the end. The virtual bus keeps one record per handle it ever gave out (to catch a
// second close); its heap cost per handle is measured apart and taken off Dialdeck's growth.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "session/PhoneSession.h"

namespace dialdeck::bench {
namespace {

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "hot-plug: %s\n", what);
        std::exit(1);
    }
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmRSS:" && status >> value) return value;
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

long heapInUse() {
    return static_cast<long>(mallinfo2().uordblks);
}

long openDescriptors() {
    long count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count - 1;  // the iterator's own
}

// Heap bytes the virtual bus keeps per handle given out and closed.
double simBytesPerHandle() {
    sim::ManualClock clock;
    sim::VirtualBus bus(clock);
    const sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::P2K);
    const std::string path = phone.p2kPath();
    constexpr int kHandles = 20000;
    bus.close(bus.open(path));  // the first allocations of the table
    const long before = heapInUse();
    for (int i = 0; i < kHandles; ++i) bus.close(bus.open(path));
    return static_cast<double>(heapInUse() - before) / kHandles;
}

struct Rig {
    Rig() {
        bus.setRequestCostMs(0);
        session.phones().SetOnArrival([this](p2k::TMotoP2KMode&) { session.servePhoneArrival(); });
        session.modems().SetOnArrival([this](at::TMotoATMode&) { session.serveModemArrival(); });
        phone.setSwitchDelayMs(300);
    }

    void pull() {
        phone.unplug();
        bus.dispatchNotices();
        require(session.presentPhones().empty() && session.presentModems().empty(),
                "lists not empty");
    }

    void cycle() {
        phone.plug(sim::PhoneMode::P2K);
        bus.dispatchNotices();
        require(session.phoneOpen(), "P2K phone not opened");
        pull();

        phone.plug(sim::PhoneMode::Modem);
        bus.dispatchNotices();  // opened and told "AT+Mode=8": it leaves
        require(phone.mode() == sim::PhoneMode::Gone, "modem not switched");
        clock.advance(300);
        bus.dispatchNotices();  // the modem's removal; the phone comes back in P2K mode
        bus.dispatchNotices();  // its arrival
        require(session.phoneOpen(), "switched phone not opened");
        pull();
        phone.clearRecords();
    }

    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
    sim::VirtualPhone& phone = bus.plugPhone(sim::PhoneMode::Gone);
    session::PhoneSession session{bus};
};

}  // namespace
}  // namespace dialdeck::bench

int main(int argc, char** argv) {
    using namespace dialdeck::bench;
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    constexpr int kWarmCycles = 10;
    const double perHandle = simBytesPerHandle();

    Rig rig;
    for (int i = 0; i < kWarmCycles; ++i) rig.cycle();
    const long rssWarm = residentKb();
    const long heapWarm = heapInUse();
    const long fdsWarm = openDescriptors();
    const int opensWarm = rig.bus.opens();

    const auto start = std::chrono::steady_clock::now();
    for (int i = kWarmCycles; i < cycles; ++i) rig.cycle();
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;

    require(rig.bus.openHandles() == 0, "a handle stayed open");
    const long heapGrowth = heapInUse() - heapWarm;
    const double simGrowth = perHandle * (rig.bus.opens() - opensWarm);
    std::printf("cycles %d\n", cycles);
    std::printf("us_per_cycle %.1f\n", elapsed.count() / (cycles - kWarmCycles));
    std::printf("rss_kb_after_%d %ld\n", kWarmCycles, rssWarm);
    std::printf("rss_kb_end %ld\n", residentKb());
    std::printf("fds_after_%d %ld\n", kWarmCycles, fdsWarm);
    std::printf("fds_end %ld\n", openDescriptors());
    std::printf("heap_growth_bytes %ld\n", heapGrowth);
    std::printf("sim_handle_log_bytes %.0f\n", simGrowth);
    std::printf("dialdeck_heap_growth_bytes %.0f\n", static_cast<double>(heapGrowth) - simGrowth);
    std::printf("every_handle_closed_once %d\n", rig.bus.everyHandleClosedOnce() ? 1 : 0);
    return 0;
}
