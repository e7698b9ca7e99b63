#pragma once

#include <cstdint>
#include <span>

#include "host/windows/OverlappedRequest.h"
#include "host/windows/UniqueHandle.h"
#include "host/windows/Win32.h"

namespace dialdeck::hostwindows {

// The control code the phone maker's driver takes: device type 0x8000, function 0x805,
// buffered, any access.
inline constexpr DWORD kP2KControlCode = 0x80002014;

// One overlapped request on a handle opened with FILE_FLAG_OVERLAPPED, signalled through a
// manual-reset event of its own. A request still open when this goes is cancelled and
// awaited first: the OVERLAPPED and the buffers must outlive it.
class Win32Overlapped : public OverlappedCalls {
  public:
    explicit Win32Overlapped(HANDLE device);
    ~Win32Overlapped() override;
    Win32Overlapped(const Win32Overlapped&) = delete;
    Win32Overlapped& operator=(const Win32Overlapped&) = delete;

    Issued issue() final;
    Waited wait(std::uint32_t ms) final;
    void cancel() final;
    Completion finish(bool wait) final;

  protected:
    // The system call that starts the request with this OVERLAPPED; its BOOL answer.
    virtual BOOL start(OVERLAPPED& overlapped) = 0;
    HANDLE device() const { return device_; }

  private:
    HANDLE device_;
    UniqueHandle event_;
    OVERLAPPED overlapped_{};
    bool open_ = false;  // issued and its end not yet collected
};

// DeviceIoControl with a control code, an input and an output buffer.
class DeviceControl final : public Win32Overlapped {
  public:
    DeviceControl(HANDLE device, DWORD code, std::span<const std::uint8_t> input,
                  std::span<std::uint8_t> output)
        : Win32Overlapped(device), code_(code), input_(input), output_(output) {}

  private:
    BOOL start(OVERLAPPED& overlapped) override;

    DWORD code_;
    std::span<const std::uint8_t> input_;
    std::span<std::uint8_t> output_;
};

// WriteFile of a block of bytes.
class OverlappedWrite final : public Win32Overlapped {
  public:
    OverlappedWrite(HANDLE device, std::span<const std::uint8_t> bytes)
        : Win32Overlapped(device), bytes_(bytes) {}

  private:
    BOOL start(OVERLAPPED& overlapped) override;

    std::span<const std::uint8_t> bytes_;
};

}  // namespace dialdeck::hostwindows
