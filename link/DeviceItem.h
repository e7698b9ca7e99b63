#pragma once

#include <functional>
#include <string>

#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::link {

// How an item's operation ended, as its debug event reports it.
enum class TDebugType {
    dtInformation = 0,
    dtError = 1,
};

// The report of one operation of an item: a fixed English text, its outcome, and whether it
// is the report of an inner step of another reported operation.
template <class Item>
using TDebugEvent = std::function<void(Item& AItem, const std::string& ADebugText,
                                       TDebugType ADebugType, bool ASubError)>;

// What the items of both links share: the device they stand for (ModemInfo), its handle (0
// while it is not open) and the rules by which they open and close it and report.
//
// Item derives from DeviceItem<Item>. It may hide IsOpen() (here: a handle is held) and
// whenOpened() (run between a successful open and its report), and its destructor calls
// closeIfOpen().
template <class Item>
class DeviceItem {
  public:
    using DebugEvent = TDebugEvent<Item>;

    DeviceItem(const DeviceItem&) = delete;
    DeviceItem& operator=(const DeviceItem&) = delete;

    bool IsOpen() const { return FHandle != 0; }

    // True at once when the item is open, with nothing reported. Otherwise opens the device by
    // its path and reports "Open Phone" or "Open Phone Failed". 0 is never a handle: a host
    // that gives it has not opened the device.
    bool Open() {
        if (self().IsOpen()) return true;
        const usb::DeviceHandle handle = FHost.open(FModemInfo.DevicePath);
        if (handle == 0 || handle == usb::kInvalidHandleValue) {
            FHandle = 0;
            DoDebug("Open Phone Failed", TDebugType::dtError, false);
            return false;
        }
        FHandle = handle;
        self().whenOpened();
        DoDebug("Open Phone", TDebugType::dtInformation, false);
        return true;
    }

    // Closes the handle, whatever it is (closing 0 fails), and reports the link's close text or
    // "Close Phone Failed". A failed close keeps the handle.
    bool Close() {
        if (!FHost.close(FHandle)) {
            DoDebug("Close Phone Failed", TDebugType::dtError, false);
            return false;
        }
        FHandle = 0;
        DoDebug(FClosedText, TDebugType::dtInformation, false);
        return true;
    }

    // Calls a copy of the handler, so that a handler that replaces itself runs to its end.
    void DoDebug(const std::string& ADebugText, TDebugType ADebugType, bool ASubError) {
        if (!FOnDebugEvent) return;
        const DebugEvent handler = FOnDebugEvent;
        handler(self(), ADebugText, ADebugType, ASubError);
    }

    const usb::TUSBDevise& ModemInfo() const { return FModemInfo; }
    const DebugEvent& OnDebugEvent() const { return FOnDebugEvent; }
    // The component hands its handler on to its items.
    void SetOnDebugEvent(DebugEvent AHandler) { FOnDebugEvent = std::move(AHandler); }
    usb::DeviceHandle Handle() const { return FHandle; }

  protected:
    // AClosedText: what a successful Close reports.
    DeviceItem(usb::Host& AHost, usb::TUSBDevise AModemInfo, const char* AClosedText)
        : FHost(AHost), FModemInfo(std::move(AModemInfo)), FClosedText(AClosedText) {}
    ~DeviceItem() = default;

    void whenOpened() {}

    // An item that goes closes its device; a report handler that throws does not stop it.
    void closeIfOpen() noexcept {
        try {
            if (self().IsOpen()) Close();
        } catch (...) {
        }
    }

    usb::Host& FHost;
    usb::DeviceHandle FHandle = 0;

  private:
    Item& self() { return static_cast<Item&>(*this); }

    usb::TUSBDevise FModemInfo;
    DebugEvent FOnDebugEvent;
    const char* FClosedText;
};

}  // namespace dialdeck::link
