#pragma once

#include "session/PhoneSession.h"
#include "usb/Host.h"

namespace dialdeck::ctl {

// A session made for one command and gone after it, as dialdeckctl runs each command:
// pressKeys(FreshSession(bus), ...).
class FreshSession {
  public:
    explicit FreshSession(usb::Host& host) : session_(host) {}
    operator session::PhoneSession&() { return session_; }

  private:
    session::PhoneSession session_;
};

}  // namespace dialdeck::ctl
