#include "host/sim/VirtualBus.h"

#include <algorithm>
#include <cstdio>

#include "usb/PropertyBytes.h"
#include "usb/USBCtrls.h"

namespace dialdeck::sim {

namespace {

std::string formatGuid(const usb::Guid& guid) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                  guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    return text;
}

constexpr std::uint32_t kModemBaudRate = 115200;

bool timeHasCome(std::uint32_t now, std::uint32_t due) {
    return static_cast<std::int32_t>(now - due) >= 0;
}

}  // namespace

// --- windows

struct VirtualBus::WindowRegistry {
    std::map<int, usb::WindowProc> procs;
    std::vector<std::pair<int, usb::Guid>> registrations;
    int nextId = 1;
};

class VirtualBus::SimWindow : public usb::MessageWindow {
  public:
    SimWindow(std::weak_ptr<WindowRegistry> registry, int id)
        : registry_(std::move(registry)), id_(id) {}
    ~SimWindow() override {
        if (auto registry = registry_.lock()) {
            registry->procs.erase(id_);
            std::erase_if(registry->registrations,
                          [this](const auto& registration) { return registration.first == id_; });
        }
    }
    int id() const { return id_; }

  private:
    std::weak_ptr<WindowRegistry> registry_;
    int id_;
};

VirtualBus::VirtualBus(usb::Clock& clock)
    : clock_(clock), windows_(std::make_shared<WindowRegistry>()) {}

VirtualBus::~VirtualBus() = default;

std::unique_ptr<usb::MessageWindow> VirtualBus::createMessageWindow(usb::WindowProc proc) {
    const int id = windows_->nextId++;
    windows_->procs[id] = std::move(proc);
    return std::make_unique<SimWindow>(windows_, id);
}

bool VirtualBus::registerDeviceNotification(usb::MessageWindow& window,
                                            const usb::Guid& interfaceClass) {
    auto* simWindow = dynamic_cast<SimWindow*>(&window);
    if (registrationsFail_ || simWindow == nullptr || !windows_->procs.contains(simWindow->id())) {
        return false;
    }
    windows_->registrations.emplace_back(simWindow->id(), interfaceClass);
    return true;
}

std::intptr_t VirtualBus::defWindowProc(usb::MessageWindow&, const usb::WindowMessage&) {
    ++defWindowProcCalls_;
    return defWindowProcResult_;
}

std::intptr_t VirtualBus::sendMessage(usb::MessageWindow& window, usb::WindowMessage message) {
    auto* simWindow = dynamic_cast<SimWindow*>(&window);
    if (simWindow == nullptr) return 0;
    const auto it = windows_->procs.find(simWindow->id());
    if (it == windows_->procs.end()) return 0;
    const usb::WindowProc proc = it->second;  // the window may go while it runs
    proc(message);
    return message.result;
}

std::size_t VirtualBus::windowCount() const {
    return windows_->procs.size();
}

// --- notices

void VirtualBus::queue(std::optional<usb::Guid> interfaceClass, std::uint32_t event,
                       std::optional<usb::DeviceNotice> notice) {
    PendingNotice pending{{}, event, std::move(notice)};
    if (interfaceClass) {
        for (const auto& [id, registered] : windows_->registrations) {
            if (registered == *interfaceClass) pending.windows.push_back(id);
        }
    } else {
        for (const auto& [id, proc] : windows_->procs) pending.windows.push_back(id);
    }
    const bool wasEmpty = notices_.empty();
    notices_.push_back(std::move(pending));
    if (wasEmpty && noticesPending_) noticesPending_();
}

void VirtualBus::postNotice(const usb::Guid& interfaceClass, std::uint32_t event,
                            usb::DeviceNotice notice) {
    queue(interfaceClass, event, std::move(notice));
}

void VirtualBus::postBroadcast(std::uint32_t event, std::optional<usb::DeviceNotice> notice) {
    queue(std::nullopt, event, std::move(notice));
}

void VirtualBus::setNoticesPendingCallback(std::function<void()> callback) {
    noticesPending_ = std::move(callback);
}

