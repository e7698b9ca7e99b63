#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/linux/UniqueFd.h"
#include "usb/Host.h"

namespace dialdeck::hostlinux {

// A serial port (the phone's /dev/ttyACMn) opened for AT command lines: exclusive, raw (so
// the phone's echo is not echoed back to it), never blocking the caller beyond a write's
// time-out. The Windows comm time-outs have no termios twin: they are kept here and the
// write time-out is honoured with poll().
class CommPort {
  public:
    // The bound of a write whose time-out fields are both 0, as in every host.
    static constexpr std::uint32_t kUnboundedWriteLimitMs = usb::kUnboundedWriteLimitMs;

    // Nothing when the path does not open, is locked by someone else or is no terminal.
    static std::optional<CommPort> open(const std::string& path);

    CommPort(CommPort&&) noexcept = default;
    CommPort& operator=(CommPort&&) noexcept = default;
    ~CommPort();

    // The output speed in bits per second; nothing when the port no longer answers.
    std::optional<std::uint32_t> baudRate() const;
    std::optional<usb::CommTimeouts> timeouts() const;
    bool setTimeouts(const usb::CommTimeouts& timeouts);
    // Writes everything within the write time-out (WriteTotalTimeoutMultiplier per byte plus
    // WriteTotalTimeoutConstant). When the time runs out the write ends early: ok when the
    // port took some of the bytes. ok is false when the port failed; written counts the bytes
    // the port took in any case.
    usb::WriteResult write(std::span<const std::uint8_t> bytes);

  private:
    explicit CommPort(UniqueFd fd) : fd_(std::move(fd)) {}
    bool answers() const;

    UniqueFd fd_;
    usb::CommTimeouts timeouts_{};
};

}  // namespace dialdeck::hostlinux
