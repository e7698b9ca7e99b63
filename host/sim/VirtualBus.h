#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/sim/PhoneEvent.h"
#include "host/sim/TapEntry.h"
#include "usb/Host.h"

namespace dialdeck::sim {

// What a virtual phone can be told to do wrong. Each fault is charged for a number of
// occasions (or for ever) and is spent by the call it names.
enum class Fault {
    // Spent by a control request (of the kind given to injectOn, any kind otherwise).
    NeverCompletes,          // the request never completes: the wait runs out, it is cancelled
    NeverCompletesAccepted,  // the same, but the submitting call itself answers success
    WaitFails,               // the wait for the request fails
    // Spent by a command request: shapes the reply it queues.
    ReplyLate,     // the reply turns ready only setLateReplyMs() after the command
    ReplyNever,    // the reply never turns ready
    TwoDataBytes,  // the reply carries two data bytes
    // Spent by a status request.
    ReplyCountThree,  // the status answer gives reply count 3
    // Spent by open and close of the phone's devices.
    OpenFails,
    CloseFails,
    // Spent by the comm-port calls of the phone in modem mode.
    WriteNeverCompletes,  // the write stalls until the host's bound; nothing is written
    WriteEndsEarly,       // the port takes setShortWriteBytes() bytes, then stalls until the bound
    SetTimeoutsFails,
    GetTimeoutsFails,
    IgnoresTimeouts,  // setting the time-outs answers success but the port keeps its old ones
    // Spent by an "AT+Mode=8" line.
    StaysModem,  // the phone takes the line but does not switch
};

// Which control requests a request fault waits for.
enum class RequestKind {
    Any,
    Command,  // 0x41 / 0x02
    Status,   // 0xC1 / 0x00
    Fetch,    // 0xC1 / 0x01
    Other,
};

inline constexpr int kForever = -1;

// How many entries each record of a phone keeps by default (see VirtualPhone::setRecordWindow).
inline constexpr std::size_t kDefaultRecordWindow = 1000;

// A device that is no phone, of a kind (ModemPort: any USB device), described as given.
struct DeviceSpec {
    usb::DeviceKind kind = usb::DeviceKind::ModemPort;
    std::string description;
    std::string path;  // empty: the bus makes one up
};

class VirtualBus;

// A phone on the virtual bus. It lives as long as the bus, plugged or not, and keeps its
// listener, its records and its faults across plugs.
//
// In P2K mode it shows a USB device ("USB Composite Device") and its P2K command interface
// ("Motorola Test Command Interface"); it answers command, status and fetch requests and
// takes command 0x0013 with one data byte as a key press. In modem mode it shows one USB
// device, "Motorola USB Modem", that opens as a comm port; "AT+Mode=8" sends it away and
// brings it back in P2K mode after the switch delay. "AT+Mode=22" and "AT+Mode=24" are
// recorded and otherwise ignored: the phone stays a modem.
class VirtualPhone {
  public:
    VirtualPhone(const VirtualPhone&) = delete;
    VirtualPhone& operator=(const VirtualPhone&) = delete;

    PhoneMode mode() const { return mode_; }

    // Attaches the phone in a mode (a plugged phone is pulled first); new devices, new ids.
    void plug(PhoneMode mode);
    // Pulls the cable: its devices leave, open handles stay but every call on them fails.
    void unplug();

    // The ids of the current devices (empty when absent in the current mode): the phone's USB
    // device (its modem port in modem mode) and its P2K command interface.
    std::string usbId() const;
    std::string p2kId() const;
    std::string p2kPath() const;
    std::string modemPath() const;

    // --- P2K model
    // The data of the reply to a command other than a key press (default: no data).
    void setReply(std::uint16_t command, std::vector<std::uint8_t> data);
    // Replies queued, ready or not.
    std::size_t queuedReplies() const { return replies_.size(); }