void VirtualBus::dispatchNotices() {
    runDue();
    // Notices raised while these are handled wait for the next dispatch, as posted
    // messages would.
    std::deque<PendingNotice> batch;
    batch.swap(notices_);
    for (const PendingNotice& pending : batch) {
        for (int id : pending.windows) {
            const auto it = windows_->procs.find(id);
            if (it == windows_->procs.end()) continue;  // gone meanwhile
            const usb::WindowProc proc = it->second;
            usb::WindowMessage message;
            message.msg = usb::WM_DEVICECHANGE;
            message.wParam = pending.event;
            message.notice = pending.notice ? &*pending.notice : nullptr;
            proc(message);
        }
    }
}

// --- scheduled events

void VirtualBus::schedule(VirtualPhone& phone, std::uint32_t delayMs, PhoneMode mode) {
    scheduled_.push_back({clock_.tickCount() + delayMs, &phone, mode});
}

void VirtualBus::cancelScheduled(const VirtualPhone& phone) {
    std::erase_if(scheduled_,
                  [&phone](const Scheduled& s) { return s.phone == &phone && !s.endsLetter; });
}

void VirtualBus::scheduleLetterEnd(VirtualPhone& phone, std::optional<std::uint32_t> due) {
    std::erase_if(scheduled_,
                  [&phone](const Scheduled& s) { return s.phone == &phone && s.endsLetter; });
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
        const std::uint32_t now = clock_.tickCount();
        const auto it = std::find_if(scheduled_.begin(), scheduled_.end(),
                                     [now](const Scheduled& s) { return timeHasCome(now, s.due); });
        if (it == scheduled_.end()) return;
        const Scheduled event = *it;
        scheduled_.erase(it);
        run(event, false);
    }
}

void VirtualBus::advance() {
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
        const std::uint32_t wait =
            timeHasCome(now, s.due) ? 0 : static_cast<std::uint32_t>(s.due - now);
        if (!soonest || wait < *soonest) soonest = wait;
    }
    return soonest;
}

// --- devices

std::uint32_t VirtualBus::addDevice(Device device) {
    device.devInst = nextDevInst_++;
    if (device.path.empty()) {
        const char* prefix = "\\\\?\\usb#sim_device";
        switch (device.role) {
            case Role::P2KInterface:
                prefix = "\\\\?\\usb#vid_22b8&pid_4902&mi_08";
                break;
            case Role::PhoneDevice:
                prefix = "\\\\?\\usb#vid_22b8&pid_4902";
                break;
            case Role::Modem:
                prefix = "\\\\?\\usb#vid_22b8&pid_3802";
                break;
            case Role::Other:
                break;
        }
        device.path = std::string(prefix) + "#sim" + std::to_string(device.devInst) + "#" +
                      formatGuid(device.interfaceClass);
    }
    usb::DeviceNotice notice = usb::interfaceNotice(device.interfaceClass, device.path);
    const std::uint32_t devInst = device.devInst;
    const usb::Guid interfaceClass = device.interfaceClass;
    devices_.push_back(std::move(device));
    postNotice(interfaceClass, usb::DBT_DEVICEARRIVAL, std::move(notice));
    return devInst;
}

void VirtualBus::removeDevice(std::uint32_t devInst) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [devInst](const Device& d) { return d.devInst == devInst; });
    if (it == devices_.end()) return;
    const usb::DeviceNotice notice = usb::interfaceNotice(it->interfaceClass, it->path);
    devices_.erase(it);
    postNotice(notice.classGuid, usb::DBT_DEVICEREMOVECOMPLETE, notice);
}

VirtualBus::Device* VirtualBus::findDevice(std::uint32_t devInst) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [devInst](const Device& d) { return d.devInst == devInst; });
    return it == devices_.end() ? nullptr : &*it;
}

VirtualPhone& VirtualBus::plugPhone(PhoneMode mode) {
    phones_.push_back(std::unique_ptr<VirtualPhone>(
        new VirtualPhone(*this, static_cast<int>(phones_.size()) + 1)));
    VirtualPhone& phone = *phones_.back();
    phone.plug(mode);
    return phone;
}

std::uint32_t VirtualBus::plugDevice(DeviceSpec description) {
    Device device;
    device.interfaceClass = description.interfaceClass;
    device.path = std::move(description.path);
    device.detailAvailable = description.detailAvailable;
    device.properties = std::move(description.properties);
    return addDevice(std::move(device));
}

