/*
 * Takes one request from issue to its end and condenses the answers into an OverlappedEnd. Every
 * path on which a request was started calls finish exactly once before returning; a refused one
 * has nothing to collect.
 */
#include "host/windows/OverlappedRequest.h"

namespace dialdeck::hostwindows {

OverlappedEnd runOverlapped(OverlappedCalls& calls, std::uint32_t waitLimitMs) {
    using usb::RequestOutcome;
    using Issued = OverlappedCalls::Issued;
    using Waited = OverlappedCalls::Waited;

    switch (calls.issue()) {
        case Issued::Refused:
            return {RequestOutcome::WaitFailed, false, false, 0};
        case Issued::Completed: {
            const auto end = calls.finish(false);
            return {RequestOutcome::Completed, true, end.succeeded, end.bytes};
        }
        case Issued::Pending:
            break;
    }

    const Waited waited = calls.wait(waitLimitMs);
    if (waited == Waited::Signalled) {
        const auto end = calls.finish(true);  // done already: returns at once
        return {RequestOutcome::Completed, false, end.succeeded, end.bytes};
    }
    // The device may still write into the buffers: end the request before they go.
    calls.cancel();
    const auto end = calls.finish(true);
    // A failed wait stays WaitFailed even if the request then ended with success; only the byte
    // count is passed on.
    if (waited == Waited::Failed) return {RequestOutcome::WaitFailed, false, false, end.bytes};
    // If the limit passes but the cancel comes too late and finish reports success with 64 bytes,
    // the result is Completed with 64 bytes.
    const RequestOutcome outcome =
        end.succeeded ? RequestOutcome::Completed : RequestOutcome::TimedOut;
    return {outcome, false, end.succeeded, end.bytes};
}

}  // namespace dialdeck::hostwindows
