/*
 * Keeps a list of items in step with the attached USB devices that match the P2K interface class
 * and filter text, and tells the user's handlers when one comes or goes. The component fills the
 * list first and then opens a window for device change messages; each arrival or removal refreshes
 * the list before a handler runs. Items and devices are matched by DevInst.
 */
#include "p2k/MotoP2KMode.h"

#include <algorithm>

namespace dialdeck::p2k {

namespace {

constexpr char kAbout[] = "MotoP2KMode components for Dialdeck, version 1.0";
constexpr char kP2KFilter[] = "Test Command Interface";

}  // namespace

// --- the list

TMotoP2KModemList::TMotoP2KModemList(usb::Host& AHost) : FHost(AHost) {
    Refresh();
}

TMotoP2KModemList::~TMotoP2KModemList() {
    while (!FItems.empty()) {
        // Out of the list before it goes, so its close report never finds it half-gone.
        std::unique_ptr<TMotoP2KModemItem> last = std::move(FItems.back());
        // This removes only the emptied slot; the item itself is destroyed when `last` goes out of
        // scope, right after.
        FItems.pop_back();
    }
}

TMotoP2KModemItem* TMotoP2KModemList::GetItem(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) return nullptr;
    return FItems[static_cast<std::size_t>(AIndex)].get();
}

TMotoP2KModemItem* TMotoP2KModemList::FindDevise(std::uint32_t ADevInst) {
    const auto it = std::find_if(FItems.begin(), FItems.end(), [ADevInst](const auto& item) {
        return item->ModemInfo().DevInst == ADevInst;
    });
    return it == FItems.end() ? nullptr : it->get();
}

// None means either that the device already has an item, which stays as it is, or that making one
// failed.
TMotoP2KModemItem* TMotoP2KModemList::AddDevise(const usb::TUSBDevise& ADevise) {
    if (FindDevise(ADevise.DevInst) != nullptr) return nullptr;
    try {
        FItems.push_back(std::make_unique<TMotoP2KModemItem>(FHost, ADevise));
    } catch (...) {
        return nullptr;
    }
    return FItems.back().get();
}

void TMotoP2KModemList::Refresh() {
    usb::TUSBDevises devises;
    usb::GetUSBDevises(FHost, usb::kP2KCommandInterfaceClass, kP2KFilter, devises);

    // The index moves on only past an item that stays. With A, B, C and B gone, erasing index 1
    // brings C to index 1, which the next pass examines.
    for (std::size_t i = 0; i < FItems.size();) {
        const std::uint32_t devInst = FItems[i]->ModemInfo().DevInst;
        const bool present = std::any_of(devises.begin(), devises.end(),
                                         [devInst](const auto& d) { return d.DevInst == devInst; });
        if (present) {
            ++i;
            continue;
        }
        // Taken out first, then destroyed: an open item closes its device and reports.
        std::unique_ptr<TMotoP2KModemItem> gone = std::move(FItems[i]);
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
        gone.reset();
    }
    // All present devices are offered; AddDevise turns away those that have an item, so items that
    // stay keep their state.
    for (const usb::TUSBDevise& devise : devises) AddDevise(devise);
}

// --- the component

TMotoP2KMode::TMotoP2KMode(usb::Host& AHost)
    : FDeviseList(std::make_unique<TMotoP2KModemList>(AHost)), FAbout(kAbout) {
    // The callback holds `this`, so the window must not outlive the component. It has to exist
    // before the registration below, which needs its handle.
    FWindowHandle = std::make_unique<usb::DeviceChangeWindow>(
        AHost, [this](usb::WindowMessage& message) { WMDeviceChange(message); });
    usb::RegisterInterfaceNotification(AHost, usb::kP2KCommandInterfaceClass,
                                       FWindowHandle->window());
}

TMotoP2KMode::~TMotoP2KMode() {
    FDeviseList.reset();  // closes every open item
    FWindowHandle.reset();
}

void TMotoP2KMode::SetOnDebug(TP2KDebugEvent AHandler) {
    FOnDebug = std::move(AHandler);
    for (int i = 0; i < FDeviseList->Count(); ++i) {
        FDeviseList->GetItem(i)->FOnDebugEvent = FOnDebug;
    }
}

void TMotoP2KMode::WMDeviceChange(usb::WindowMessage& AMessage) {
    const usb::TDeviceChangeKind kind =
        usb::DecodeDeviceChange(static_cast<std::uint32_t>(AMessage.wParam), AMessage.notice);
    if (kind == usb::TDeviceChangeKind::dcNone) return;
    // Refreshing first means that an arrival handler finds the new item in the list, and a removal
    // handler no longer finds the old one.
    FDeviseList->Refresh();
    // Items just added have no debug handler yet. The argument is passed by value, so handing
    // FOnDebug to its own setter works on a copy.
    SetOnDebug(FOnDebug);
    // Copies, so that a handler may replace itself.
    if (kind == usb::TDeviceChangeKind::dcArrival && FOnArrival) {
        const TNotifyEvent handler = FOnArrival;
        handler(*this);
    } else if (kind == usb::TDeviceChangeKind::dcRemove && FOnRemove) {
        const TNotifyEvent handler = FOnRemove;
        handler(*this);
    }
}

}  // namespace dialdeck::p2k
