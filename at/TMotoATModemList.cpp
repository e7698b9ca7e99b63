#include "at/TMotoATModemList.h"

#include <algorithm>

namespace dialdeck::at {

TMotoATModemList::TMotoATModemList(usb::Host& AHost) : host_(AHost) {
    Refresh();
}

TMotoATModemList::~TMotoATModemList() {
    while (!items_.empty()) DeleteItem(Count() - 1);
}

TMotoATModemItem* TMotoATModemList::GetItem(std::int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(AIndex)].get();
}

TMotoATModemItem* TMotoATModemList::FindDevise(std::uint32_t ADevInst) const {
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) {
        return item->ModemInfo().DevInst == ADevInst;
    });
    return it == items_.end() ? nullptr : it->get();
}

TMotoATModemItem* TMotoATModemList::AddDevise(const usb::TUSBDevise& ADevise) {
    if (FindDevise(ADevise.DevInst) != nullptr) return nullptr;
    try {
        items_.push_back(std::make_unique<TMotoATModemItem>(host_, ADevise));
        return items_.back().get();
    } catch (...) {
        // A failure while adding leaves the list as it was and is not reported.
        return nullptr;
    }
}

void TMotoATModemList::DeleteItem(std::int32_t AIndex) {
    if (AIndex < 0 || AIndex >= Count()) return;
    // Taken out of the list first, so that its closing reports see the list without it.
    auto item = std::move(items_[static_cast<std::size_t>(AIndex)]);
    items_.erase(items_.begin() + AIndex);
    item.reset();
}

void TMotoATModemList::Refresh() {
    usb::TUSBDevises present;
    usb::GetUSBDevises(host_, usb::GUID_DEVINTERFACE_USB_DEVICE, kModemFilter, present);

    // From the last item to the first, so that each item is examined exactly once.
    for (std::int32_t i = Count() - 1; i >= 0; --i) {
        const std::uint32_t devInst = GetItem(i)->ModemInfo().DevInst;
        const bool stays =
            std::any_of(present.begin(), present.end(),
                        [&](const usb::TUSBDevise& d) { return d.DevInst == devInst; });
        if (!stays) DeleteItem(i);
    }
    for (const auto& devise : present) AddDevise(devise);
}

}  // namespace dialdeck::at
