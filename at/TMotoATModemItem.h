#pragma once

#include <cstdint>
#include <string>

#include "link/DeviceItem.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::at {

class TMotoATModemItem;

using link::TDebugType;

// The report of one operation of a modem item. ASubError marks the raw write, which runs
// as a step inside a command.
using TATDebugEvent = link::TDebugEvent<TMotoATModemItem>;

// The modem selectors of SwitchMode.
inline constexpr std::uint8_t kModeP2K = 0;  // "AT+Mode=8"

// One phone attached in modem mode: its comm port (see link::DeviceItem), its time-out and the
// AT commands sent to it. The port is only written, never read. Close reports "Phone Close".
class TMotoATModemItem : public link::DeviceItem<TMotoATModemItem> {
  public:
    TMotoATModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo);
    ~TMotoATModemItem();

    // The port is open and still answers as a comm port; a dead handle is closed here.
    bool IsOpen();
    std::uint32_t Write(const std::uint8_t* AData, std::int32_t ACount);
    // Writes the command followed by CR LF; true when at least one byte went out.
    bool SendCommand(const std::string& ACommand);
    // 0: "AT+Mode=8", 1: "AT+Mode=22", 2: "AT+Mode=24"; true when the command went out. Any
    // other selector does nothing and gives false.
    bool SwitchMode(std::uint8_t AMode);

    std::uint32_t TimeOut() const { return FTimeOut; }
    void SetTimeOut(std::uint32_t AValue);

  private:
    friend class link::DeviceItem<TMotoATModemItem>;
    // An opened port gets the item's time-out before "Open Phone" is reported.
    void whenOpened() { SetTimeOut(FTimeOut); }

    std::uint32_t FTimeOut = 0;
};

}  // namespace dialdeck::at
