#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "host/linux/DevicePaths.h"
#include "usb/Host.h"

struct libusb_context;
struct libusb_device_handle;

namespace dialdeck::hostlinux {

// The 8-byte USB setup header that starts every P2K control request; its 16-bit fields are
// least significant byte first.
struct SetupPacket {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;

    bool isDeviceToHost() const { return (requestType & 0x80) != 0; }
    friend bool operator==(const SetupPacket&, const SetupPacket&) = default;
};

std::optional<SetupPacket> parseSetupPacket(std::span<const std::uint8_t> input);

// How a request that libusb ended with `status` (0 or more: bytes transferred) looks to the
// transport. A vanished device and every failure to get the request to the device end as
// WaitFailed, which the transport takes as a failed request; a request the device itself
// refused (a stall) completes without data, as a driver would report it.
usb::ControlResult controlResultFor(int status, bool deviceToHost);

// One open USB device, opened without claiming an interface or detaching a driver: usbfs
// lets vendor requests through without either.
class UsbDeviceHandle {
  public:
    explicit UsbDeviceHandle(libusb_device_handle* handle) : handle_(handle) {}
    UsbDeviceHandle(UsbDeviceHandle&& other) noexcept;
    UsbDeviceHandle& operator=(UsbDeviceHandle&& other) noexcept;
    UsbDeviceHandle(const UsbDeviceHandle&) = delete;
    UsbDeviceHandle& operator=(const UsbDeviceHandle&) = delete;
    ~UsbDeviceHandle();

    // `input` is the setup header, then (host to device) the data; at most the header's
    // length goes out. A device-to-host answer fills at most output.size() bytes. A request
    // still open after waitLimitMs is cancelled by libusb before this returns.
    usb::ControlResult controlRequest(std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output, std::uint32_t waitLimitMs);

    // Whether a kernel driver is bound to the interface (libusb_kernel_driver_active); nothing
    // when that cannot be told.
    std::optional<bool> kernelDriverActive(std::uint8_t interface) const;

  private:
    libusb_device_handle* handle_ = nullptr;
};

// A libusb context; every UsbDeviceHandle it opens must go before it.
class UsbContext {
  public:
    // Nothing when libusb cannot start (no usbfs, for one).
    static std::unique_ptr<UsbContext> create();
    ~UsbContext();
    UsbContext(const UsbContext&) = delete;
    UsbContext& operator=(const UsbContext&) = delete;

    // The device at that bus and address, if it is present and has the vendor id.
    std::optional<UsbDeviceHandle> open(const UsbInterfaceAddress& address, std::uint16_t vendorId);

  private:
    explicit UsbContext(libusb_context* context) : context_(context) {}
    libusb_context* context_ = nullptr;
};

}  // namespace dialdeck::hostlinux
