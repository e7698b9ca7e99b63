#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/DeviceItem.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::link {

// The handler of an arrival or a removal; the sender is the component.
template <class Mode>
using TNotifyEvent = std::function<void(Mode& Sender)>;

// What the two link components share: the device list kept in step with plugging through the
// host's watch of the list's kind of device, the events OnArrival and OnRemove, and the debug
// handler handed on to every item. Mode derives from LinkComponent<Mode, List>; List is
// the link's DeviceList: made with the host alone, it tells its listing as List::kListing.
template <class Mode, class List>
class LinkComponent {
  public:
    using Item = typename List::ItemType;
    using NotifyEvent = TNotifyEvent<Mode>;
    using DebugEvent = TDebugEvent<Item>;

    LinkComponent(const LinkComponent&) = delete;
    LinkComponent& operator=(const LinkComponent&) = delete;

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string&) {}  // the banner is fixed
    List& DeviseList() { return *FDeviseList; }

    const NotifyEvent& OnArrival() const { return FOnArrival; }
    void SetOnArrival(NotifyEvent AHandler) { FOnArrival = std::move(AHandler); }
    const NotifyEvent& OnRemove() const { return FOnRemove; }
    void SetOnRemove(NotifyEvent AHandler) { FOnRemove = std::move(AHandler); }
    const DebugEvent& OnDebug() const { return FOnDebug; }
    // Hands the handler to every item, from the first to the last (an empty one clears theirs).
    void SetOnDebug(DebugEvent AHandler) {
        FOnDebug = std::move(AHandler);
        for (int i = 0; i < FDeviseList->Count(); ++i) {
            FDeviseList->GetItem(i)->SetOnDebugEvent(FOnDebug);
        }
    }

  protected:
    // Lists the devices present now (raising nothing), then watches the arrivals and removals
    // of the list's kind.
    LinkComponent(usb::Host& AHost, const char* AAbout)
        : FDeviseList(std::make_unique<List>(AHost)), FAbout(AAbout) {
        FWatch = AHost.watch(List::kListing.kind, [this](usb::TDeviceChangeKind AKind) {
            // A notice must never take the message loop down: whatever goes wrong while it is
            // handled, including in the user's event handlers, ends that notice only.
            try {
                WMDeviceChange(AKind);
            } catch (...) {
            }
        });
    }
    // The list goes first, closing every open item; then the watch.
    ~LinkComponent() {
        FDeviseList.reset();
        FWatch.reset();
    }

  private:
    // A device of the list's kind came or went: refresh the list, hand out the debug handler,
    // raise OnArrival or OnRemove.
    void WMDeviceChange(usb::TDeviceChangeKind AKind) {
        if (AKind == usb::TDeviceChangeKind::dcNone) return;
        FDeviseList->Refresh();
        SetOnDebug(FOnDebug);
        raiseEvent(AKind == usb::TDeviceChangeKind::dcArrival ? FOnArrival : FOnRemove);
    }

    // Calls a copy of the handler, so that a handler that replaces itself runs to its end.
    void raiseEvent(const NotifyEvent& AEvent) {
        if (!AEvent) return;
        const NotifyEvent handler = AEvent;
        handler(static_cast<Mode&>(*this));
    }

    std::unique_ptr<List> FDeviseList;
    std::string FAbout;
    std::unique_ptr<usb::DeviceWatch> FWatch;
    NotifyEvent FOnArrival;
    NotifyEvent FOnRemove;
    DebugEvent FOnDebug;
};

}  // namespace dialdeck::link
