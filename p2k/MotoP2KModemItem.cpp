#include <array>

#include "p2k/KeyCodes.h"
#include "p2k/MotoP2KMode.h"

namespace dialdeck::p2k {

namespace {

constexpr std::array<std::uint8_t, kHighestKeyIndex + 1> kKeyCodes = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,  // digits
    0x0A, 0x0B,                                                  // * #
    0x0E, 0x10, 0x0F, 0x14, 0x12, 0x11,                          // L, -, R, menu, green, red
    0x17, 0x18, 0x15,                                            // no keypad button
    0x2C, 0x2D, 0x2E, 0x2F, 0x3D,                                // up, down, left, right, centre
};

}  // namespace

std::optional<std::uint8_t> P2KKeyCode(std::uint8_t AKey) {
    if (AKey > kHighestKeyIndex) return std::nullopt;
    return kKeyCodes[AKey];
}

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

bool TMotoP2KModemItem::PressKey(std::uint8_t AKey) {
    if (!IsOpen()) return false;
    const std::optional<std::uint8_t> code = P2KKeyCode(AKey);
    bool pressed = false;
    if (code) {
        const std::array<std::uint8_t, 1> data = {*code};
        std::array<std::uint8_t, 1> reply{};
        std::uint16_t replyLen = reply.size();
        pressed = ExecuteCommand(kKeyPressCommand, data, reply, replyLen) && replyLen == 1;
    }
    DoDebug(pressed ? "Key Down" : "Key Down Failed",
            pressed ? TDebugType::dtInformation : TDebugType::dtError, false);
    return pressed;
}

}  // namespace dialdeck::p2k