    // --- modem model
    // How long the phone stays away after "AT+Mode=8" (default 300 ms).
    void setSwitchDelayMs(std::uint32_t ms) { switchDelayMs_ = ms; }
    // The port's five time-out fields; nothing unless the phone is a modem.
    std::optional<usb::CommTimeouts> portTimeouts() const;

    // --- multi-tap text entry: the text the phone's keys type (see TapEntry), on the bus's
    // clock. The pending letter ends at a scheduled event of the bus, or at the next key.
    void setTapLayout(multitap::TapLayout layout) { tapEntry_.setLayout(std::move(layout)); }
    void setTapPauseMs(std::uint32_t ms) { tapEntry_.setPauseMs(ms); }
    std::string typedText() const { return tapEntry_.text(); }
    // The letter still pending now; empty once its pause has passed.
    std::string pendingLetter() const;

    // --- faults
    void inject(Fault fault, int times = 1) { injectOn(RequestKind::Any, fault, times); }
    void injectOn(RequestKind on, Fault fault, int times = 1);
    void setLateReplyMs(std::uint32_t ms) { lateReplyMs_ = ms; }
    // How many bytes a write that ends early takes (default 1).
    void setShortWriteBytes(std::size_t bytes) { shortWriteBytes_ = bytes; }
    // The phone is pulled when the k-th control request from now reaches it (1: the next).
    void vanishAtRequest(int k) { vanishCountdown_ = k; }
    void clearFaults();

    // --- observers
    // The records below (keys, AT lines, requests, bytes written) each keep at least their
    // last `entries` entries and never twice as many, so that a phone that runs for days does
    // not grow; std::nullopt keeps every entry. The listener hears every event in any case.
    void setRecordWindow(std::optional<std::size_t> entries) { recordWindow_ = entries; }
    void setListener(PhoneListener listener) { listener_ = std::move(listener); }
    const std::vector<std::uint8_t>& keys() const { return keys_; }
    const std::vector<std::string>& atLines() const { return atLines_; }
    const std::vector<std::vector<std::uint8_t>>& requests() const { return requests_; }
    const std::vector<std::uint8_t>& written() const { return written_; }
    void clearRecords();

  private:
    friend class VirtualBus;

    struct Reply {
        std::uint16_t sequence = 0;
        std::uint16_t command = 0;
        std::vector<std::uint8_t> data;
        std::optional<std::uint32_t> readyAt;  // nothing: never ready
    };
    struct Charge {
        RequestKind on = RequestKind::Any;
        int remaining = 0;
    };

    explicit VirtualPhone(VirtualBus& bus) : bus_(bus) {}

    void report(PhoneEvent event);
    void setMode(PhoneMode mode);
    void leave();
    bool spend(Fault fault, RequestKind kind = RequestKind::Any);
    bool isReady(const Reply& reply) const;
    template <typename Record>
    void trim(Record& record) const;
    std::size_t excess(std::size_t entries) const;
    void typeKey(std::uint8_t code);
    void endLetter(bool evenEarly);
    void reportText();

    usb::ControlResult handleRequest(std::span<const std::uint8_t> input,
                                     std::span<std::uint8_t> output, std::uint32_t waitLimitMs);
    void takeCommand(std::span<const std::uint8_t> input);
    std::uint32_t answerStatus(std::span<std::uint8_t> output, std::uint16_t length);
    std::uint32_t answerFetch(std::uint16_t count, std::span<std::uint8_t> output,
                              std::uint16_t length);
    usb::WriteResult takeWrite(std::span<const std::uint8_t> bytes, usb::CommTimeouts port);
    void takeBytes(std::span<const std::uint8_t> bytes);
    void takeAtLine(const std::string& line);

    VirtualBus& bus_;
    PhoneMode mode_ = PhoneMode::Gone;
    std::uint32_t usbDevice_ = 0;  // the bus's numbers of its devices; 0: none
    std::uint32_t p2kDevice_ = 0;

