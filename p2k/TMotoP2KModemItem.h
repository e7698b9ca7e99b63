#pragma once

#include <cstdint>
#include <span>

#include "link/DeviceItem.h"
#include "phonekeys/PhoneKeys.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::p2k {

using link::TDebugType;

class TMotoP2KModemItem;

// Receives every report of an item; ASubError is never set on the P2K link.
using TP2KDebugEvent = link::TDebugEvent<TMotoP2KModemItem>;

// The P2K key press command; its one data byte is the key code.
inline constexpr std::uint16_t kKeyPressCommand = 0x0013;

// One phone attached in P2K mode: its device (see link::DeviceItem) and its command counter.
// Close reports "Close Phone".
class TMotoP2KModemItem : public link::DeviceItem<TMotoP2KModemItem> {
  public:
    TMotoP2KModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo);
    ~TMotoP2KModemItem();

    // One command exchange (see exchangeCommand) under the next value of the counter, which
    // moves on every call.
    bool ExecuteCommand(std::uint16_t ACommand, std::span<const std::uint8_t> AData,
                        std::span<std::uint8_t> AReply, std::uint16_t& AReplyLen);

    // Presses the phone key of key index AKey (0 to 25) with command 0x0013. Reports
    // "Key Down" or "Key Down Failed"; an item that is not open sends and reports nothing.
    // When the exchange itself fails (no answer within the limits, the device gone) the item
    // is closed as well; a phone that answered wrongly stays open.
    bool PressKey(phonekeys::KeyIndex AKey);

    std::uint32_t Sequence() const { return FSequence; }

  private:
    std::uint32_t FSequence = 0;
};

}  // namespace dialdeck::p2k
