#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace dialdeck::hostlinux {

// Where a P2K command interface sits: the USB bus, the device's address on it and the
// interface number. Its path text is "usb:BBB:DDD:I", e.g. "usb:001:005:8".
struct UsbInterfaceAddress {
    std::uint8_t bus = 0;
    std::uint8_t device = 0;
    std::uint8_t interface = 0;

    friend bool operator==(const UsbInterfaceAddress&, const UsbInterfaceAddress&) = default;
};

std::string formatUsbInterfacePath(const UsbInterfaceAddress& address);

// Nothing when the text is not such a path (comm ports are opened by their /dev path).
std::optional<UsbInterfaceAddress> parseUsbInterfacePath(const std::string& path);

// True when the sys path `path` is `root` or lies below it.
bool isAtOrBelow(const std::string& path, const std::string& root);

// Removes `root` and every path below it.
void eraseAtOrBelow(std::set<std::string>& paths, const std::string& root);

}  // namespace dialdeck::hostlinux
