#pragma once

#include <vector>

#include "host/Platform.h"
#include "host/windows/SetupApiDevices.h"
#include "usb/Host.h"

namespace dialdeck::hostwindows {

// The Motorola devices (VID_22B8) among the USB devices present, and for each one that is
// neither a modem nor matched by a P2K interface of the same vendor and product id, that the
// phone maker's driver is missing. `usbDevices` and `p2kInterfaces` as describedInterfaces
// gives them for each class.
std::vector<platform::Finding> examineDevices(const std::vector<DescribedInterface>& usbDevices,
                                              const std::vector<DescribedInterface>& p2kInterfaces);

}  // namespace dialdeck::hostwindows
