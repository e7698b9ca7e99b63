#pragma once

#include <cstdint>
#include <span>

#include "link/DeviceItem.h"
#include "link/DeviceList.h"
#include "link/LinkComponent.h"
#include "phonekeys/PhoneKeys.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::p2k {

using link::TDebugType;

class TMotoP2KModemItem;
class TMotoP2KMode;

// Receives every report of an item; ASubError is never set on the P2K link.
using TP2KDebugEvent = link::TDebugEvent<TMotoP2KModemItem>;
using TNotifyEvent = link::TNotifyEvent<TMotoP2KMode>;

// The P2K key press command; its one data byte is the key code.
inline constexpr std::uint16_t kKeyPressCommand = 0x0013;

// One phone attached in P2K mode: its device (see link::DeviceItem) and its command counter.
// Close reports "Close Phone".
class TMotoP2KModemItem : public link::DeviceItem<TMotoP2KModemItem> {
  public:
    TMotoP2KModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo);
    ~TMotoP2KModemItem();

    // One command exchange: writes ACommand with AData, polls for the reply and fetches it.
    // AReplyLen gives on entry how many bytes AReply may take (never more than its size) and
    // receives on success the data length the phone stated. The counter moves on every call.
    bool ExecuteCommand(std::uint16_t ACommand, std::span<const std::uint8_t> AData,
                        std::span<std::uint8_t> AReply, std::uint16_t& AReplyLen);

    // Presses the phone key of key index AKey (0 to 25) with command 0x0013. Reports
    // "Key Down" or "Key Down Failed"; an item that is not open sends and reports nothing.
    bool PressKey(phonekeys::KeyIndex AKey);

    std::uint32_t Sequence() const { return FSequence; }

  private:
    std::uint32_t FSequence = 0;
};

// The items of the phones present in P2K mode: the P2K command interfaces whose description
// holds "Test Command Interface". A refresh deletes the gone ones from the first to the last.
class TMotoP2KModemList : public link::DeviceList<TMotoP2KModemItem> {
  public:
    static constexpr link::Listing kListing{
        usb::kP2KCommandInterfaceClass, "Test Command Interface", link::DeleteOrder::FirstToLast};

    // Lists the phones present now.
    explicit TMotoP2KModemList(usb::Host& AHost) : DeviceList(AHost, kListing) {}
};

// The P2K link: the phone list kept in step with the P2K command interfaces that come and go.
class TMotoP2KMode : public link::LinkComponent<TMotoP2KMode, TMotoP2KModemList> {
  public:
    explicit TMotoP2KMode(usb::Host& AHost)
        : LinkComponent(AHost, "MotoP2KMode components for Dialdeck, version 1.0") {}
};

}  // namespace dialdeck::p2k
