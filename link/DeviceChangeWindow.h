#pragma once

#include <functional>
#include <memory>

#include "usb/DeviceNotice.h"
#include "usb/Host.h"

namespace dialdeck::link {

// A link component's hidden window: it hands every WM_DEVICECHANGE to the component's
// handler, swallowing whatever that handler throws, and answers 0; other messages go to the
// host's default handling. Not movable: the window's procedure points back at this object.
class DeviceChangeWindow {
  public:
    using Handler = std::function<void(usb::WindowMessage& AMessage)>;

    DeviceChangeWindow(usb::Host& AHost, Handler AOnDeviceChange);
    DeviceChangeWindow(const DeviceChangeWindow&) = delete;
    DeviceChangeWindow& operator=(const DeviceChangeWindow&) = delete;

    usb::MessageWindow& window() { return *window_; }

    void WndProc(usb::WindowMessage& AMessage);

  private:
    usb::Host& host_;
    Handler onDeviceChange_;
    std::unique_ptr<usb::MessageWindow> window_;
};

}  // namespace dialdeck::link
