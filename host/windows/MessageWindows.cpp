#include "host/windows/MessageWindows.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "host/windows/Guids.h"

namespace dialdeck::hostwindows {

namespace {

// The parameters of a message the window is handling; nested handling forms a chain.
struct RealMessage {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const RealMessage* outer = nullptr;
};

}  // namespace

struct HiddenWindow::State : std::enable_shared_from_this<HiddenWindow::State> {
    usb::WindowProc proc;
    HWND hwnd = nullptr;
    bool live = false;  // between creation and destruction messages go to proc
    const RealMessage* current = nullptr;
};

std::optional<usb::DeviceNotice> decodeNotice(WPARAM event, LPARAM notice) {
    // The events from arrival to the custom event carry a DEV_BROADCAST_HDR.
    if (notice == 0 || event < DBT_DEVICEARRIVAL || event > DBT_CUSTOMEVENT) return std::nullopt;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(notice);
    if (header->dbch_size < sizeof(DEV_BROADCAST_HDR)) return std::nullopt;
    usb::DeviceNotice decoded;
    decoded.size = header->dbch_size;
    decoded.deviceType = header->dbch_devicetype;
    decoded.reserved = header->dbch_reserved;
    constexpr std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    if (decoded.deviceType == DBT_DEVTYP_DEVICEINTERFACE && decoded.size >= nameOffset) {
        const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(notice);
        decoded.classGuid = fromWin32(device->dbcc_classguid);
        // The name runs to its zero or to the notice's stated end, whichever comes first.
        const char* name = device->dbcc_name;
        const char* end = name + (decoded.size - nameOffset);
        decoded.name.assign(name, std::find(name, end, '\0'));
    }
    return decoded;
}

namespace {

LRESULT CALLBACK hiddenWindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<HiddenWindow::State*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (state == nullptr || !state->live || !state->proc) {
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    // The handler may destroy the window, and with it the HiddenWindow; the state stays
    // until this call is over.
    const std::shared_ptr<HiddenWindow::State> keep = state->shared_from_this();
    const usb::WindowProc proc = state->proc;
    std::optional<usb::DeviceNotice> notice;
    if (msg == WM_DEVICECHANGE) notice = decodeNotice(wParam, lParam);
    usb::WindowMessage message{msg, wParam, notice ? &*notice : nullptr, 0};
    const RealMessage real{msg, wParam, lParam, state->current};
    state->current = &real;
    try {
        proc(message);
    } catch (...) {
        // Nothing may unwind through the system's frames.
        message.result = msg == WM_DEVICECHANGE ? 0 : ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    state->current = real.outer;
    return message.result;
}

}  // namespace

HiddenWindow::HiddenWindow(usb::WindowProc proc) : state_(std::make_shared<State>()) {
    state_->proc = std::move(proc);
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = hiddenWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kHiddenWindowClass;
    ::RegisterClassA(&windowClass);  // fails harmlessly once the class exists
    state_->hwnd = ::CreateWindowExA(0, kHiddenWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, instance, state_.get());
    state_->live = state_->hwnd != nullptr;
}

HiddenWindow::~HiddenWindow() {
    state_->live = false;
    for (const HDEVNOTIFY registration : registrations_) {
        ::UnregisterDeviceNotification(registration);
    }
    if (state_->hwnd != nullptr) ::DestroyWindow(std::exchange(state_->hwnd, nullptr));
}

HWND HiddenWindow::handle() const {
    return state_->hwnd;
}

bool HiddenWindow::registerFor(const usb::Guid& interfaceClass) {
    if (state_->hwnd == nullptr) return false;
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_reserved = 0;
    filter.dbcc_classguid = toWin32(interfaceClass);
    const HDEVNOTIFY registration =
        ::RegisterDeviceNotificationA(state_->hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (registration == nullptr) return false;
    registrations_.push_back(registration);
    return true;
}

std::intptr_t HiddenWindow::defaultAnswer(const usb::WindowMessage& message) const {
    if (state_->hwnd == nullptr) return 0;
    for (const RealMessage* real = state_->current; real != nullptr; real = real->outer) {
        if (real->msg == message.msg && real->wParam == message.wParam) {
            return ::DefWindowProcA(state_->hwnd, real->msg, real->wParam, real->lParam);
        }
    }
    return ::DefWindowProcA(state_->hwnd, message.msg, message.wParam, 0);
}

}  // namespace dialdeck::hostwindows
