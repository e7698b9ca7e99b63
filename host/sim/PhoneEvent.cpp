/*
 * Writes a phone event as one line of text: the kind picks the leading word and decides which of
 * the event's fields are read. Bytes and key codes come out as two lower-case hex digits, and the
 * entry text is quoted so that control characters cannot break the line.
 */
#include "host/sim/PhoneEvent.h"

#include <string_view>

namespace dialdeck::sim {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint8_t byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// The text in double quotes, read back by undoing the backslashes.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // A line feed becomes \x0a.
            out += "\\x";
            appendHex(out, byte);
        } else {
            out += c;
        }
    }
    return out + '"';
}

const char* modeName(PhoneMode mode) {
    switch (mode) {
        case PhoneMode::P2K:
            return "p2k";
        case PhoneMode::Modem:
            return "modem";
        case PhoneMode::Gone:
            break;
    }
    return "gone";
}

}  // namespace

std::string formatPhoneEvent(const PhoneEvent& event) {
    std::string line;
    switch (event.kind) {
        case PhoneEvent::Kind::Mode:
            line = std::string("mode ") + modeName(event.mode);
            break;
        case PhoneEvent::Kind::Request:
            line = "request";
            for (std::uint8_t byte : event.bytes) {
                line += ' ';
                appendHex(line, byte);
            }
            break;
        case PhoneEvent::Kind::Key:
            line = "key 0x";
            appendHex(line, event.key);
            break;
        case PhoneEvent::Kind::At:
            line = "at " + event.text;
            break;
        case PhoneEvent::Kind::Text: {
            // The pending letter is the tail of the text, cut off by its size in bytes: "Hell"
            // with "l" pending gives "Hel". It must not be longer than the text, or the
            // subtraction wraps.
            const std::string done = event.text.substr(0, event.text.size() - event.pending.size());
            line = "text " + quoted(done);
            if (!event.pending.empty()) line += " pending " + quoted(event.pending);
            if (event.upperCase) line += " upper";
            break;
        }
    }
    return line;
}

}  // namespace dialdeck::sim
