#include "link/DeviceChangeWindow.h"

namespace dialdeck::link {

DeviceChangeWindow::DeviceChangeWindow(usb::Host& AHost, Handler AOnDeviceChange)
    : host_(AHost), onDeviceChange_(std::move(AOnDeviceChange)) {
    window_ = host_.createMessageWindow([this](usb::WindowMessage& message) { WndProc(message); });
}

void DeviceChangeWindow::WndProc(usb::WindowMessage& AMessage) {
    if (AMessage.msg == usb::WM_DEVICECHANGE) {
        // A notice must never take the message loop down: whatever goes wrong while it is
        // handled, including in the user's event handlers, ends that notice only.
        try {
            if (onDeviceChange_) onDeviceChange_(AMessage);
        } catch (...) {
        }
        AMessage.result = 0;
        return;
    }
    // A host may deliver messages while the window is still being made.
    AMessage.result = window_ ? host_.defWindowProc(*window_, AMessage) : 0;
}

}  // namespace dialdeck::link
