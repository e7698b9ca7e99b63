/*
 * Lists the USB and comm devices, reports changes to watches and opens devices behind handles. The
 * constructor takes the starting picture; after that the caller waits on noticeFd or in
 * waitForNotices and calls dispatchNotices, which folds the queued udev events into the announced
 * set, rescans and passes the tracker's notices to the watches of their kind. Open devices of both
 * types share one handle table, and the control, time-out, baud rate and write calls first check
 * that the handle holds the type they need.
 */
#include "host/linux/LinuxHost.h"

#include <poll.h>

#include <map>
#include <set>
#include <variant>

#include "host/linux/CommPort.h"
#include "host/linux/DevicePaths.h"
#include "host/linux/MonotonicClock.h"
#include "host/linux/NoticeTracker.h"
#include "host/linux/UdevDevices.h"
#include "host/linux/UsbTransfer.h"
#include "usb/HandleTable.h"

namespace dialdeck::hostlinux {

using OpenDevice = std::variant<UsbDeviceHandle, CommPort>;

namespace {

// The watches of one host, by number.
struct Watches {
    struct Entry {
        usb::DeviceKind kind;
        usb::DeviceChangeHandler handler;
    };
    std::map<int, Entry> entries;
    int next = 1;

    // Hands a change to every watch of the kind. A handler may make or end watches, its own
    // included.
    void deliver(usb::DeviceKind kind, usb::TDeviceChangeKind change) {
        // Only the numbers are collected first, because a handler may add or erase entries while
        // the loop runs. A watch made during this delivery does not get this change.
        std::vector<int> receivers;
        for (const auto& [id, entry] : entries) {
            if (entry.kind == kind) receivers.push_back(id);
        }
        for (const int id : receivers) {
            const auto it = entries.find(id);
            if (it == entries.end()) continue;  // gone meanwhile
            // A copy, since a handler that ends its own watch erases the entry, and with it the
            // function that would still be running.
            const usb::DeviceChangeHandler handler = it->second.handler;
            try {
                handler(change);
            } catch (...) {
                // One handler's error must not cost the others their notice.
            }
        }
    }
};

// Ends its subscription when destroyed. The weak pointer lets it outlive the host: once the
// Watches are gone, lock gives null and there is nothing to erase.
class LinuxWatch final : public usb::DeviceWatch {
  public:
    LinuxWatch(std::weak_ptr<Watches> watches, int id) : watches_(std::move(watches)), id_(id) {}
    ~LinuxWatch() override {
        if (const auto watches = watches_.lock()) watches->entries.erase(id_);
    }

  private:
    std::weak_ptr<Watches> watches_;
    int id_;
};

}  // namespace

struct LinuxHost::State {
    UdevDevices devices;
    UdevMonitor monitor{devices.context()};
    // The nodes udev has announced (or that were there at start); without a monitor no
    // event will come, and everything present counts.
    std::optional<std::set<std::string>> announced;
    NoticeTracker tracker;
    std::shared_ptr<Watches> watches = std::make_shared<Watches>();
    bool dispatching = false;
    MonotonicClock clock;
    std::unique_ptr<UsbContext> usb;  // made at the first P2K open; outlives the handles
    // Declared after usb and so destroyed before it, which is what keeps the context alive for the
    // open devices.
    usb::HandleTable<OpenDevice> handles;

    usb::DeviceHandle add(OpenDevice device) { return handles.add(std::move(device)); }

    Presence presence() const { return {announced ? &*announced : nullptr}; }

