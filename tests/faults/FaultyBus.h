#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "host/sim/VirtualBus.h"

namespace dialdeck::faults {

// The virtual bus with a hook in front of every control request and every comm-port write, so
// that a test can pull a phone or stall it at the exact moment a request is under way.
class FaultyBus : public sim::VirtualBus {
  public:
    using sim::VirtualBus::VirtualBus;

    // Called before a control request reaches its device: its 8-byte setup header.
    std::function<void(std::span<const std::uint8_t> setup)> beforeRequest;
    // Called before a comm-port write reaches its device.
    std::function<void()> beforeWrite;

    usb::ControlResult controlRequest(usb::DeviceHandle handle, std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output,
                                      std::uint32_t waitLimitMs) override {
        if (beforeRequest) beforeRequest(input.first(8));
        return VirtualBus::controlRequest(handle, input, output, waitLimitMs);
    }

    usb::WriteResult writeFile(usb::DeviceHandle handle,
                               std::span<const std::uint8_t> bytes) override {
        if (beforeWrite) beforeWrite();
        return VirtualBus::writeFile(handle, bytes);
    }
};

}  // namespace dialdeck::faults
