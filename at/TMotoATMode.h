#pragma once

#include "at/TMotoATModemItem.h"
#include "at/TMotoATModemList.h"
#include "link/LinkComponent.h"
#include "usb/Host.h"

namespace dialdeck::at {

class TMotoATMode;
using TNotifyEvent = link::TNotifyEvent<TMotoATMode>;

// The AT link: follows every USB device that comes and goes, keeps the list of phones in modem
// mode in step, and tells its owner through OnArrival and OnRemove.
class TMotoATMode : public link::LinkComponent<TMotoATMode, TMotoATModemList> {
  public:
    explicit TMotoATMode(usb::Host& AHost)
        : LinkComponent(AHost, "Dialdeck AT link 1.0: phones in modem mode") {}
};

}  // namespace dialdeck::at
