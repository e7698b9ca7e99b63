#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "usb/Guid.h"

namespace dialdeck::usb {

inline constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;

// Event codes carried in a WM_DEVICECHANGE message's first parameter.
inline constexpr std::uint32_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr std::uint32_t DBT_DEVICEQUERYREMOVE = 0x8001;
inline constexpr std::uint32_t DBT_DEVICEREMOVEPENDING = 0x8003;
inline constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;

// Device types of a notice's header.
inline constexpr std::uint32_t DBT_DEVTYP_VOLUME = 2;
inline constexpr std::uint32_t DBT_DEVTYP_PORT = 3;
inline constexpr std::uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;
inline constexpr std::uint32_t DBT_DEVTYP_HANDLE = 6;

// A device-change notice: the broadcast header (size, device type, reserved) and, for
// device interfaces, the class and the interface's path.
struct DeviceNotice {
    std::uint32_t size = 32;
    std::uint32_t deviceType = DBT_DEVTYP_DEVICEINTERFACE;
    std::uint32_t reserved = 0;
    Guid classGuid{};
    std::string name;
};

// The notice of a device interface's arrival or removal. Its size is that of the
// DEV_BROADCAST_DEVICEINTERFACE_A that holds the name: the 12-byte header, the 16-byte class and
// the name with its terminating zero.
inline DeviceNotice interfaceNotice(const Guid& interfaceClass, std::string name) {
    DeviceNotice notice;
    notice.size = static_cast<std::uint32_t>(28 + name.size() + 1);
    notice.deviceType = DBT_DEVTYP_DEVICEINTERFACE;
    notice.classGuid = interfaceClass;
    notice.name = std::move(name);
    return notice;
}

// A message handed to a hidden window. For WM_DEVICECHANGE, wParam is the event code and
// notice the notice it carries (null where the event carries none).
struct WindowMessage {
    std::uint32_t msg = 0;
    std::uintptr_t wParam = 0;
    const DeviceNotice* notice = nullptr;
    std::intptr_t result = 0;
};

}  // namespace dialdeck::usb
