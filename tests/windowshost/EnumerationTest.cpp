#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "at/TMotoATMode.h"
#include "host/windows/Win32.h"
#include "host/windows/WindowsHost.h"
#include "p2k/MotoP2KMode.h"
#include "usb/USBCtrls.h"

namespace dialdeck::hostwindows {
namespace {

const GUID kP2KClass = {
    0x4E1E1E15, 0x52D7, 0x11D4, {0x85, 0x2D, 0x00, 0x10, 0x5A, 0xA6, 0xF8, 0x0B}};
constexpr char kEnumerator[] = "DIALDECKTEST";

// Every device this test has registered in the prefix, also those a failed run left behind.
void removeRegisteredDevices() {
    const HDEVINFO all = ::SetupDiGetClassDevsA(&kP2KClass, nullptr, nullptr, 0);
    if (all == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(all, i, &device); ++i) {
        char id[256] = {};
        if (::SetupDiGetDeviceInstanceIdA(all, &device, id, sizeof id, nullptr) &&
            std::string(id).find(std::string("\\") + kEnumerator + "\\") != std::string::npos) {
            ::SetupDiRemoveDevice(all, &device);
        }
    }
    ::SetupDiDestroyDeviceInfoList(all);
}

// Switches an interface on, as a driver's IoSetDeviceInterfaceState does: its "Linked" value
// under the interface's key in the class's registry folder.
bool link(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData) {
    std::vector<std::uint64_t> block(64);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(
            set, &interfaceData, detail, static_cast<DWORD>(block.size() * 8), nullptr, nullptr)) {
        return false;
    }
    std::string name = detail->DevicePath;  // \\?\root#... is kept as ##?#root#...
    name.replace(0, 4, "##?#");
    const std::string path =
        "System\\CurrentControlSet\\Control\\DeviceClasses\\"
        "{4E1E1E15-52D7-11D4-852D-00105AA6F80B}\\" +
        name + "\\#\\Control";
    HKEY control = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &control, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD one = 1;
    const bool linked = ::RegSetValueExA(control, "Linked", 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&one), sizeof one) == 0;
    ::RegCloseKey(control);
    return linked;
}

// A P2K command interface as the maker's driver presents one: a device with a description
// and hardware ids, and an interface of the P2K class on it, switched on ("Linked") in the
// registry as a driver's IoSetDeviceInterfaceState does.
bool registerInterface(const std::string& description, const std::string& hardwareIds) {
    const HDEVINFO set = ::SetupDiCreateDeviceInfoList(&kP2KClass, nullptr);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    bool ok =
        set != INVALID_HANDLE_VALUE &&
        ::SetupDiCreateDeviceInfoA(set, kEnumerator, &kP2KClass, description.c_str(), nullptr,
                                   DICD_GENERATE_ID, &device) &&
        ::SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC,
                                            reinterpret_cast<const BYTE*>(description.c_str()),
                                            static_cast<DWORD>(description.size() + 1)) &&
        ::SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID,
                                            reinterpret_cast<const BYTE*>(hardwareIds.data()),
                                            static_cast<DWORD>(hardwareIds.size())) &&
        ::SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr) &&
        ::SetupDiCreateDeviceInterfaceA(set, &device, &kP2KClass, nullptr, 0, &interfaceData);
    if (ok) ok = link(set, interfaceData);
    if (set != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(set);
    return ok;
}

TEST(EnumerationTest, NoPhoneGivesNoDevicesAndNoError) {
    removeRegisteredDevices();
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
    removeRegisteredDevices();
    struct Cleanup {
        ~Cleanup() { removeRegisteredDevices(); }
    } cleanup;
    const char phoneIds[] = "USB\\VID_22B8&PID_4902&MI_08\0USB\\VID_22B8\0";
    const char otherIds[] = "ROOT\\OTHER\0";
    ASSERT_TRUE(registerInterface("Motorola Test Command Interface",
                                  std::string(phoneIds, sizeof phoneIds)));
    ASSERT_TRUE(registerInterface("Some Other Interface", std::string(otherIds, sizeof otherIds)));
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
    phones.SetOnDebug([&](p2k::TMotoP2KModemItem&, const std::string& text, usb::TDebugType, bool) {
        reports.push_back(text);
    });
    EXPECT_FALSE(item->Open());
    EXPECT_EQ(reports, std::vector<std::string>{"Open Phone Failed"});
}

}  // namespace
}  // namespace dialdeck::hostwindows
