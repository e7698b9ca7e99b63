/*
 * Simulates in memory a bus with devices, watches on them and handles opened to them. Adding or
 * removing a device queues a notice, which reaches the handlers when dispatchNotices runs, after
 * the scheduled events that are due. Those events change a phone's mode or end its pending letter;
 * runDue goes by the clock, while advance runs them at once. Handles hold a device's number, not a
 * pointer, and each request or port call looks the device up again, so a handle to a removed
 * device finds nothing. Nothing here locks, so calls must not overlap between threads.
 */
#include "host/sim/VirtualBus.h"

#include <algorithm>
#include <string>

namespace dialdeck::sim {

namespace {

constexpr std::uint32_t kModemBaudRate = 115200;

bool timeHasCome(std::uint32_t now, std::uint32_t due) {
    // The signed distance survives the clock's wrap: now 5 and due 0xFFFFFFFB differ by 10, so the
    // time has come. It holds for delays below 2^31 ms, about 24.8 days.
    return static_cast<std::int32_t>(now - due) >= 0;
}

}  // namespace

// --- watches

struct VirtualBus::WatchRegistry {
    struct Entry {
        usb::DeviceKind kind;
        usb::DeviceChangeHandler handler;
    };
    // Ordered by id, and ids count up, so handlers hear a notice in the order their watches were
    // made.
    std::map<int, Entry> entries;
    int nextId = 1;
};

class VirtualBus::SimWatch : public usb::DeviceWatch {
  public:
    SimWatch(std::weak_ptr<WatchRegistry> registry, int id)
        : registry_(std::move(registry)), id_(id) {}
    ~SimWatch() override {
        // The weak pointer lets a watch outlive the bus: with the registry gone there is nothing
        // to erase. Erasing the id of a refused watch does nothing either.
        if (auto registry = registry_.lock()) registry->entries.erase(id_);
    }

