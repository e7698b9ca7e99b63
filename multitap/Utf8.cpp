/*
 * Cuts UTF-8 text into one string per code point in a single pass and stops at the first malformed
 * sequence. The lead byte sets the length and the smallest value that length may encode; the bytes
 * after it add six bits each, and the result is then checked for range.
 */
#include "multitap/Utf8.h"

namespace dialdeck::multitap {

std::variant<std::vector<std::string>, NotUtf8> splitUtf8(std::string_view text) {
    std::vector<std::string> characters;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            code = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            code = lead & 0x07;
            smallest = 0x10000;
        } else {
            return NotUtf8{characters.size(), lead};
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (at + i >= text.size()) return NotUtf8{characters.size(), lead};
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return NotUtf8{characters.size(), lead};
            // For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; F4 90 80 80 gives
        // 0x110000, past the last code point.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return NotUtf8{characters.size(), lead};
        }
        characters.emplace_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

}  // namespace dialdeck::multitap
