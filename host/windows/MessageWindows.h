#pragma once

#include <memory>

#include "host/windows/Win32.h"
#include "usb/Host.h"

namespace dialdeck::hostwindows {

// The window class of the hidden windows.
inline constexpr char kHiddenWindowClass[] = "DialdeckDeviceNotices";

// What a WM_DEVICECHANGE means to the links: only the arrival (DBT_DEVICEARRIVAL) and the
// completed removal (DBT_DEVICEREMOVECOMPLETE) of a device interface count. The notice is read
// for those two events alone, and only its header's device type.
usb::TDeviceChangeKind DecodeDeviceChange(WPARAM AEvent, LPARAM ANotice);

// A watch of one device interface class: a message-only window of the class above, registered
// with RegisterDeviceNotification, that hands the arrivals and removals it is sent to the
// handler (whatever the handler throws ends that notice only) and answers 0 to every
// WM_DEVICECHANGE; other messages get DefWindowProc. The registration is undone and the window
// destroyed when the watch goes, also from inside its own handler.
class HiddenWindow final : public usb::DeviceWatch {
  public:
    HiddenWindow(const GUID& interfaceClass, usb::DeviceChangeHandler handler);
    ~HiddenWindow() override;
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // Null when the system would not make the window.
    HWND handle() const;
    // False when the system gave no registration: the window then hears nothing.
    bool registered() const { return registration_ != nullptr; }

    struct State;

  private:
    std::shared_ptr<State> state_;
    HDEVNOTIFY registration_ = nullptr;
};

// RegisterDeviceNotification of a window for the arrivals and removals of an interface class;
// null when the system gave none.
HDEVNOTIFY RegisterInterfaceNotification(const GUID& AGuid, HWND AWindow);

}  // namespace dialdeck::hostwindows
