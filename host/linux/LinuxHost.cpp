#include "host/linux/LinuxHost.h"

#include <poll.h>

#include <set>
#include <variant>

#include "host/linux/CommPort.h"
#include "host/linux/DevInstTable.h"
#include "host/linux/DevicePaths.h"
#include "host/linux/MessageWindows.h"
#include "host/linux/MonotonicClock.h"
#include "host/linux/NoticeTracker.h"
#include "host/linux/UdevDevices.h"
#include "host/linux/UsbTransfer.h"
#include "usb/HandleTable.h"

namespace dialdeck::hostlinux {

using OpenDevice = std::variant<UsbDeviceHandle, CommPort>;

struct LinuxHost::State {
    UdevDevices devices;
    UdevMonitor monitor{devices.context()};
    // The nodes udev has announced (or that were there at start); without a monitor no
    // event will come, and everything present counts.
    std::optional<std::set<std::string>> announced;
    DevInstTable devInsts;
    NoticeTracker tracker;
    std::shared_ptr<WindowRegistry> windows = std::make_shared<WindowRegistry>();
    bool dispatching = false;
    MonotonicClock clock;
    std::unique_ptr<UsbContext> usb;  // made at the first P2K open; outlives the handles
    usb::HandleTable<OpenDevice> handles;

    usb::DeviceHandle add(OpenDevice device) { return handles.add(std::move(device)); }

    Presence presence() const { return {announced ? &*announced : nullptr}; }

    template <class T>
    T* find(usb::DeviceHandle handle) {
        OpenDevice* device = handles.find(handle);
        return device != nullptr ? std::get_if<T>(device) : nullptr;
    }
};

LinuxHost::LinuxHost() : state_(std::make_unique<State>()) {
    if (state_->monitor.fd() >= 0) state_->announced = state_->devices.presentPaths();
    // What is present before anyone listens raises no arrival.
    state_->tracker.reset(state_->devices.scan(state_->presence()).records);
}

LinuxHost::~LinuxHost() = default;

std::vector<usb::PresentInterface> LinuxHost::presentInterfaces(const usb::Guid& interfaceClass) {
    const DeviceScan scan = state_->devices.scan(state_->presence());
    state_->devInsts.retainOnly(scan.sysPaths);
    std::vector<usb::PresentInterface> present;
    for (const auto& record : scan.records) {
        if (record.interfaceClass != interfaceClass) continue;
        present.push_back({state_->devInsts.idFor(record.sysPath), record.devicePath, true});
    }
    return present;
}

std::optional<std::vector<std::uint8_t>> LinuxHost::deviceProperty(std::uint32_t devInst,
                                                                   std::uint32_t code) {
    const auto sysPath = state_->devInsts.sysPathOf(devInst);
    if (!sysPath) return std::nullopt;
    return state_->devices.property(*sysPath, code);
}

std::unique_ptr<usb::MessageWindow> LinuxHost::createMessageWindow(usb::WindowProc proc) {
    return std::make_unique<RegisteredWindow>(state_->windows, std::move(proc));
}

bool LinuxHost::registerDeviceNotification(usb::MessageWindow& window,
                                           const usb::Guid& interfaceClass) {
    const auto* registered = dynamic_cast<RegisteredWindow*>(&window);
    if (registered == nullptr || !registered->belongsTo(*state_->windows)) return false;
    return state_->windows->listen(registered->id(), interfaceClass);
}

std::intptr_t LinuxHost::defWindowProc(usb::MessageWindow&, const usb::WindowMessage&) {
    return 0;
}

void LinuxHost::dispatchNotices() {
    State& s = *state_;
    if (s.dispatching) return;  // a window that dispatches from its handler gets nothing new
    s.dispatching = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{s.dispatching};
    std::vector<Notice> notices;
    for (const auto& event : s.monitor.receiveAll()) {
        // A removed device is gone with everything below it, even while sysfs lags behind.
        const bool removal = event.action == "remove";
        if (removal) {
            s.devInsts.forgetAtOrBelow(event.sysPath);
            if (s.announced) eraseAtOrBelow(*s.announced, event.sysPath);
        } else if (s.announced) {
            s.announced->insert(event.sysPath);
        }
        const DeviceScan scan = s.devices.scan(s.presence());
        for (auto& notice : s.tracker.update(scan.records)) notices.push_back(std::move(notice));
    }
    for (const auto& notice : notices) {
        s.windows->deliver(notice.event, notice.record.interfaceClass, notice.record.devicePath);
    }
}

int LinuxHost::noticeFd() const {
    return state_->monitor.fd();
}

void LinuxHost::waitForNotices(std::uint32_t ms) const {
    const int fd = noticeFd();
    pollfd watched{fd, POLLIN, 0};
    ::poll(&watched, fd >= 0 ? 1 : 0, static_cast<int>(ms));
}

usb::DeviceHandle LinuxHost::open(const std::string& devicePath) {
    State& s = *state_;
    if (const auto address = parseUsbInterfacePath(devicePath)) {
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
    return port != nullptr ? port->write(bytes) : usb::WriteResult{false, 0};
}

usb::Clock& LinuxHost::clock() {
    return state_->clock;
}

}  // namespace dialdeck::hostlinux
