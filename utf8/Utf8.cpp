/*
 * Decodes, encodes and checks UTF-8 one code point at a time. decodeAt holds the rules for what
 * counts as a character and answers length 0 for a refusal; isValid and split step through the
 * text by the lengths it returns and stop at the first 0. append goes the other way and checks
 * nothing.
 */
#include "utf8/Utf8.h"

namespace dialdeck::utf8 {

CodePoint decodeAt(std::string_view text, std::size_t at, Surrogates surrogates) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t smallest = 0;  // shorter forms of a code point are not UTF-8
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        smallest = 0x10000;
    } else {
        return {};
    }
    // With at below text.size() the subtraction can't wrap, and this check keeps the loop from
    // reading past the end.
    if (text.size() - at < length) return {};
    // Keeps the lead byte's payload bits: for E2 82 AC the mask is 0x0F, leaving 2, and the two
    // continuation bytes bring the code to 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is refused.
    if (code < smallest || code > 0x10FFFF) return {};
    if (surrogates == Surrogates::Refused && code >= 0xD800 && code <= 0xDFFF) return {};
    return {code, length};
}

void append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isValid(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // ASCII needs no call: a long line of it is the common case.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = decodeAt(text, at).length;
        // Without this return a length of 0 would leave the position unchanged and the loop would
        // never end.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::variant<std::vector<std::string>, NotUtf8> split(std::string_view text) {
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decodeAt(text, at).length;
        // The count of characters gathered so far is the position: for 61 FF it is 1, with byte
        // FF.
        if (length == 0) return NotUtf8{characters.size(), static_cast<unsigned char>(text[at])};
        characters.emplace_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

}  // namespace dialdeck::utf8
