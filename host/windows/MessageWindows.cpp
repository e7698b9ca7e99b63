/*
 * Turns the system's device notices into handler calls through a message-only window. The
 * constructor gives the window a raw pointer to the shared State, then registers for notices;
 * WndProc finds the State again in the window's user data, decodes the notice and calls the
 * handler. Construction and destruction belong on one thread, which must also dispatch messages:
 * DestroyWindow works only on the thread that created the window.
 */
#include "host/windows/MessageWindows.h"

#include <utility>

namespace dialdeck::hostwindows {

struct HiddenWindow::State : std::enable_shared_from_this<HiddenWindow::State> {
    usb::DeviceChangeHandler handler;
    HWND hwnd = nullptr;
    bool live = false;  // between creation and destruction notices go to the handler
};

// The event is checked before the pointer is touched, because other events need not carry a
// DEV_BROADCAST_HDR in their LPARAM.
usb::TDeviceChangeKind DecodeDeviceChange(WPARAM AEvent, LPARAM ANotice) {
    if (AEvent != DBT_DEVICEARRIVAL && AEvent != DBT_DEVICEREMOVECOMPLETE) {
        return usb::TDeviceChangeKind::dcNone;
    }
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(ANotice);
    if (header == nullptr || header->dbch_size < sizeof(DEV_BROADCAST_HDR) ||
        header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        return usb::TDeviceChangeKind::dcNone;
    }
    return AEvent == DBT_DEVICEARRIVAL ? usb::TDeviceChangeKind::dcArrival
                                       : usb::TDeviceChangeKind::dcRemove;
}

HDEVNOTIFY RegisterInterfaceNotification(const GUID& AGuid, HWND AWindow) {
    // A null window ends here, so the constructor can pass on a failed creation unchecked.
    if (AWindow == nullptr) return nullptr;
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_reserved = 0;
    filter.dbcc_classguid = AGuid;
    return ::RegisterDeviceNotificationA(AWindow, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

namespace {

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null until WM_NCCREATE has stored the pointer and again after WM_NCDESTROY has cleared it,
    // hence the null test below.
    auto* state = reinterpret_cast<HiddenWindow::State*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (msg != WM_DEVICECHANGE) return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    if (state == nullptr || !state->live || !state->handler) return 0;

    const usb::TDeviceChangeKind kind = DecodeDeviceChange(wParam, lParam);
    if (kind == usb::TDeviceChangeKind::dcNone) return 0;
    // The handler may end the watch, and with it the window; the state stays until this call
    // is over.
    const std::shared_ptr<HiddenWindow::State> keep = state->shared_from_this();
    const usb::DeviceChangeHandler handler = state->handler;
    try {
        handler(kind);
    } catch (...) {
        // Nothing may unwind through the system's frames.
    }
    return 0;
}

}  // namespace

HiddenWindow::HiddenWindow(const GUID& interfaceClass, usb::DeviceChangeHandler handler)
    : state_(std::make_shared<State>()) {
    state_->handler = std::move(handler);
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kHiddenWindowClass;
    ::RegisterClassA(&windowClass);  // fails harmlessly once the class exists
    state_->hwnd = ::CreateWindowExA(0, kHiddenWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, instance, state_.get());
    // Set before registering, so that the very first notice can already reach the handler.
    state_->live = state_->hwnd != nullptr;
    registration_ = RegisterInterfaceNotification(interfaceClass, state_->hwnd);
}

HiddenWindow::~HiddenWindow() {
    // Cleared first: a notice delivered while the steps below run is answered with 0 and no longer
    // reaches the handler.
    state_->live = false;
    if (registration_ != nullptr) ::UnregisterDeviceNotification(registration_);
    // DestroyWindow sends WM_NCDESTROY before it returns, which drops the window's raw pointer
    // while the State still exists.
    if (state_->hwnd != nullptr) ::DestroyWindow(std::exchange(state_->hwnd, nullptr));
}

HWND HiddenWindow::handle() const {
    return state_->hwnd;
}

}  // namespace dialdeck::hostwindows
