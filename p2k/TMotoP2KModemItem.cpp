#include "p2k/TMotoP2KModemItem.h"

#include <array>

#include "p2k/P2KTransport.h"

namespace dialdeck::p2k {

TMotoP2KModemItem::TMotoP2KModemItem(usb::Host& AHost, usb::TUSBDevise AModemInfo)
    : DeviceItem(AHost, std::move(AModemInfo), "Close Phone") {}

TMotoP2KModemItem::~TMotoP2KModemItem() {
    closeIfOpen();
}

bool TMotoP2KModemItem::ExecuteCommand(std::uint16_t ACommand, std::span<const std::uint8_t> AData,
                                       std::span<std::uint8_t> AReply, std::uint16_t& AReplyLen) {
    ++FSequence;
    return exchangeCommand(FHost, FHandle, static_cast<std::uint16_t>(FSequence), ACommand, AData,
                           AReply, AReplyLen);
}

bool TMotoP2KModemItem::PressKey(phonekeys::KeyIndex AKey) {
    if (!IsOpen()) return false;
    const std::optional<std::uint8_t> code = phonekeys::p2kCodeOf(AKey);
    bool pressed = false;
    bool answered = true;
    if (code) {
        const std::array<std::uint8_t, 1> data = {*code};
        std::array<std::uint8_t, 1> reply{};
        std::uint16_t replyLen = reply.size();
        answered = ExecuteCommand(kKeyPressCommand, data, reply, replyLen);
        pressed = answered && replyLen == 1;
    }
    DoDebug(pressed ? "Key Down" : "Key Down Failed",
            pressed ? TDebugType::dtInformation : TDebugType::dtError, false);
    // A phone that did not answer within the limits, or whose device is gone, would cost every
    // later press (a held key's repeats among them) the same wait again: it is closed, so that
    // those return at once and the status lines say so. Its next arrival opens it again.
    if (!answered) Close();
    return pressed;
}

}  // namespace dialdeck::p2k
