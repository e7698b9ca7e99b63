/*
 * Lists the devices of a simulated bus through GetUSBDevises and checks which records come back.
 * The device kind narrows the list first, then the filter is matched against the description. Each
 * call replaces the list it is given, so one list can serve several calls.
 */
#include "usb/USBCtrls.h"

#include <gtest/gtest.h>

#include "host/sim/Clocks.h"
#include "host/sim/VirtualBus.h"
#include "host/sim/VirtualPhone.h"

namespace dialdeck::usb {
namespace {

using sim::DeviceSpec;

class GetUSBDevisesTest : public ::testing::Test {
  protected:
    TUSBDevise only(DeviceKind kind, const std::string& filter) {
        TUSBDevises devises;
        GetUSBDevises(bus, kind, filter, devises);
        // This check does not stop the test, so the next line must handle an empty list instead of
        // calling front() on it.
        EXPECT_EQ(devises.size(), 1u);
        return devises.empty() ? TUSBDevise{} : devises.front();
    }

    sim::ManualClock clock;
    sim::VirtualBus bus{clock};
};

TEST_F(GetUSBDevisesTest, NoDeviceOfTheKindLeavesTheListEmpty) {
    // Starts with three blank records to show that old contents are cleared even when nothing is
    // found.
    TUSBDevises devises(3);
    GetUSBDevises(bus, DeviceKind::P2KInterface, "", devises);
    EXPECT_TRUE(devises.empty());

    bus.plugMouse();  // another kind entirely
    GetUSBDevises(bus, DeviceKind::P2KInterface, "", devises);
    EXPECT_TRUE(devises.empty());
}

TEST_F(GetUSBDevisesTest, FilterIsACaseInsensitiveSubstringOfTheDescription) {
    // The third description lacks the filter's last letter and the fourth is empty, so the filter
    // drops both.
    for (const char* desc : {"Motorola Test Command Interface", "a TEST command INTERFACE of sorts",
                             "Test Command Interfac", ""}) {
        bus.plugDevice({DeviceKind::P2KInterface, desc, {}});
    }

    TUSBDevises devises;
    GetUSBDevises(bus, DeviceKind::P2KInterface, "Test Command Interface", devises);
    std::vector<std::string> kept;
    for (const auto& d : devises) kept.push_back(d.DeviceDesc);
    EXPECT_EQ(kept, (std::vector<std::string>{"Motorola Test Command Interface",
                                              "a TEST command INTERFACE of sorts"}));

    GetUSBDevises(bus, DeviceKind::P2KInterface, "", devises);
    EXPECT_EQ(devises.size(), 4u) << "the empty filter keeps all, the undescribed too";
}

TEST_F(GetUSBDevisesTest, RecordsComeInTheHostsOrderWithTheirIdsAndPaths) {
    // The spec gives the description before the path, while a record holds the id, the path and
    // then the description.
    const std::string a = bus.plugDevice({DeviceKind::P2KInterface, "x", "first"});
    const std::string b = bus.plugDevice({DeviceKind::P2KInterface, "x", "second"});

    TUSBDevises devises;
    GetUSBDevises(bus, DeviceKind::P2KInterface, "", devises);
    ASSERT_EQ(devises.size(), 2u);
    EXPECT_EQ(devises[0], (TUSBDevise{a, "first", "x"}));
    EXPECT_EQ(devises[1], (TUSBDevise{b, "second", "x"}));
    // Equal descriptions still get different ids.
    EXPECT_NE(a, b);
}

TEST_F(GetUSBDevisesTest, ThePhoneIsDescribedAndTheModemFilterLeavesOthersOut) {
    sim::VirtualPhone& p2k = bus.plugPhone(sim::PhoneMode::P2K);
    sim::VirtualPhone& modem = bus.plugPhone(sim::PhoneMode::Modem);
    bus.plugMouse();

    // The modem phone and the mouse have no P2K interface, so one record remains.
    const TUSBDevise phone = only(DeviceKind::P2KInterface, "Test Command Interface");
    EXPECT_EQ(phone, (TUSBDevise{p2k.p2kId(), p2k.p2kPath(), "Motorola Test Command Interface"}));

    TUSBDevises devises;
    GetUSBDevises(bus, DeviceKind::ModemPort, "", devises);
    EXPECT_EQ(devises.size(), 3u);  // the P2K phone's device, the modem, the mouse
    EXPECT_EQ(only(DeviceKind::ModemPort, "Motorola USB Modem"),
              (TUSBDevise{modem.usbId(), modem.modemPath(), "Motorola USB Modem"}));
}

}  // namespace
}  // namespace dialdeck::usb
