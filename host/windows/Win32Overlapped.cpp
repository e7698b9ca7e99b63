#include "host/windows/Win32Overlapped.h"

#include <algorithm>
#include <limits>

namespace dialdeck::hostwindows {

Win32Overlapped::Win32Overlapped(HANDLE device)
    : device_(device), event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Win32Overlapped::~Win32Overlapped() {
    // runOverlapped never leaves a request open; this guards any other user.
    if (open_) {
        cancel();
        finish(true);
    }
}

OverlappedCalls::Issued Win32Overlapped::issue() {
    if (!event_.valid()) return Issued::Refused;
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    if (start(overlapped_)) {
        open_ = true;
        return Issued::Completed;
    }
    if (::GetLastError() != ERROR_IO_PENDING) return Issued::Refused;
    open_ = true;
    return Issued::Pending;
}

OverlappedCalls::Waited Win32Overlapped::wait(std::uint32_t ms) {
    // INFINITE is 0xFFFFFFFF: a limit that large waits one millisecond less, never for ever.
    const DWORD limit = ms == INFINITE ? INFINITE - 1 : ms;
    switch (::WaitForSingleObject(event_.get(), limit)) {
        case WAIT_OBJECT_0:
            return Waited::Signalled;
        case WAIT_TIMEOUT:
            return Waited::TimedOut;
        default:
            return Waited::Failed;
    }
}

void Win32Overlapped::cancel() {
    // Fails when the request has completed meanwhile; finish() then collects that end.
    ::CancelIoEx(device_, &overlapped_);
}

OverlappedCalls::Completion Win32Overlapped::finish(bool wait) {
    DWORD bytes = 0;
    BOOL ok = ::GetOverlappedResult(device_, &overlapped_, &bytes, wait ? TRUE : FALSE);
    if (!ok && wait && !HasOverlappedIoCompleted(&overlapped_)) {
        // Waiting on the event failed: the request must still end before its buffers go.
        while (!HasOverlappedIoCompleted(&overlapped_)) ::Sleep(1);
        ok = ::GetOverlappedResult(device_, &overlapped_, &bytes, FALSE);
    }
    if (HasOverlappedIoCompleted(&overlapped_)) open_ = false;
    return {ok != FALSE, static_cast<std::uint32_t>(bytes)};
}

namespace {

DWORD sizeOf(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

}  // namespace

BOOL DeviceControl::start(OVERLAPPED& overlapped) {
    // The input is only read; the call's signature is not const-correct.
    void* input = input_.empty() ? nullptr : const_cast<std::uint8_t*>(input_.data());
    void* output = output_.empty() ? nullptr : output_.data();
    return ::DeviceIoControl(device(), code_, input, sizeOf(input_.size()), output,
                             sizeOf(output_.size()), nullptr, &overlapped);
}

BOOL OverlappedWrite::start(OVERLAPPED& overlapped) {
    return ::WriteFile(device(), bytes_.data(), sizeOf(bytes_.size()), nullptr, &overlapped);
}

}  // namespace dialdeck::hostwindows
