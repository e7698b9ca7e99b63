/*
 * Registers root-enumerated devices through SetupAPI, switches their interfaces on by writing to
 * the registry, and sends hidden windows the notices a plug event would cause. The GUID of a
 * device's interface class also serves as its setup class, and removal finds the devices again by
 * that GUID and the enumerator's name. Registering sends no notice: a caller that wants one passes
 * the returned path to the send itself. No state is kept in memory between calls, so registered
 * devices stay in the system until they are removed.
 */
#include "DriverSide.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/windows/Guids.h"
#include "host/windows/MessageWindows.h"

namespace dialdeck::hostwindows::test {
namespace {

constexpr char kEnumerator[] = "DIALDECKTEST";

// The registry form of a GUID: braces, and the eight bytes of Data4 split two and six. That is 38
// characters and the terminator, which fits the 40 bytes.
std::string registryName(const GUID& guid) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

// Switches an interface on, as a driver's IoSetDeviceInterfaceState does: its "Linked" value
// under the interface's key in the class's registry folder. Gives its path.
std::optional<std::string> link(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData,
                                const GUID& interfaceClass) {
    // 64 words of 8 bytes give 512 bytes, aligned for the structure laid over them. cbSize takes
    // the size of the fixed structure, not of the block; the block's size goes into the call,
    // which fails if the path does not fit.
    std::vector<std::uint64_t> block(64);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(
            set, &interfaceData, detail, static_cast<DWORD>(block.size() * 8), nullptr, nullptr)) {
        return std::nullopt;
    }
    const std::string path = detail->DevicePath;
    std::string name = path;  // \\?\root#... is kept as ##?#root#...
    name.replace(0, 4, "##?#");
    // The "#" subkey stands for an interface without a reference string, which is how
    // RegisterInterface creates it.
    const std::string key = "System\\CurrentControlSet\\Control\\DeviceClasses\\" +
                            registryName(interfaceClass) + "\\" + name + "\\#\\Control";
    HKEY control = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &control, nullptr) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const DWORD one = 1;
    const bool linked = ::RegSetValueExA(control, "Linked", 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&one), sizeof one) == 0;
    ::RegCloseKey(control);
    if (!linked) return std::nullopt;
    return path;
}

// Without DIGCF_DEVICEINTERFACE the GUID is taken as a setup class, the one RegisterInterface gave
// the device. Without DIGCF_PRESENT the list also holds devices that are not present. The test on
// the instance id, such as ROOT\DIALDECKTEST\0000, spares devices of other enumerators in the same
// class.
void removeFrom(const GUID& interfaceClass) {
    const GUID guid = interfaceClass;
    const HDEVINFO all = ::SetupDiGetClassDevsA(&guid, nullptr, nullptr, 0);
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

}  // namespace

std::optional<std::string> RegisterInterface(const GUID& interfaceClass,
                                             const std::string& description,
                                             const std::string& hardwareIds) {
    const GUID guid = interfaceClass;
    const HDEVINFO set = ::SetupDiCreateDeviceInfoList(&guid, nullptr);
    if (set == INVALID_HANDLE_VALUE) return std::nullopt;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    std::optional<std::string> path;
    // The steps build on each other and the first failure ends the chain, leaving the path empty.
    // The description is stored with its terminator, the hardware ids at exactly their given size,
    // since they bring their own zeros. Registering makes the device outlast the set destroyed
    // below.
    if (::SetupDiCreateDeviceInfoA(set, kEnumerator, &guid, description.c_str(), nullptr,
                                   DICD_GENERATE_ID, &device) &&
        ::SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC,
                                            reinterpret_cast<const BYTE*>(description.c_str()),
                                            static_cast<DWORD>(description.size() + 1)) &&
        ::SetupDiSetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID,
                                            reinterpret_cast<const BYTE*>(hardwareIds.data()),
                                            static_cast<DWORD>(hardwareIds.size())) &&
        ::SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr) &&
        ::SetupDiCreateDeviceInterfaceA(set, &device, &guid, nullptr, 0, &interfaceData)) {
        path = link(set, interfaceData, interfaceClass);
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return path;
}

void RemoveRegisteredDevices() {
    // One call for each class the tests register under; a device registered under a third class
    // would stay behind.
    removeFrom(kP2KCommandInterfaceClass);
    removeFrom(GUID_DEVINTERFACE_USB_DEVICE);
}

Broadcast::Broadcast(const GUID& interfaceClass, const std::string& name, DWORD deviceType) {
    // The size counts the header, the name and its terminator; the storage is rounded up to whole
    // 8-byte words. With the name at offset 28, a name of 36 characters gives 65 bytes, stored in
    // 9 words, while dbcc_size stays 65.
    const std::size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1;
    storage_.resize((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* notice = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(storage_.data());
    notice->dbcc_size = static_cast<DWORD>(size);
    notice->dbcc_devicetype = deviceType;
    notice->dbcc_classguid = interfaceClass;
    std::memcpy(notice->dbcc_name, name.c_str(), name.size() + 1);
}

int SendDeviceChange(WPARAM event, const GUID& interfaceClass, const std::string& path) {
    Broadcast notice(interfaceClass, path);
    int windows = 0;
    HWND window = nullptr;
    // Each search goes on from the window found last. The send waits for the window's answer, at
    // most 5 seconds, so the notice outlives its use; a window counts whether or not it answered.
    while ((window = ::FindWindowExA(HWND_MESSAGE, window, kHiddenWindowClass, nullptr)) !=
           nullptr) {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutA(window, WM_DEVICECHANGE, event, notice.lParam(), SMTO_NORMAL, 5000,
                              &answer);
        ++windows;
    }
    return windows;
}

}  // namespace dialdeck::hostwindows::test
