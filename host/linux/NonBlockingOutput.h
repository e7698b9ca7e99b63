#pragma once

#include "host/Platform.h"
#include "host/linux/UniqueFd.h"

namespace dialdeck::hostlinux {

// A standard stream written without waiting. A pipe, FIFO or terminal is opened again through
// /proc/self/fd, so that O_NONBLOCK holds for this description alone and not for the shell's;
// a socket is sent to with MSG_DONTWAIT; a file is written as it is, since it never waits.
class NonBlockingOutput : public platform::NonBlockingOutput {
  public:
    explicit NonBlockingOutput(int stream);
    // A file this program opened itself, with O_NONBLOCK where it may wait.
    explicit NonBlockingOutput(UniqueFd file);

    std::optional<std::size_t> write(std::string_view bytes) override;
    int fd() const override { return waits_ ? fd_ : -1; }

  private:
    UniqueFd own_;  // the stream opened again, where it was
    int fd_ = -1;   // where the bytes go: own_ or the stream itself
    bool socket_ = false;
    bool waits_ = false;  // a write may find no room
    bool gone_ = false;
};

}  // namespace dialdeck::hostlinux