    std::deque<Reply> replies_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> scripted_;
    std::string partialLine_;
    std::uint32_t switchDelayMs_ = 300;

    std::map<Fault, Charge> faults_;
    std::uint32_t lateReplyMs_ = 0;
    std::size_t shortWriteBytes_ = 1;
    int vanishCountdown_ = 0;

    PhoneListener listener_;
    std::optional<std::size_t> recordWindow_ = kDefaultRecordWindow;
    std::vector<std::uint8_t> keys_;
    std::vector<std::string> atLines_;
    std::vector<std::vector<std::uint8_t>> requests_;
    std::vector<std::uint8_t> written_;
    TapEntry tapEntry_;
};

// A USB bus with virtual devices, served through the Host seam: the test double of the
// core and the phone of the demo. Every call is made on one thread. A watch may outlive the
// bus; it then hears nothing.
class VirtualBus : public usb::Host {
  public:
    explicit VirtualBus(usb::Clock& clock);
    ~VirtualBus() override;
    VirtualBus(const VirtualBus&) = delete;
    VirtualBus& operator=(const VirtualBus&) = delete;

    // --- devices
    // A new phone, attached in the mode given (PhoneMode::Gone: not attached yet).
    VirtualPhone& plugPhone(PhoneMode mode = PhoneMode::P2K);
    std::size_t phoneCount() const { return phones_.size(); }
    VirtualPhone& phone(std::size_t index) { return *phones_.at(index); }
    // Another device; gives its id.
    std::string plugDevice(DeviceSpec description);
    // A USB mouse ("USB Input Device").
    std::string plugMouse();
    void unplugDevice(const std::string& id);

    // --- notices
    // Queues a notice of a change of the kind for the watches of that kind now (a watch made
    // later never hears of it), whether or not a device came or went.
    void postChange(usb::DeviceKind kind, usb::TDeviceChangeKind change);
    std::size_t pendingNotices() const { return notices_.size(); }
    std::size_t watchCount() const;
    // Watches made from now on hear nothing, as when the system refuses them.
    void setWatchesFail(bool fail) { watchesFail_ = fail; }

    // --- scheduled events (a phone coming back after "AT+Mode=8", a pending letter's end)
    // Runs the events whose time has come; dispatchNotices() does this first.
    void runDue();
    // Runs every scheduled event now, as if its time had come.
    void advance();
    // Milliseconds until the next scheduled event, or nothing when none waits. An owner
    // with a real clock calls dispatchNotices() again after that time.
    std::optional<std::uint32_t> msUntilDue();

    // --- settings
    // Clock time every control request costs (default 1 ms), so polling loops end.
    void setRequestCostMs(std::uint32_t ms) { requestCostMs_ = ms; }
    // How long a stalled write lasts when the port has no write time-out (default: the hosts'
    // usb::kUnboundedWriteLimitMs).
    void setWriteBoundMs(std::uint32_t ms) { writeBoundMs_ = ms; }
    std::uint32_t writeBoundMs() const { return writeBoundMs_; }

    // --- counters
    int opens() const { return opens_; }                // handles given out
    int closes() const { return closes_; }              // handles closed
    int failedCloses() const { return failedCloses_; }  // closes refused (double, unknown, fault)
    int openHandles() const;
    // Every handle given out has been closed, and no close was made on a closed handle.
    bool everyHandleClosedOnce() const;
    int enumerations() const { return enumerations_; }  // presentDevices calls
    int controlRequests() const { return controlRequests_; }
    int cancelledRequests() const { return cancelledRequests_; }
    // Requests handed over and neither completed nor cancelled: 0 whenever a call returned.
    int pendingRequests() const { return pendingRequests_; }

