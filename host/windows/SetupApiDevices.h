#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/windows/Win32.h"
#include "usb/Host.h"

namespace dialdeck::hostwindows {

// The buffer a property text is read into: a longer property reads as the empty text.
inline constexpr std::size_t kPropertyTextSize = 257;

// The SetupAPI walk of a device interface class: its present interfaces in the system's order,
// each with its device's instance id, the interface's path and the device's description
// (SPDRP_DEVICEDESC). An interface whose detail cannot be read is left out.
std::vector<usb::PresentDevice> presentInterfaces(const GUID& interfaceClass);

// The same with the first hardware id of each device ("USB\VID_22B8&PID_4902&REV_0001").
struct DescribedInterface {
    usb::PresentDevice device;
    std::string hardwareId;
};
std::vector<DescribedInterface> describedInterfaces(const GUID& interfaceClass);

// A property text as Dialdeck reads it: the bytes up to the first zero byte, or all 257 when
// there is none; empty when the device lacks it or it does not fit 257 bytes.
std::string propertyText(const std::vector<std::uint8_t>& bytes);

}  // namespace dialdeck::hostwindows
