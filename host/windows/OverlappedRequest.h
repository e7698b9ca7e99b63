#pragma once

#include <cstdint>

#include "usb/Host.h"

namespace dialdeck::hostwindows {

// The system calls of one overlapped request on an open device (a DeviceIoControl or a
// WriteFile whose OVERLAPPED event signals the completion). runOverlapped decides when to
// wait, cancel and collect; a test plays the device through this interface.
class OverlappedCalls {
  public:
    enum class Issued {
        Completed,  // the call answered success: the request is done
        Pending,    // ERROR_IO_PENDING: the device still works on it
        Refused,    // any other failure: nothing was started
    };
    enum class Waited { Signalled, TimedOut, Failed };
    struct Completion {
        bool succeeded = false;  // the device ended the request with success
        std::uint32_t bytes = 0;
    };

    virtual ~OverlappedCalls() = default;
    virtual Issued issue() = 0;
    // Waits at most ms for the completion event.
    virtual Waited wait(std::uint32_t ms) = 0;
    // Asks the device to end the request early; it may still complete it normally.
    virtual void cancel() = 0;
    // The end of a request that has completed, or (wait) blocks until it has.
    virtual Completion finish(bool wait) = 0;
};

// How one overlapped request ended. Once this is known the request is over: nothing writes
// into its buffers any more.
struct OverlappedEnd {
    usb::RequestOutcome outcome = usb::RequestOutcome::WaitFailed;
    bool callAccepted = false;  // the issuing call itself answered success
    bool succeeded = false;     // the device reported success
    std::uint32_t bytes = 0;    // bytes the device transferred
};

// Issues the request and waits at most waitLimitMs for it. A request still open after the
// limit, or whose wait failed, is cancelled and its end awaited before this returns, so the
// caller's buffers may go right after. One that completes while it is being cancelled
// counts as completed.
OverlappedEnd runOverlapped(OverlappedCalls& calls, std::uint32_t waitLimitMs);

}  // namespace dialdeck::hostwindows
