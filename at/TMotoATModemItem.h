#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "usb/DebugType.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::at {

class TMotoATModemItem;

using usb::TDebugType;

// The report of one operation of a modem item. ASubError marks the raw write, which runs
// as a step inside a command.
using TATDebugEvent = std::function<void(TMotoATModemItem& AItem, const std::string& ADebugText,
                                         TDebugType ADebugType, bool ASubError)>;

// The modem selectors of SwitchMode.
inline constexpr std::uint8_t kModeP2K = 0;  // "AT+Mode=8"

// One phone attached in modem mode: its comm port, its time-out and the AT commands sent to it.
// The port is only written, never read.
class TMotoATModemItem {
  public:
    TMotoATModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo);
    ~TMotoATModemItem();
    TMotoATModemItem(const TMotoATModemItem&) = delete;
    TMotoATModemItem& operator=(const TMotoATModemItem&) = delete;

    // The port is open and still answers as a comm port; a dead handle is closed here.
    bool IsOpen();
    bool Open();
    bool Close();
    std::uint32_t Write(const std::uint8_t* AData, std::int32_t ACount);
    // Writes the command followed by CR LF; true when at least one byte went out.
    bool SendCommand(const std::string& ACommand);
    // 0: "AT+Mode=8", 1: "AT+Mode=22", 2: "AT+Mode=24"; any other selector does nothing.
    void SwitchMode(std::uint8_t AMode);

    std::uint32_t TimeOut() const { return FTimeOut; }
    void SetTimeOut(std::uint32_t AValue);

    const usb::TUSBDevise& ModemInfo() const { return FModemInfo; }
    const TATDebugEvent& OnDebugEvent() const { return FOnDebugEvent; }
    // Only the component hands its handler on to its items.
    void SetOnDebugEvent(TATDebugEvent AHandler) { FOnDebugEvent = std::move(AHandler); }

    usb::DeviceHandle Handle() const { return FHandle; }

  private:
    void DoDebug(const std::string& ADebugText, TDebugType ADebugType, bool ASubError);

    usb::Host& host_;
    usb::DeviceHandle FHandle = 0;
    std::uint32_t FTimeOut = 0;
    usb::TUSBDevise FModemInfo;
    TATDebugEvent FOnDebugEvent;
};

}  // namespace dialdeck::at
