#pragma once

#include <cstdint>
#include <string>

#include "usb/Guid.h"

namespace dialdeck::hostlinux {

inline constexpr std::uint16_t kMotorolaVendorId = 0x22B8;
// The phone's P2K command interface: the interface that the setup header's index 8 addresses.
inline constexpr std::uint8_t kP2KInterfaceNumber = 8;

// One present device interface as the enumeration and the notices see it.
struct DeviceRecord {
    usb::Guid interfaceClass{};
    std::string sysPath;     // the USB device or interface it stands for; owns its DevInst
    std::string devicePath;  // what open() takes

    friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

}  // namespace dialdeck::hostlinux
