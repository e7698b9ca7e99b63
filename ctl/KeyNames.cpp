#include "ctl/KeyNames.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace dialdeck::ctl {

namespace {

// Key indices as the window's keypad sends them.
constexpr std::array<PhoneKeyName, 26> kNames{{
    {"0", 0},           {"1", 1},     {"2", 2},      {"3", 3},       {"4", 4},
    {"5", 5},           {"6", 6},     {"7", 7},      {"8", 8},       {"9", 9},
    {"star", 10},       {"*", 10},    {"hash", 11},  {"#", 11},      {"soft-left", 12},
    {"soft-right", 14}, {"menu", 15}, {"green", 16}, {"red", 17},    {"up", 21},
    {"down", 22},       {"left", 23}, {"right", 24}, {"center", 25}, {"centre", 25},
    {"select", 25},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::span<const PhoneKeyName> PhoneKeyNames() {
    return kNames;
}

std::optional<std::uint8_t> FindPhoneKey(std::string_view name) {
    for (const PhoneKeyName& key : kNames) {
        if (SameIgnoringCase(key.name, name)) return key.keyIndex;
    }
    return std::nullopt;
}

std::string PhoneKeyNameSummary() {
    return "0-9 star hash * # soft-left soft-right menu green red up down left right center";
}

}  // namespace dialdeck::ctl
