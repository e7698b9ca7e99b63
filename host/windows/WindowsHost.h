#pragma once

#include <cstdint>
#include <memory>

#include "usb/Host.h"

namespace dialdeck::hostwindows {

// The Host over Win32: a P2K interface is an interface of the phone maker's P2K command class, a
// modem port any USB device interface; both are listed through SetupAPI and watched through
// hidden windows registered with RegisterDeviceNotification; P2K control requests as
// DeviceIoControl, the modem through the comm API, and GetTickCount.
//
// Device paths are the system's: the interface paths SetupAPI gives, or anything else
// CreateFileA opens (\\.\COM9). Every device is opened for overlapped I/O, so that a
// request or a write that the device never completes ends at its limit: it is cancelled and
// its end awaited before its buffers go.
//
// Notices reach the hidden windows through the thread's message queue, which a Qt event loop
// pumps: noticeFd() is -1 and the pending callback is never called. A program without an
// event loop calls waitForNotices() and then dispatchNotices().
class WindowsHost final : public usb::Host {
  public:
    // The bound of a write whose time-out fields are both 0, as in every host.
    static constexpr std::uint32_t kUnboundedWriteLimitMs = usb::kUnboundedWriteLimitMs;

    WindowsHost();
    ~WindowsHost() override;
    WindowsHost(const WindowsHost&) = delete;
    WindowsHost& operator=(const WindowsHost&) = delete;

    // The interfaces of the kind's class (Guids.h) that SetupAPI lists.
    std::vector<usb::PresentDevice> presentDevices(usb::DeviceKind kind) override;
    // A hidden window registered for the kind's class (MessageWindows.h).
    std::unique_ptr<usb::DeviceWatch> watch(usb::DeviceKind kind,
                                            usb::DeviceChangeHandler handler) override;
    // Hands every message waiting for this thread to its window: for a program without an
    // event loop, which has no other windows.
    void dispatchNotices() override;
    // Blocks until a message waits for this thread or ms have passed.
    void waitForNotices(std::uint32_t ms) const;

    usb::DeviceHandle open(const std::string& devicePath) override;
    bool close(usb::DeviceHandle handle) override;
    usb::ControlResult controlRequest(usb::DeviceHandle handle, std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output,
                                      std::uint32_t waitLimitMs) override;

    std::optional<std::uint32_t> commBaudRate(usb::DeviceHandle handle) override;
    std::optional<usb::CommTimeouts> getCommTimeouts(usb::DeviceHandle handle) override;
    bool setCommTimeouts(usb::DeviceHandle handle, const usb::CommTimeouts& timeouts) override;
    // Written with the port's write time-out (multiplier per byte plus constant) as the limit,
    // kUnboundedWriteLimitMs when both are 0; a write still open then is cancelled, and
    // `written` counts what the port took. A write that took some bytes by its limit succeeds
    // with that count, as Host::writeFile says.
    usb::WriteResult writeFile(usb::DeviceHandle handle,
                               std::span<const std::uint8_t> bytes) override;

    usb::Clock& clock() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace dialdeck::hostwindows
