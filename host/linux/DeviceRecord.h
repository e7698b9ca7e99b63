#pragma once

#include <cstdint>
#include <string>

#include "usb/Host.h"

namespace dialdeck::hostlinux {

inline constexpr std::uint16_t kMotorolaVendorId = 0x22B8;
using usb::kP2KInterfaceNumber;

// One present device of a kind as the scan and the notices see it.
struct DeviceRecord {
    usb::DeviceKind kind = usb::DeviceKind::ModemPort;
    // The USB device or interface it stands for, and the address the kernel gave the device at
    // its plug-in: "<sys path>#<address>". A device pulled and plugged back into the same port
    // comes back under another id, so that the links take it for the new device it is.
    std::string id;
    std::string devicePath;   // what open() takes
    std::string description;  // "Motorola Test Command Interface", "Motorola USB Modem", ...

    friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

}  // namespace dialdeck::hostlinux
