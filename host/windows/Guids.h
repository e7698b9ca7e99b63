#pragma once

#include "host/windows/Win32.h"
#include "usb/Host.h"

namespace dialdeck::hostwindows {

// {4E1E1E15-52D7-11D4-852D-00105AA6F80B}: the phone's P2K command interface, as the phone
// maker's driver presents it.
inline constexpr GUID kP2KCommandInterfaceClass{
    0x4E1E1E15, 0x52D7, 0x11D4, {0x85, 0x2D, 0x00, 0x10, 0x5A, 0xA6, 0xF8, 0x0B}};

// {A5DCBF10-6530-11D2-901F-00C04FB951ED}: every USB device; the phone's modem is one of them.
inline constexpr GUID GUID_DEVINTERFACE_USB_DEVICE{
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// The device interface class in which the system presents each kind of device.
inline const GUID& interfaceClassOf(usb::DeviceKind kind) {
    return kind == usb::DeviceKind::P2KInterface ? kP2KCommandInterfaceClass
                                                 : GUID_DEVINTERFACE_USB_DEVICE;
}

}  // namespace dialdeck::hostwindows