std::uint32_t VirtualBus::plugMouse() {
    DeviceSpec mouse;
    mouse.path = "\\\\?\\usb#vid_046d&pid_c077#sim_mouse#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    mouse.properties = {
        {usb::SPDRP_DEVICEDESC, usb::textProperty("USB Input Device")},
        {usb::SPDRP_HARDWAREID,
         usb::multiTextProperty({"USB\\VID_046D&PID_C077&REV_7200", "USB\\VID_046D&PID_C077"})},
        {usb::SPDRP_COMPATIBLEIDS,
         usb::multiTextProperty({"USB\\Class_03&SubClass_01&Prot_02", "USB\\Class_03"})},
        {usb::SPDRP_MFG, usb::textProperty("(Standard system devices)")},
        {usb::SPDRP_CLASS, usb::textProperty("HIDClass")},
        {usb::SPDRP_SERVICE, usb::textProperty("HidUsb")},
    };
    return plugDevice(std::move(mouse));
}

void VirtualBus::unplugDevice(std::uint32_t devInst) {
    Device* device = findDevice(devInst);
    if (device == nullptr) return;
    if (device->phone != nullptr) {
        device->phone->unplug();
    } else {
        removeDevice(devInst);
    }
}

std::vector<usb::PresentInterface> VirtualBus::presentInterfaces(const usb::Guid& interfaceClass) {
    ++enumerations_;
    std::vector<usb::PresentInterface> present;
    for (const Device& device : devices_) {
        if (device.interfaceClass == interfaceClass) {
            present.push_back({device.devInst, device.path, device.detailAvailable});
        }
    }
    return present;
}

std::optional<std::vector<std::uint8_t>> VirtualBus::deviceProperty(std::uint32_t devInst,
                                                                    std::uint32_t code) {
    const Device* device = findDevice(devInst);
    if (device == nullptr) return std::nullopt;
    const auto it = device->properties.find(code);
    if (it == device->properties.end()) return std::nullopt;
    return it->second;
}

// --- handles

VirtualBus::HandleState* VirtualBus::openHandle(usb::DeviceHandle handle) {
    const auto it = handles_.find(handle);
    return it == handles_.end() || !it->second.open ? nullptr : &it->second;
}

VirtualBus::Device* VirtualBus::liveDevice(usb::DeviceHandle handle, Role role) {
    const HandleState* state = openHandle(handle);
    if (state == nullptr) return nullptr;
    Device* device = findDevice(state->devInst);
    return device != nullptr && device->role == role ? device : nullptr;
}

usb::DeviceHandle VirtualBus::open(const std::string& devicePath) {
    const auto it = std::find_if(devices_.begin(), devices_.end(),
                                 [&](const Device& d) { return d.path == devicePath; });
    if (it == devices_.end()) return usb::kInvalidHandleValue;
    if (it->phone != nullptr && it->phone->spend(Fault::OpenFails)) return usb::kInvalidHandleValue;
    const usb::DeviceHandle handle = nextHandle_;
    nextHandle_ += 4;
    handles_[handle] = {it->devInst, it->role, it->phone, true};
    ++opens_;
    return handle;
}

bool VirtualBus::close(usb::DeviceHandle handle) {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
        ++failedCloses_;
        return false;
    }
    HandleState& state = it->second;
    if (!state.open) {
        ++failedCloses_;
        ++doubleCloses_;
        return false;
    }
    if (state.phone != nullptr && state.phone->spend(Fault::CloseFails)) {
        ++failedCloses_;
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
    ++controlRequests_;
    ++pendingRequests_;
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
    if (device == nullptr || device->phone->spend(Fault::SetTimeoutsFails)) return false;
    if (!device->phone->spend(Fault::IgnoresTimeouts)) device->timeouts = timeouts;
    return true;
}

usb::WriteResult VirtualBus::writeFile(usb::DeviceHandle handle,
                                       std::span<const std::uint8_t> bytes) {
    const Device* device = liveDevice(handle, Role::Modem);
    if (device == nullptr) return {false, 0};
    return device->phone->takeWrite(bytes, device->timeouts);
}

}  // namespace dialdeck::sim
