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

TEST_F(EnumerationTest, EveryUsbDeviceIsListedAndOnlyThePhoneInModemModeIsTheModem) {
    const auto present = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(present.size(), 3u);
    EXPECT_EQ(present[0], (usb::PresentDevice{devices::kP2KPhone + "#5", "/dev/bus/usb/001/005",
                                              "Motorola Phone (E398)"}));
    EXPECT_EQ(present[1], (usb::PresentDevice{devices::kModemPhone + "#6", "/dev/ttyACM0",
                                              "Motorola USB Modem"}));
    EXPECT_EQ(present[2], (usb::PresentDevice{devices::kMouse + "#3", "/dev/bus/usb/002/003",
                                              "USB Optical Mouse"}));
}

TEST_F(EnumerationTest, IdsAreUniqueStableAndRenewedWhenADeviceComesBack) {
    const auto p2k = host->presentDevices(DeviceKind::P2KInterface);
    const auto all = host->presentDevices(DeviceKind::ModemPort);
    std::set<std::string> ids{p2k[0].id};
    for (const auto& device : all) ids.insert(device.id);
    EXPECT_EQ(ids.size(), 4u);

    EXPECT_EQ(host->presentDevices(DeviceKind::ModemPort)[2].id, all[2].id);

    // Plugged in again at the same port, the mouse gets another address from the kernel.
    bed.unplug(devices::kMouse);
    EXPECT_EQ(host->presentDevices(DeviceKind::ModemPort).size(), 2u);
    bed.add(devices::mouse(4));
    const auto again = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].path, "/dev/bus/usb/002/004");
    EXPECT_EQ(ids.count(again[2].id), 0u);
    EXPECT_EQ(again[0].id, all[0].id);
}

TEST_F(EnumerationTest, ANewDeviceIsListedOnceUdevHasAnnouncedItAndAModemOnceItsTtyIs) {
    const std::string second = devices::kRoot + "/usb1/1-3";
    bed.add(devices::modemPhone(second, 1, 7));
    bed.add(devices::modemTty(second, "ttyACM1", 1));
    bed.add(devices::p2kPhone(devices::kRoot + "/usb1/1-4", 1, 8));
    // In sysfs, but udev's events have not been read yet.
    EXPECT_EQ(host->presentDevices(DeviceKind::ModemPort).size(), 3u);
    EXPECT_EQ(host->presentDevices(DeviceKind::P2KInterface).size(), 1u);
    host->dispatchNotices();
    auto present = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(present.size(), 5u);
    EXPECT_EQ(present[2].path, "/dev/ttyACM1");
    EXPECT_EQ(host->presentDevices(DeviceKind::P2KInterface).size(), 2u);

    // The tty goes (its driver unbound): the modem is no longer listed.
    bed.uevent(second + "/1-3:1.0/tty/ttyACM1", "remove");
    host->dispatchNotices();
    present = host->presentDevices(DeviceKind::ModemPort);
    ASSERT_EQ(present.size(), 4u);
    EXPECT_EQ(present[2].path, "/dev/bus/usb/001/008");
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
