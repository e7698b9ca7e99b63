#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/sim/VirtualPhone.h"
#include "usb/Host.h"

namespace dialdeck::sim {

// A device that is no phone, of a kind (ModemPort: any USB device), described as given.
struct DeviceSpec {
    usb::DeviceKind kind = usb::DeviceKind::ModemPort;
    std::string description;
    std::string path;  // empty: the bus makes one up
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
    // How long a stalled write lasts when the port has no write time-out: the hosts'
    // usb::kUnboundedWriteLimitMs.
    std::uint32_t writeBoundMs() const { return writeBoundMs_; }

    // --- counters
    int opens() const { return opens_; }    // handles given out
    int closes() const { return closes_; }  // handles closed
    int openHandles() const;
    // Every handle given out has been closed, and no close was made on a closed handle.
    bool everyHandleClosedOnce() const;
    int enumerations() const { return enumerations_; }  // presentDevices calls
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
    const std::uint32_t writeBoundMs_ = usb::kUnboundedWriteLimitMs;

    int opens_ = 0;
    int closes_ = 0;
    int doubleCloses_ = 0;
    int enumerations_ = 0;
    int cancelledRequests_ = 0;
    int pendingRequests_ = 0;
};

}  // namespace dialdeck::sim
