/*
 * Lets modem item tests run against a virtual bus and compare the item's debug callbacks as plain
 * values. Reports pile up in call order until a test clears them, and an item reports here only
 * once the recorder is set on it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "at/TMotoATModemItem.h"
#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::at::testing {

struct Report {
    std::string text;
    TDebugType type;
    bool sub;
    bool operator==(const Report&) const = default;
};

// GoogleTest uses this to print reports when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << '"' << r.text << "\" " << (r.type == TDebugType::dtError ? "error" : "info")
              << (r.sub ? " sub" : "");
}

inline Report info(std::string text, bool sub = false) {
    return {std::move(text), TDebugType::dtInformation, sub};
}
inline Report error(std::string text, bool sub = false) {
    return {std::move(text), TDebugType::dtError, sub};
}

// A virtual bus on a test clock, and a recorder of what the modem items report.
class AtFixture : public ::testing::Test {
  protected:
    // The callback captures the fixture, so it must not outlive it.
    TATDebugEvent recorder() {
        return [this](TMotoATModemItem&, const std::string& text, TDebugType type, bool sub) {
            reports.push_back({text, type, sub});
        };
    }

    usb::TUSBDevise modemRecord(const sim::VirtualPhone& phone) {
        usb::TUSBDevise record;
        record.Id = phone.usbId();
        record.DevicePath = phone.modemPath();
        record.DeviceDesc = "Motorola USB Modem";
        return record;
    }

    // Declared before the bus, which is constructed from it.
    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
    std::vector<Report> reports;
};

}  // namespace dialdeck::at::testing
