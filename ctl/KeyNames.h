#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dialdeck::ctl {

// A phone key by the name dialdeckctl takes for it, and the key index PressKey wants.
struct PhoneKeyName {
    std::string_view name;
    std::uint8_t keyIndex;
};

// Every name, aliases included: the digits, star ("*"), hash ("#"), the soft keys, menu,
// green, red and the navigation keys. Names are matched case-insensitively.
std::span<const PhoneKeyName> PhoneKeyNames();

// The key index of a name, or nothing when no key is called so.
std::optional<std::uint8_t> FindPhoneKey(std::string_view name);

// The names in one line of a help text: "0-9 star hash * # soft-left ...".
std::string PhoneKeyNameSummary();

}  // namespace dialdeck::ctl
