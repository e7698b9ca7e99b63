#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/DeviceChangeWindow.h"
#include "link/DeviceItem.h"
#include "usb/Guid.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::link {

// The handler of an arrival or a removal; the sender is the component.
template <class Mode>
using TNotifyEvent = std::function<void(Mode& Sender)>;

// What the two link components share: the device list kept in step with plugging through a
// hidden window registered for one interface class, the events OnArrival and OnRemove, and the
// debug handler handed on to every item. Mode derives from LinkComponent<Mode, List>; List is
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
    // Lists the devices present now (raising nothing), then registers the hidden window for
    // the notices of the list's interface class.
    LinkComponent(usb::Host& AHost, const char* AAbout)
        : FDeviseList(std::make_unique<List>(AHost)), FAbout(AAbout) {
        FWindowHandle = std::make_unique<DeviceChangeWindow>(
            AHost, [this](usb::WindowMessage& message) { WMDeviceChange(message); });
        usb::RegisterInterfaceNotification(AHost, List::kListing.interfaceClass,
                                           FWindowHandle->window());
    }
    // The list goes first, closing every open item; then the hidden window.
    ~LinkComponent() {
        FDeviseList.reset();
        FWindowHandle.reset();
    }

  private:
    // A WM_DEVICECHANGE reached the hidden window: refresh the list, hand out the debug
    // handler, raise OnArrival or OnRemove.
    void WMDeviceChange(usb::WindowMessage& AMessage) {
        const usb::TDeviceChangeKind kind =
            usb::DecodeDeviceChange(static_cast<std::uint32_t>(AMessage.wParam), AMessage.notice);
        if (kind == usb::TDeviceChangeKind::dcNone) return;
        FDeviseList->Refresh();
        SetOnDebug(FOnDebug);
        raiseEvent(kind == usb::TDeviceChangeKind::dcArrival ? FOnArrival : FOnRemove);
    }

    // Calls a copy of the handler, so that a handler that replaces itself runs to its end.
    void raiseEvent(const NotifyEvent& AEvent) {
        if (!AEvent) return;
        const NotifyEvent handler = AEvent;
        handler(static_cast<Mode&>(*this));
    }

    std::unique_ptr<List> FDeviseList;
    std::string FAbout;
    std::unique_ptr<DeviceChangeWindow> FWindowHandle;
    NotifyEvent FOnArrival;
    NotifyEvent FOnRemove;
    DebugEvent FOnDebug;
};

}  // namespace dialdeck::link
