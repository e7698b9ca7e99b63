#include "keymap/TextEncoding.h"

#include <cstdint>
#include <utility>

#include "keymap/LineBuffer.h"

namespace dialdeck::keymap {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUnit(std::string& out, char16_t unit, bool bigEndian) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

void appendUtf16(std::string& out, char32_t c, bool bigEndian) {
    if (c < 0x10000) {
        appendUnit(out, static_cast<char16_t>(c), bigEndian);
    } else {
        c -= 0x10000;
        appendUnit(out, static_cast<char16_t>(0xD800 + (c >> 10)), bigEndian);
        appendUnit(out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)), bigEndian);
    }
}

std::string fromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char16_t next = unitAt(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                appendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, unit);  // a lone surrogate too, so that it goes back as it came
    }
    return out;
}

// The character that starts at `at`, with its length; length 0 where no UTF-8 sequence starts
// (surrogates are taken, as fromUtf16 makes them).
std::pair<char32_t, std::size_t> charAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t low = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        low = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        low = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        low = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() - at < length) return {0, 0};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (next & 0x3F);
    }
    if (c < low || c > 0x10FFFF) return {0, 0};
    return {c, length};
}

std::string toUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = charAt(text, at);
        if (length > 0) {
            appendUtf16(out, c, bigEndian);
            at += length;
            continue;
        }
        // A byte of another code page: the character it shows.
        const std::string shown = displayText(text.substr(at, 1));
        appendUtf16(out, charAt(shown, 0).first, bigEndian);
        ++at;
    }
    return out;
}

}  // namespace

DecodedText decodeText(std::string bytes) {
    const std::string_view view(bytes);
    DecodedText decoded;
    if (view.starts_with(kUtf8Mark)) {
        decoded.encoding = TextEncoding::Utf8WithMark;
        decoded.text = bytes.substr(kUtf8Mark.size());
    } else if (view.starts_with(kUtf16LeMark) || view.starts_with(kUtf16BeMark)) {
        const bool bigEndian = view.starts_with(kUtf16BeMark);
        decoded.encoding = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        std::string_view units = view.substr(2);
        if (units.size() % 2 != 0) {
            decoded.oddByte = std::string(units.substr(units.size() - 1));
            units.remove_suffix(1);
        }
        decoded.text = fromUtf16(units, bigEndian);
    } else {
        decoded.text = std::move(bytes);
    }
    return decoded;
}

std::string encodeText(std::string_view text, TextEncoding encoding, std::string_view oddByte) {
    switch (encoding) {
        case TextEncoding::Bytes:
            return std::string(text);
        case TextEncoding::Utf8WithMark:
            return std::string(kUtf8Mark) + std::string(text);
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be: {
            const bool bigEndian = encoding == TextEncoding::Utf16Be;
            std::string out(bigEndian ? kUtf16BeMark : kUtf16LeMark);
            out += toUtf16(text, bigEndian);
            out += oddByte;
            return out;
        }
    }
    return std::string(text);
}

}  // namespace dialdeck::keymap
