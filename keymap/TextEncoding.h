#pragma once

#include <string>
#include <string_view>

namespace dialdeck::keymap {

// How a text file's bytes carry its text. A file starts as plain bytes unless it begins with a
// byte order mark: UTF-8 (EF BB BF), UTF-16 little-endian (FF FE) or big-endian (FE FF).
enum class TextEncoding { Bytes, Utf8WithMark, Utf16Le, Utf16Be };

// A file's text without its byte order mark, and what it takes to give the file back its bytes.
struct DecodedText {
    // Plain bytes and UTF-8 as they are. UTF-16 as UTF-8, where a surrogate without its partner
    // takes the three bytes it would have as a character of its own, so that every text read
    // gives back the bytes it came from.
    std::string text;
    TextEncoding encoding = TextEncoding::Bytes;
    // A UTF-16 file of an odd length: its last byte, written back after the text.
    std::string oddByte;
};

DecodedText decodeText(std::string bytes);

// The file's bytes for a text in `encoding`. A text that is not UTF-8 (bytes from a file in
// another code page) goes into a UTF-16 file as the characters it shows.
std::string encodeText(std::string_view text, TextEncoding encoding, std::string_view oddByte = {});

}  // namespace dialdeck::keymap
