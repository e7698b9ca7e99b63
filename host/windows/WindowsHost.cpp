/*
 * Does device work through Win32 handles held in one table: open() adds an overlapped handle, the
 * other device calls look it up by the value given out, and close() takes it out again. Control
 * requests and writes run through runOverlapped under a limit in milliseconds, while the comm
 * settings are read and set by direct calls. A value the table does not know gives the call's
 * failure result and never reaches Win32. Listing and watching do not use the table; where no
 * event loop runs, waitForNotices() and then dispatchNotices() deliver the notices.
 */
#include "host/windows/WindowsHost.h"

#include <algorithm>

#include "host/windows/Guids.h"
#include "host/windows/MessageWindows.h"
#include "host/windows/SetupApiDevices.h"
#include "host/windows/TickClock.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"
#include "host/windows/Win32Overlapped.h"
#include "usb/HandleTable.h"

namespace dialdeck::hostwindows {

struct WindowsHost::State {
    TickClock clock;
    usb::HandleTable<UniqueHandle> handles;

    usb::DeviceHandle add(UniqueHandle handle) { return handles.add(std::move(handle)); }

    // The table keeps ownership, so the result may be used only while the entry stays in it.
    // Callers test for nullptr before they hand it to Win32.
    HANDLE find(usb::DeviceHandle handle) {
        UniqueHandle* open = handles.find(handle);
        return open != nullptr ? open->get() : nullptr;
    }
};

WindowsHost::WindowsHost() : state_(std::make_unique<State>()) {}

// Defined here because State is incomplete in the header, and unique_ptr needs the whole type to
// delete it.
WindowsHost::~WindowsHost() = default;

std::vector<usb::PresentDevice> WindowsHost::presentDevices(usb::DeviceKind kind) {
    return presentInterfaces(interfaceClassOf(kind));
}

std::unique_ptr<usb::DeviceWatch> WindowsHost::watch(usb::DeviceKind kind,
                                                     usb::DeviceChangeHandler handler) {
    return std::make_unique<HiddenWindow>(interfaceClassOf(kind), std::move(handler));
}

void WindowsHost::dispatchNotices() {
    // Device notices are sent messages, which any look at the queue delivers; posted ones
    // are handed on as an event loop would.
    MSG message{};
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

void WindowsHost::waitForNotices(std::uint32_t ms) const {
    // INFINITE would wait without end, so it becomes the longest finite wait, 4294967294 ms or
    // about 49 days.
    const DWORD limit = ms == INFINITE ? INFINITE - 1 : ms;
    // MWMO_INPUTAVAILABLE: messages that came before the call end the wait too.
    ::MsgWaitForMultipleObjectsEx(0, nullptr, limit, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

usb::DeviceHandle WindowsHost::open(const std::string& devicePath) {
    // c_str() ends at the first NUL for CreateFileA, so "COM9", a NUL and more text would open
    // COM9; such a path is refused instead.
    if (devicePath.find('\0') != std::string::npos) return usb::kInvalidHandleValue;
    UniqueHandle handle(::CreateFileA(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
    if (!handle.valid()) return usb::kInvalidHandleValue;
    return state_->add(std::move(handle));
}

bool WindowsHost::close(usb::DeviceHandle handle) {
    // The entry leaves the table before the handle is closed, so a second close() of the same
    // value returns false, and the value is gone even when closing fails.
    std::optional<UniqueHandle> open = state_->handles.take(handle);
    return open.has_value() && open->close();
}

usb::ControlResult WindowsHost::controlRequest(usb::DeviceHandle handle,
                                               std::span<const std::uint8_t> input,
                                               std::span<std::uint8_t> output,
                                               std::uint32_t waitLimitMs) {
    const HANDLE device = state_->find(handle);
    if (device == nullptr) return {usb::RequestOutcome::WaitFailed, false, 0};
    DeviceControl request(device, kP2KControlCode, input, output);
    const OverlappedEnd end = runOverlapped(request, waitLimitMs);
    // Cut to the output's size, so that the caller can take the count as a length within its own
    // buffer.
    const auto bytes = static_cast<std::uint32_t>(std::min<std::size_t>(end.bytes, output.size()));
    return {end.outcome, end.callAccepted, bytes};
}

std::optional<std::uint32_t> WindowsHost::commBaudRate(usb::DeviceHandle handle) {
    const HANDLE port = state_->find(handle);
    DCB state{};
    // GetCommState needs the structure's size filled in beforehand.
    state.DCBlength = sizeof state;
    if (port == nullptr || !::GetCommState(port, &state)) return std::nullopt;
    return static_cast<std::uint32_t>(state.BaudRate);
}

std::optional<usb::CommTimeouts> WindowsHost::getCommTimeouts(usb::DeviceHandle handle) {
    const HANDLE port = state_->find(handle);
    COMMTIMEOUTS timeouts{};
    if (port == nullptr || !::GetCommTimeouts(port, &timeouts)) return std::nullopt;
    return usb::CommTimeouts{timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier,
                             timeouts.ReadTotalTimeoutConstant,
                             timeouts.WriteTotalTimeoutMultiplier,
                             timeouts.WriteTotalTimeoutConstant};
}

bool WindowsHost::setCommTimeouts(usb::DeviceHandle handle, const usb::CommTimeouts& timeouts) {
    const HANDLE port = state_->find(handle);
    COMMTIMEOUTS set{timeouts.readIntervalTimeout, timeouts.readTotalTimeoutMultiplier,
                     timeouts.readTotalTimeoutConstant, timeouts.writeTotalTimeoutMultiplier,
                     timeouts.writeTotalTimeoutConstant};
    return port != nullptr && ::SetCommTimeouts(port, &set);
}

usb::WriteResult WindowsHost::writeFile(usb::DeviceHandle handle,
                                        std::span<const std::uint8_t> bytes) {
    const HANDLE port = state_->find(handle);
    if (port == nullptr) return {false, 0};
    std::uint64_t limitMs = 0;
    // In 64 bits, since multiplier times size can pass 32. With multiplier 10, constant 500 and 64
    // bytes the limit is 1140 ms. If the time-outs can't be read, it stays 0 and the fixed bound
    // below applies.
    if (COMMTIMEOUTS timeouts{}; ::GetCommTimeouts(port, &timeouts)) {
        limitMs = std::uint64_t{timeouts.WriteTotalTimeoutMultiplier} * bytes.size() +
                  timeouts.WriteTotalTimeoutConstant;
    }
    if (limitMs == 0) limitMs = kUnboundedWriteLimitMs;
    // Capped before narrowing: 2^32 + 5 would otherwise shrink to 5 ms, and 2^32 - 1 would mean
    // INFINITE.
    limitMs = std::min<std::uint64_t>(limitMs, INFINITE - 1);

    OverlappedWrite write(port, bytes);
    const OverlappedEnd end = runOverlapped(write, static_cast<std::uint32_t>(limitMs));
    const auto written = static_cast<std::uint32_t>(std::min<std::size_t>(end.bytes, bytes.size()));
    // A write that runs out of time, by the port's own time-out (which completes it with
    // success and fewer bytes) or by our bound (which cancels it), counts as sent with what
    // went out by then, as WriteFile answers it; one that took nothing fails. A port that
    // failed fails, whatever it took before.
    bool ok = false;
    switch (end.outcome) {
        case usb::RequestOutcome::Completed:
            // Four of ten bytes give {true, 4}; none of ten fails, but an empty write succeeds
            // with 0.
            ok = end.succeeded && (written > 0 || bytes.empty());
            break;
        case usb::RequestOutcome::TimedOut:
            ok = written > 0;
            break;
        case usb::RequestOutcome::WaitFailed:
            break;
    }
    // The count is given on failure too: a failed wait after 3 bytes returns {false, 3}.
    return {ok, written};
}

usb::Clock& WindowsHost::clock() {
    return state_->clock;
}

}  // namespace dialdeck::hostwindows