  private:
    std::weak_ptr<WatchRegistry> registry_;
    int id_;
};

VirtualBus::VirtualBus(usb::Clock& clock)
    : clock_(clock), watches_(std::make_shared<WatchRegistry>()) {}

VirtualBus::~VirtualBus() = default;

std::unique_ptr<usb::DeviceWatch> VirtualBus::watch(usb::DeviceKind kind,
                                                    usb::DeviceChangeHandler handler) {
    const int id = watches_->nextId++;
    // A refused watch is made all the same and hears nothing.
    if (!watchesFail_) watches_->entries[id] = {kind, std::move(handler)};
    return std::make_unique<SimWatch>(watches_, id);
}

std::size_t VirtualBus::watchCount() const {
    return watches_->entries.size();
}

// --- notices

void VirtualBus::postChange(usb::DeviceKind kind, usb::TDeviceChangeKind change) {
    // The receivers are fixed now, so a watch made between this change and its dispatch does not
    // hear of it.
    PendingNotice pending{{}, change};
    for (const auto& [id, entry] : watches_->entries) {
        if (entry.kind == kind) pending.watches.push_back(id);
    }
    // The callback runs when the queue stops being empty, not for each notice, because one
    // dispatch takes the whole queue. It is called after the push, so that it finds the notice
    // there.
    const bool wasEmpty = notices_.empty();
    notices_.push_back(std::move(pending));
    if (wasEmpty && noticesPending_) noticesPending_();
}

void VirtualBus::setNoticesPendingCallback(std::function<void()> callback) {
    noticesPending_ = std::move(callback);
}

void VirtualBus::dispatchNotices() {
    // Comes first so that notices raised by due events go out in this same dispatch.
    runDue();
    // Notices raised while these are handled wait for the next dispatch, as posted
    // messages would.
    std::deque<PendingNotice> batch;
    // Leaves notices_ empty, so the first notice raised by a handler calls the pending callback
    // again.
    batch.swap(notices_);
    for (const PendingNotice& pending : batch) {
        for (int id : pending.watches) {
            const auto it = watches_->entries.find(id);
            if (it == watches_->entries.end()) continue;                  // gone meanwhile
            const usb::DeviceChangeHandler handler = it->second.handler;  // it may go inside
            handler(pending.change);
        }
    }
}

// --- scheduled events

void VirtualBus::schedule(VirtualPhone& phone, std::uint32_t delayMs, PhoneMode mode) {
    scheduled_.push_back({clock_.tickCount() + delayMs, &phone, mode});
}

void VirtualBus::cancelScheduled(const VirtualPhone& phone) {
    // Drops the phone's planned mode changes but keeps the end of its pending letter, which
    // scheduleLetterEnd looks after.
    std::erase_if(scheduled_,
                  [&phone](const Scheduled& s) { return s.phone == &phone && !s.endsLetter; });
}

void VirtualBus::scheduleLetterEnd(VirtualPhone& phone, std::optional<std::uint32_t> due) {
    // The old entry goes first, so a phone has at most one letter end waiting; without a due time
    // this just cancels it.
    std::erase_if(scheduled_,
                  [&phone](const Scheduled& s) { return s.phone == &phone && s.endsLetter; });
    // The mode is a filler here: run() does not read it when endsLetter is set.
    if (due) scheduled_.push_back({*due, &phone, PhoneMode::Gone, true});
}

void VirtualBus::run(const Scheduled& event, bool early) {
    if (event.endsLetter) {
        event.phone->endLetter(early);
    } else {
        event.phone->plug(event.mode);
    }
}

void VirtualBus::runDue() {
    for (;;) {
        // Read anew each round, since time may pass while an event runs. Among events that are
        // due, the one scheduled first runs first, not the one with the earliest time: at 500, one
        // due at 300 may run before one due at 100.
        const std::uint32_t now = clock_.tickCount();
        const auto it = std::find_if(scheduled_.begin(), scheduled_.end(),
                                     [now](const Scheduled& s) { return timeHasCome(now, s.due); });
        if (it == scheduled_.end()) return;
        // Copied and erased before it runs, because running it may change scheduled_ and leave the
        // iterator invalid.
        const Scheduled event = *it;
        scheduled_.erase(it);
        run(event, false);
    }
}

void VirtualBus::advance() {
    // Goes in scheduling order whatever the due times, and also runs events that are added
    // meanwhile.
    while (!scheduled_.empty()) {
        const Scheduled event = scheduled_.front();
        scheduled_.erase(scheduled_.begin());
        run(event, true);
    }
}

std::optional<std::uint32_t> VirtualBus::msUntilDue() {
    std::optional<std::uint32_t> soonest;
    const std::uint32_t now = clock_.tickCount();
    for (const Scheduled& s : scheduled_) {
        // An overdue event counts as 0, where the plain difference would wrap to a huge wait. At
        // 1000, events due at 1250 and 900 give 250 and 0, so the answer is 0.
        const std::uint32_t wait =
            timeHasCome(now, s.due) ? 0 : static_cast<std::uint32_t>(s.due - now);
        if (!soonest || wait < *soonest) soonest = wait;
    }
    return soonest;
}

// --- devices

std::uint32_t VirtualBus::addDevice(Device device) {
    // A new number for each device keeps an old handle or id from matching one plugged in later.
    device.number = nextDevice_++;
    if (device.path.empty()) {
        const char* name = "device";
        switch (device.role) {
            case Role::P2KInterface:
                name = "p2k";
                break;
            case Role::PhoneDevice:
                name = "phone";
                break;
            case Role::Modem:
                name = "modem";
                break;
            case Role::Other:
                break;
        }
        // A P2K interface with number 3 and no path of its own becomes "virtual:p2k:3".
        device.path = "virtual:" + std::string(name) + ":" + std::to_string(device.number);
    }
    // Number and kind are read before the move below empties the device.
    const std::uint32_t number = device.number;
    const usb::DeviceKind kind = device.kind;
    devices_.push_back(std::move(device));
    postChange(kind, usb::TDeviceChangeKind::dcArrival);
    return number;
}

void VirtualBus::removeDevice(std::uint32_t number) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [number](const Device& d) { return d.number == number; });
    if (it == devices_.end()) return;
    const usb::DeviceKind kind = it->kind;
    devices_.erase(it);
    postChange(kind, usb::TDeviceChangeKind::dcRemove);
}

// Use the pointer only until a device is added or removed, which may move or destroy what it
// points to.
VirtualBus::Device* VirtualBus::findDevice(std::uint32_t number) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [number](const Device& d) { return d.number == number; });
    return it == devices_.end() ? nullptr : &*it;
}

VirtualBus::Device* VirtualBus::findDevice(const std::string& id) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [&id](const Device& d) { return idOf(d.number) == id; });
    return it == devices_.end() ? nullptr : &*it;
}

std::string VirtualBus::idOf(std::uint32_t number) {
    // Number 0 stands for no device and gives an empty id; 7 gives "virtual-7".
    return number != 0 ? "virtual-" + std::to_string(number) : std::string();
}

VirtualPhone& VirtualBus::plugPhone(PhoneMode mode) {
    // Held by pointer, so the returned reference stays good when phones_ grows.
    phones_.push_back(std::unique_ptr<VirtualPhone>(new VirtualPhone(*this)));
    VirtualPhone& phone = *phones_.back();
    phone.plug(mode);
    return phone;
}

std::string VirtualBus::plugDevice(DeviceSpec description) {
    Device device;
    device.kind = description.kind;
    device.path = std::move(description.path);
    device.description = std::move(description.description);
    return idOf(addDevice(std::move(device)));
}

std::string VirtualBus::plugMouse() {
    // Listed as a modem port, so an enumeration of that kind returns it beside the phones' modems.
    return plugDevice({usb::DeviceKind::ModemPort, "USB Input Device", {}});
}

