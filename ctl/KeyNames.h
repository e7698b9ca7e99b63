#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "phonekeys/PhoneKeys.h"

namespace dialdeck::ctl {

// A phone key by a name dialdeckctl takes for it, and the key index PressKey wants.
struct PhoneKeyName {
    std::string_view name;
    phonekeys::KeyIndex keyIndex;
};

// Every name, aliases included: each key's name ("star", "soft-left"), its symbol where it
// types one ("*"), and its further names ("centre", "select"). Names are matched
// case-insensitively.
std::span<const PhoneKeyName> phoneKeyNames();

// The key index of a name, or nothing when no key is called so.
std::optional<phonekeys::KeyIndex> findPhoneKey(std::string_view name);

// The names in one line of a help text: "0-9 star hash * # soft-left ...".
std::string phoneKeyNameSummary();

}  // namespace dialdeck::ctl
