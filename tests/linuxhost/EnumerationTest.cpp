#include <set>
#include <string>

#include "HostFixture.h"
#include "usb/Guid.h"

namespace dialdeck::hostlinux::test {
namespace {

using namespace std::string_literals;

// SetupAPI property codes.
constexpr std::uint32_t kDeviceDesc = 0, kHardwareId = 1, kCompatibleIds = 2, kService = 4,
                        kClass = 7, kClassGuid = 8, kDriver = 9, kMfg = 11, kFriendlyName = 12,
                        kLocation = 13, kPdoName = 14, kCapabilities = 15, kBusNumber = 21,
                        kAddress = 28;

using EnumerationTest = HostFixture;

TEST_F(EnumerationTest, TheP2KPhoneShowsOneCommandInterface) {
    const auto present = host->presentInterfaces(usb::kP2KCommandInterfaceClass);
    ASSERT_EQ(present.size(), 1u);
    EXPECT_EQ(present[0].devicePath, "usb:001:005:8");
    EXPECT_TRUE(present[0].detailAvailable);
    EXPECT_NE(present[0].devInst, 0u);

    const auto property = [&](std::uint32_t code) {
        return bytesText(host->deviceProperty(present[0].devInst, code));
    };
    EXPECT_EQ(property(kDeviceDesc), "Motorola Test Command Interface\0"s);
    EXPECT_EQ(property(kHardwareId),
              "USB\\VID_22B8&PID_4902&REV_0001&MI_08\0USB\\VID_22B8&PID_4902&MI_08\0\0"s);
    EXPECT_EQ(property(kCompatibleIds),
              "USB\\Class_FF&SubClass_FF&Prot_FF\0USB\\Class_FF&SubClass_FF\0USB\\Class_FF\0\0"s);
    EXPECT_EQ(property(kMfg), "Motorola Inc.\0"s);
    EXPECT_EQ(property(kFriendlyName), "Motorola Phone (E398)\0"s);
    EXPECT_EQ(property(kClass), "USB\0"s);
    EXPECT_EQ(property(kLocation), "1-1:1.8\0"s);
    EXPECT_EQ(property(kPdoName), devices::kP2KPhone + "/1-1:1.8\0"s);
    EXPECT_EQ(property(kBusNumber), "\x01\0\0\0"s);
    EXPECT_EQ(property(kAddress), "\x01\0\0\0"s);
    for (const std::uint32_t absent : {kService, kClassGuid, kDriver, kCapabilities, 30u}) {
        EXPECT_EQ(property(absent), "<absent>") << "property " << absent;
    }
}

TEST_F(EnumerationTest, EveryUsbDeviceIsListedAndOnlyThePhoneInModemModeIsTheModem) {
    const auto present = host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(present.size(), 3u);
    EXPECT_EQ(present[0].devicePath, "/dev/bus/usb/001/005");
    EXPECT_EQ(present[1].devicePath, "/dev/ttyACM0");
    EXPECT_EQ(present[2].devicePath, "/dev/bus/usb/002/003");

    const auto property = [&](std::size_t i, std::uint32_t code) {
        return bytesText(host->deviceProperty(present[i].devInst, code));
    };
    EXPECT_EQ(property(0, kDeviceDesc), "Motorola Phone (E398)\0"s);
    EXPECT_EQ(property(0, kHardwareId),
              "USB\\VID_22B8&PID_4902&REV_0001\0USB\\VID_22B8&PID_4902\0\0"s);
    EXPECT_EQ(property(0, kService), "usb\0"s);

    EXPECT_EQ(property(1, kDeviceDesc), "Motorola USB Modem\0"s);
    EXPECT_EQ(property(1, kHardwareId),
              "USB\\VID_22B8&PID_3802&REV_0001\0USB\\VID_22B8&PID_3802\0\0"s);
    EXPECT_EQ(property(1, kCompatibleIds),
              "USB\\Class_02&SubClass_00&Prot_00\0USB\\Class_02&SubClass_00\0USB\\Class_02\0\0"s);
    EXPECT_EQ(property(1, kFriendlyName), "Motorola Phone (V3)\0"s);
    EXPECT_EQ(property(1, kService), "cdc_acm\0"s);
    EXPECT_EQ(property(1, kClass), "Modem\0"s);
    EXPECT_EQ(property(1, kLocation), "1-2\0"s);
    EXPECT_EQ(property(1, kAddress), "\x02\0\0\0"s);

    EXPECT_EQ(property(2, kDeviceDesc), "USB Optical Mouse\0"s);
    EXPECT_EQ(property(2, kMfg), "Logitech\0"s);
    EXPECT_EQ(property(2, kHardwareId),
              "USB\\VID_046D&PID_C077&REV_7200\0USB\\VID_046D&PID_C077\0\0"s);
    EXPECT_EQ(property(2, kBusNumber), "\x02\0\0\0"s);
    EXPECT_EQ(property(2, kAddress), "\x04\0\0\0"s);  // port 4 of hub 2-1
    EXPECT_EQ(property(2, kPdoName), devices::kMouse + "\0"s);
}

TEST_F(EnumerationTest, DevInstIsUniqueStableAndRenewedWhenADeviceComesBack) {
    const auto p2k = host->presentInterfaces(usb::kP2KCommandInterfaceClass);
    const auto all = host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE);
    std::set<std::uint32_t> ids{p2k[0].devInst};
    for (const auto& device : all) ids.insert(device.devInst);
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.count(0), 0u);

    EXPECT_EQ(host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE)[2].devInst,
              all[2].devInst);

    bed.unplug(devices::kMouse);
    EXPECT_EQ(host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE).size(), 2u);
    EXPECT_FALSE(host->deviceProperty(all[2].devInst, kDeviceDesc));
    bed.add(devices::mouse());
    const auto again = host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].devicePath, "/dev/bus/usb/002/003");
    EXPECT_EQ(ids.count(again[2].devInst), 0u);
    EXPECT_EQ(again[0].devInst, all[0].devInst);
}

TEST_F(EnumerationTest, ANewDeviceIsListedOnceUdevHasAnnouncedItAndAModemOnceItsTtyIs) {
    const std::string second = devices::kRoot + "/usb1/1-3";
    bed.add(devices::modemPhone(second, 1, 7));
    bed.add(devices::modemTty(second, "ttyACM1", 1));
    bed.add(devices::p2kPhone(devices::kRoot + "/usb1/1-4", 1, 8));
    // In sysfs, but udev's events have not been read yet.
    EXPECT_EQ(host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE).size(), 3u);
    EXPECT_EQ(host->presentInterfaces(usb::kP2KCommandInterfaceClass).size(), 1u);
    host->dispatchNotices();
    auto present = host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(present.size(), 5u);
    EXPECT_EQ(present[2].devicePath, "/dev/ttyACM1");
    EXPECT_EQ(host->presentInterfaces(usb::kP2KCommandInterfaceClass).size(), 2u);

    // The tty goes (its driver unbound): the modem is no longer listed.
    bed.uevent(second + "/1-3:1.0/tty/ttyACM1", "remove");
    host->dispatchNotices();
    present = host->presentInterfaces(usb::GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(present.size(), 4u);
    EXPECT_EQ(present[2].devicePath, "/dev/bus/usb/001/008");
}

}  // namespace
}  // namespace dialdeck::hostlinux::test
