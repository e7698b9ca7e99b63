#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "keymap/VirtualKeys.h"

namespace dialdeck::keymap {

// One computer key that an assignment box can name.
struct KeyNameEntry {
    std::string_view name;
    std::uint16_t virtualKey;
};

// The keys the dispatch understands, in the order it tests them. Names and codes are both
// unique, so the table maps either way one to one.
inline constexpr std::array<KeyNameEntry, 32> kKeyNames{{
    {"F1", vk::VK_F1},
    {"F2", vk::VK_F1 + 1},
    {"F3", vk::VK_F1 + 2},
    {"F4", vk::VK_F1 + 3},
    {"F5", vk::VK_F1 + 4},
    {"F6", vk::VK_F1 + 5},
    {"F7", vk::VK_F1 + 6},
    {"F8", vk::VK_F1 + 7},
    {"F9", vk::VK_F1 + 8},
    {"F10", vk::VK_F1 + 9},
    {"F11", vk::VK_F1 + 10},
    {"F12", vk::VK_F1 + 11},
    {"Num0", vk::VK_NUMPAD0},
    {"Num1", vk::VK_NUMPAD0 + 1},
    {"Num2", vk::VK_NUMPAD0 + 2},
    {"Num3", vk::VK_NUMPAD0 + 3},
    {"Num4", vk::VK_NUMPAD0 + 4},
    {"Num5", vk::VK_NUMPAD0 + 5},
    {"Num6", vk::VK_NUMPAD0 + 6},
    {"Num7", vk::VK_NUMPAD0 + 7},
    {"Num8", vk::VK_NUMPAD0 + 8},
    {"Num9", vk::VK_NUMPAD0 + 9},
    {"Shift", vk::VK_SHIFT},
    {"Ctrl", vk::VK_CONTROL},
    {"Alt", vk::VK_MENU},
    {"Enter", vk::VK_RETURN},
    {"Esc", vk::VK_ESCAPE},
    {"Space", vk::VK_SPACE},
    {"Left", vk::VK_LEFT},
    {"Up", vk::VK_UP},
    {"Right", vk::VK_RIGHT},
    {"Down", vk::VK_DOWN},
}};

// The name of the key with this virtual-key code, or nothing for a key without a name.
std::optional<std::string_view> keyNameOf(std::uint16_t virtualKey);

// A box text names a key only when it is the very same bytes: no trimming, no case folding.
bool nameMatches(std::string_view boxText, std::string_view keyName);

}  // namespace dialdeck::keymap
