#include <set>
#include <string>

#include "HostFixture.h"

namespace dialdeck::hostlinux::test {
namespace {

using usb::DeviceKind;
using EnumerationTest = HostFixture;

TEST_F(EnumerationTest, TheP2KPhoneShowsOneCommandInterface) {
    const auto present = host->presentDevices(DeviceKind::P2KInterface);
    ASSERT_EQ(present.size(), 1u);
    EXPECT_EQ(present[0].path, "usb:001:005:8");
    EXPECT_EQ(present[0].id, devices::kP2KPhone + "/1-1:1.8#5");
    EXPECT_EQ(present[0].description, "Motorola Test Command Interface");
}

TEST_F(EnumerationTest, OnlyMotorolaDevicesAreListedAndOnlyThePhoneInModemModeIsTheModem) {
    const auto present = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(present.size(), 2u);  // not the mouse
    EXPECT_EQ(present[0], (usb::PresentDevice{devices::kP2KPhone + "#5", "/dev/bus/usb/001/005",
                                              "Motorola Phone (E398)"}));
    EXPECT_EQ(present[1], (usb::PresentDevice{devices::kModemPhone + "#6", "/dev/ttyACM0",
                                              "Motorola USB Modem"}));
}

// A device of another vendor is no phone whatever it claims, at the start and when it comes;
// a Motorola device's strings reach the links as they are (dialdeckctl escapes them).
TEST_F(EnumerationTest, ADeviceOfAnotherVendorIsNoPhoneWhateverItsStringsSay) {
    bed.add(devices::impostor());
    bed.add(devices::oddPhone());
    LinuxHost started;        // with both there from the start
    host->dispatchNotices();  // and with both announced later
    for (LinuxHost* h : {host.get(), &started}) {
        const auto modems = h->presentDevices(DeviceKind::ModemPort);
        ASSERT_EQ(modems.size(), 3u);
        for (const auto& device : modems) {
            EXPECT_EQ(device.id.find(devices::kImpostor), std::string::npos) << device.id;
            EXPECT_NE(device.path, "/dev/ttyACM5");
        }
        EXPECT_EQ(modems[2], (usb::PresentDevice{devices::kOddPhone + "#7", "/dev/bus/usb/001/007",
                                                 devices::kOddProduct}));
        EXPECT_EQ(h->presentDevices(DeviceKind::P2KInterface).size(), 1u);
    }
}

TEST_F(EnumerationTest, IdsAreUniqueStableAndRenewedWhenADeviceComesBack) {
    const auto p2k = host->presentDevices(DeviceKind::P2KInterface);
    const auto all = host->presentDevices(DeviceKind::ModemPort);
    std::set<std::string> ids{p2k[0].id};
    for (const auto& device : all) ids.insert(device.id);
    EXPECT_EQ(ids.size(), 3u);

    EXPECT_EQ(host->presentDevices(DeviceKind::ModemPort)[0].id, all[0].id);

    // Plugged in again at the same port, the phone gets another address from the kernel.
    bed.unplug(devices::kP2KPhone);
    host->dispatchNotices();
    EXPECT_EQ(host->presentDevices(DeviceKind::ModemPort).size(), 1u);
    bed.add(devices::p2kPhone(devices::kP2KPhone, 1, 9));
    host->dispatchNotices();
    const auto again = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].path, "/dev/bus/usb/001/009");
    EXPECT_EQ(ids.count(again[0].id), 0u);
    EXPECT_EQ(ids.count(host->presentDevices(DeviceKind::P2KInterface)[0].id), 0u);
    EXPECT_EQ(again[1].id, all[1].id);
}

TEST_F(EnumerationTest, ANewDeviceIsListedOnceUdevHasAnnouncedItAndAModemOnceItsTtyIs) {
    const std::string second = devices::kRoot + "/usb1/1-3";
    bed.add(devices::modemPhone(second, 1, 7));
    bed.add(devices::modemTty(second, "ttyACM1", 1));
    bed.add(devices::p2kPhone(devices::kRoot + "/usb1/1-4", 1, 8));
    // In sysfs, but udev's events have not been read yet.
    EXPECT_EQ(host->presentDevices(DeviceKind::ModemPort).size(), 2u);
    EXPECT_EQ(host->presentDevices(DeviceKind::P2KInterface).size(), 1u);
    host->dispatchNotices();
    auto present = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(present.size(), 4u);
    EXPECT_EQ(present[2].path, "/dev/ttyACM1");
    EXPECT_EQ(host->presentDevices(DeviceKind::P2KInterface).size(), 2u);

    // The tty goes (its driver unbound): the modem is no longer listed.
    bed.uevent(second + "/1-3:1.0/tty/ttyACM1", "remove");
    host->dispatchNotices();
    present = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(present.size(), 3u);
    EXPECT_EQ(present[2].path, "/dev/bus/usb/001/008");
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
