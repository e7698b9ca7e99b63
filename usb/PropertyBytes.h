#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace dialdeck::usb {

// Registry property values as a host stores them, the way GetUSBDevises reads them back.

// A text with its terminating zero.
std::vector<std::uint8_t> textProperty(std::string_view text);
// A list of texts: each zero-terminated, then one more zero.
std::vector<std::uint8_t> multiTextProperty(const std::vector<std::string_view>& texts);
// A 32-bit number, little-endian.
std::vector<std::uint8_t> numberProperty(std::uint32_t value);

}  // namespace dialdeck::usb
