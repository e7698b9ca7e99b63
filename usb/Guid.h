#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace dialdeck::usb {

// A device interface class identifier, laid out as the Windows GUID it stands for.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend constexpr auto operator<=>(const Guid&, const Guid&) = default;
};

// {4E1E1E15-52D7-11D4-852D-00105AA6F80B}: the phone's P2K command interface.
inline constexpr Guid kP2KCommandInterfaceClass{
    0x4E1E1E15, 0x52D7, 0x11D4, {0x85, 0x2D, 0x00, 0x10, 0x5A, 0xA6, 0xF8, 0x0B}};

// {A5DCBF10-6530-11D2-901F-00C04FB951ED}: every USB device.
inline constexpr Guid GUID_DEVINTERFACE_USB_DEVICE{
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

}  // namespace dialdeck::usb
