/*
 * Keeps the modem list in step with USB notices by decoding a notice, refreshing the list and
 * handing out the debug handler before the owner's arrival or removal handler runs, which thus
 * already sees the new list.
 */
#include "at/TMotoATMode.h"

#include "usb/USBCtrls.h"

namespace dialdeck::at {

TMotoATMode::TMotoATMode(usb::Host& AHost)
    : FDeviseList(std::make_unique<TMotoATModemList>(AHost)),
      FAbout("Dialdeck AT link 1.0: phones in modem mode"),
      FWindowHandle(std::make_unique<usb::DeviceChangeWindow>(
          AHost, [this](usb::WindowMessage& message) { WMDeviceChange(message); })) {
    usb::RegisterInterfaceNotification(AHost, usb::GUID_DEVINTERFACE_USB_DEVICE,
                                       FWindowHandle->window());
}

TMotoATMode::~TMotoATMode() {
    // The items close their ports here, while the other members still exist.
    FDeviseList.reset();
    FWindowHandle.reset();
}

void TMotoATMode::SetOnDebug(TATDebugEvent AHandler) {
    FOnDebug = std::move(AHandler);
    for (std::int32_t i = 0; i < FDeviseList->Count(); ++i) {
        FDeviseList->GetItem(i)->SetOnDebugEvent(FOnDebug);
    }
}

void TMotoATMode::WMDeviceChange(usb::WindowMessage& AMessage) {
    const auto kind =
        usb::DecodeDeviceChange(static_cast<std::uint32_t>(AMessage.wParam), AMessage.notice);
    if (kind == usb::TDeviceChangeKind::dcNone) return;
    FDeviseList->Refresh();
    // Refresh may have created items, which start without the handler, so it is handed out again.
    SetOnDebug(FOnDebug);
    if (kind == usb::TDeviceChangeKind::dcArrival && FOnArrival) FOnArrival(*this);
    if (kind == usb::TDeviceChangeKind::dcRemove && FOnRemove) FOnRemove(*this);
}

}  // namespace dialdeck::at