    // Null for a handle that is not found and also for one of the other type, so a comm call on a
    // USB handle fails in the same way as one on an unknown handle.
    template <class T>
    T* find(usb::DeviceHandle handle) {
        OpenDevice* device = handles.find(handle);
        return device != nullptr ? std::get_if<T>(device) : nullptr;
    }
};

LinuxHost::LinuxHost() : state_(std::make_unique<State>()) {
    // Without a monitor the set stays unset: no event would ever add to it, so a device plugged in
    // later could not become announced.
    if (state_->monitor.fd() >= 0) state_->announced = state_->devices.presentPaths();
    // What is present before anyone listens raises no arrival.
    state_->tracker.reset(state_->devices.scan(state_->presence()));
}

LinuxHost::~LinuxHost() = default;

std::vector<usb::PresentDevice> LinuxHost::presentDevices(usb::DeviceKind kind) {
    std::vector<usb::PresentDevice> present;
    for (auto& record : state_->devices.scan(state_->presence())) {
        if (record.kind != kind) continue;
        present.push_back(
            {std::move(record.id), std::move(record.devicePath), std::move(record.description)});
    }
    return present;
}

std::unique_ptr<usb::DeviceWatch> LinuxHost::watch(usb::DeviceKind kind,
                                                   usb::DeviceChangeHandler handler) {
    Watches& watches = *state_->watches;
    const int id = watches.next++;
    watches.entries[id] = {kind, std::move(handler)};
    return std::make_unique<LinuxWatch>(state_->watches, id);
}

void LinuxHost::dispatchNotices() {
    State& s = *state_;
    if (s.dispatching) return;  // a handler that dispatches gets nothing new
    s.dispatching = true;
    // Clears the flag on every way out, also when a scan throws; otherwise each later dispatch
    // would return at once.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{s.dispatching};
    // Gathered over the whole batch and delivered after it, so a handler that lists the devices
    // finds the announced set as the last event left it.
    std::vector<Notice> notices;
    for (const auto& event : s.monitor.receiveAll()) {
        // A removed device is gone with everything below it, even while sysfs lags behind.
        const bool removal = event.action == "remove";
        if (removal) {
            if (s.announced) eraseAtOrBelow(*s.announced, event.sysPath);
        } else if (s.announced) {
            s.announced->insert(event.sysPath);
        }
        // Scans after each event rather than once per batch, so that a removal and a return queued
        // together are both shown to the tracker.
        for (auto& notice : s.tracker.update(s.devices.scan(s.presence()))) {
            notices.push_back(std::move(notice));
        }
    }
    for (const auto& notice : notices) s.watches->deliver(notice.record.kind, notice.change);
}

int LinuxHost::noticeFd() const {
    return state_->monitor.fd();
}

void LinuxHost::waitForNotices(std::uint32_t ms) const {
    const int fd = noticeFd();
    // Without a descriptor the count passed to poll is 0, and the call just sleeps for the given
    // time.
    pollfd watched{fd, POLLIN, 0};
    ::poll(&watched, fd >= 0 ? 1 : 0, static_cast<int>(ms));
}

usb::DeviceHandle LinuxHost::open(const std::string& devicePath) {
    State& s = *state_;
    if (const auto address = parseUsbInterfacePath(devicePath)) {
        // A failed create leaves usb null, so the next open of a USB path tries again.
        if (!s.usb) s.usb = UsbContext::create();
        if (!s.usb) return usb::kInvalidHandleValue;
        auto device = s.usb->open(*address, kMotorolaVendorId);
        if (!device) return usb::kInvalidHandleValue;
        return s.add(std::move(*device));
    }
    auto port = CommPort::open(devicePath);
    if (!port) return usb::kInvalidHandleValue;
    return s.add(std::move(*port));
}

bool LinuxHost::close(usb::DeviceHandle handle) {
    // The entry is taken out of the table and not kept, so the device is destroyed with the
    // temporary at the end of this statement.
    return state_->handles.take(handle).has_value();
}

usb::ControlResult LinuxHost::controlRequest(usb::DeviceHandle handle,
                                             std::span<const std::uint8_t> input,
                                             std::span<std::uint8_t> output,
                                             std::uint32_t waitLimitMs) {
    auto* device = state_->find<UsbDeviceHandle>(handle);
    if (device == nullptr) return {usb::RequestOutcome::WaitFailed, false, 0};
    return device->controlRequest(input, output, waitLimitMs);
}

std::optional<std::uint32_t> LinuxHost::commBaudRate(usb::DeviceHandle handle) {
    const auto* port = state_->find<CommPort>(handle);
    return port != nullptr ? port->baudRate() : std::nullopt;
}

std::optional<usb::CommTimeouts> LinuxHost::getCommTimeouts(usb::DeviceHandle handle) {
    const auto* port = state_->find<CommPort>(handle);
    return port != nullptr ? port->timeouts() : std::nullopt;
}

bool LinuxHost::setCommTimeouts(usb::DeviceHandle handle, const usb::CommTimeouts& timeouts) {
    auto* port = state_->find<CommPort>(handle);
    return port != nullptr && port->setTimeouts(timeouts);
}

usb::WriteResult LinuxHost::writeFile(usb::DeviceHandle handle,
                                      std::span<const std::uint8_t> bytes) {
    auto* port = state_->find<CommPort>(handle);
    // A handle that is no comm port reports failure with 0 bytes written.
    return port != nullptr ? port->write(bytes) : usb::WriteResult{false, 0};
}

usb::Clock& LinuxHost::clock() {
    return state_->clock;
}

}  // namespace dialdeck::hostlinux
