/*
 * Keeps window handlers in a list under numeric ids and calls those registered for an interface
 * class when a device event is delivered. A RegisteredWindow adds its handler when built and takes
 * it out when destroyed, holding the registry weakly so that either may go first. Ids rather than
 * pointers link the steps, because a handler may change the list during a delivery.
 */
#include "host/linux/MessageWindows.h"

#include <algorithm>
#include <utility>

#include "usb/DeviceNotice.h"

namespace dialdeck::hostlinux {

std::uint64_t WindowRegistry::add(usb::WindowProc proc) {
    entries_.push_back({next_, std::move(proc), {}});
    // Ids count up and are not reused after a removal, so a stale one finds nothing instead of a
    // newer window.
    return next_++;
}

void WindowRegistry::remove(std::uint64_t id) {
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

// The pointer holds only until entries_ changes: adding may move the entries and removing shifts
// them.
WindowRegistry::Entry* WindowRegistry::find(std::uint64_t id) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [id](const Entry& entry) { return entry.id == id; });
    return it != entries_.end() ? &*it : nullptr;
}

bool WindowRegistry::listen(std::uint64_t id, const usb::Guid& interfaceClass) {
    Entry* entry = find(id);
    if (entry == nullptr) return false;
    entry->classes.push_back(interfaceClass);
    return true;
}

void WindowRegistry::deliver(std::uint32_t event, const usb::Guid& interfaceClass,
                             const std::string& path) {
    const usb::DeviceNotice notice = usb::interfaceNotice(interfaceClass, path);

    // Handlers may add and remove windows: walk a copy of the receivers and skip the gone.
    std::vector<std::uint64_t> receivers;
    for (const auto& entry : entries_) {
        for (const auto& registered : entry.classes) {
            // No break here: with window 1 registered twice and window 2 once, receivers is 1, 1,
            // 2.
            if (registered == interfaceClass) receivers.push_back(entry.id);
        }
    }
    for (const auto id : receivers) {
        const Entry* entry = find(id);
        if (entry == nullptr || !entry->proc) continue;
        const usb::WindowProc proc = entry->proc;  // the window may destroy itself inside
        usb::WindowMessage message{usb::WM_DEVICECHANGE, event, &notice, 0};
        try {
            proc(message);
        } catch (...) {
            // A window's handler swallows its own errors; one that escapes must not cost
            // the other windows their notice.
        }
    }
}

RegisteredWindow::RegisteredWindow(const std::shared_ptr<WindowRegistry>& registry,
                                   usb::WindowProc proc)
    : registry_(registry), id_(registry->add(std::move(proc))) {}

RegisteredWindow::~RegisteredWindow() {
    if (const auto registry = registry_.lock()) registry->remove(id_);
}

bool RegisteredWindow::belongsTo(const WindowRegistry& registry) const {
    const auto mine = registry_.lock();
    // With the registry gone, mine is null and matches no registry.
    return mine.get() == &registry;
}

}  // namespace dialdeck::hostlinux