    // --- usb::Host
    std::vector<usb::PresentDevice> presentDevices(usb::DeviceKind kind) override;
    std::unique_ptr<usb::DeviceWatch> watch(usb::DeviceKind kind,
                                            usb::DeviceChangeHandler handler) override;
    void dispatchNotices() override;
    void setNoticesPendingCallback(std::function<void()> callback) override;
    usb::DeviceHandle open(const std::string& devicePath) override;
    bool close(usb::DeviceHandle handle) override;
    usb::ControlResult controlRequest(usb::DeviceHandle handle, std::span<const std::uint8_t> input,
                                      std::span<std::uint8_t> output,
                                      std::uint32_t waitLimitMs) override;
    std::optional<std::uint32_t> commBaudRate(usb::DeviceHandle handle) override;
    std::optional<usb::CommTimeouts> getCommTimeouts(usb::DeviceHandle handle) override;
    bool setCommTimeouts(usb::DeviceHandle handle, const usb::CommTimeouts& timeouts) override;
    usb::WriteResult writeFile(usb::DeviceHandle handle,
                               std::span<const std::uint8_t> bytes) override;
    usb::Clock& clock() override { return clock_; }

  private:
    friend class VirtualPhone;
    struct WatchRegistry;
    class SimWatch;

    enum class Role { Other, PhoneDevice, P2KInterface, Modem };

    struct Device {
        std::uint32_t number = 0;  // the bus's own, never 0; the id is made of it
        usb::DeviceKind kind = usb::DeviceKind::ModemPort;
        std::string path;
        std::string description;
        Role role = Role::Other;
        VirtualPhone* phone = nullptr;
        usb::CommTimeouts timeouts{0, 0, 1000, 0, 1000};
    };
    struct HandleState {
        std::uint32_t device = 0;
        Role role = Role::Other;
        VirtualPhone* phone = nullptr;
        bool open = true;
    };
    struct PendingNotice {
        std::vector<int> watches;  // those there when the event happened
        usb::TDeviceChangeKind change = usb::TDeviceChangeKind::dcNone;
    };
    struct Scheduled {
        std::uint32_t due = 0;
        VirtualPhone* phone = nullptr;
        PhoneMode mode = PhoneMode::P2K;
        bool endsLetter = false;  // the end of the phone's pending letter, not a plug
    };

    std::uint32_t addDevice(Device device);
    void removeDevice(std::uint32_t number);
    Device* findDevice(std::uint32_t number);
    Device* findDevice(const std::string& id);
    static std::string idOf(std::uint32_t number);
    // The handle's device when the handle is open, its device present and of the role.
    Device* liveDevice(usb::DeviceHandle handle, Role role);
    HandleState* openHandle(usb::DeviceHandle handle);
    void schedule(VirtualPhone& phone, std::uint32_t delayMs, PhoneMode mode);
    void cancelScheduled(const VirtualPhone& phone);
    void scheduleLetterEnd(VirtualPhone& phone, std::optional<std::uint32_t> due);
    void run(const Scheduled& event, bool early);

    usb::Clock& clock_;
    std::vector<std::unique_ptr<VirtualPhone>> phones_;
    std::vector<Device> devices_;  // present, in plug order
    std::uint32_t nextDevice_ = 1;

    std::map<usb::DeviceHandle, HandleState> handles_;
    usb::DeviceHandle nextHandle_ = 0x100;

    std::shared_ptr<WatchRegistry> watches_;
    std::deque<PendingNotice> notices_;
    std::function<void()> noticesPending_;
    std::vector<Scheduled> scheduled_;

    bool watchesFail_ = false;
    std::uint32_t requestCostMs_ = 1;
    std::uint32_t writeBoundMs_ = usb::kUnboundedWriteLimitMs;

    int opens_ = 0;
    int closes_ = 0;
    int failedCloses_ = 0;
    int doubleCloses_ = 0;
    int enumerations_ = 0;
    int controlRequests_ = 0;
    int cancelledRequests_ = 0;
    int pendingRequests_ = 0;
};

}  // namespace dialdeck::sim
