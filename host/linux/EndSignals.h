#pragma once

#include <csignal>
#include <optional>

#include "host/Platform.h"
#include "host/linux/UniqueFd.h"

namespace dialdeck::hostlinux {

// SIGTERM, SIGINT and SIGHUP, caught and queued on a pipe that the event loop reads (the
// handler only writes the signal's number there); the old actions come back when it goes. One
// that is ignored when it comes (nohup, a background job) stays ignored.
class EndSignals : public platform::EndRequests {
  public:
    EndSignals();
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    int fd() const override { return read_.get(); }
    std::optional<platform::EndRequest> take() override;

  private:
    UniqueFd read_;
    UniqueFd write_;
    struct sigaction old_[3]{};
};

}  // namespace dialdeck::hostlinux
