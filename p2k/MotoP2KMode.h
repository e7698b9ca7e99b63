#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "phonekeys/PhoneKeys.h"
#include "usb/DebugType.h"
#include "usb/DeviceChangeWindow.h"
#include "usb/Host.h"
#include "usb/USBCtrls.h"

namespace dialdeck::p2k {

using usb::TDebugType;

class TMotoP2KModemItem;
class TMotoP2KMode;

// Receives every report of an item: a fixed English text, its outcome, and whether it is
// the report of an inner step (never, on the P2K link).
using TP2KDebugEvent = std::function<void(TMotoP2KModemItem& AItem, const std::string& ADebugText,
                                          TDebugType ADebugType, bool ASubError)>;
using TNotifyEvent = std::function<void(TMotoP2KMode& Sender)>;

// The P2K key press command; its one data byte is the key code.
inline constexpr std::uint16_t kKeyPressCommand = 0x0013;

// One phone attached in P2K mode: its device handle (0 when not open), its enumeration
// record and its command counter. Destroying an open item closes its device.
class TMotoP2KModemItem {
  public:
    TMotoP2KModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo);
    ~TMotoP2KModemItem();
    TMotoP2KModemItem(const TMotoP2KModemItem&) = delete;
    TMotoP2KModemItem& operator=(const TMotoP2KModemItem&) = delete;

    bool IsOpen() const { return FHandle != 0; }
    // Reports "Open Phone" or "Open Phone Failed"; nothing when already open.
    bool Open();
    // Reports "Close Phone" or "Close Phone Failed"; a failed close keeps the handle.
    bool Close();
    void DoDebug(const std::string& ADebugText, TDebugType ADebugType, bool ASubError);

    // One command exchange: writes ACommand with AData, polls for the reply and fetches it.
    // AReplyLen gives on entry how many bytes AReply may take (never more than its size) and
    // receives on success the data length the phone stated. The counter moves on every call.
    bool ExecuteCommand(std::uint16_t ACommand, std::span<const std::uint8_t> AData,
                        std::span<std::uint8_t> AReply, std::uint16_t& AReplyLen);

    // Presses the phone key of key index AKey (0 to 25) with command 0x0013. Reports
    // "Key Down" or "Key Down Failed"; an item that is not open sends and reports nothing.
    bool PressKey(phonekeys::KeyIndex AKey);

    const usb::TUSBDevise& ModemInfo() const { return FModemInfo; }
    const TP2KDebugEvent& OnDebugEvent() const { return FOnDebugEvent; }
    std::uint32_t Sequence() const { return FSequence; }
    usb::DeviceHandle Handle() const { return FHandle; }

  private:
    friend class TMotoP2KMode;  // the only one that hands out the debug handler

    usb::Host& FHost;
    usb::DeviceHandle FHandle = 0;
    usb::TUSBDevise FModemInfo;
    std::uint32_t FSequence = 0;
    TP2KDebugEvent FOnDebugEvent;
};

// The items of the phones present in P2K mode, in the order they were found.
class TMotoP2KModemList {
  public:
    // Lists the phones present now.
    explicit TMotoP2KModemList(usb::Host& AHost);
    // Destroys the items, the last one first.
    ~TMotoP2KModemList();
    TMotoP2KModemList(const TMotoP2KModemList&) = delete;
    TMotoP2KModemList& operator=(const TMotoP2KModemList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // None when AIndex is out of range.
    TMotoP2KModemItem* GetItem(int AIndex);
    TMotoP2KModemItem* FindDevise(std::uint32_t ADevInst);
    // A new item at the end, or none when an item of that device exists.
    TMotoP2KModemItem* AddDevise(const usb::TUSBDevise& ADevise);
    // Deletes the items of gone devices, then adds the new ones; items that stay are not
    // touched.
    void Refresh();

  private:
    usb::Host& FHost;
    std::vector<std::unique_ptr<TMotoP2KModemItem>> FItems;
};

// The P2K link: the phone list kept in step with plugging through a hidden window.
class TMotoP2KMode {
  public:
    explicit TMotoP2KMode(usb::Host& AHost);
    virtual ~TMotoP2KMode();
    TMotoP2KMode(const TMotoP2KMode&) = delete;
    TMotoP2KMode& operator=(const TMotoP2KMode&) = delete;

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string&) {}  // the banner is fixed
    TMotoP2KModemList& DeviseList() { return *FDeviseList; }

    const TNotifyEvent& OnArrival() const { return FOnArrival; }
    void SetOnArrival(TNotifyEvent AHandler) { FOnArrival = std::move(AHandler); }
    const TNotifyEvent& OnRemove() const { return FOnRemove; }
    void SetOnRemove(TNotifyEvent AHandler) { FOnRemove = std::move(AHandler); }
    const TP2KDebugEvent& OnDebug() const { return FOnDebug; }
    // Hands the handler to every item (an empty one clears theirs).
    void SetOnDebug(TP2KDebugEvent AHandler);

  protected:
    // A WM_DEVICECHANGE reached the hidden window: refresh the list, hand out the debug
    // handler, raise OnArrival or OnRemove.
    virtual void WMDeviceChange(usb::WindowMessage& AMessage);

  private:
    std::unique_ptr<TMotoP2KModemList> FDeviseList;
    std::string FAbout;
    std::unique_ptr<usb::DeviceChangeWindow> FWindowHandle;
    TNotifyEvent FOnArrival;
    TNotifyEvent FOnRemove;
    TP2KDebugEvent FOnDebug;
};

}  // namespace dialdeck::p2k
