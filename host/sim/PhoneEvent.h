#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dialdeck::sim {

enum class PhoneMode {
    Gone,   // not attached
    P2K,    // attached with its P2K command interface
    Modem,  // attached as "Motorola USB Modem"
};

// Something a virtual phone went through, for a log or a test.
struct PhoneEvent {
    enum class Kind {
        Mode,     // its mode changed: mode
        Request,  // a control request was handed to it: bytes
        Key,      // it accepted a key press: key (P2K key code)
        At,       // it received an AT command line: text, without CR LF
        Text,     // what its multi-tap text entry shows changed: text (the pending letter
                  // included), pending (that letter alone), upperCase
    };
    Kind kind = Kind::Mode;
    PhoneMode mode = PhoneMode::Gone;
    std::vector<std::uint8_t> bytes;
    std::uint8_t key = 0;
    std::string text;
    std::string pending;
    bool upperCase = false;
};

using PhoneListener = std::function<void(const PhoneEvent&)>;

// One line per event: "mode p2k", "mode modem", "mode gone", "request 41 02 00 ...",
// "key 0x05", "at AT+Mode=8", "text \"Hel\" pending \"l\" upper" (the text as it stands, in
// double quotes: a quote or a backslash in it has a backslash before it, a control character is
// written \xHH, so that the line reads back as what the phone shows).
std::string formatPhoneEvent(const PhoneEvent& event);

}  // namespace dialdeck::sim
