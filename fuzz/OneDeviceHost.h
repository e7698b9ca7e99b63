#pragma once

#include "usb/Host.h"

namespace dialdeck::fuzzing {

// A host with one P2K device that opens as handle 0x100 and nothing else: no enumeration, no
// notices, no comm ports. A subclass answers the control requests and keeps the clock.
class OneDeviceHost : public usb::Host {
  public:
    static constexpr usb::DeviceHandle kHandle = 0x100;

    std::vector<usb::PresentDevice> presentDevices(usb::DeviceKind) override { return {}; }
    std::unique_ptr<usb::DeviceWatch> watch(usb::DeviceKind, usb::DeviceChangeHandler) override {
        return std::make_unique<usb::DeviceWatch>();
    }
    void dispatchNotices() override {}
    usb::DeviceHandle open(const std::string&) override { return kHandle; }
    bool close(usb::DeviceHandle handle) override { return handle == kHandle; }

    std::optional<std::uint32_t> commBaudRate(usb::DeviceHandle) override { return std::nullopt; }
    std::optional<usb::CommTimeouts> getCommTimeouts(usb::DeviceHandle) override {
        return std::nullopt;
    }
    bool setCommTimeouts(usb::DeviceHandle, const usb::CommTimeouts&) override { return false; }
    usb::WriteResult writeFile(usb::DeviceHandle, std::span<const std::uint8_t>) override {
        return {};
    }
};

}  // namespace dialdeck::fuzzing
