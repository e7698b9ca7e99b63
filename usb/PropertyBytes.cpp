#include "usb/PropertyBytes.h"

namespace dialdeck::usb {

std::vector<std::uint8_t> TextProperty(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> MultiTextProperty(const std::vector<std::string_view>& texts) {
    std::vector<std::uint8_t> bytes;
    for (std::string_view text : texts) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

std::vector<std::uint8_t> NumberProperty(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

}  // namespace dialdeck::usb
