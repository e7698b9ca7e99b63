#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dialdeck::multitap {

// A byte where UTF-8 text goes wrong: the character position (0-based) at which it stands,
// and the byte.
struct NotUtf8 {
    std::size_t position = 0;
    unsigned char byte = 0;
};

// The text cut into its characters, each the bytes of one UTF-8 encoded code point; or where
// it is not UTF-8 (overlong forms, surrogates and code points past U+10FFFF included).
std::variant<std::vector<std::string>, NotUtf8> splitUtf8(std::string_view text);

}  // namespace dialdeck::multitap
