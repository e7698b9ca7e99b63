#pragma once

#include "link/LinkComponent.h"
#include "p2k/TMotoP2KModemItem.h"
#include "p2k/TMotoP2KModemList.h"
#include "usb/Host.h"

namespace dialdeck::p2k {

class TMotoP2KMode;
using TNotifyEvent = link::TNotifyEvent<TMotoP2KMode>;

// The P2K link: the phone list kept in step with the P2K command interfaces that come and go.
class TMotoP2KMode : public link::LinkComponent<TMotoP2KMode, TMotoP2KModemList> {
  public:
    explicit TMotoP2KMode(usb::Host& AHost)
        : LinkComponent(AHost, "MotoP2KMode components for Dialdeck, version 1.0") {}
};

}  // namespace dialdeck::p2k
