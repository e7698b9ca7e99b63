#pragma once

#include <map>
#include <optional>
#include <utility>

#include "usb/Host.h"

namespace dialdeck::usb {

// What a host has opened, under numbers of its own rather than the system's handle values, so
// that a stale number never reaches an object opened since. No number is 0 or
// kInvalidHandleValue, which the links take for a failed open.
template <typename Object>
class HandleTable {
  public:
    DeviceHandle add(Object object) {
        while (next_ == 0 || next_ == kInvalidHandleValue || objects_.contains(next_)) ++next_;
        const DeviceHandle handle = next_++;
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    Object* find(DeviceHandle handle) {
        const auto it = objects_.find(handle);
        return it != objects_.end() ? &it->second : nullptr;
    }

    // The object leaves the table; nothing when the number is not in it.
    std::optional<Object> take(DeviceHandle handle) {
        auto node = objects_.extract(handle);
        if (node.empty()) return std::nullopt;
        return std::move(node.mapped());
    }

  private:
    std::map<DeviceHandle, Object> objects_;
    DeviceHandle next_ = 1;
};

}  // namespace dialdeck::usb
