#pragma once

#include "link/DeviceList.h"
#include "p2k/TMotoP2KModemItem.h"
#include "usb/Host.h"

namespace dialdeck::p2k {

// The items of the phones present in P2K mode: the P2K command interfaces whose description
// holds "Test Command Interface". A refresh deletes the gone ones from the first to the last.
class TMotoP2KModemList : public link::DeviceList<TMotoP2KModemItem> {
  public:
    static constexpr link::Listing kListing{usb::DeviceKind::P2KInterface, "Test Command Interface",
                                            link::DeleteOrder::FirstToLast};

    // Lists the phones present now.
    explicit TMotoP2KModemList(usb::Host& AHost) : DeviceList(AHost, kListing) {}
};

}  // namespace dialdeck::p2k
