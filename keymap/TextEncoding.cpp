/*
 * Turns a file's bytes into text and back again. decodeText picks the encoding from the leading
 * mark, drops the mark and makes UTF-8 of any UTF-16 units; encodeText puts the mark back and
 * reverses the conversion. No state is kept between the two, so the caller must carry the encoding
 * and the odd byte from one to the other for the bytes to come back.
 */
#include "keymap/TextEncoding.h"

#include <cstdint>
#include <utility>

#include "keymap/LineBuffer.h"
#include "utf8/Utf8.h"

namespace dialdeck::keymap {

namespace {

constexpr std::string_view kUtf8Mark = utf8::kByteOrderMark;
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The unit is split by value, so the machine's own byte order plays no part: 0x20AC goes out as 20
// AC big-endian and as AC 20 little-endian.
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
        // The 20 bits left after the subtraction are halved between two units: U+1F600 leaves
        // 0xF600, whose top ten bits give D83D and low ten DE00.
        c -= 0x10000;
        appendUnit(out, static_cast<char16_t>(0xD800 + (c >> 10)), bigEndian);
        appendUnit(out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)), bigEndian);
    }
}

std::string fromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    // An upper bound: a two-byte unit makes at most three bytes of UTF-8, and a four-byte pair
    // makes four.
    out.reserve(bytes.size() * 3 / 2);
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = unitAt(i);
        // Both bytes of the next unit must exist before it is read; a high surrogate at the very
        // end falls through and is kept alone.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char16_t next = unitAt(i + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                utf8::append(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (next - 0xDC00));
                // Skips the low surrogate just used; the loop's own step skips the high one.
                i += 2;
                continue;
            }
        }
        utf8::append(out, unit);  // a lone surrogate too, so that it goes back as it came
    }
    return out;
}

std::string toUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        // Surrogates are taken, as fromUtf16 makes them.
        const auto [c, length] = utf8::decodeAt(text, at, utf8::Surrogates::Taken);
        if (length > 0) {
            appendUtf16(out, c, bigEndian);
            at += length;
            continue;
        }
        // A byte of another code page: the character it shows.
        const std::string shown = displayText(text.substr(at, 1));
        // One byte of 0x80 or above is never valid UTF-8 by itself, so displayText gives its
        // Windows-1252 character: 0x80 is written as U+20AC.
        appendUtf16(out, utf8::decodeAt(shown, 0).code, bigEndian);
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
        // Taken off before the conversion, which reads whole units only: after the mark, 41 00 42
        // gives the text "A" and the odd byte 42.
        if (units.size() % 2 != 0) {
            decoded.oddByte = std::string(units.substr(units.size() - 1));
            units.remove_suffix(1);
        }
        decoded.text = fromUtf16(units, bigEndian);
    } else {
        // The view points into these bytes, so nothing may read it after the move. The encoding
        // keeps its default, Bytes.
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
    // Reached only by a value outside the enumeration, which is treated as plain bytes.
    return std::string(text);
}

}  // namespace dialdeck::keymap
