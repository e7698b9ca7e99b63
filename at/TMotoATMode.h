#pragma once

#include <functional>
#include <memory>
#include <string>

#include "at/TMotoATModemItem.h"
#include "at/TMotoATModemList.h"
#include "usb/DeviceChangeWindow.h"
#include "usb/Host.h"

namespace dialdeck::at {

class TMotoATMode;
using TNotifyEvent = std::function<void(TMotoATMode& Sender)>;

// The AT link: follows every USB device that comes and goes, keeps the list of phones in modem
// mode in step, and tells its owner through OnArrival and OnRemove.
class TMotoATMode {
  public:
    explicit TMotoATMode(usb::Host& AHost);
    virtual ~TMotoATMode();
    TMotoATMode(const TMotoATMode&) = delete;
    TMotoATMode& operator=(const TMotoATMode&) = delete;

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string&) {}  // the banner is fixed

    TMotoATModemList& DeviseList() { return *FDeviseList; }

    const TNotifyEvent& OnArrival() const { return FOnArrival; }
    void SetOnArrival(TNotifyEvent AHandler) { FOnArrival = std::move(AHandler); }
    const TNotifyEvent& OnRemove() const { return FOnRemove; }
    void SetOnRemove(TNotifyEvent AHandler) { FOnRemove = std::move(AHandler); }

    const TATDebugEvent& OnDebug() const { return FOnDebug; }
    void SetOnDebug(TATDebugEvent AHandler);

  protected:
    // A WM_DEVICECHANGE reached the hidden window: refresh the list, hand out the debug
    // handler, raise OnArrival or OnRemove.
    virtual void WMDeviceChange(usb::WindowMessage& AMessage);

  private:
    std::unique_ptr<TMotoATModemList> FDeviseList;
    std::string FAbout;
    std::unique_ptr<usb::DeviceChangeWindow> FWindowHandle;
    TNotifyEvent FOnArrival;
    TNotifyEvent FOnRemove;
    TATDebugEvent FOnDebug;
};

}  // namespace dialdeck::at
