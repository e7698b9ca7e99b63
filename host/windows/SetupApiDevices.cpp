#include "host/windows/SetupApiDevices.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "host/windows/Guids.h"

namespace dialdeck::hostwindows {

SetupApiDevices::InfoList::InfoList(InfoList&& other) noexcept
    : list_(std::exchange(other.list_, INVALID_HANDLE_VALUE)) {}

SetupApiDevices::InfoList& SetupApiDevices::InfoList::operator=(InfoList&& other) noexcept {
    if (this != &other) {
        if (list_ != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(list_);
        list_ = std::exchange(other.list_, INVALID_HANDLE_VALUE);
    }
    return *this;
}

SetupApiDevices::InfoList::~InfoList() {
    if (list_ != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(list_);
}

namespace {

// The interface's path from its detail data, or nothing (the device data is filled too).
std::optional<std::string> interfacePath(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& entry,
                                         SP_DEVINFO_DATA& device) {
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(list, &entry, nullptr, 0, &required, &device);
    if (required == 0 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    constexpr std::size_t fixedPart = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (required <= fixedPart) return std::nullopt;
    // Aligned for the structure's leading DWORD.
    std::vector<std::uint64_t> block((required + sizeof(std::uint64_t) - 1) /
                                     sizeof(std::uint64_t));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!::SetupDiGetDeviceInterfaceDetailA(list, &entry, detail, required, nullptr, &device)) {
        return std::nullopt;
    }
    const char* path = detail->DevicePath;
    const std::size_t room = required - fixedPart;
    return std::string(path, std::find(path, path + room, '\0'));
}

}  // namespace

std::vector<usb::PresentInterface> SetupApiDevices::presentInterfaces(
    const usb::Guid& interfaceClass) {
    std::erase_if(walks_, [&](const Walk& walk) { return walk.interfaceClass == interfaceClass; });
    const GUID guid = toWin32(interfaceClass);
    InfoList list(
        ::SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (list.get() == INVALID_HANDLE_VALUE) return {};

    std::vector<usb::PresentInterface> present;
    std::vector<SP_DEVINFO_DATA> devices;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof entry;
        if (!::SetupDiEnumDeviceInterfaces(list.get(), nullptr, &guid, index, &entry)) break;
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        auto path = interfacePath(list.get(), entry, device);
        if (!path) {
            present.push_back({static_cast<std::uint32_t>(device.DevInst), {}, false});
            continue;
        }
        devices.push_back(device);
        present.push_back({static_cast<std::uint32_t>(device.DevInst), std::move(*path), true});
    }
    walks_.push_back({interfaceClass, std::move(list), std::move(devices)});
    return present;
}

std::optional<std::vector<std::uint8_t>> SetupApiDevices::property(std::uint32_t devInst,
                                                                   std::uint32_t code) {
    for (auto walk = walks_.rbegin(); walk != walks_.rend(); ++walk) {
        auto device = std::find_if(walk->devices.begin(), walk->devices.end(),
                                   [&](const SP_DEVINFO_DATA& d) { return d.DevInst == devInst; });
        if (device == walk->devices.end()) continue;
        DWORD type = 0;
        DWORD required = 0;
        if (::SetupDiGetDeviceRegistryPropertyA(walk->list.get(), &*device, code, &type, nullptr, 0,
                                                &required)) {
            return std::vector<std::uint8_t>{};  // present and empty
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) return std::nullopt;
        std::vector<std::uint8_t> bytes(required);
        if (!::SetupDiGetDeviceRegistryPropertyA(walk->list.get(), &*device, code, &type,
                                                 bytes.data(), required, &required)) {
            return std::nullopt;
        }
        bytes.resize(std::min<std::size_t>(bytes.size(), required));
        return bytes;
    }
    return std::nullopt;
}

}  // namespace dialdeck::hostwindows
