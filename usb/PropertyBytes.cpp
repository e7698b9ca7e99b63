/*
 * Turns texts and numbers into the raw bytes of registry property values; each call returns a
 * fresh vector and shares no state.
 */
#include "usb/PropertyBytes.h"

#include "usb/ByteOrder.h"

namespace dialdeck::usb {

std::vector<std::uint8_t> textProperty(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> multiTextProperty(const std::vector<std::string_view>& texts) {
    std::vector<std::uint8_t> bytes;
    for (std::string_view text : texts) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    // Ends the list itself: "ab" and "c" give 61 62 00 63 00 00, and an empty list gives a single
    // zero.
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> numberProperty(std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    appendLittleEndian32(bytes, value);
    return bytes;
}

}  // namespace dialdeck::usb
