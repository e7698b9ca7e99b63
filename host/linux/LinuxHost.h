#pragma once

#include <memory>

#include "usb/Host.h"

namespace dialdeck::hostlinux {

// The Host over Linux: enumeration and notices from libudev, P2K control requests through
// libusb-1.0, the modem through termios, and the monotonic clock.
//
// Devices: a device's id is its sys path with the address the kernel gave it at its plug-in;
// its path is
// - for a P2K interface: "usb:BBB:DDD:8", the bus number and device address of the phone and
//   the interface number;
// - for a modem port (any USB device): "/dev/bus/usb/BBB/DDD", or the phone modem's tty
//   ("/dev/ttyACM0") for a phone in modem mode.
// open() takes a "usb:" path as a P2K device and any other path as a comm port.
//
// Notices: noticeFd() is the udev monitor's socket (there is no pending callback);
// dispatchNotices() reads every event that waits and hands the arrivals and removals it makes
// to the watches of their kind. A device counts once udev has announced it, so each record arrives
// once, when it can be opened (a modem at its tty's event), and leaves once.
//
// A control request to a vanished phone ends at once as WaitFailed, which the transport
// reads as a failed request.
class LinuxHost final : public usb::Host {
  public:
    LinuxHost();
    ~LinuxHost() override;
    LinuxHost(const LinuxHost&) = delete;
    LinuxHost& operator=(const LinuxHost&) = delete;

    std::vector<usb::PresentDevice> presentDevices(usb::DeviceKind kind) override;
    std::unique_ptr<usb::DeviceWatch> watch(usb::DeviceKind kind,
                                            usb::DeviceChangeHandler handler) override;

    void dispatchNotices() override;
    int noticeFd() const override;
    // Blocks until notices may be waiting (the udev monitor is readable) or ms have passed:
    // for a program without an event loop, before its next dispatchNotices().
    void waitForNotices(std::uint32_t ms) const;

    usb::DeviceHandle open(const std::string& devicePath) override;
    bool close(usb::DeviceHandle handle) override;
    usb::ControlResult controlRequest(usb::DeviceHandle handle, std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output,
                                      std::uint32_t waitLimitMs) override;

    std::optional<std::uint32_t> commBaudRate(usb::DeviceHandle handle) override;
    std::optional<usb::CommTimeouts> getCommTimeouts(usb::DeviceHandle handle) override;
    bool setCommTimeouts(usb::DeviceHandle handle, const usb::CommTimeouts& timeouts) override;
    usb::WriteResult writeFile(usb::DeviceHandle handle,
                               std::span<const std::uint8_t> bytes) override;

    usb::Clock& clock() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace dialdeck::hostlinux
