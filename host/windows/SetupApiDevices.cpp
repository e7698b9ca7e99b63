/*
 * Lists the present interfaces of a device class through SetupAPI. describedInterfaces enumerates
 * them; for each one interfacePath reads the path and also fills the device data, which the
 * instance id and property reads then need. Variable-length values are read in two calls, one for
 * the size and one for the content. An unreadable path drops the interface, whereas an unreadable
 * property only leaves its text empty.
 */
#include "host/windows/SetupApiDevices.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dialdeck::hostwindows {

namespace {

// A device information list, destroyed with its owner.
class InfoList {
  public:
    explicit InfoList(HDEVINFO list) : list_(list) {}
    InfoList(const InfoList&) = delete;
    InfoList& operator=(const InfoList&) = delete;
    ~InfoList() {
        if (list_ != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(list_);
    }
    HDEVINFO get() const { return list_; }

  private:
    HDEVINFO list_ = INVALID_HANDLE_VALUE;
};

// The interface's path from its detail data, or nothing (the device data is filled too).
std::optional<std::string> interfacePath(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& entry,
                                         SP_DEVINFO_DATA& device) {
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(list, &entry, nullptr, 0, &required, &device);
    // The sizing call has no buffer and is meant to fail with ERROR_INSUFFICIENT_BUFFER; any other
    // result means there is no usable size.
    if (required == 0 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    // The bytes before the path. With 4 of them and a required size of 104, the path has room for
    // 100 bytes, and the block below takes 13 eight-byte units.
    constexpr std::size_t fixedPart = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (required <= fixedPart) return std::nullopt;
    // Aligned for the structure's leading DWORD.
    std::vector<std::uint64_t> block((required + sizeof(std::uint64_t) - 1) /
                                     sizeof(std::uint64_t));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
    // SetupAPI expects the size of the fixed structure here, not that of the whole block, and
    // rejects the call otherwise.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(list, &entry, detail, required, nullptr, &device)) {
        return std::nullopt;
    }
    const char* path = detail->DevicePath;
    const std::size_t room = required - fixedPart;
    // The search stops at the end of the room, so a path without a terminator is not read past the
    // buffer.
    return std::string(path, std::find(path, path + room, '\0'));
}

// The raw bytes of a registry property of a device; empty when it has none.
std::vector<std::uint8_t> propertyBytes(HDEVINFO list, SP_DEVINFO_DATA& device, DWORD code) {
    DWORD type = 0;
    DWORD required = 0;
    if (::SetupDiGetDeviceRegistryPropertyA(list, &device, code, &type, nullptr, 0, &required)) {
        return {};  // present and empty
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) return {};
    std::vector<std::uint8_t> bytes(required);
    if (!::SetupDiGetDeviceRegistryPropertyA(list, &device, code, &type, bytes.data(), required,
                                             &required)) {
        return {};
    }
    // The second call may report fewer bytes than the first; the unused tail is cut off.
    bytes.resize(std::min<std::size_t>(bytes.size(), required));
    return bytes;
}

// The device's instance id ("USB\VID_22B8&PID_4902&MI_08\6&2C3E4F5&0&0008"), which stays the
// device's own while it is present; its DevInst number where the system gives no id.
std::string instanceId(HDEVINFO list, SP_DEVINFO_DATA& device) {
    DWORD required = 0;
    ::SetupDiGetDeviceInstanceIdA(list, &device, nullptr, 0, &required);
    if (required > 0) {
        std::string id(required, '\0');
        if (::SetupDiGetDeviceInstanceIdA(list, &device, id.data(), required, nullptr)) {
            // The required size counts the terminating zero, which must not stay in the id.
            id.resize(id.find('\0') != std::string::npos ? id.find('\0') : id.size());
            return id;
        }
    }
    return "#" + std::to_string(device.DevInst);
}

}  // namespace

std::string propertyText(const std::vector<std::uint8_t>& bytes) {
    // A property of 257 bytes, its terminator included, still fits; one of 258 gives the empty
    // text.
    if (bytes.size() > kPropertyTextSize) return {};
    // Hardware ids come as a list of zero-terminated strings, so stopping at the first zero yields
    // the first id alone.
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

std::vector<DescribedInterface> describedInterfaces(const GUID& interfaceClass) {
    InfoList list(::SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr,
                                         DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (list.get() == INVALID_HANDLE_VALUE) return {};

    std::vector<DescribedInterface> present;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA entry{};
        // SetupAPI checks cbSize to learn the structure's version, so it must be set before each
        // call.
        entry.cbSize = sizeof entry;
        // Any failure ends the walk, normally the one that reports no more items.
        if (!::SetupDiEnumDeviceInterfaces(list.get(), nullptr, &interfaceClass, index, &entry)) {
            break;
        }
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        auto path = interfacePath(list.get(), entry, device);
        if (!path) continue;  // an interface that cannot be described is not listed
        // Must follow interfacePath, since all three reads here use the device data it filled.
        present.push_back({{instanceId(list.get(), device), std::move(*path),
                            propertyText(propertyBytes(list.get(), device, SPDRP_DEVICEDESC))},
                           propertyText(propertyBytes(list.get(), device, SPDRP_HARDWAREID))});
    }
    return present;
}

std::vector<usb::PresentDevice> presentInterfaces(const GUID& interfaceClass) {
    std::vector<usb::PresentDevice> present;
    for (auto& described : describedInterfaces(interfaceClass)) {
        present.push_back(std::move(described.device));
    }
    return present;
}

}  // namespace dialdeck::hostwindows
