#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverSide.h"
#include "at/TMotoATMode.h"
#include "host/windows/Win32.h"
#include "host/windows/WindowsHost.h"
#include "p2k/TMotoP2KMode.h"
#include "usb/USBCtrls.h"

namespace dialdeck::hostwindows {
namespace {

using test::RegisterInterface;
using test::RemoveRegisteredDevices;

TEST(EnumerationTest, NoPhoneGivesNoDevicesAndNoError) {
    RemoveRegisteredDevices();
    WindowsHost host;
    usb::TUSBDevises devises(2);  // what a previous walk left is discarded
    usb::GetUSBDevises(host, usb::kP2KCommandInterfaceClass, "Test Command Interface", devises);
    EXPECT_TRUE(devises.empty());
    devises.resize(1);
    usb::GetUSBDevises(host, usb::GUID_DEVINTERFACE_USB_DEVICE, "Motorola USB Modem", devises);
    EXPECT_TRUE(devises.empty());
    EXPECT_FALSE(host.deviceProperty(0x12345, SPDRP_DEVICEDESC));

    p2k::TMotoP2KMode phones(host);
    at::TMotoATMode modems(host);
    EXPECT_EQ(phones.DeviseList().GetItem(0), nullptr);
    EXPECT_EQ(modems.DeviseList().GetItem(0), nullptr);
}

TEST(EnumerationTest, ARegisteredInterfaceIsListedWithItsPathAndProperties) {
    RemoveRegisteredDevices();
    struct Cleanup {
        ~Cleanup() { RemoveRegisteredDevices(); }
    } cleanup;
    const char phoneIds[] = "USB\\VID_22B8&PID_4902&MI_08\0USB\\VID_22B8\0";
    const char otherIds[] = "ROOT\\OTHER\0";
    ASSERT_TRUE(RegisterInterface(usb::kP2KCommandInterfaceClass, "Motorola Test Command Interface",
                                  std::string(phoneIds, sizeof phoneIds)));
    ASSERT_TRUE(RegisterInterface(usb::kP2KCommandInterfaceClass, "Some Other Interface",
                                  std::string(otherIds, sizeof otherIds)));
    WindowsHost host;
    usb::TUSBDevises devises;
    usb::GetUSBDevises(host, usb::kP2KCommandInterfaceClass, "", devises);
    ASSERT_EQ(devises.size(), 2u);
    EXPECT_NE(devises[0].DevicePath, devises[1].DevicePath);
    EXPECT_NE(devises[0].DevInst, devises[1].DevInst);

    usb::GetUSBDevises(host, usb::kP2KCommandInterfaceClass, "test command INTERFACE", devises);
    ASSERT_EQ(devises.size(), 1u);
    const usb::TUSBDevise& phone = devises[0];
    EXPECT_EQ(phone.DeviceDesc, "Motorola Test Command Interface");
    EXPECT_EQ(phone.HardwareID, "USB\\VID_22B8&PID_4902&MI_08") << "the first of the list";
    EXPECT_EQ(phone.DevicePath.rfind("\\\\?\\", 0), 0u) << phone.DevicePath;
    EXPECT_NE(phone.DevicePath.find("{4e1e1e15-52d7-11d4-852d-00105aa6f80b}"), std::string::npos)
        << phone.DevicePath;
    EXPECT_EQ(phone.FriendlyName, "") << "a property the device does not have";

    // The link lists it; nothing stands behind its path, so it does not open.
    p2k::TMotoP2KMode phones(host);
    p2k::TMotoP2KModemItem* item = phones.DeviseList().GetItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ModemInfo(), phone);
    std::vector<std::string> reports;
    phones.SetOnDebug([&](p2k::TMotoP2KModemItem&, const std::string& text, link::TDebugType, bool) {
        reports.push_back(text);
    });
    EXPECT_FALSE(item->Open());
    EXPECT_EQ(reports, std::vector<std::string>{"Open Phone Failed"});
}

}  // namespace
}  // namespace dialdeck::hostwindows
