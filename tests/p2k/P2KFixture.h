#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/sim/Clocks.h"
#include "host/sim/PhoneEvent.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"
#include "p2k/TMotoP2KMode.h"

namespace dialdeck::p2k::testing {

using Bytes = std::vector<std::uint8_t>;

struct Report {
    TMotoP2KModemItem* item;
    std::string text;
    TDebugType type;
    bool subError;
};

// The request bytes as the phone's log prints them.
inline std::string Hex(const Bytes& bytes) {
    sim::PhoneEvent event;
    event.kind = sim::PhoneEvent::Kind::Request;
    event.bytes = bytes;
    return sim::formatPhoneEvent(event).substr(8);
}

// A bus with one phone in P2K mode, the P2K component over it, and a recording debug
// handler; item() is the phone's item, opened.
class P2KFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        phone = &bus.plugPhone(sim::PhoneMode::P2K);
        phone->setRecordWindow(std::nullopt);  // the polling tests count thousands of requests
        bus.dispatchNotices();
        mode = std::make_unique<TMotoP2KMode>(bus);
        mode->SetOnDebug(recorder());
        ASSERT_NE(item(), nullptr);
        ASSERT_TRUE(item()->Open());
        reports.clear();
    }

    TP2KDebugEvent recorder() {
        return [this](TMotoP2KModemItem& item, const std::string& text, TDebugType type,
                      bool subError) {
            reports.push_back({&item, text, type, subError});
        };
    }

    TMotoP2KModemItem* item() { return mode->DeviseList().GetItem(0); }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const Report& r : reports) result.push_back(r.text);
        return result;
    }

    // The kinds of the requests the phone got, as one letter each: c(ommand), s(tatus), f(etch).
    std::string requestKinds() const {
        std::string kinds;
        for (const Bytes& r : phone->requests()) {
            kinds += r[0] == 0x41 ? 'c' : r[1] == 0x00 ? 's' : 'f';
        }
        return kinds;
    }

    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
    sim::VirtualPhone* phone = nullptr;
    std::vector<Report> reports;  // outlives the component, which reports as it goes
    std::unique_ptr<TMotoP2KMode> mode;
};

}  // namespace dialdeck::p2k::testing
