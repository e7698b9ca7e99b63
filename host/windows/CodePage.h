#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dialdeck::hostwindows {

// The system's ANSI code page (GetACP): the one its programs write plain text in.
std::uint32_t systemCodePage();

// Bytes in a code page as UTF-8 text, or nothing where that code page does not tell every byte
// apart: a byte or sequence it does not define, or text that does not convert back to the same
// bytes. So a line shown this way never looks like another one.
std::optional<std::string> codePageText(std::string_view bytes, std::uint32_t codePage);

// UTF-8 text in the system's wide form (UTF-16), and back; a byte that is no UTF-8 becomes U+FFFD.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view text);

}  // namespace dialdeck::hostwindows
