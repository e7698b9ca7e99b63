/*
 * Opens, closes and presses keys on one phone over a device handle, reporting each outcome to the
 * item's debug handler. FHandle carries the state between calls: Open fills it, Close returns it
 * to 0, and PressKey does nothing unless the item is open.
 */
#include <array>

#include "p2k/MotoP2KMode.h"

namespace dialdeck::p2k {

TMotoP2KModemItem::TMotoP2KModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo)
    : FHost(AHost), FModemInfo(std::move(AModemInfo)) {}

TMotoP2KModemItem::~TMotoP2KModemItem() {
    // A report handler that throws must not stop an item from going.
    try {
        if (IsOpen()) Close();
    } catch (...) {
    }
}

bool TMotoP2KModemItem::Open() {
    if (IsOpen()) return true;
    const usb::DeviceHandle handle = FHost.open(FModemInfo.DevicePath);
    // Zero counts as failure too, since 0 in FHandle stands for no device.
    if (handle == usb::kInvalidHandleValue || handle == 0) {
        FHandle = 0;
        DoDebug("Open Phone Failed", TDebugType::dtError, false);
        return false;
    }
    FHandle = handle;
    DoDebug("Open Phone", TDebugType::dtInformation, false);
    return true;
}

bool TMotoP2KModemItem::Close() {
    // When closing fails, FHandle keeps its value, so Close can be tried again.
    if (!FHost.close(FHandle)) {
        DoDebug("Close Phone Failed", TDebugType::dtError, false);
        return false;
    }
    FHandle = 0;
    DoDebug("Close Phone", TDebugType::dtInformation, false);
    return true;
}

void TMotoP2KModemItem::DoDebug(const std::string& ADebugText, TDebugType ADebugType,
                                bool ASubError) {
    if (!FOnDebugEvent) return;
    const TP2KDebugEvent handler = FOnDebugEvent;  // the handler may replace itself
    handler(*this, ADebugText, ADebugType, ASubError);
}

bool TMotoP2KModemItem::PressKey(phonekeys::KeyIndex AKey) {
    if (!IsOpen()) return false;
    const std::optional<std::uint8_t> code = phonekeys::p2kCodeOf(AKey);
    bool pressed = false;
    // Index 26 has no code: nothing is sent, yet "Key Down Failed" is still reported.
    if (code) {
        const std::array<std::uint8_t, 1> data = {*code};
        std::array<std::uint8_t, 1> reply{};
        // Goes in as the room in reply, comes back as the length the phone stated; an answered
        // exchange stating 2 bytes is still a failed press.
        std::uint16_t replyLen = reply.size();
        pressed = ExecuteCommand(kKeyPressCommand, data, reply, replyLen) && replyLen == 1;
    }
    DoDebug(pressed ? "Key Down" : "Key Down Failed",
            pressed ? TDebugType::dtInformation : TDebugType::dtError, false);
    return pressed;
}

}  // namespace dialdeck::p2k
