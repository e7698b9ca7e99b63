#pragma once

#include "host/windows/Win32.h"

#include <utility>

namespace dialdeck::hostwindows {

// Owns one kernel object handle and closes it. Both null and INVALID_HANDLE_VALUE mean none.
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { close(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // Closes now and tells whether the system took the handle back.
    bool close() {
        if (!valid()) return false;
        return ::CloseHandle(std::exchange(handle_, nullptr)) != FALSE;
    }

  private:
    HANDLE handle_ = nullptr;
};

}  // namespace dialdeck::hostwindows
