#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "usb/Clock.h"
#include "usb/DeviceNotice.h"
#include "usb/Guid.h"

namespace dialdeck::usb {

// An open device. 0 is never a valid handle; kInvalidHandleValue is what a failed open gives.
using DeviceHandle = std::uintptr_t;
inline constexpr DeviceHandle kInvalidHandleValue = ~DeviceHandle{0};

// One present interface of a class, as the class walk meets it.
struct PresentInterface {
    std::uint32_t devInst = 0;    // the owning device; unique among present devices
    std::string devicePath;       // opens the device
    bool detailAvailable = true;  // false: the interface cannot be described and is skipped
};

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

// A hidden window that receives device-change messages. Destroying it unregisters it: the
// host delivers nothing to a window that is gone.
class MessageWindow {
  public:
    virtual ~MessageWindow() = default;
};

using WindowProc = std::function<void(WindowMessage&)>;

// The one seam to the operating system. Every call is made on the GUI thread.
class Host {
  public:
    virtual ~Host() = default;

    // --- enumeration
    // The present interfaces of a class, in the system's order.
    virtual std::vector<PresentInterface> presentInterfaces(const Guid& interfaceClass) = 0;
    // The raw bytes of one registry property (SPDRP code) of a present device, or nothing
    // when the device has no such property.
    virtual std::optional<std::vector<std::uint8_t>> deviceProperty(std::uint32_t devInst,
                                                                    std::uint32_t code) = 0;

    // --- notices
    virtual std::unique_ptr<MessageWindow> createMessageWindow(WindowProc proc) = 0;
    // Registers a window for the arrival and removal notices of a class; true when the
    // system gave a registration.
    virtual bool registerDeviceNotification(MessageWindow& window, const Guid& interfaceClass) = 0;
    // What a hidden window answers to a message it does not handle itself.
    virtual std::intptr_t defWindowProc(MessageWindow& window, const WindowMessage& message) = 0;
    // Delivers the notices that are waiting to their windows. Call on the GUI thread when
    // noticeFd() is readable or after the pending callback fired.
    virtual void dispatchNotices() = 0;
    // A file descriptor that turns readable when notices wait, or -1 when the host uses the
    // pending callback instead.
    virtual int noticeFd() const { return -1; }
    // Called (on the GUI thread) when notices start waiting; the owner then arranges a
    // later dispatchNotices() call. A host whose notices are announced otherwise (its
    // noticeFd() or the system's message queue) never calls it, and keeps none.
    virtual void setNoticesPendingCallback(std::function<void()> /*callback*/) {}

    // --- devices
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
    // A synchronous write, bounded by the write time-out, and by a fixed bound when that is 0.
    // As WriteFile on a comm port: a write that runs out of time after some bytes ends early
    // and succeeds with the count written; one that wrote nothing by then fails with 0, as
    // does a port that fails (its count says what went out before).
    virtual WriteResult writeFile(DeviceHandle handle, std::span<const std::uint8_t> bytes) = 0;

    // --- time
    virtual Clock& clock() = 0;
};

}  // namespace dialdeck::usb