void VirtualBus::unplugDevice(const std::string& id) {
    Device* device = findDevice(id);
    if (device == nullptr) return;
    // A phone's device is taken off through the phone, not removed behind its back.
    if (device->phone != nullptr) {
        device->phone->unplug();
    } else {
        removeDevice(device->number);
    }
}

std::vector<usb::PresentDevice> VirtualBus::presentDevices(usb::DeviceKind kind) {
    ++enumerations_;
    std::vector<usb::PresentDevice> present;
    for (const Device& device : devices_) {
        if (device.kind == kind)
            present.push_back({idOf(device.number), device.path, device.description});
    }
    return present;
}

// --- handles

VirtualBus::HandleState* VirtualBus::openHandle(usb::DeviceHandle handle) {
    const auto it = handles_.find(handle);
    // Closed handles stay in the map with open false; here they count as unknown, while close()
    // can still tell a second close from a handle never given out.
    return it == handles_.end() || !it->second.open ? nullptr : &it->second;
}

VirtualBus::Device* VirtualBus::liveDevice(usb::DeviceHandle handle, Role role) {
    const HandleState* state = openHandle(handle);
    if (state == nullptr) return nullptr;
    Device* device = findDevice(state->device);
    // The callers use device->phone without a test, so a device with the P2KInterface or Modem
    // role must have a phone.
    return device != nullptr && device->role == role ? device : nullptr;
}

usb::DeviceHandle VirtualBus::open(const std::string& devicePath) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [&](const Device& d) { return d.path == devicePath; });
    if (it == devices_.end()) return usb::kInvalidHandleValue;
    if (it->phone != nullptr && it->phone->spend(Fault::OpenFails)) return usb::kInvalidHandleValue;
    const usb::DeviceHandle handle = nextHandle_;
    // Values are not reused after a close, so a stale handle does not reach a newer opening.
    nextHandle_ += 4;
    handles_[handle] = {it->number, it->role, it->phone, true};
    ++opens_;
    return handle;
}

bool VirtualBus::close(usb::DeviceHandle handle) {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
        return false;
    }
    HandleState& state = it->second;
    if (!state.open) {
        ++doubleCloses_;
        return false;
    }
    // A failed close leaves the handle open: it can be closed again, and until then
    // everyHandleClosedOnce() is false.
    if (state.phone != nullptr && state.phone->spend(Fault::CloseFails)) {
        return false;
    }
    state.open = false;
    ++closes_;
    return true;
}

int VirtualBus::openHandles() const {
    return static_cast<int>(std::count_if(handles_.begin(), handles_.end(),
                                          [](const auto& entry) { return entry.second.open; }));
}

bool VirtualBus::everyHandleClosedOnce() const {
    return openHandles() == 0 && doubleCloses_ == 0;
}

usb::ControlResult VirtualBus::controlRequest(usb::DeviceHandle handle,
                                              std::span<const std::uint8_t> input,
                                              std::span<std::uint8_t> output,
                                              std::uint32_t waitLimitMs) {
    ++pendingRequests_;
    // The cost is spent before the device is looked up, so a device that went during the pause no
    // longer gets the request.
    if (requestCostMs_ > 0) clock_.sleep(requestCostMs_);
    usb::ControlResult result;  // a request nobody takes fails at once
    if (const Device* device = liveDevice(handle, Role::P2KInterface)) {
        result = device->phone->handleRequest(input, output, waitLimitMs);
    }
    --pendingRequests_;
    return result;
}

// --- comm ports

std::optional<std::uint32_t> VirtualBus::commBaudRate(usb::DeviceHandle handle) {
    if (liveDevice(handle, Role::Modem) == nullptr) return std::nullopt;
    return kModemBaudRate;
}

std::optional<usb::CommTimeouts> VirtualBus::getCommTimeouts(usb::DeviceHandle handle) {
    const Device* device = liveDevice(handle, Role::Modem);
    if (device == nullptr || device->phone->spend(Fault::GetTimeoutsFails)) return std::nullopt;
    return device->timeouts;
}

bool VirtualBus::setCommTimeouts(usb::DeviceHandle handle, const usb::CommTimeouts& timeouts) {
    Device* device = liveDevice(handle, Role::Modem);
    // The live device is tested first, so a bad handle does not spend the fault.
    if (device == nullptr || device->phone->spend(Fault::SetTimeoutsFails)) return false;
    // With this fault the call still reports success but the old time-outs stay, which
    // getCommTimeouts then shows.
    if (!device->phone->spend(Fault::IgnoresTimeouts)) device->timeouts = timeouts;
    return true;
}

usb::WriteResult VirtualBus::writeFile(usb::DeviceHandle handle,
                                       std::span<const std::uint8_t> bytes) {
    const Device* device = liveDevice(handle, Role::Modem);
    if (device == nullptr) return {false, 0};
    // The port's current time-outs go along, so that the phone can apply them to the write.
    return device->phone->takeWrite(bytes, device->timeouts);
}

}  // namespace dialdeck::sim
