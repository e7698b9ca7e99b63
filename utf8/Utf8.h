#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// UTF-8, read and written in one place for every layer.
namespace dialdeck::utf8 {

// A code point and the number of bytes its UTF-8 form takes; `length` is 0 where no character
// starts.
struct CodePoint {
    char32_t code = 0;
    std::size_t length = 0;
};

// Whether the three-byte form of a surrogate (U+D800 to U+DFFF) counts as a character. UTF-8
// refuses it; a UTF-16 file's lone surrogate is kept in that form, so that it goes back into the
// file as it came.
enum class Surrogates { Refused, Taken };

// The character that starts at byte `at` (below text.size()). A continuation byte, an overlong
// form, a code point past U+10FFFF and a sequence cut short start none.
CodePoint decodeAt(std::string_view text, std::size_t at,
                   Surrogates surrogates = Surrogates::Refused);

// Appends the UTF-8 form of `code` (at most U+10FFFF); a surrogate takes its three bytes.
void append(std::string& out, char32_t code);

bool isValid(std::string_view text);

// A byte where UTF-8 text goes wrong: the character position (0-based) at which it stands, and
// the byte.
struct NotUtf8 {
    std::size_t position = 0;
    unsigned char byte = 0;
};

// The text cut into its characters, each the bytes of one code point; or where it is not UTF-8.
std::variant<std::vector<std::string>, NotUtf8> split(std::string_view text);

// The byte order mark that some editors (Notepad) write before UTF-8 text, and the text without
// it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
std::string_view withoutByteOrderMark(std::string_view text);

}  // namespace dialdeck::utf8
