#pragma once

#include "at/TMotoATModemItem.h"
#include "link/DeviceList.h"
#include "usb/Host.h"

namespace dialdeck::at {

// The phones attached in modem mode: the USB devices whose description holds "Motorola USB
// Modem". A refresh deletes the gone ones from the last to the first.
class TMotoATModemList : public link::DeviceList<TMotoATModemItem> {
  public:
    static constexpr link::Listing kListing{usb::DeviceKind::ModemPort, "Motorola USB Modem",
                                            link::DeleteOrder::LastToFirst};

    // Lists the modems present now.
    explicit TMotoATModemList(usb::Host& AHost) : DeviceList(AHost, kListing) {}
};

}  // namespace dialdeck::at
