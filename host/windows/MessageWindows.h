#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/windows/Win32.h"
#include "usb/DeviceNotice.h"
#include "usb/Guid.h"
#include "usb/Host.h"

namespace dialdeck::hostwindows {

// The window class of the hidden windows.
inline constexpr char kHiddenWindowClass[] = "DialdeckDeviceNotices";

// The notice a WM_DEVICECHANGE carries, in the core's terms: the broadcast header and, for a
// device interface, its class and name (ANSI, as the system gives it to an ANSI window).
// Nothing for events that carry no notice.
std::optional<usb::DeviceNotice> decodeNotice(WPARAM event, LPARAM notice);

// A real hidden window: message-only, of the class above, its messages handed to a
// WindowProc. Its notice registrations are undone and the window destroyed when it goes.
class HiddenWindow final : public usb::MessageWindow {
  public:
    explicit HiddenWindow(usb::WindowProc proc);
    ~HiddenWindow() override;
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // Null when the system would not make the window.
    HWND handle() const;
    // RegisterDeviceNotification for the arrivals and removals of a device interface class.
    bool registerFor(const usb::Guid& interfaceClass);
    // DefWindowProc for a message this window is handling, with the message's own parameters
    // (the core's message does not carry the second one).
    std::intptr_t defaultAnswer(const usb::WindowMessage& message) const;

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::vector<HDEVNOTIFY> registrations_;
};

}  // namespace dialdeck::hostwindows
