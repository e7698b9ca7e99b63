/*
 * Sends USB control requests through libusb and opens the device that takes them.
 * UsbContext::create starts libusb, and open looks a device up by bus, address and vendor and
 * hands back a UsbDeviceHandle that owns the libusb handle. A request passes through
 * parseSetupPacket, then the transfer, and controlResultFor turns libusb's status into the
 * transport's result. Requests refused before they reach libusb take that last step too, with an
 * error status of their own.
 */
#include "host/linux/UsbTransfer.h"

#include <libusb.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "usb/ByteOrder.h"

namespace dialdeck::hostlinux {

std::optional<SetupPacket> parseSetupPacket(std::span<const std::uint8_t> input) {
    if (input.size() < 8) return std::nullopt;
    // The 16-bit fields start at offsets 2, 4 and 6: bytes 08 00 at offset 6 give a length of 8.
    return SetupPacket{input[0], input[1], usb::getLittleEndian16(input, 2),
                       usb::getLittleEndian16(input, 4), usb::getLittleEndian16(input, 6)};
}

usb::ControlResult controlResultFor(int status, bool deviceToHost) {
    using usb::RequestOutcome;
    // libusb's errors are negative, so 0 is a success without data. The count is passed on for
    // device-to-host requests alone; a sent request reports 0.
    if (status >= 0) {
        return {RequestOutcome::Completed, true,
                deviceToHost ? static_cast<std::uint32_t>(status) : 0u};
    }
    switch (status) {
        case LIBUSB_ERROR_TIMEOUT:
            return {RequestOutcome::TimedOut, false, 0};
        case LIBUSB_ERROR_PIPE:
        case LIBUSB_ERROR_OVERFLOW:
            return {RequestOutcome::Completed, false, 0};
        // Takes in a vanished device and the INVALID_PARAM that controlRequest passes for its own
        // refusals.
        default:
            return {RequestOutcome::WaitFailed, false, 0};
    }
}

UsbDeviceHandle::UsbDeviceHandle(UsbDeviceHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

UsbDeviceHandle& UsbDeviceHandle::operator=(UsbDeviceHandle&& other) noexcept {
    // Without this test a self-move would close the handle and then keep the closed pointer.
    if (this != &other) {
        if (handle_ != nullptr) libusb_close(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

UsbDeviceHandle::~UsbDeviceHandle() {
    if (handle_ != nullptr) libusb_close(handle_);
}

usb::ControlResult UsbDeviceHandle::controlRequest(std::span<const std::uint8_t> input,
                                                   std::span<std::uint8_t> output,
                                                   std::uint32_t waitLimitMs) {
    const auto setup = parseSetupPacket(input);
    if (!setup || handle_ == nullptr) return controlResultFor(LIBUSB_ERROR_INVALID_PARAM, false);
    // libusb reads a time-out of 0 as "wait for ever".
    const unsigned timeout = std::max<std::uint32_t>(waitLimitMs, 1);

    if (setup->isDeviceToHost()) {
        // Asks for no more than fits: a header length of 64 with 16 bytes of output requests 16.
        const auto length =
            static_cast<std::uint16_t>(std::min<std::size_t>(setup->length, output.size()));
        const int status =
            libusb_control_transfer(handle_, setup->requestType, setup->request, setup->value,
                                    setup->index, output.data(), length, timeout);
        return controlResultFor(status, true);
    }
    const auto data = input.subspan(8);
    // A header that asks for more data than the request holds is refused, never padded.
    if (setup->length > data.size()) return controlResultFor(LIBUSB_ERROR_INVALID_PARAM, false);
    // libusb takes a non-const buffer, hence the copy. Data beyond the header's length stays
    // behind: with length 2 and 5 data bytes, the first 2 go out.
    std::vector<std::uint8_t> sent(data.begin(), data.begin() + setup->length);
    const int status =
        libusb_control_transfer(handle_, setup->requestType, setup->request, setup->value,
                                setup->index, sent.data(), setup->length, timeout);
    return controlResultFor(status, false);
}

std::optional<bool> UsbDeviceHandle::kernelDriverActive(std::uint8_t interface) const {
    if (handle_ == nullptr) return std::nullopt;
    const int active = libusb_kernel_driver_active(handle_, interface);
    // An error is not the same as "no driver", so it gives nothing instead of false.
    if (active < 0) return std::nullopt;
    return active == 1;
}

std::unique_ptr<UsbContext> UsbContext::create() {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != LIBUSB_SUCCESS) return nullptr;
    return std::unique_ptr<UsbContext>(new UsbContext(context));
}

UsbContext::~UsbContext() {
    libusb_exit(context_);
}

std::optional<UsbDeviceHandle> UsbContext::open(const UsbInterfaceAddress& address,
                                                std::uint16_t vendorId) {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0) return std::nullopt;
    std::optional<UsbDeviceHandle> opened;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list[i];
        if (libusb_get_bus_number(device) != address.bus ||
            libusb_get_device_address(device) != address.device)
            continue;
        libusb_device_descriptor descriptor{};
        libusb_device_handle* handle = nullptr;
        // The vendor is compared before opening, since a bus address can pass to another device
        // after a replug.
        if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS &&
            descriptor.idVendor == vendorId && libusb_open(device, &handle) == LIBUSB_SUCCESS) {
            opened.emplace(handle);
        }
        // Bus and address name one device, so the search ends here even when opening failed.
        break;
    }
    // The 1 drops the list's reference to each device; an opened handle holds its own.
    libusb_free_device_list(list, 1);
    return opened;
}

}  // namespace dialdeck::hostlinux
