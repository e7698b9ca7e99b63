#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "usb/Clock.h"

namespace dialdeck::usb {

// An open device. 0 is never a valid handle; kInvalidHandleValue is what a failed open gives.
using DeviceHandle = std::uintptr_t;
inline constexpr DeviceHandle kInvalidHandleValue = ~DeviceHandle{0};

// The two kinds of device through which Dialdeck works a phone. Each host says which of its
// devices are of which kind.
enum class DeviceKind {
    P2KInterface,  // the P2K command interface of a phone in P2K mode
    // The USB devices, among them a phone in modem mode, whose port takes AT commands. Any USB
    // device counts, so that the arrival of any device is heard: a phone left in modem mode
    // before Dialdeck started is switched then.
    ModemPort,
};

// The phone's P2K command interface is its USB interface 8, the one a P2K request's setup
// header addresses.
inline constexpr std::uint8_t kP2KInterfaceNumber = 8;

// The bound of a comm-port write whose time-out fields are both 0 ("no time-out"), in every
// host: a port that never drains must not hang the GUI thread.
inline constexpr std::uint32_t kUnboundedWriteLimitMs = 3000;

// One present device of a kind.
struct PresentDevice {
    std::string id;           // the device's own while it is present (the links' identity)
    std::string path;         // what open() takes
    std::string description;  // what the links filter on ("... Test Command Interface")

    friend bool operator==(const PresentDevice&, const PresentDevice&) = default;
};

// What a device-change notice means to the links.
enum class TDeviceChangeKind {
    dcNone = 0,
    dcArrival = 1,
    dcRemove = 2,
};

// The arrivals and removals of one kind, for as long as the watch lives: destroying it ends
// them, and nothing reaches its handler afterwards.
class DeviceWatch {
  public:
    virtual ~DeviceWatch() = default;
};

using DeviceChangeHandler = std::function<void(TDeviceChangeKind)>;

// How a control request with a wait limit ended.
enum class RequestOutcome {
    Completed,   // the device completed it within the limit
    TimedOut,    // the limit passed; the host has cancelled the request before returning
    WaitFailed,  // the wait itself failed, or the request was refused at once (the device
                 // is gone, the handle is not a P2K device): nothing was written to output
};

struct ControlResult {
    RequestOutcome outcome = RequestOutcome::WaitFailed;
    bool callAccepted = false;        // the submitting call itself answered success
    std::uint32_t bytesReturned = 0;  // bytes written into the output buffer
};

// The five comm-port time-out fields, in milliseconds.
struct CommTimeouts {
    std::uint32_t readIntervalTimeout = 0;
    std::uint32_t readTotalTimeoutMultiplier = 0;
    std::uint32_t readTotalTimeoutConstant = 0;
    std::uint32_t writeTotalTimeoutMultiplier = 0;
    std::uint32_t writeTotalTimeoutConstant = 0;

    friend bool operator==(const CommTimeouts&, const CommTimeouts&) = default;
};

struct WriteResult {
    bool ok = false;
    std::uint32_t written = 0;
};

// The one seam to the operating system. Every call is made on the GUI thread.
class Host {
  public:
    virtual ~Host() = default;

    // --- devices of a kind
    // The devices of the kind present now, in the system's order.
    virtual std::vector<PresentDevice> presentDevices(DeviceKind kind) = 0;
    // Hands every arrival and removal of a device of the kind to the handler, on the GUI thread
    // at a dispatchNotices() (or, on Windows, the thread's message loop), until the watch goes.
    // Never null; a watch the system refused hears nothing.
    virtual std::unique_ptr<DeviceWatch> watch(DeviceKind kind, DeviceChangeHandler handler) = 0;

    // --- notices
    // Delivers the notices that are waiting to their watches. Call on the GUI thread when
    // noticeFd() is readable or after the pending callback fired.
    virtual void dispatchNotices() = 0;
    // A file descriptor that turns readable when notices wait, or -1 when the host uses the
    // pending callback instead.
    virtual int noticeFd() const { return -1; }
    // Called (on the GUI thread) when notices start waiting; the owner then arranges a
    // later dispatchNotices() call. A host whose notices are announced otherwise (its
    // noticeFd() or the system's message queue) never calls it, and keeps none.
    virtual void setNoticesPendingCallback(std::function<void()> /*callback*/) {}

    // --- device I/O
    virtual DeviceHandle open(const std::string& devicePath) = 0;
    virtual bool close(DeviceHandle handle) = 0;

    // One P2K control request: input starts with the 8-byte USB setup header; an IN request
    // gets the device's answer in output (never beyond output.size()). Waits at most
    // waitLimitMs; a request that times out is cancelled before this returns.
    virtual ControlResult controlRequest(DeviceHandle handle, std::span<const std::uint8_t> input,
                                         std::span<std::uint8_t> output,
                                         std::uint32_t waitLimitMs) = 0;

    // --- comm ports
    // The port's baud rate, or nothing when the state query fails.
    virtual std::optional<std::uint32_t> commBaudRate(DeviceHandle handle) = 0;
    virtual std::optional<CommTimeouts> getCommTimeouts(DeviceHandle handle) = 0;
    virtual bool setCommTimeouts(DeviceHandle handle, const CommTimeouts& timeouts) = 0;
    // A synchronous write, bounded by the write time-out, and by kUnboundedWriteLimitMs when
    // that is 0.
    // As WriteFile on a comm port: a write that runs out of time after some bytes ends early
    // and succeeds with the count written; one that wrote nothing by then fails with 0, as
    // does a port that fails (its count says what went out before).
    virtual WriteResult writeFile(DeviceHandle handle, std::span<const std::uint8_t> bytes) = 0;

    // --- time
    virtual Clock& clock() = 0;
};

}  // namespace dialdeck::usb
